#!/usr/bin/env python3
"""Holds two builds of the companion against each other: the same bytes, and their CPU time.

    python3 tools/compare-builds.py outputs OLD_CLI NEW_CLI
    python3 tools/compare-builds.py speed OLD_CLI NEW_CLI [RUNS] [-- ARGS...]

OLD_CLI is gon65537-cli built from an earlier commit in a folder of its own, e.g.
    git worktree add /tmp/old BASE && cmake --preset default -S /tmp/old && \\
        cmake --build /tmp/old/build/default --target gon65537-cli

outputs: runs every case of the corpus below with both and compares standard output, standard
error and exit status byte for byte, the times that check and report print set to 0 first.
Exit status 1 when any case differs.

speed: runs ARGS with OLD and NEW by turns, RUNS times each (default 15), and prints the median
of each one's user + system time (from wait4) and their ratio. On a machine that others share,
taking turns puts the same load on both.
Without ARGS, the MPFR-heavy commands below, one after the other (the README's figures).
"""
import os
import re
import statistics
import subprocess
import sys

CORPUS = [
    # The MPFR chain at many precisions, primes, vertices, N-gons and both marks.
    *[["chain", "--precision", str(b)] for b in (16, 53, 64, 65, 100, 128, 400, 1000, 4096, 8192)],
    ["chain", "--precision", "65536", "--prime", "257", "--vertex", "100"],
    *[["chain", "--prime", p, "--vertex", k, "--precision", b]
      for p, k in (("17", "1"), ("17", "3"), ("257", "1"), ("257", "100"), ("65537", "1"), ("65537", "65536"))
      for b in ("64", "300")],
    *[["chain", "--sides", n, "--vertex", k, "--precision", "200"]
      for n, k in (("15", "4"), ("51", "7"), ("255", "1"), ("96", "1"), ("65535", "1000"), ("4294967295", "4294967294"))],
    ["chain", "--precision", "4096", "--decimal-mark", ","],
    # Proven digits: --digits of chain and polygon (two conversions a value).
    *[["chain", "--digits", d] for d in ("1", "15", "50", "500")],
    *[["chain", "--prime", "257", "--vertex", "3", "--digits", d] for d in ("2", "40")],
    ["chain", "--sides", "255", "--vertex", "7", "--digits", "60"],
    ["polygon", "--prime", "17"],
    ["polygon", "--prime", "257", "--digits", "30"],
    ["polygon", "--sides", "15", "--digits", "25"],
    # check, pictures and report (the log scale and the numbers of the pictures).
    ["check"], ["check", "--precision", "128"], ["check", "--precision", "4096", "--json"],
    ["check", "--prime", "257", "--vertex", "3", "--precision", "128", "--json"],
    ["check", "--sides", "255", "--vertex", "7", "--precision", "300"],
    *[["picture", kind, "--precision", "128"] for kind in ("polygon", "tree", "error")],
    ["picture", "error", "--prime", "17", "--vertex", "3"],
    ["picture", "error", "--sides", "51", "--vertex", "7", "--precision", "1000"],
    ["report"], ["report", "--precision", "64"], ["report", "--precision", "128"], ["report", "--precision", "4096"],
    ["report", "--prime", "257", "--vertex", "3", "--precision", "128"],
    ["report", "--sides", "15", "--vertex", "4", "--precision", "200"],
    ["report", "--prime", "17", "--vertex", "1"],
]

# The commands whose time is most MPFR's and our number text and sums: the report with and
# without the MPFR chain, and the chain at 4096 bits, where the exact periods (the report's larger
# part) and the chain's text and sums weigh most.
SPEED = [["report"], ["report", "--precision", "128"], ["report", "--precision", "4096"],
         ["chain", "--precision", "4096"]]

TIMES = [
    (re.compile(rb'"(exact_)?milliseconds": ?[-0-9.eE+]+'), rb'"\1milliseconds": 0'),
    (re.compile(rb"[0-9][0-9.,]* ms\b"), b"0 ms"),
]


def without_times(data):
    for pattern, replacement in TIMES:
        data = pattern.sub(replacement, data)
    return data


def outputs(old, new):
    differ = 0
    for args in CORPUS:
        results = []
        for cli in (old, new):
            r = subprocess.run([cli, *args], capture_output=True, stdin=subprocess.DEVNULL, check=False)
            results.append((r.returncode, without_times(r.stdout), without_times(r.stderr)))
        same = results[0] == results[1]
        differ += not same
        size = len(results[1][1])
        print(f"{'same' if same else 'DIFFERENT'}  {size:>9} bytes  exit {results[1][0]}  {' '.join(args)}")
    print(f"{len(CORPUS) - differ} same, {differ} different")
    return 1 if differ else 0


def cpu_seconds(cli, args):
    with open(os.devnull, "wb") as null:
        pid = os.posix_spawn(cli, [cli, *args], os.environ,
                             file_actions=[(os.POSIX_SPAWN_DUP2, null.fileno(), 1),
                                           (os.POSIX_SPAWN_DUP2, null.fileno(), 2)])
        _, status, usage = os.wait4(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{cli} {' '.join(args)} failed")
    return usage.ru_utime + usage.ru_stime


def speed(old, new, runs, args):
    times = {old: [], new: []}
    for _ in range(runs):
        for cli in (old, new):
            times[cli].append(cpu_seconds(cli, args))
    a, b = statistics.median(times[old]) * 1000, statistics.median(times[new]) * 1000
    print(f"{' '.join(args)}: old {a:.1f} ms, new {b:.1f} ms, new/old {b / a:.3f} (medians of {runs}, user + system)")


def main(argv):
    if len(argv) >= 3 and argv[0] == "outputs":
        return outputs(argv[1], argv[2])
    if len(argv) >= 4 and argv[0] == "speed" and "--" in argv:
        split = argv.index("--")
        runs = int(argv[3]) if split > 3 else 15
        speed(argv[1], argv[2], runs, argv[split + 1:])
        return 0
    if len(argv) in (3, 4) and argv[0] == "speed":
        for args in SPEED:
            speed(argv[1], argv[2], int(argv[3]) if len(argv) == 4 else 15, args)
        return 0
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

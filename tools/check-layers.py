#!/usr/bin/env python3
"""Fails on an arrow that points up the layers of README's "Architecture".

    python3 tools/check-layers.py [-v] [ROOT]     (-v: each library's layer too)

Reads every #include "..." of the program's sources and every target_link_libraries of their
CMakeLists.txt, gives each file and each library its layer by the one table below, and reports
each include or link from a lower layer to a higher one with its file and line. Layers: 1
arithmetic and number text, 2 script construction, 3 evaluation, construction and pictures,
4 companion, 5 window. A library's layer is the highest of its sources'. Tests, benchmarks and
fuzz targets may use any layer and are not read.
"""
import fnmatch
import os
import re
import sys

# The one table: the first pattern that matches a path (from the root) gives its layer. eval/
# holds layers 1 and 3, so it is listed file by file; a file no pattern names stops the check,
# so that a new file is placed by whoever adds it.
LAYERS = [
    # 1: the 80-bit value, its text, the decimal mark, the failures, MPFR's number.
    ("eval/extended.*", 1), ("eval/extended_*.hpp", 1), ("eval/number_text.*", 1),
    ("eval/number_shape.hpp", 1), ("eval/decimal_mark.*", 1), ("eval/decimal_split.hpp", 1),
    ("eval/failures.*", 1), ("eval/mpfr_number.*", 1), ("eval/mpfr_text.*", 1), ("eval/mpfr_sum.*", 1),
    # 3: the evaluators and their line scanner, the exact references and the judgements by them.
    ("eval/evaluator*", 3), ("eval/line_scanner.*", 3), ("eval/line_vectors.*", 3),
    ("eval/angle_lines.hpp", 3), ("eval/chain_evaluator.*", 3), ("eval/chain_mpfr.cpp", 3),
    ("eval/chain_scan.hpp", 3), ("eval/exact_periods.*", 3), ("eval/chain_accuracy.*", 3),
    ("eval/right_digits.*", 3),
    ("script/*", 2),
    ("construct/*", 3),
    ("picture/*", 3),
    ("cli/*", 4),
    ("app/*", 5),
]
FOLDERS = ["eval", "script", "construct", "picture", "cli", "app"]
SOURCE = re.compile(r".*\.(cpp|hpp|h|c)$")

# Upward arrows known today, each with the reason it stays for now: none since MPFR's number
# text left the chain evaluator. An entry that no longer matches an arrow fails the check too,
# so the list only shrinks.
ALLOWED = set()


def layer_of(path):
    for pattern, layer in LAYERS:
        if fnmatch.fnmatchcase(path, pattern):
            return layer
    return None


def line_at(text, offset):
    return text.count("\n", 0, offset) + 1


def read(root, path):
    with open(os.path.join(root, path), encoding="utf-8") as f:
        return f.read()


def main():
    verbose = "-v" in sys.argv[1:]
    roots = [a for a in sys.argv[1:] if a != "-v"]
    root = os.path.abspath(roots[0] if roots else os.path.join(os.path.dirname(__file__), ".."))
    problems, arrows = [], []
    files = []
    for folder in FOLDERS:
        for dirpath, _, names in os.walk(os.path.join(root, folder)):
            for name in sorted(names):
                path = os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, "/")
                if SOURCE.match(name) or name == "CMakeLists.txt":
                    files.append(path)
    by_name = {}
    for path in files:
        if SOURCE.match(path) and layer_of(path) is None:
            problems.append(f"{path}: no layer in the table of tools/check-layers.py")
        by_name.setdefault(os.path.basename(path), []).append(path)

    # Includes: "name" is the includer's neighbour, else the one file of that name in the folders.
    includes = 0
    for path in files:
        if not SOURCE.match(path):
            continue
        text = read(root, path)
        for m in re.finditer(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', text, re.M):
            target = os.path.normpath(os.path.join(os.path.dirname(path), m.group(1))).replace(os.sep, "/")
            if target not in files:
                found = by_name.get(os.path.basename(m.group(1)), [])
                if len(found) != 1:
                    continue  # generated (moc) or outside the program's folders
                target = found[0]
            includes += 1
            if (layer_of(target) or 0) > (layer_of(path) or 9):
                arrows.append(("include", path, line_at(text, m.start()), path, target,
                               f"includes {target} (layer {layer_of(target)}) from layer {layer_of(path)}"))

    # Libraries: their sources, and what they link.
    commands = re.compile(r"\b(add_library|add_executable|target_sources|target_link_libraries)\s*\(([^()]*)\)", re.S)
    sources, links = {}, []
    for path in files:
        if not path.endswith("CMakeLists.txt"):
            continue
        text = read(root, path)
        folder = os.path.dirname(path)
        for m in commands.finditer(text):
            words = m.group(2).split()
            target, rest = words[0], words[1:]
            if m.group(1) == "target_link_libraries":
                for word in rest:
                    if word not in ("PUBLIC", "PRIVATE", "INTERFACE"):
                        offset = m.start(2) + m.group(2).find(word, len(target))
                        links.append((path, line_at(text, offset), target, word))
            else:
                sources.setdefault(target, set()).update(
                    f"{folder}/{w}" for w in rest if SOURCE.match(w) and "$" not in w)
    library_layer = {}
    for library, members in sources.items():
        layers = [layer_of(p) or 0 for p in members if p in files]
        if layers:
            library_layer[library] = max(layers)
    for path, line, library, linked in links:
        if library in library_layer and linked in library_layer and library_layer[linked] > library_layer[library]:
            arrows.append(("link", path, line, library, linked,
                           f"{library} (layer {library_layer[library]}) links {linked} (layer {library_layer[linked]})"))

    used = set()
    for kind, path, line, source, target, what in arrows:
        key = (kind, path, source, target)
        if key in ALLOWED:
            used.add(key)
            print(f"{path}:{line}: allowed for now: {what}")
        else:
            problems.append(f"{path}:{line}: upward: {what}")
    for key in sorted(ALLOWED - used):
        problems.append(f"allowed arrow no longer found, take it off the list: {key}")
    if includes == 0 or not links or not library_layer:
        problems.append(f"read too little to judge: {includes} includes, {len(links)} links, {len(library_layer)} libraries")

    if verbose:
        for library in sorted(library_layer):
            print(f"library {library}: layer {library_layer[library]}")
    print(f"{len(files)} files, {includes} includes, {len(links)} links of {len(library_layer)} libraries read")
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

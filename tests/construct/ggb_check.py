#!/usr/bin/env python3
"""What ggb_test.sh asks of a GeoGebra file and of what GeoGebra made of it.

  ggb_check.py zip FILE.ggb
      the file is a zip that Python's own reader accepts (CRC included), holding geogebra.xml
      alone, and that XML is well-formed
  ggb_check.py move IN.ggb OUT.ggb OX OY EX EY
      the same file with the given points O and E moved
  ggb_check.py values DUMP P K|all [OX OY EX EY]
      GeoGebra's dump (--regressionFile) holds V (or V0 ... V{P-1}) where the construction
      from O and E puts vertex K: O + (E - O) turned by 2 pi K / P
  ggb_check.py points DUMP EXPECTED
      the dump holds every point of EXPECTED ("NAME X Y" lines) where it says
  ggb_check.py shot SHOT.ppm FILE.ggb P K
      in the screenshot, the disc of V lies where O's and E's discs say vertex K is; the
      colours are read from the file. Exit status 2: the discs are not (yet) on the screen.
  ggb_check.py ocr TEXT P K
      the text read from the screenshot holds V's coordinates as the Algebra view shows them
"""
import math
import re
import sys
import xml.dom.minidom
import zipfile

# The dump writes numbers with six significant digits.
DUMP_TOLERANCE = 1e-5


def fail(message):
    print("ggb_check: " + message, file=sys.stderr)
    sys.exit(1)


def read_xml(path):
    with zipfile.ZipFile(path) as z:
        return z.read("geogebra.xml").decode("utf-8")


def check_zip(path):
    try:
        with zipfile.ZipFile(path) as z:
            bad = z.testzip()
            if bad is not None:
                fail(f"{path}: {bad} fails its CRC")
            if z.namelist() != ["geogebra.xml"]:
                fail(f"{path}: holds {z.namelist()}, not geogebra.xml alone")
            text = z.read("geogebra.xml")
    except zipfile.BadZipFile as e:
        fail(f"{path}: not a zip: {e}")
    try:
        xml.dom.minidom.parseString(text)
    except Exception as e:  # the parser's own complaint, whatever its kind
        fail(f"{path}: geogebra.xml is not well-formed: {e}")


def move(source, target, ox, oy, ex, ey):
    text = read_xml(source)
    for name, x, y in (("O", ox, oy), ("E", ex, ey)):
        pattern = re.compile(r'(<element type="point" label="' + name + r'">\s*<coords) x="[^"]*" y="[^"]*"')
        text, n = pattern.subn(r'\1 x="' + x + '" y="' + y + '"', text)
        if n != 1:
            fail(f"{source}: no free point {name} to move")
    with zipfile.ZipFile(target, "w", zipfile.ZIP_STORED) as z:
        z.writestr("geogebra.xml", text)


def dump_points(path):
    """Point NAME = ... == X Y  (the lines of the points GeoGebra defined)."""
    points = {}
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            m = re.match(r"Point (\S+) .*== (\S+) (\S+)\s*$", line)
            if m:
                try:
                    points[m.group(1)] = (float(m.group(2)), float(m.group(3)))
                except ValueError:
                    points[m.group(1)] = None  # "undefined"
    return points


def vertices(prime, vertex, o=(0.0, 0.0), e=(1.0, 0.0)):
    """{name: (x, y)} of the vertices the file constructs, from O and E."""
    ks = range(prime) if vertex == "all" else [int(vertex)]
    out = {}
    for k in ks:
        a = 2 * math.pi * k / prime
        dx, dy = e[0] - o[0], e[1] - o[1]
        name = f"V{k}" if vertex == "all" else "V"
        out[name] = (o[0] + dx * math.cos(a) - dy * math.sin(a), o[1] + dx * math.sin(a) + dy * math.cos(a))
    return out


def check_points(dump, expected):
    got = dump_points(dump)
    for name, (x, y) in expected.items():
        if got.get(name) is None:
            fail(f"{dump}: no value for {name}")
        gx, gy = got[name]
        if abs(gx - x) > DUMP_TOLERANCE or abs(gy - y) > DUMP_TOLERANCE:
            fail(f"{dump}: {name} = ({gx}, {gy}), expected ({x:.7f}, {y:.7f})")
    print(f"{dump}: {len(expected)} points where they belong")


def colour_of(ggb, label):
    m = re.search(r'<element type="point" label="' + re.escape(label) + r'">.*?<objColor r="(\d+)" g="(\d+)" b="(\d+)"',
                  read_xml(ggb), re.S)
    if not m:
        fail(f"{ggb}: no colour for {label}")
    return bytes(int(m.group(i)) for i in (1, 2, 3))


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = data.split(maxsplit=4)
    if fields[0] != b"P6" or fields[3] != b"255":
        fail(f"{path}: not an 8-bit binary PPM")
    return int(fields[1]), int(fields[2]), fields[4]


def discs(width, height, pixels, colour):
    """Centres of the round blobs of exactly `colour`: point discs, not the letters of labels."""
    found = set()
    start = 0
    while True:
        i = pixels.find(colour, start)
        if i < 0:
            break
        if i % 3 == 0:
            found.add(i // 3)
        start = i + 1
    result = []
    while found:
        seed = found.pop()
        blob, todo = [seed], [seed]
        while todo:
            p = todo.pop()
            x, y = p % width, p // width
            for q in ((p - 1) if x > 0 else -1, (p + 1) if x + 1 < width else -1, p - width, p + width):
                if q in found:
                    found.remove(q)
                    blob.append(q)
                    todo.append(q)
        xs = [p % width for p in blob]
        ys = [p // width for p in blob]
        w, h = max(xs) - min(xs) + 1, max(ys) - min(ys) + 1
        # A disc of a point of size 5 or 6 is about 10 to 14 pixels across and nearly fills its box.
        if 7 <= w <= 24 and 7 <= h <= 24 and abs(w - h) <= 3 and len(blob) >= 0.6 * w * h:
            result.append((sum(xs) / len(xs), sum(ys) / len(ys)))
    return result


def check_shot(shot, ggb, prime, vertex):
    width, height, pixels = read_ppm(shot)
    vs = discs(width, height, pixels, colour_of(ggb, "V"))
    given = discs(width, height, pixels, colour_of(ggb, "O"))
    if len(vs) != 1 or len(given) != 2:
        print(f"{shot}: {len(vs)} vertex discs and {len(given)} discs of the given points on the screen")
        sys.exit(2)
    (o, e) = sorted(given)  # E = (1, 0) lies right of O
    unit = math.hypot(e[0] - o[0], e[1] - o[1])
    if unit < 40 or abs(e[1] - o[1]) > 1.5:
        fail(f"{shot}: O at {o} and E at {e} do not make the file's view")
    a = 2 * math.pi * int(vertex) / prime
    want = (o[0] + unit * math.cos(a), o[1] - unit * math.sin(a))
    v = vs[0]
    off = math.hypot(v[0] - want[0], v[1] - want[1])
    if off > 2.5:
        fail(f"{shot}: V drawn at ({v[0]:.1f}, {v[1]:.1f}), cos/sin put it at ({want[0]:.1f}, {want[1]:.1f})")
    print(f"{shot}: O at ({o[0]:.1f}, {o[1]:.1f}), 1 = {unit:.1f} px; V at ({v[0]:.1f}, {v[1]:.1f}), "
          f"{off:.2f} px from where cos/sin put it")


def check_ocr(text_file, prime, vertex):
    with open(text_file, encoding="utf-8", errors="replace") as f:
        text = f.read()
    a = 2 * math.pi * int(vertex) / prime
    want = (f"{math.cos(a):.5f}", f"{math.sin(a):.5f}")
    pairs = re.findall(r"[({]\s*(-?\d+\.\d+)\s*,\s*(-?\d+\.\d+)\s*[)}]", text)
    if want not in pairs:
        fail(f"{text_file}: the Algebra view does not show ({want[0]}, {want[1]}); read: {pairs}")
    print(f"{text_file}: the Algebra view shows V = ({want[0]}, {want[1]})")


def main(argv):
    if len(argv) < 2:
        fail(__doc__)
    command, args = argv[1], argv[2:]
    if command == "zip" and len(args) == 1:
        check_zip(args[0])
    elif command == "move" and len(args) == 6:
        move(*args)
    elif command == "values" and len(args) in (3, 7):
        o, e = ((0.0, 0.0), (1.0, 0.0)) if len(args) == 3 else ((float(args[3]), float(args[4])), (float(args[5]), float(args[6])))
        check_points(args[0], vertices(int(args[1]), args[2], o, e))
    elif command == "points" and len(args) == 2:
        with open(args[1], encoding="utf-8") as f:
            expected = {n: (float(x), float(y)) for n, x, y in (line.split() for line in f if line.strip())}
        if not expected:
            fail(f"{args[1]}: no points")
        check_points(args[0], expected)
    elif command == "shot" and len(args) == 4:
        check_shot(args[0], args[1], int(args[2]), args[3])
    elif command == "ocr" and len(args) == 3:
        check_ocr(args[0], int(args[1]), args[2])
    else:
        fail(__doc__)


if __name__ == "__main__":
    main(sys.argv)

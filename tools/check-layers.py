#!/usr/bin/env python3
"""Fails on an arrow that points up the layers of README's "Architecture", or sideways.

    python3 tools/check-layers.py [-v] [ROOT]     (-v: each library's layer too)

Each folder of the program is one layer (the table below). Reads every #include "..." of the
program's sources and every add_library/target_link_libraries of their CMakeLists.txt and
reports, with file and line:
- an include or a link from a lower layer to a higher one, or between two folders of the same
  layer (siblings do not use each other);
- an include of another folder's detail/ header (internal to its folder);
- a library whose name is not gon_<its folder>[_<part>], or that takes sources from another
  folder.
Tests, benchmarks and fuzz targets may use any layer and are not read.
"""
import os
import re
import sys

# The one table: folder and layer. 1 arithmetic and number text, 2 script construction,
# 3 evaluation and the ruler-and-compass construction, 4 pictures and the report, 5 the two
# programs.
LAYERS = {"number": 1, "script": 2, "eval": 3, "construct": 3, "picture": 4, "cli": 5, "app": 5}
FOLDERS = list(LAYERS)
SOURCE = re.compile(r".*\.(cpp|hpp|h|c)$")

# Arrows known today, each with the reason it stays for now: none. An entry that no longer
# matches an arrow fails the check too, so the list only shrinks.
ALLOWED = set()


def folder_of(path):
    return path.split("/", 1)[0]


def layer_of(path):
    return LAYERS.get(folder_of(path))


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
    # Each folder says first what lives there, under its layer from the table.
    for folder in FOLDERS:
        path = os.path.join(root, folder, "CMakeLists.txt")
        if os.path.exists(path):
            first = read(root, f"{folder}/CMakeLists.txt").split("\n", 1)[0]
            if not first.startswith(f"# Layer {LAYERS[folder]}, {folder}: "):
                problems.append(f"{folder}/CMakeLists.txt:1: begins otherwise than '# Layer {LAYERS[folder]}, {folder}: '")
    by_name = {}
    for path in files:
        if SOURCE.match(path) and layer_of(path) is None:
            problems.append(f"{path}: no layer in the table of tools/check-layers.py")
        by_name.setdefault(os.path.basename(path), []).append(path)

    def judge(kind, path, line, source, target, src_folder, dst_folder, what):
        low, high = LAYERS.get(src_folder, 0), LAYERS.get(dst_folder, 0)
        if high > low:
            arrows.append((kind, path, line, source, target, f"upward: {what} (layer {high}) from layer {low}"))
        elif high == low and src_folder != dst_folder:
            arrows.append((kind, path, line, source, target, f"sideways: {what}, a sibling of layer {low}"))

    # Includes: "name" is the includer's neighbour, else the one file of that name in the folders.
    includes = 0
    for path in files:
        if not SOURCE.match(path):
            continue
        text = read(root, path)
        for m in re.finditer(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', text, re.M):
            target = os.path.normpath(os.path.join(os.path.dirname(path), m.group(1))).replace(os.sep, "/")
            if target not in files:
                found = [f for f in by_name.get(os.path.basename(m.group(1)), []) if f.endswith(m.group(1))]
                if len(found) != 1:
                    continue  # generated (moc) or outside the program's folders
                target = found[0]
            includes += 1
            line = line_at(text, m.start())
            judge("include", path, line, path, target, folder_of(path), folder_of(target), f"includes {target}")
            if "/detail/" in target and folder_of(target) != folder_of(path):
                arrows.append(("include", path, line, path, target,
                               f"internal: includes {target}, which is {folder_of(target)}/'s own"))

    # Libraries: each belongs to the folder whose CMakeLists.txt adds it, is named after it and
    # takes its sources from it.
    commands = re.compile(r"\b(add_library|add_executable|target_sources|target_link_libraries)\s*\(([^()]*)\)", re.S)
    library_folder, links = {}, []
    for path in files:
        if not path.endswith("CMakeLists.txt"):
            continue
        text = read(root, path)
        folder = os.path.dirname(path)
        for m in commands.finditer(text):
            words = m.group(2).split()
            target, rest = words[0], words[1:]
            line = line_at(text, m.start())
            if m.group(1) == "target_link_libraries":
                for word in rest:
                    if word not in ("PUBLIC", "PRIVATE", "INTERFACE"):
                        offset = m.start(2) + m.group(2).find(word, len(target))
                        links.append((path, line_at(text, offset), target, word))
                continue
            if m.group(1) == "add_library":
                library_folder[target] = folder
                if not re.fullmatch(rf"gon_{folder}(_\w+)?", target):
                    problems.append(f"{path}:{line}: library {target} is not named gon_{folder} or gon_{folder}_<part>")
            for w in rest:
                if SOURCE.match(w) and "$" not in w:
                    source = os.path.normpath(os.path.join(folder, w)).replace(os.sep, "/")
                    if folder_of(source) != folder:
                        problems.append(f"{path}:{line}: {target} takes {source} from another folder")
    for path, line, library, linked in links:
        if linked in library_folder:
            src = library_folder.get(library, os.path.dirname(path))
            judge("link", path, line, library, linked, src, library_folder[linked], f"{library} links {linked}")

    used = set()
    for kind, path, line, source, target, what in arrows:
        key = (kind, path, source, target)
        if key in ALLOWED:
            used.add(key)
            print(f"{path}:{line}: allowed for now: {what}")
        else:
            problems.append(f"{path}:{line}: {what}")
    for key in sorted(ALLOWED - used):
        problems.append(f"allowed arrow no longer found, take it off the list: {key}")
    if includes == 0 or not links or not library_folder:
        problems.append(f"read too little to judge: {includes} includes, {len(links)} links, {len(library_folder)} libraries")

    if verbose:
        for library in sorted(library_folder):
            print(f"library {library}: {library_folder[library]}/, layer {LAYERS[library_folder[library]]}")
    print(f"{len(files)} files, {includes} includes, {len(links)} links of {len(library_folder)} libraries read")
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

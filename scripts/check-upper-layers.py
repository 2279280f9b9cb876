#!/usr/bin/env python3
"""Checks that the floors above the core keep their order: console, vis, reports, hosted.

The layer file names the folders from the ground up. A source file of one floor (tests and fuzzers
aside) may include headers of its own floor and of the floors before it, never of a floor after
it; and each static library a floor's CMakeLists.txt builds may leave undefined only symbols that
are not defined solely by a library of a later floor. Either failure names the file or symbol and
both floors.

usage: check-upper-layers.py BUILD_DIR SOURCE_DIR LAYER_FILE
"""
import importlib.util
import os
import re
import subprocess
import sys

# The archives and their symbols are read as the core's check reads them.
_spec = importlib.util.spec_from_file_location(
    "check_core_layers", os.path.join(os.path.dirname(os.path.abspath(__file__)), "check-core-layers.py"))
_core = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_core)
find_archives, symbols = _core.find_archives, _core.symbols

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_ENDINGS = (".cpp", ".h", ".hpp", ".cc")


def read_list(path):
    with open(path, encoding="utf-8") as f:
        return [line.split("#", 1)[0].strip() for line in f if line.split("#", 1)[0].strip()]


def floor_of(path, floors):
    for i, folder in enumerate(floors):
        if path == folder or path.startswith(folder + "/"):
            return i
    return None


def is_test_path(rel):
    parts = rel.split("/")
    return "tests" in parts or "fuzz" in parts


def include_failures(source_dir, floors):
    failures = []
    for i, folder in enumerate(floors):
        for root, _, files in os.walk(os.path.join(source_dir, folder)):
            for name in sorted(files):
                if not name.endswith(SOURCE_ENDINGS):
                    continue
                path = os.path.join(root, name)
                rel = os.path.relpath(path, source_dir)
                if is_test_path(rel):
                    continue
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        j = floor_of(m.group(1), floors)
                        if j is not None and j > i:
                            failures.append(f"{rel}:{number} ({floors[i]}) includes {m.group(1)} ({floors[j]} above it)")
    return failures


def libraries_of(source_dir, folder):
    names = []
    for root, _, files in os.walk(os.path.join(source_dir, folder)):
        if "CMakeLists.txt" in files:
            text = open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8").read()
            names += re.findall(r"corvane_library\((\w+)", text)
    return names


def demangle(name):
    return subprocess.run(["c++filt", name], capture_output=True, text=True).stdout.strip() or name


def symbol_failures(build_dir, source_dir, floors):
    floor_libs = {i: libraries_of(source_dir, folder) for i, folder in enumerate(floors)}
    every = {n for libs in floor_libs.values() for n in libs}
    archives = find_archives(build_dir, every)
    missing = sorted(every - set(archives))
    if missing:
        return ["not built: " + ", ".join(missing)]
    rank, tables = {}, {}
    for i, libs in floor_libs.items():
        for n in libs:
            rank[n] = i
            tables[n] = symbols(archives[n])
    definers = {}
    for n, (_, defined) in tables.items():
        for s in defined:
            definers.setdefault(s, []).append(n)
    failures = []
    for n, (undefined, _) in sorted(tables.items()):
        for s in sorted(undefined):
            libs = definers.get(s)
            if not libs or any(rank[d] <= rank[n] for d in libs):
                continue
            above = min(libs, key=lambda d: rank[d])
            failures.append(f"{n} ({floors[rank[n]]}) calls {demangle(s)}, defined in {above} ({floors[rank[above]]} above it)")
    return failures


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    build_dir, source_dir, layer_file = sys.argv[1:]
    floors = read_list(layer_file)
    failures = include_failures(source_dir, floors) + symbol_failures(build_dir, source_dir, floors)
    for f in failures:
        print("upper layers: " + f)
    if failures:
        print(f"upper layers: {len(failures)} reference(s) up the floors (order in {layer_file})")
        return 1
    print("upper layers: " + ", ".join(floors) + " keep their order")
    return 0


if __name__ == "__main__":
    sys.exit(main())

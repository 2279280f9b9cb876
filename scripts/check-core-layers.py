#!/usr/bin/env python3
"""Checks that each core library calls only the libraries below it.

For every static library named in the layer file (lowest first), the symbols it leaves undefined
must be defined by itself or a library listed before it. A symbol defined only by a library
listed later is a call up the layers and fails the check, naming the symbol and both libraries,
unless the exceptions file lists it (calls still waiting to be moved; the list only shrinks).

usage: check-core-layers.py [--prune] BUILD_DIR LAYER_FILE EXCEPTIONS_FILE
  --prune  also removes from the exceptions file the calls that are gone (it never adds one)
"""
import os
import re
import subprocess
import sys


def read_list(path):
    with open(path, encoding="utf-8") as f:
        return [line.split("#", 1)[0].strip() for line in f if line.split("#", 1)[0].strip()]


def find_archives(build_dir, names):
    found = {}
    for root, _, files in os.walk(build_dir):
        for f in files:
            if f.startswith("lib") and f.endswith(".a") and f[3:-2] in names:
                found[f[3:-2]] = os.path.join(root, f)
    return found


def symbols(archive):
    out = subprocess.run(["nm", "-g", archive], capture_output=True, text=True, check=True).stdout
    undefined, defined = set(), set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 2 and parts[0] == "U":
            undefined.add(parts[1])
        elif len(parts) == 3 and parts[1] in "TDBRWVuiS":
            defined.add(parts[2])
    return undefined, defined


def demangle(names):
    if not names:
        return []
    out = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True).stdout
    return out.splitlines()


def main():
    args = sys.argv[1:]
    prune = bool(args) and args[0] == "--prune"
    if prune:
        args = args[1:]
    if len(args) != 3:
        print(__doc__)
        return 2
    build_dir, layer_file, exceptions_file = args
    order = read_list(layer_file)
    allowed = set()
    for line in read_list(exceptions_file):
        parts = line.split()
        if len(parts) == 3:
            allowed.add(tuple(parts))
    # Every library the core's folders build has its place in the order.
    core_root = os.path.join(os.path.dirname(os.path.abspath(layer_file)))
    unlisted = []
    for folder in sorted(os.listdir(core_root)):
        cmake = os.path.join(core_root, folder, "CMakeLists.txt")
        if os.path.isfile(cmake):
            for name in re.findall(r"corvane_library\((\w+)", open(cmake, encoding="utf-8").read()):
                if name not in order:
                    unlisted.append(f"{name} (core/{folder})")
    if unlisted:
        print("core layers: not in the layer order: " + ", ".join(unlisted))
        return 1
    archives = find_archives(build_dir, set(order))
    missing = [n for n in order if n not in archives]
    if missing:
        print("core layers: not built: " + ", ".join(missing))
        return 1
    tables = {n: symbols(archives[n]) for n in order}
    rank = {n: i for i, n in enumerate(order)}
    definers = {}
    for n in order:
        for s in tables[n][1]:
            definers.setdefault(s, []).append(n)
    failures, used_exceptions = [], set()
    for n in order:
        for s in sorted(tables[n][0]):
            libs = definers.get(s)
            if not libs or any(rank[d] <= rank[n] for d in libs):
                continue
            above = min(libs, key=lambda d: rank[d])
            if (n, above, s) in allowed:
                used_exceptions.add((n, above, s))
                continue
            failures.append((n, above, s))
    for (user, above, _), name in zip(failures, demangle([f[2] for f in failures])):
        print(f"core layers: {user} calls {name}, defined in {above} above it")
    stale = sorted(allowed - used_exceptions)
    for (user, above, _), name in zip(stale, demangle([s[2] for s in stale])):
        print(f"core layers: note: {user} no longer calls {name} of {above}; its exception can go")
    if prune and stale:
        gone = {" ".join(t) for t in stale}
        with open(exceptions_file, encoding="utf-8") as f:
            lines = f.readlines()
        with open(exceptions_file, "w", encoding="utf-8") as f:
            f.writelines(l for l in lines if " ".join(l.split("#", 1)[0].split()) not in gone)
    if failures:
        print(f"core layers: {len(failures)} call(s) up the layers (order in {layer_file})")
        return 1
    print(f"core layers: {len(order)} libraries, {len(used_exceptions)} listed calls up still to move")
    return 0


if __name__ == "__main__":
    sys.exit(main())

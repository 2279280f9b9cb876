#!/usr/bin/env python3
"""Prints the circles of the core's include graph and the includes that go up the layers.

A file and its header are one unit; a unit belongs to the library whose CMake sources list it (a
header without a source file belongs to its folder's library). A circle is a set of units that
reach each other through their includes; one that spans several libraries means those libraries
cannot be read or tested apart. The layer order is core/layers.txt.

usage: core-include-circles.py [SOURCE_DIR]
"""
import collections
import os
import re
import subprocess
import sys


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    os.chdir(root)
    files = subprocess.run(["git", "ls-files", "core"], capture_output=True, text=True, check=True).stdout.split()
    files = [f for f in files if f.endswith((".cpp", ".h")) and "/tests/" not in f and "/fuzz/" not in f]
    order = [l.split("#", 1)[0].strip() for l in open("core/layers.txt") if l.split("#", 1)[0].strip()]
    rank = {n: i for i, n in enumerate(order)}
    library_of = {}
    for cmake in subprocess.run(["git", "ls-files", "core/*/CMakeLists.txt"], capture_output=True, text=True).stdout.split():
        folder = os.path.dirname(cmake)
        for m in re.finditer(r"corvane_library\((\w+)(.*?)\)", open(cmake).read(), re.S):
            for token in m.group(2).split("DEPS")[0].split():
                if token.endswith(".cpp"):
                    library_of[os.path.join(folder, token)[:-4]] = m.group(1)
    unit = lambda f: f.rsplit(".", 1)[0]
    units = {unit(f) for f in files}
    for u in units:
        if u not in library_of:
            folder = os.path.dirname(u)
            own = "corvane_" + os.path.basename(folder)
            libs = {library_of[x] for x in library_of if os.path.dirname(x) == folder}
            library_of[u] = own if own in libs else (min(libs, key=lambda l: (rank.get(l, 99), l)) if libs else folder)
    edges = collections.defaultdict(set)
    for f in files:
        for line in open(f, errors="replace"):
            m = re.match(r'\s*#\s*include\s*"(core/[^"]+)"', line)
            if m and unit(m.group(1)) in units and unit(m.group(1)) != unit(f):
                edges[unit(f)].add(unit(m.group(1)))
    # Strongly connected units (Tarjan, iterative).
    index, low, stack, on, circles, counter = {}, {}, [], set(), [], [0]
    for start in sorted(units):
        if start in index:
            continue
        work = [(start, iter(sorted(edges[start])))]
        index[start] = low[start] = counter[0]; counter[0] += 1; stack.append(start); on.add(start)
        while work:
            v, it = work[-1]
            w = next(it, None)
            if w is not None:
                if w not in index:
                    index[w] = low[w] = counter[0]; counter[0] += 1; stack.append(w); on.add(w)
                    work.append((w, iter(sorted(edges[w]))))
                elif w in on:
                    low[v] = min(low[v], index[w])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[v])
            if low[v] == index[v]:
                c = []
                while True:
                    w = stack.pop(); on.discard(w); c.append(w)
                    if w == v:
                        break
                if len(c) > 1:
                    circles.append(c)
    circles.sort(key=len, reverse=True)
    print(f"{len(units)} units; largest circle {len(circles[0]) if circles else 0} units")
    for c in circles:
        libs = collections.Counter(library_of[u] for u in c)
        if len(libs) > 1:
            print(f"  circle of {len(c)} units across {len(libs)} libraries: " +
                  ", ".join(f"{l} {n}" for l, n in sorted(libs.items(), key=lambda x: rank.get(x[0], 99))))
    ups = [(library_of[u], library_of[t], u, t) for u in sorted(units) for t in sorted(edges[u])
           if rank.get(library_of[t], -1) > rank.get(library_of[u], 99)]
    print(f"{len(ups)} includes go up the layers")
    for a, b, u, t in ups:
        print(f"  {u} ({a}) includes {t} ({b})")
    return 0


if __name__ == "__main__":
    sys.exit(main())

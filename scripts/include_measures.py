#!/usr/bin/env python3
"""Kortuner's include structure, drawn from the sources' #include lines.

    python3 scripts/include_measures.py [--list]

Prints two measures:
  circles:   include circles among config/'s files (a file is its .h and .cpp
             together), each with its size; the goal is none of more than three.
  up-layer:  includes that run from a lower layer up to a higher one; --list
             names each.

Layers, lowest first: platform/, link/, then config/'s session (the
controller, the command loop, the page exchanges, the updates and what they
build on, with the interface they reach the window by: the kortuner_session
target's sources in config/session/), then config/'s window (every other
config/ file: forms, dialogs, the output queue, the page widgets and gates in
config/window/, the programs' main files).
"""
import os
import re
import sys
from collections import defaultdict

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# config/ files of the session layer (by path without extension): the sources
# of the kortuner_session target in config/session/CMakeLists.txt; every other
# config/ file is the window's.
SESSION_DIR = "config/session"


def session_files():
    with open(os.path.join(ROOT, SESSION_DIR, "CMakeLists.txt"), encoding="utf-8") as f:
        text = f.read()
    names = set()
    for block in re.findall(r"target_sources\(kortuner_session\b(.*?)\)", text, re.S):
        for line in block.splitlines():
            line = line.split("#", 1)[0]
            names.update(f"{SESSION_DIR}/{os.path.splitext(word)[0]}"
                         for word in line.split() if word.endswith((".h", ".cpp")))
    return names


SESSION = session_files()
LAYER_NAMES = ["platform", "link", "config session", "config window"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def layer_of(path):
    top = path.partition("/")[0]
    if top == "platform":
        return 0
    if top == "link":
        return 1
    if top == "config":
        return 2 if os.path.splitext(path)[0] in SESSION else 3
    return None


def sources():
    for top in ("platform", "link", "config"):
        for folder, dirs, names in os.walk(os.path.join(ROOT, top)):
            dirs.sort()
            for name in sorted(names):
                if name.endswith((".h", ".cpp")):
                    yield os.path.relpath(os.path.join(folder, name), ROOT)


def includes(path):
    with open(os.path.join(ROOT, path), encoding="utf-8") as f:
        return [inc for inc in INCLUDE.findall(f.read()) if os.path.exists(os.path.join(ROOT, inc))]


def circles(edges):
    """Strongly connected components (Tarjan) of more than one node."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in edges[v]:
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            comp = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                comp.append(w)
                if w == v:
                    break
            if len(comp) > 1:
                found.append(sorted(comp))

    sys.setrecursionlimit(10000)
    for v in list(edges):
        if v not in index:
            visit(v)
    return found


def main():
    show = "--list" in sys.argv
    up = []
    module_edges = defaultdict(set)
    for path in sources():
        low = layer_of(path)
        for inc in includes(path):
            high = layer_of(inc)
            if high is not None and high > low:
                up.append((path, inc))
            if path.startswith("config/") and inc.startswith("config/"):
                a = os.path.splitext(path)[0]
                b = os.path.splitext(inc)[0]
                if a != b:
                    module_edges[a].add(b)
                module_edges.setdefault(b, set())
    found = circles(module_edges)
    print(f"circles: {len(found)}")
    for comp in sorted(found, key=len, reverse=True):
        print(f"  {len(comp)} files: " + " ".join(os.path.basename(c) for c in comp))
    print(f"up-layer includes: {len(up)}")
    by_kind = defaultdict(int)
    for path, inc in up:
        by_kind[(LAYER_NAMES[layer_of(path)], LAYER_NAMES[layer_of(inc)])] += 1
    for (a, b), n in sorted(by_kind.items()):
        print(f"  {a} -> {b}: {n}")
    if show:
        for path, inc in up:
            print(f"    {path} -> {inc}")


if __name__ == "__main__":
    main()

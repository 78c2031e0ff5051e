#!/usr/bin/env python3
"""The host's include graph runs one way: engine at the bottom, saves and settings above it,
the window above them, the host functions above the window, the composition root on top.
Fails (exit 1) on an include from a lower layer into a higher one, between the two folders of
one layer, or on any circle among the host's units (a unit: the .h and .cpp of one name)."""
import os
import re
import sys

LAYERS = {"engine": 0, "saves": 1, "settings": 1, "window": 2, "functions": 3, "root": 4}
INCLUDE = re.compile(r'^\s*#\s*include\s+"host/([a-z_]+)/([a-z_]+)\.h"', re.M)


def units(host):
    graph = {}
    for folder in sorted(os.listdir(host)):
        path = os.path.join(host, folder)
        if not os.path.isdir(path) or folder == "resources":
            continue
        for name in sorted(os.listdir(path)):
            stem, ext = os.path.splitext(name)
            if ext not in (".h", ".cpp"):
                continue
            with open(os.path.join(path, name), encoding="utf-8") as source:
                text = source.read()
            edges = graph.setdefault((folder, stem), set())
            for target in INCLUDE.findall(text):
                if target != (folder, stem):
                    edges.add(target)
    return graph


def check(host):
    graph = units(host)
    faults = []
    for (folder, stem), edges in sorted(graph.items()):
        if folder not in LAYERS:
            faults.append(f"{folder}/{stem}: the folder {folder} has no layer")
            continue
        for target_folder, target_stem in sorted(edges):
            if target_folder not in LAYERS:
                continue
            if (target_folder, target_stem) not in graph:
                faults.append(f"{folder}/{stem} includes host/{target_folder}/{target_stem}.h, which does not exist")
            elif LAYERS[target_folder] > LAYERS[folder] or (
                    LAYERS[target_folder] == LAYERS[folder] and target_folder != folder):
                faults.append(f"{folder}/{stem} (layer {LAYERS[folder]}) includes "
                              f"{target_folder}/{target_stem} (layer {LAYERS[target_folder]})")
    # Circles among units, by depth-first search.
    state, stack = {}, []

    def visit(unit):
        state[unit] = 1
        stack.append(unit)
        for target in sorted(graph.get(unit, ())):
            if target not in graph:
                continue
            if state.get(target) == 1:
                circle = stack[stack.index(target):] + [target]
                faults.append("circle: " + " -> ".join(f"{f}/{s}" for f, s in circle))
            elif target not in state:
                visit(target)
        stack.pop()
        state[unit] = 2

    for unit in sorted(graph):
        if unit not in state:
            visit(unit)
    return faults


if __name__ == "__main__":
    faults = check(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../../host"))
    for fault in faults:
        print(fault)
    print(f"{len(faults)} fault(s)")
    sys.exit(1 if faults else 0)

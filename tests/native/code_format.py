#!/usr/bin/env python3
"""Every C++ source of the project is laid out as .clang-format says. Fails (exit 1) naming
each file that clang-format would change, with the first lines it would change."""
import os
import subprocess
import sys

FOLDERS = ("bench", "demo", "fuzz", "host", "plugin", "standin", "tests", "tools")


def sources(top):
    for folder in FOLDERS:
        for root, dirs, files in os.walk(os.path.join(top, folder)):
            dirs.sort()
            for name in sorted(files):
                if name.endswith((".cpp", ".h")):
                    yield os.path.join(root, name)


def main():
    formatter, top = sys.argv[1], sys.argv[2]
    if not os.path.isfile(formatter):
        print(f"no clang-format ({formatter or 'not found'}): scripts/setup installs clang-format-14")
        return 1
    faults = 0
    for path in sources(top):
        with open(path, "rb") as source:
            original = source.read()
        formatted = subprocess.run([formatter, "--style=file", "--assume-filename=" + path], input=original,
                                   capture_output=True, check=True).stdout
        if formatted != original:
            faults += 1
            before, after = original.decode().splitlines(), formatted.decode().splitlines()
            line = next((i for i, (a, b) in enumerate(zip(before, after)) if a != b), min(len(before), len(after)))
            print(f"{os.path.relpath(path, top)}:{line + 1}: not as clang-format lays it out")
    print(f"{faults} file(s) to format")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

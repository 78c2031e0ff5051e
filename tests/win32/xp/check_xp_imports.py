#!/usr/bin/env python3
"""Fails when a Windows binary would not load on Windows XP SP3.

For each binary: the PE subsystem version must be at most 5.1 (XP refuses a higher one), and
every function it imports must exist there:
- from msvcrt.dll: the name must be on the list beside this script (msvcrt_xp.txt), which holds
  only exports of msvcrt.dll since Windows NT 4.0; the list itself must be a subset of the
  exports of msvcr70.dll, the runtime of the same generation as XP's msvcrt.dll 7.0, as the
  toolchain's import library libmsvcr70.a has them;
- from OXM.DLL (the engine, not a system DLL): not checked here;
- from any other DLL: the name must be declared by the toolchain's headers when they target XP
  (_WIN32_WINNT 0x0501), which leave out what later versions added.

usage: check_xp_imports.py --cc CC --objdump OBJDUMP --nm NM [--expect-rejected ITEM,...] BINARY...
With --expect-rejected the run passes only if exactly those items are rejected (the check's
own test, on a binary made to fail it).
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
XP_SUBSYSTEM = (5, 1)
# Targeting XP SP3 with Internet Explorer 6, as XP SP3 ships.
XP_DEFINES = ["-DWINVER=0x0501", "-D_WIN32_WINNT=0x0501", "-D_WIN32_IE=0x0600",
              "-DNTDDI_VERSION=0x05010300"]
# Every system DLL that the products may import has its declarations here.
HEADERS = ["windows.h", "mmsystem.h", "objbase.h", "ole2.h", "shlobj.h", "shellapi.h",
           "shlwapi.h", "imm.h", "commctrl.h", "commdlg.h", "winver.h"]
NOT_SYSTEM = {"oxm.dll"}


def read_pe(objdump, path):
    """The subsystem version and the imports, as {dll in lower case: [names]}."""
    dump = subprocess.run([objdump, "-p", path], check=True, capture_output=True, text=True).stdout
    major = re.search(r"^MajorSubsystemVersion\s+(\d+)$", dump, re.M)
    minor = re.search(r"^MinorSubsystemVersion\s+(\d+)$", dump, re.M)
    if not major or not minor:
        sys.exit(f"{path}: no subsystem version in objdump's output")
    imports = {}
    dll = None
    for line in dump.splitlines():
        named = re.match(r"^\tDLL Name: (\S+)$", line)
        if named:
            dll = named.group(1).lower()
            imports.setdefault(dll, [])
            continue
        if dll is None:
            continue
        if not line.strip():
            continue
        if line.startswith("\tvma:"):
            continue
        entry = re.match(r"^\t[0-9a-f]+\t\s*\d+\s+(\S+)$", line)
        if entry:
            imports[dll].append(entry.group(1))
        else:
            dll = None  # the end of the import tables
    return (int(major.group(1)), int(minor.group(1))), imports


def msvcrt_list():
    names = set()
    with open(os.path.join(HERE, "msvcrt_xp.txt"), encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                names.add(line)
    return names


def msvcr70_exports(cc, nm):
    lib = subprocess.run([cc, "-print-file-name=libmsvcr70.a"], check=True, capture_output=True,
                         text=True).stdout.strip()
    if not os.path.isabs(lib) or not os.path.exists(lib):
        sys.exit(f"the toolchain has no libmsvcr70.a ({lib})")
    out = subprocess.run([nm, lib], check=True, capture_output=True, text=True).stdout
    # i386 import libraries name each function __imp__NAME (cdecl, no decoration).
    names = {m.group(1) for m in re.finditer(r" I __imp__(\S+)$", out, re.M)}
    if len(names) < 500:
        sys.exit(f"{lib}: only {len(names)} exports read")
    return names


def undeclared_for_xp(cc, names):
    """The names that the toolchain's headers do not declare when they target XP."""
    if not names:
        return []
    lines = [f"#include <{h}>" for h in HEADERS]
    first = len(lines) + 2
    lines.append("static const void *const imports[] = {")
    lines += [f"  (const void *)&{n}," for n in names]
    lines.append("};")
    lines.append("const void *const *use(void) { return imports; }")
    with tempfile.TemporaryDirectory() as tmp:
        source = os.path.join(tmp, "imports.c")
        with open(source, "w") as f:
            f.write("\n".join(lines) + "\n")
        result = subprocess.run([cc, *XP_DEFINES, "-fsyntax-only", "-fmax-errors=0", source],
                                capture_output=True, text=True)
    missing = set()
    for err in re.finditer(r"imports\.c:(\d+):\d+: error: (.*)", result.stderr):
        index = int(err.group(1)) - first
        if 0 <= index < len(names) and "undeclared" in err.group(2):
            missing.add(names[index])
        else:
            sys.exit(f"the headers' check did not compile:\n{result.stderr}")
    if result.returncode != 0 and not missing:
        sys.exit(f"the headers' check did not compile:\n{result.stderr}")
    return sorted(missing)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cc", required=True)
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--nm", required=True)
    parser.add_argument("--expect-rejected", default=None)
    parser.add_argument("binaries", nargs="+")
    args = parser.parse_args()

    allowed = msvcrt_list()
    stray = sorted(allowed - msvcr70_exports(args.cc, args.nm))
    if stray:
        sys.exit("msvcrt_xp.txt names functions that msvcr70.dll does not export: " + " ".join(stray))

    binaries = []
    for path in args.binaries:
        subsystem, imports = read_pe(args.objdump, path)
        if not imports:
            sys.exit(f"{path}: no imports found in objdump's output")
        binaries.append((os.path.basename(path), subsystem, imports))
    # One compile for every name that the headers must declare.
    gated = sorted({n for _, _, imports in binaries for dll, names in imports.items()
                    if dll not in NOT_SYSTEM and dll != "msvcrt.dll" for n in names})
    undeclared = set(undeclared_for_xp(args.cc, gated))

    rejected = []
    for name, subsystem, imports in binaries:
        if subsystem > XP_SUBSYSTEM:
            rejected.append(("subsystem", f"{subsystem[0]}.{subsystem[1]}"))
            print(f"{name}: subsystem version {subsystem[0]}.{subsystem[1]}, above XP's 5.1")
        for dll, names in sorted(imports.items()):
            if dll in NOT_SYSTEM:
                continue
            if dll == "msvcrt.dll":
                missing = sorted(n for n in names if n not in allowed)
                why = "not on msvcrt_xp.txt (check it against XP's msvcrt.dll first)"
            else:
                missing = sorted(n for n in names if n in undeclared)
                why = "not declared for _WIN32_WINNT 0x0501"
            for n in missing:
                rejected.append((dll, n))
                print(f"{name}: imports {dll}!{n}, {why}")
        total = sum(len(v) for k, v in imports.items() if k not in NOT_SYSTEM)
        print(f"{name}: subsystem {subsystem[0]}.{subsystem[1]}, {total} system imports from "
              f"{', '.join(sorted(k for k in imports if k not in NOT_SYSTEM))}")

    if args.expect_rejected is not None:
        expected = sorted(args.expect_rejected.split(","))
        got = sorted({n for _, n in rejected})
        if got != expected:
            print(f"expected exactly these rejections: {expected}, got: {got}")
            return 1
        print("the check rejected exactly what it should")
        return 0
    if rejected:
        return 1
    print("every binary loads on Windows XP SP3")
    return 0


if __name__ == "__main__":
    sys.exit(main())

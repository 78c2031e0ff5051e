#!/usr/bin/env python3
"""Makes the release archives from a release tree (preset "release"): the three shipped binaries
stripped, their debug information in files named by --gnu-debuglink, the players' texts, the
licence notices of what each binary really links, and SHA-256 sums.

usage: package.py --tree TREE --source SRC --deps PREFIX --deps-src DIR --version V --out DIR
                  --objcopy OBJCOPY --strip STRIP
SOURCE_DATE_EPOCH (the commit's time) is every PE time stamp and every date in the archives.
"""
import argparse
import datetime
import fnmatch
import glob
import hashlib
import os
import platform
import re
import stat
import struct
import subprocess
import sys
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
BINARIES = ["VESK.exe", "oxvorbis.dll", "vesk-saves.exe"]
MAPS = {"VESK.exe": "VESK", "oxvorbis.dll": "oxvorbis", "vesk-saves.exe": "vesk-saves"}

# The third-party parts, and where their licence texts come from: the Debian source trees that
# scripts/setup unpacks ("src:") or a package's copyright file ("doc:", with the lines from a
# line starting with the first text up to one starting with the second).
COMPONENTS = {
    "gcc": ("GCC runtime libraries (libstdc++, libgcc)",
            [("doc:", "The following runtime libraries are licensed", "The libbacktrace library"),
             ("doc:", "GCC RUNTIME LIBRARY EXCEPTION", "libquadmath/")]),
    "mingw-w64": ("MinGW-w64 runtime (start-up code, libmingwex, import libraries)",
                  [("src:mingw-w64-*/COPYING.MinGW-w64-runtime/COPYING.MinGW-w64-runtime.txt",)]),
    "winpthreads": ("winpthreads (MinGW-w64's POSIX threads, built for Windows XP)",
                    [("src:mingw-w64-*/mingw-w64-libraries/winpthreads/COPYING",)]),
    "libogg": ("libogg", [("src:libogg-*/COPYING",)]),
    "libvorbis": ("libvorbis", [("src:libvorbis-*/COPYING",)]),
    "nlohmann-json": ("JSON for Modern C++ (nlohmann-json)", [("doc:",)]),
}
# Debian packages of the toolchain and the system's headers, by component.
PACKAGES = {
    "gcc-mingw-w64-i686-posix": "gcc", "g++-mingw-w64-i686-posix": "gcc",
    "gcc-mingw-w64-i686-posix-runtime": "gcc", "gcc-mingw-w64-base": "gcc",
    "mingw-w64-i686-dev": "mingw-w64", "mingw-w64-common": "mingw-w64",
    "nlohmann-json3-dev": "nlohmann-json",
}
# The cross-built prefix (scripts/setup), by library and header folder.
PREFIX_LIBS = {"libogg.a": "libogg", "libvorbis.a": "libvorbis", "libvorbisfile.a": "libvorbis",
               "libvorbisenc.a": "libvorbis", "libpthread.a": "winpthreads",
               "libwinpthread.a": "winpthreads"}
PREFIX_HEADERS = {"ogg": "libogg", "vorbis": "libvorbis"}
# Where the prefix's libraries come from, for the notices' headings.
PREFIX_SOURCES = {"libogg": "libogg", "libvorbis": "libvorbis", "winpthreads": "mingw-w64"}


def fail(message):
    sys.exit(f"package: {message}")


def linked_files(tree, map_path):
    """Files outside the tree that the link used (archives with a member taken, objects), and
    the tree's own objects, from the linker's map."""
    used, own = set(), set()
    with open(map_path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    members = text.split("Archive member included to satisfy reference by file (symbol)", 1)[1]
    members = re.split(r"^(Discarded input sections|Allocating common symbols|Memory Configuration)",
                       members, maxsplit=1, flags=re.M)[0]
    for m in re.finditer(r"^(\S.*?)\((\S+)\)\s*$", members, re.M):
        archive, member = m.group(1), m.group(2)
        if os.path.isabs(archive):
            used.add(os.path.realpath(archive))
        else:
            own.add((os.path.basename(archive)[3:-2], member))  # libNAME.a
    for m in re.finditer(r"^LOAD (\S+)$", text, re.M):
        path = m.group(1)
        if path.endswith((".o", ".obj", ".res")):
            if os.path.isabs(path):
                used.add(os.path.realpath(path))
            else:
                own.add((path, None))
    return used, own


def ninja_deps(tree):
    """Each object's headers, as {object path: [header paths]}."""
    out = subprocess.run(["ninja", "-C", tree, "-t", "deps"], check=True, capture_output=True,
                         text=True).stdout
    deps, current = {}, None
    for line in out.splitlines():
        if line and not line.startswith(" "):
            current = line.split(":", 1)[0]
            deps[current] = []
        elif line.strip() and current:
            deps[current].append(line.strip())
    return deps


def headers_of(own, deps, tree):
    """The headers that the binary's own objects were compiled with."""
    by_member = {}
    for obj in deps:
        parts = obj.split("/")
        target = next((p[:-4] for p in parts if p.endswith(".dir")), None)
        by_member.setdefault((target, parts[-1]), []).append(obj)
    targets = {t for t, _ in by_member}
    headers = set()
    for name, member in own:
        objects = [name] if member is None else by_member.get((name, member), [])
        if member is not None and not objects:
            if name not in targets:
                continue  # an archive that the tree makes without compiling (an import library)
            fail(f"no compile record for {member} of lib{name}.a")
        for obj in objects:
            for h in deps.get(obj, []):
                headers.add(os.path.realpath(h if os.path.isabs(h) else os.path.join(tree, h)))
    return headers


def owners(paths):
    """{path: Debian package} for the paths that a package installed."""
    if not paths:
        return {}
    result = subprocess.run(["dpkg", "-S", *sorted(paths)], capture_output=True, text=True)
    found = {}
    for line in result.stdout.splitlines():
        pkg, path = line.split(": ", 1)
        found[path] = pkg.split(":")[0].split(",")[0]
    return found


def components_of(used, headers, tree, source, prefix):
    found = {}  # component -> set of Debian packages
    system = set()
    for path in sorted(used | headers):
        if path.startswith(prefix + os.sep):
            rel = os.path.relpath(path, prefix).split(os.sep)
            if rel[0] == "lib" and rel[-1] in PREFIX_LIBS:
                found.setdefault(PREFIX_LIBS[rel[-1]], set())
            elif rel[0] == "include" and len(rel) > 1 and rel[1] in PREFIX_HEADERS:
                found.setdefault(PREFIX_HEADERS[rel[1]], set())
            else:
                fail(f"{path}: a file of the prefix that no notice covers")
        elif path.startswith((tree + os.sep, source + os.sep)):
            continue  # ours
        else:
            system.add(path)
    packages = owners(system)
    for path in sorted(system):
        pkg = packages.get(path)
        if pkg is None:
            fail(f"{path}: linked or included, but no Debian package holds it")
        if pkg not in PACKAGES:
            fail(f"{path}: from the package {pkg}, for which no notice is configured")
        found.setdefault(PACKAGES[pkg], set()).add(pkg)
    return found


def licence_text(component, packages, deps_src):
    parts = []
    for piece in COMPONENTS[component][1]:
        where = piece[0]
        if where.startswith("src:"):
            matches = sorted(glob.glob(os.path.join(deps_src, where[4:])))
            if len(matches) != 1:
                fail(f"{where[4:]}: {len(matches)} files in {deps_src}")
            path = matches[0]
        else:
            pkg = sorted(packages)[0]
            path = f"/usr/share/doc/{pkg}/copyright"
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
        if len(piece) == 3:
            start = next((i for i, l in enumerate(lines) if l.startswith(piece[1])), None)
            end = next((i for i, l in enumerate(lines) if start is not None and i > start
                        and l.startswith(piece[2])), None)
            if start is None or end is None:
                fail(f"{path}: no lines from {piece[1]!r} to {piece[2]!r}")
            lines = lines[start:end]
        while lines and not lines[-1].strip():
            lines.pop()
        label = os.path.relpath(path, deps_src) if path.startswith(deps_src) else path
        parts.append((label, lines))
    return parts


def package_version(component, packages, deps_src):
    if component in PREFIX_SOURCES:
        dsc = glob.glob(os.path.join(deps_src, PREFIX_SOURCES[component] + "_*.dsc"))
        if len(dsc) != 1:
            fail(f"no single source package of {PREFIX_SOURCES[component]} in {deps_src}")
        name = os.path.basename(dsc[0])[:-4].replace("_", " ")
        return f"built from Debian's source package {name}"
    versions = [f"{p} {subprocess.run(['dpkg-query', '-W', '-f=${Version}', p], check=True, capture_output=True, text=True).stdout}"
                for p in sorted(packages)]
    return "from Debian's " + ", ".join(versions)


# The inputs besides the commit that decide the bytes: to make the same files again, build the
# commit with these versions.
TOOLS = ["binutils-mingw-w64-i686", "gcc-mingw-w64-i686-posix", "g++-mingw-w64-i686-posix",
         "mingw-w64-i686-dev", "mingw-w64-common", "nlohmann-json3-dev", "cmake", "ninja-build",
         "zlib1g:ARCH"]  # zlib: the archives' compression; ARCH: the machine's


def python_line():
    """The interpreter that runs this packer, which writes the archives: the python3 first in
    PATH need not be Debian's (a pyenv, a virtual environment)."""
    executable = os.path.realpath(sys.executable)
    owner = subprocess.run(["dpkg", "-S", executable], capture_output=True, text=True)
    package = owner.stdout.split(":", 1)[0].split(",")[0] if owner.returncode == 0 else ""
    if package:
        version = subprocess.run(["dpkg-query", "-W", "-f=${Version}", package], check=True,
                                 capture_output=True, text=True).stdout
        origin = f"Debian's {package} {version}"
    else:
        origin = "from no Debian package"
    return (f"Python {platform.python_version()} {executable} ({origin}; "
            f"zlib {zlib.ZLIB_RUNTIME_VERSION})")


def build_info(args, epoch, deps_src):
    lines = [f"VESK {args.version}", f"commit {args.commit}", f"SOURCE_DATE_EPOCH {epoch}",
             "Debian packages:"]
    arch = subprocess.run(["dpkg", "--print-architecture"], check=True, capture_output=True,
                          text=True).stdout.strip()
    for p in (t.replace("ARCH", arch) for t in TOOLS):
        v = subprocess.run(["dpkg-query", "-W", "-f=${Version}", p], check=True, capture_output=True,
                           text=True).stdout
        lines.append(f"  {p} {v}")
    lines.append(python_line())
    lines.append("Debian source packages built into the prefix:")
    lines += [f"  {os.path.basename(d)}" for d in sorted(glob.glob(os.path.join(deps_src, "*.dsc")))]
    return lines


def pe_stamp(path):
    with open(path, "rb") as f:
        head = f.read(4096)
    at = struct.unpack_from("<I", head, 0x3C)[0]
    if head[at:at + 4] != b"PE\0\0":
        fail(f"{path}: not a PE file")
    return struct.unpack_from("<I", head, at + 8)[0]


def text_file(lines):
    """Windows text: UTF-8 with a byte order mark, which Notepad since XP reads, and CRLF."""
    return ("\ufeff" + "\r\n".join(lines) + "\r\n").encode("utf-8")


def write_zip(path, folder, files, epoch):
    stamp = datetime.datetime.fromtimestamp(epoch, datetime.timezone.utc).timetuple()[:6]
    with zipfile.ZipFile(path, "w") as z:
        for name, data in files:
            info = zipfile.ZipInfo(f"{folder}/{name}", date_time=stamp)
            info.compress_type = zipfile.ZIP_DEFLATED
            # Unix, so that unzip gives each file rw-r--r--: with no mode at all, zipfile
            # writes rw------- and a folder unpacked for others cannot be read by them.
            info.create_system = 3
            info.external_attr = (stat.S_IFREG | 0o644) << 16
            z.writestr(info, data, compresslevel=9)


def main():
    p = argparse.ArgumentParser()
    for a in ["tree", "source", "deps", "deps-src", "version", "commit", "out", "objcopy", "strip"]:
        p.add_argument("--" + a, required=True)
    args = p.parse_args()
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH", "-1"))
    if epoch < 0:
        fail("SOURCE_DATE_EPOCH is not set")
    tree, source, prefix = (os.path.realpath(x) for x in (args.tree, args.source, args.deps))
    deps_src = os.path.realpath(args.deps_src)
    stage = os.path.join(args.out, "stage")
    os.makedirs(stage, exist_ok=True)

    shipped, debug = [], []
    for name in BINARIES:
        built = os.path.join(tree, "bin", name)
        stripped, symbols = os.path.join(stage, name), os.path.join(stage, name + ".debug")
        for f in (stripped, symbols):
            if os.path.exists(f):
                os.remove(f)
        subprocess.run([args.objcopy, "--only-keep-debug", built, symbols], check=True)
        subprocess.run([args.strip, "--strip-all", "-o", stripped, built], check=True)
        subprocess.run([args.objcopy, f"--add-gnu-debuglink={symbols}", stripped], check=True)
        for f in (stripped, symbols):
            if pe_stamp(f) != epoch:
                fail(f"{f}: PE time stamp {pe_stamp(f)}, not the commit's {epoch}")
            with open(f, "rb") as data:
                body = data.read()
            # As written, and as dlltool turns a path into symbol names.
            for path in {tree, source, prefix, deps_src}:
                for form in (path, re.sub(r"[^A-Za-z0-9]", "_", path)):
                    if form.encode() in body:
                        fail(f"{f} holds the build path {path} (as {form})")
        shipped.append((name, open(stripped, "rb").read()))
        debug.append((name + ".debug", open(symbols, "rb").read()))

    deps = ninja_deps(tree)
    per_binary, all_components = {}, {}
    for name in BINARIES:
        used, own = linked_files(tree, os.path.join(tree, "maps", MAPS[name] + ".map"))
        found = components_of(used, headers_of(own, deps, tree), tree, source, prefix)
        per_binary[name] = sorted(found)
        for c, pkgs in found.items():
            all_components.setdefault(c, set()).update(pkgs)

    order = [c for c in COMPONENTS if c in all_components]
    notices = [f"VESK {args.version}: third-party software in these files",
               "=" * 60, "",
               "Each file below links these libraries (as read from its link map) and must be",
               "distributed with their notices, which follow.", ""]
    for name in BINARIES:
        notices.append(f"{name}:")
        notices += [f"  - {COMPONENTS[c][0]}" for c in order if c in per_binary[name]]
        notices.append("")
    for c in order:
        notices += ["", "=" * 60, COMPONENTS[c][0],
                    package_version(c, all_components[c], deps_src), "=" * 60]
        for label, lines in licence_text(c, all_components[c], deps_src):
            notices += ["", f"[{label}]", ""] + lines
    texts = []
    for lang in ("ja", "en"):
        with open(os.path.join(HERE, f"README-{lang}.txt"), encoding="utf-8") as f:
            body = f.read().replace("@VERSION@", args.version).splitlines()
        texts.append((f"README-{lang}.txt", text_file(body)))
    texts.append(("NOTICES.txt", text_file(notices)))
    files = shipped + texts
    sums = [f"{hashlib.sha256(data).hexdigest()} *{name}" for name, data in files]
    files.append(("SHA256SUMS.txt", ("\r\n".join(sums) + "\r\n").encode("ascii")))

    debug.append(("BUILDINFO.txt", text_file(build_info(args, epoch, deps_src))))

    base = f"VESK-{args.version}-win32"
    write_zip(os.path.join(args.out, base + ".zip"), base, files, epoch)
    write_zip(os.path.join(args.out, base + "-debug.zip"), base + "-debug", debug, epoch)
    for name in BINARIES:
        print(f"package: {name}: {len(dict(shipped)[name])} bytes, debug information "
              f"{len(dict(debug)[name + '.debug'])} bytes; links {', '.join(per_binary[name])}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

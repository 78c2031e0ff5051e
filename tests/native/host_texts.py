#!/usr/bin/env python3
"""Fails when a text of the host's has no English form for systems without code page 932.

Every string literal with a character outside ASCII in the host's code (comments left out)
must be a key of kEnglishTexts in host/engine/host_text.cpp, unless it names a folder (the
save folder's names keep their bytes on every system)."""
import pathlib
import re
import sys

host = pathlib.Path(sys.argv[1])
FOLDER_NAMES = {"メーカー名", "タイトル名"}
LITERAL = re.compile(r'(?<![\w\'])"((?:[^"\\\n]|\\.)*)"')


def code_of(text):
    """The text without its comments."""
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


table_file = host / "engine" / "host_text.cpp"
table = code_of(table_file.read_text(encoding="utf-8"))
block = re.search(r"kEnglishTexts\[\] = \{(.*?)\n\};", table, re.S)
if not block:
    sys.exit(f"{table_file}: no kEnglishTexts")
keys = set(re.findall(r'\{"((?:[^"\\]|\\.)*)",', block.group(1)))
if len(keys) < 5:
    sys.exit(f"{table_file}: only {len(keys)} texts read")

missing = []
seen = 0
for path in sorted(host.rglob("*.cpp")):
    if path == table_file:
        continue
    for literal in LITERAL.findall(code_of(path.read_text(encoding="utf-8"))):
        if all(ord(c) < 128 for c in literal):
            continue
        seen += 1
        if literal not in keys and literal not in FOLDER_NAMES:
            missing.append(f"{path.relative_to(host)}: \"{literal}\"")
if missing:
    print("host texts without an English form in host/engine/host_text.cpp:")
    print("\n".join(missing))
    sys.exit(1)
print(f"{seen} Japanese literals in the host, every one with its English form or a folder's name")

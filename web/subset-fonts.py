#!/usr/bin/env python3
"""Cuts the game's faces down to the glyphs its texts use, for the page.

    subset-fonts.py --source TREE --out DIR

Every character of the texts (the assets' and the library's JSON files, the string literals of the
game, library and engine sources) and printable ASCII are kept; the faces are found through
fontconfig as the desktop finds them. Writes DIR/VLPGothic.ttf and DIR/VLGothic.ttf; progress on
stderr; exit 0 done, 1 failed, 2 usage.
"""
import argparse
import json
import os
import re
import subprocess
import sys

FACES = {"VL PGothic": "/usr/share/fonts/truetype/vlgothic/VL-PGothic-Regular.ttf",
         "VL Gothic": "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf"}


def strings_of(value, out):
    if isinstance(value, str):
        out.update(value)
    elif isinstance(value, dict):
        for k, v in value.items():
            out.update(k)
            strings_of(v, out)
    elif isinstance(value, list):
        for v in value:
            strings_of(v, out)


def gather(tree):
    chars = set(chr(c) for c in range(0x20, 0x7F))
    for folder in ("assets", "lib/resources"):
        for root, _, files in os.walk(os.path.join(tree, folder)):
            for name in files:
                if name.endswith(".json"):
                    with open(os.path.join(root, name), encoding="utf-8") as f:
                        try:
                            strings_of(json.load(f), chars)
                        except ValueError:
                            f.seek(0)
                            chars.update(f.read())
    literal = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
    for folder in ("game", "lib", "sdk", "engine"):
        for root, _, files in os.walk(os.path.join(tree, folder)):
            for name in files:
                if name.endswith((".cpp", ".h")) and "_test" not in name:
                    with open(os.path.join(root, name), encoding="utf-8", errors="replace") as f:
                        for m in literal.finditer(f.read()):
                            chars.update(c for c in m.group(1) if ord(c) > 0x7F)
    chars.discard("\ufffd")
    return "".join(sorted(c for c in chars if ord(c) >= 0x20))


def face_file(family):
    try:
        out = subprocess.run(["fc-match", "-f", "%{family}\t%{file}", family + ":style=Regular"],
                             capture_output=True, text=True, check=True).stdout
        found, path = out.split("\t", 1)
        if family.lower() in [f.strip().lower() for f in found.split(",")] and os.path.isfile(path):
            return os.path.realpath(path)
    except (OSError, subprocess.CalledProcessError, ValueError):
        pass
    return FACES[family] if os.path.isfile(FACES[family]) else None


def main():
    parser = argparse.ArgumentParser(description="Cut the game's faces to the glyphs its texts use.")
    parser.add_argument("--source", required=True, help="the source tree")
    parser.add_argument("--out", required=True, help="folder for the cut faces")
    args = parser.parse_args()
    text = gather(args.source)
    os.makedirs(args.out, exist_ok=True)
    text_file = os.path.join(args.out, "glyphs.txt")
    with open(text_file, "w", encoding="utf-8") as f:
        f.write(text)
    for family in FACES:
        src = face_file(family)
        if not src:
            print(f"subset-fonts: no installed face of {family} (fonts-vlgothic)", file=sys.stderr)
            return 1
        dst = os.path.join(args.out, family.replace(" ", "") + ".ttf")
        cmd = ["pyftsubset", src, f"--text-file={text_file}", f"--output-file={dst}",
               "--layout-features=*", "--desubroutinize", "--name-IDs=*", "--notdef-outline"]
        try:
            subprocess.run(cmd, check=True)
        except (OSError, subprocess.CalledProcessError) as e:
            print(f"subset-fonts: pyftsubset failed on {src}: {e} (fonttools)", file=sys.stderr)
            return 1
        print(f"subset-fonts: {family}: {len(text)} characters, {os.path.getsize(src)} -> {os.path.getsize(dst)} bytes",
              file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())

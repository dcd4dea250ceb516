#!/usr/bin/env python3
"""Packs a folder of pictures (the 2x set) into one file the page fetches on its own.

    pack_set.py FOLDER OUT

OUT holds: the 8 bytes "MPSET1\\n\\0", the index's length (4 bytes, little endian), the index
(JSON: {"files": [[name, size], ...]}, names relative to FOLDER, '/' between folders) and then the
files' bytes one after the other in the index's order. The page writes them into the module's
file system without a second request per picture. OUT is written only when a file of FOLDER is
newer than it, or when the list of names changed.
"""
import json
import os
import sys

MAGIC = b"MPSET1\n\0"


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: pack_set.py FOLDER OUT")
    folder, out = sys.argv[1], sys.argv[2]
    names = []
    for root, dirs, files in os.walk(folder):
        dirs.sort()
        for name in sorted(files):
            if name.startswith("."):
                continue
            names.append(os.path.relpath(os.path.join(root, name), folder).replace(os.sep, "/"))
    index = json.dumps({"files": [[n, os.path.getsize(os.path.join(folder, n))] for n in names]},
                       separators=(",", ":")).encode()

    newest = max((os.path.getmtime(os.path.join(folder, n)) for n in names), default=0)
    if os.path.exists(out) and os.path.getmtime(out) >= newest:
        with open(out, "rb") as packed:
            head = packed.read(12)
            if head[:8] == MAGIC and packed.read(int.from_bytes(head[8:12], "little")) == index:
                return

    temporary = out + ".part"
    with open(temporary, "wb") as packed:
        packed.write(MAGIC + len(index).to_bytes(4, "little") + index)
        for name in names:
            with open(os.path.join(folder, name), "rb") as picture:
                packed.write(picture.read())
    os.replace(temporary, out)
    print(f"pack_set: {len(names)} files into {os.path.basename(out)} ({os.path.getsize(out)} bytes)")


if __name__ == "__main__":
    main()

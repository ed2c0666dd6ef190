#!/usr/bin/env python3
"""Fails when the program holds a path of the build machine's library cache.

The third-party libraries are built into a cache folder of the build machine
(scripts/setup-deps). A path of that folder kept in a library (a
configuration file, engine or module folder, a CA file) would be looked up
by the program on the player's machine: without a drive letter it names a
folder on the current drive, which any account may create there
(C:\\var\\cache\\...), and the program runs elevated. The paths are looked
for in any letter case, with either kind of slash, in single-byte and in
UTF-16 text.

  check_build_paths.py PROGRAM.exe CACHE_PATH...
"""
import sys


def forms(path):
    """The byte strings, lower case, under which `path` may be stored."""
    texts = {path, path.replace("/", "\\"), path.replace("\\", "/")}
    found = set()
    for text in texts:
        text = text.lower()
        found.add(text.encode("utf-8"))
        found.add(text.encode("utf-16-le"))
    return found


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
        return 2
    program, paths = argv[1], argv[2:]
    with open(program, "rb") as source:
        data = source.read().lower()
    hits = []
    for path in paths:
        path = path.rstrip("/\\")
        if not path.strip("/\\"):
            continue  # the root of the file system is no cache path
        for form in sorted(forms(path)):
            at = data.find(form)
            if at >= 0:
                hits.append("%s at offset 0x%x" % (path, at))
                break
    for hit in hits:
        print("%s holds a path of the build machine's library cache: %s" % (program, hit), file=sys.stderr)
    return 1 if hits else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

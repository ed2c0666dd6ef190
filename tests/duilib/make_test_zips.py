#!/usr/bin/env python3
"""Builds the zip fixtures of the kit tests from the test skin folder.

res.zip mixes stored and deflated entries and both name separators;
truncated.zip, badcrc.zip and huge.zip are damaged copies; bounds.zip holds
entries at and past the bound of one skin file (1 MiB), one of them a
language file of 63 MiB that deflates to a few hundred KiB.
"""
import os
import sys
import zipfile

skin, out = sys.argv[1], sys.argv[2]


def add(archive, path, name, method):
    with open(os.path.join(skin, path), "rb") as f:
        archive.writestr(zipfile.ZipInfo(name, (2020, 1, 1, 0, 0, 0)), f.read(), compress_type=method)


res = os.path.join(out, "res.zip")
with zipfile.ZipFile(res, "w") as z:
    add(z, "test_window.xml", "test_window.xml", zipfile.ZIP_DEFLATED)
    add(z, "list_row.xml", "list_row.xml", zipfile.ZIP_STORED)
    for image in sorted(os.listdir(os.path.join(skin, "img"))):
        if image.endswith(".png"):
            add(z, os.path.join("img", image), "img/" + image, zipfile.ZIP_STORED)
    add(z, os.path.join("language", "en_US.xml"), "language\\en_US.xml", zipfile.ZIP_DEFLATED)
    add(z, os.path.join("language", "de_DE.xml"), "language/de_DE.xml", zipfile.ZIP_STORED)

with open(res, "rb") as f:
    data = f.read()
with open(os.path.join(out, "truncated.zip"), "wb") as f:
    f.write(data[: len(data) // 2])
# Flip one byte inside the first entry's deflated data: its CRC no longer matches.
damaged = bytearray(data)
name_len = damaged[26] | (damaged[27] << 8)
extra_len = damaged[28] | (damaged[29] << 8)
damaged[30 + name_len + extra_len + 5] ^= 0x01
with open(os.path.join(out, "badcrc.zip"), "wb") as f:
    f.write(bytes(damaged))
# The first central-directory entry claims an uncompressed size of almost 4 GiB.
huge = bytearray(data)
central = huge.index(b"PK\x01\x02")
huge[central + 24:central + 28] = (0xFFFFFFF0).to_bytes(4, "little")
with open(os.path.join(out, "huge.zip"), "wb") as f:
    f.write(bytes(huge))

mebibyte = 1 << 20
with zipfile.ZipFile(os.path.join(out, "bounds.zip"), "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("at_the_bound.xml", b"<r/>" + b" " * (mebibyte - 4))
    z.writestr("one_byte_past.xml", b"<r/>" + b" " * (mebibyte - 3))
    z.writestr("language/en_US.xml", b"<a/>" * (63 * mebibyte // 4))

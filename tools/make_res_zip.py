#!/usr/bin/env python3
"""Packs the skin folder into the skin archive: make_res_zip.py <res folder> <res.zip>.

Every file under the folder goes in, deflated, named by its path with "/"
separators, in sorted order with a fixed time stamp, so that the same folder
always gives the same archive.
"""
import os
import sys
import zipfile


def main():
    source, target = sys.argv[1], sys.argv[2]
    names = []
    for folder, _, files in os.walk(source):
        for name in files:
            path = os.path.join(folder, name)
            names.append(os.path.relpath(path, source).replace(os.sep, "/"))
    os.makedirs(os.path.dirname(os.path.abspath(target)), exist_ok=True)
    temporary = target + ".tmp"
    with zipfile.ZipFile(temporary, "w", zipfile.ZIP_DEFLATED) as archive:
        for name in sorted(names):
            with open(os.path.join(source, name), "rb") as f:
                info = zipfile.ZipInfo(name, (2020, 1, 1, 0, 0, 0))
                info.compress_type = zipfile.ZIP_DEFLATED
                archive.writestr(info, f.read())
    os.replace(temporary, target)


if __name__ == "__main__":
    main()

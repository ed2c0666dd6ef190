#!/usr/bin/env python3
"""Makes a delay-import library of a system library from the toolchain's
import library: the same functions, but the library is loaded on the first
call (by the program's delay-import loader) instead of by the system's
loader at start, which would look for it beside the executable first.

  make_delay_import.py --nm NM --dlltool DLLTOOL --dll crypt32.dll \
      --import-lib /usr/<triple>/lib/libcrypt32.a --output libcrypt32_delay.a
"""
import argparse
import os
import re
import subprocess
import sys


def functions(nm, import_lib):
    """The functions the import library imports, as the linker names them
    without the leading underscore of 32-bit symbols (Name@8 or Name)."""
    text = subprocess.run([nm, import_lib], check=True, capture_output=True, text=True).stdout
    thunks, pointers = set(), set()
    for line in text.splitlines():
        match = re.match(r"^[0-9a-fA-F]+\s+([TI])\s+(\S+)$", line.strip())
        if not match:
            continue
        kind, symbol = match.groups()
        if kind == "T":
            thunks.add(symbol)
        elif symbol.startswith("__imp_"):
            pointers.add(symbol[len("__imp_"):])
    # Data exports have no thunk; a delay import cannot carry them.
    names = sorted(thunks & pointers)
    leading = all(name.startswith("_") for name in names)
    return [name[1:] if leading else name for name in names]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--nm", required=True)
    parser.add_argument("--dlltool", required=True)
    parser.add_argument("--dll", required=True)
    parser.add_argument("--import-lib", required=True)
    parser.add_argument("--output", required=True)
    args = parser.parse_args()
    names = functions(args.nm, args.import_lib)
    if not names:
        print("%s: no functions in %s" % (sys.argv[0], args.import_lib), file=sys.stderr)
        return 1
    os.makedirs(os.path.dirname(os.path.abspath(args.output)), exist_ok=True)
    definition = args.output + ".def"
    with open(definition, "w") as out:
        out.write("LIBRARY %s\nEXPORTS\n" % args.dll)
        out.writelines(name + "\n" for name in names)
    if os.path.exists(args.output):
        os.remove(args.output)
    # -k: the library exports Name, the 32-bit code calls Name@8.
    subprocess.run([args.dlltool, "-k", "--input-def", definition, "--dllname", args.dll,
                    "--output-delaylib", args.output], check=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Fails when a lower library reaches into an upper one.

The program's app library (controller, stages) must not call its ui library
(the windows): ui builds on app, never the other way. Three checks:
  - no symbol that the lower archive leaves undefined (and does not define
    itself) is defined by the upper archive;
  - no source or header of the lower folder (sub-folders included) includes
    a header of the upper folder, however the include is written (from the
    root or relative to the including file);
  - no source or header of the upper folder includes a sealed header of the
    lower one (the windows see the controller through an interface only).
"""
import argparse
import os
import re
import subprocess
import sys


def run_nm(nm, archive, *flags):
    out = subprocess.run([nm, '-A', *flags, archive], check=True, capture_output=True, text=True).stdout
    for line in out.splitlines():
        parts = line.split()
        if len(parts) >= 2:
            # "archive:member: [address] type symbol"
            yield parts[0].rstrip(':'), parts[-1]


def defined_symbols(nm, archive):
    return {symbol for _, symbol in run_nm(nm, archive, '-g', '--defined-only')}


def references_into(nm, lower, upper):
    """(member, symbol) of the lower archive that only the upper one defines."""
    own = defined_symbols(nm, lower)
    theirs = defined_symbols(nm, upper)
    found = set()
    for member, symbol in run_nm(nm, lower, '--undefined-only'):
        if symbol not in own and symbol in theirs:
            found.add((member, symbol))
    return sorted(found)


def includes_into(source_dir, root, upper_prefix):
    prefix = upper_prefix.rstrip('/') + '/'
    return includes_matching(source_dir, root, lambda header: header.startswith(prefix))


def includes_of_sealed(source_dir, root, sealed_headers):
    sealed = set(sealed_headers)
    return includes_matching(source_dir, root, lambda header: header in sealed)


INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def resolve_include(including_file, name, root):
    """The header an include names, as a path from the project root (with
    '/'), found as the compiler finds it: beside the including file first,
    then from the root. None when it lies outside the root."""
    beside = os.path.normpath(os.path.join(os.path.dirname(including_file), name))
    path = beside if os.path.isfile(beside) else os.path.normpath(os.path.join(root, name))
    relative = os.path.relpath(path, root)
    if relative.startswith(os.pardir):
        return None
    return relative.replace(os.sep, '/')


def sources_under(source_dir):
    """Every source and header in the folder and its sub-folders."""
    for folder, subfolders, names in os.walk(source_dir):
        subfolders.sort()
        for name in sorted(names):
            if name.endswith(('.h', '.cpp')):
                yield os.path.join(folder, name)


def includes_matching(source_dir, root, header_matches):
    found = []
    for path in sources_under(source_dir):
        with open(path, encoding='utf-8', errors='replace') as f:
            for number, line in enumerate(f, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                header = resolve_include(path, match.group(1), root)
                if header is not None and header_matches(header):
                    found.append(f'{path}:{number}: {line.strip()}')
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--nm', required=True)
    parser.add_argument('--lower', required=True, help='archive that must not reach up')
    parser.add_argument('--upper', required=True, help='archive built on top of it')
    parser.add_argument('--lower-sources', required=True, help='folder of the lower sources')
    parser.add_argument('--upper-include', required=True, help='include prefix of the upper folder, e.g. ui/')
    parser.add_argument('--root', help='the folder includes are written from (default: above --lower-sources)')
    parser.add_argument('--upper-sources', help='folder of the upper sources')
    parser.add_argument('--sealed', action='append', default=[],
                        help='a header of the lower folder, e.g. app/mini_manager.h, that no upper source includes')
    args = parser.parse_args()

    root = os.path.abspath(args.root or os.path.join(args.lower_sources, os.pardir))
    problems = []
    for member, symbol in references_into(args.nm, args.lower, args.upper):
        problems.append(f'{member} uses {symbol}, defined by {os.path.basename(args.upper)}')
    for line in includes_into(args.lower_sources, root, args.upper_include):
        problems.append(f'{line} (includes {args.upper_include})')
    if args.sealed and args.upper_sources:
        for line in includes_of_sealed(args.upper_sources, root, args.sealed):
            problems.append(f'{line} (includes a header sealed from {os.path.basename(args.upper)})')
    if problems:
        print(f'layer check: {os.path.basename(args.lower)} and {os.path.basename(args.upper)} break their layering:',
              file=sys.stderr)
        for problem in problems:
            print('  ' + problem, file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())

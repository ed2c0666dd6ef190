#!/usr/bin/env python3
"""Fails when the program holds a CA certificate that is not the CA package's.

The program trusts every certificate of its built-in bundle for every TLS
transfer. The bundle must hold the Mozilla set that Debian's
`ca-certificates` package itself installs, and nothing else: the merged
system file (/etc/ssl/certs/ca-certificates.crt) also holds every root the
build machine's administrator added locally. Every PEM certificate found
anywhere in the program's bytes is compared, as DER, with the package's own
files, as the package lists them (`dpkg-query -L ca-certificates`).

  check_ca_bundle.py PROGRAM.exe [PACKAGE_FILE_LIST]

PACKAGE_FILE_LIST, a file naming one certificate file a line, replaces the
package's own listing (for a test of this check).
"""
import base64
import re
import subprocess
import sys

PEM = re.compile(rb"-----BEGIN CERTIFICATE-----([A-Za-z0-9+/=\r\n]+?)-----END CERTIFICATE-----")
PACKAGE_FOLDER = "/usr/share/ca-certificates/mozilla/"


def certificates(data):
    """The DER bytes of every PEM certificate in `data`."""
    found = []
    for match in PEM.finditer(data):
        found.append(base64.b64decode(b"".join(match.group(1).split())))
    return found


def package_files(listing):
    if listing:
        with open(listing, encoding="utf-8") as names:
            return [line.strip() for line in names if line.strip()]
    output = subprocess.run(["dpkg-query", "-L", "ca-certificates"], check=True, capture_output=True,
                            text=True).stdout
    return [line for line in output.splitlines() if line.startswith(PACKAGE_FOLDER) and line.endswith(".crt")]


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__.strip().splitlines()[-4].strip(), file=sys.stderr)
        return 2
    known = set()
    for name in package_files(argv[2] if len(argv) == 3 else None):
        with open(name, "rb") as source:
            known.update(certificates(source.read()))
    if not known:
        print("check_ca_bundle: the ca-certificates package lists no certificate", file=sys.stderr)
        return 1
    with open(argv[1], "rb") as source:
        embedded = certificates(source.read())
    if not embedded:
        print(f"check_ca_bundle: {argv[1]} holds no CA certificate", file=sys.stderr)
        return 1
    foreign = [der for der in embedded if der not in known]
    if foreign:
        print(f"check_ca_bundle: {argv[1]} holds {len(foreign)} of {len(embedded)} certificates that are "
              "not the ca-certificates package's (a root added on the build machine?)", file=sys.stderr)
        return 1
    print(f"check_ca_bundle: {len(embedded)} certificates, all the ca-certificates package's")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

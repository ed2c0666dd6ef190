"""The build's check of the built-in CA bundle: a program holding a
certificate that is not one of the CA package's files fails the build, one
holding only the package's passes, one holding none fails."""
import base64
import os
import subprocess
import sys
import tempfile
import unittest

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "check_ca_bundle.py")
MOZILLA = "/usr/share/ca-certificates/mozilla"


def pem(der):
    text = base64.encodebytes(der).replace(b"\n", b"")
    lines = [text[i:i + 64] for i in range(0, len(text), 64)]
    return b"-----BEGIN CERTIFICATE-----\n" + b"\n".join(lines) + b"\n-----END CERTIFICATE-----\n"


def der_of(path):
    with open(path, "rb") as source:
        body = source.read().split(b"-----")[2]
    return base64.b64decode(b"".join(body.split()))


class CheckCaBundleTest(unittest.TestCase):
    def setUp(self):
        names = sorted(n for n in os.listdir(MOZILLA) if n.endswith(".crt")) if os.path.isdir(MOZILLA) else []
        if len(names) < 2:
            self.skipTest("the ca-certificates package is not installed")
        self.package = [os.path.join(MOZILLA, n) for n in names[:2]]
        self.folder = tempfile.TemporaryDirectory()
        self.listing = os.path.join(self.folder.name, "files.txt")
        with open(self.listing, "w", encoding="utf-8") as out:
            out.write("\n".join(self.package) + "\n")

    def tearDown(self):
        self.folder.cleanup()

    def check(self, program_bytes):
        program = os.path.join(self.folder.name, "program.exe")
        with open(program, "wb") as out:
            out.write(program_bytes)
        return subprocess.run([sys.executable, TOOL, program, self.listing], capture_output=True, text=True)

    def test_cases(self):
        own = [der_of(p) for p in self.package]
        # A root the build machine added: any certificate the package lacks.
        local = bytearray(own[0])
        local[-1] ^= 0xFF
        header = b"MZ\x90\x00" + b"\x00" * 60
        cases = [
            ("the package's certificates only", header + pem(own[0]) + b"\x00\x00" + pem(own[1]), 0, "all the"),
            ("one of them, with CRLF line ends", header + pem(own[1]).replace(b"\n", b"\r\n"), 0, "all the"),
            ("a local root besides them", header + pem(own[0]) + pem(bytes(local)) + pem(own[1]), 1,
             "1 of 3 certificates that are not"),
            ("no certificate at all", header, 1, "holds no CA certificate"),
        ]
        for name, program_bytes, code, said in cases:
            with self.subTest(name):
                result = self.check(program_bytes)
                self.assertEqual(code, result.returncode, result.stdout + result.stderr)
                self.assertIn(said, result.stdout + result.stderr)


if __name__ == "__main__":
    unittest.main()

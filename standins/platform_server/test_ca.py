"""A throw-away certificate authority and a loopback server certificate,
made at test time with the host's openssl command."""
import os
import subprocess


def _run(args, cwd):
    subprocess.run(["openssl"] + args, cwd=cwd, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)


def make_test_ca(out_dir):
    """Writes ca.pem, server.pem and server.key into out_dir; returns their paths.

    The server certificate names 127.0.0.1 and localhost, so a client that
    checks host names accepts it only for those."""
    os.makedirs(out_dir, exist_ok=True)
    ext = os.path.join(out_dir, "server.ext")
    with open(ext, "w") as f:
        f.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                "basicConstraints=CA:FALSE\n"
                "keyUsage=digitalSignature,keyEncipherment\n"
                "extendedKeyUsage=serverAuth\n")
    _run(["req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
          "-subj", "/CN=Quillrun test CA", "-keyout", "ca.key", "-out", "ca.pem"], out_dir)
    _run(["req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1",
          "-keyout", "server.key", "-out", "server.csr"], out_dir)
    _run(["x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
          "-CAcreateserial", "-days", "2", "-extfile", "server.ext", "-out", "server.pem"],
         out_dir)
    return {name: os.path.join(out_dir, name) for name in ("ca.pem", "server.pem", "server.key")}

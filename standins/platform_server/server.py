#!/usr/bin/env python3
"""Loopback stand-in of the platform's HTTP services, for tests and the demo.

Each service lives in its own module with a `create(config, root)` function
that returns an object with `handle(request) -> bool`; the server offers
each request to the services in order until one takes it. Services are
listed in SERVICES; add a module and a line there to add one.

Usage:
  server.py --config services.json --root DIR [--port 0] [--port-file F]
            [--lifetime SECONDS] [--tls-dir DIR --https-port-file F]

The server binds 127.0.0.1 only and stops by itself after --lifetime
seconds (default 600), on SIGTERM or SIGINT. With --tls-dir it also serves
the same services over HTTPS on a second port, with a server certificate
for 127.0.0.1 and localhost signed by a test CA made in that folder
(DIR/ca.pem).
"""

import argparse
import json
import os
import signal
import ssl
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

sys.dont_write_bytecode = True  # keep the source folder clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import platform_services  # noqa: E402
import repository  # noqa: E402
from request import Request  # noqa: E402
from test_ca import make_test_ca  # noqa: E402

SERVICES = [repository, platform_services]


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    services = []

    def log_message(self, fmt, *args):  # keep test output quiet
        if os.environ.get("PLATFORM_SERVER_VERBOSE"):
            super().log_message(fmt, *args)

    def _dispatch(self):
        request = Request(self)
        try:
            for service in self.services:
                if service.handle(request):
                    return
            request.send_text(404, "no such resource\n")
        except (BrokenPipeError, ConnectionResetError, ConnectionAbortedError):
            pass

    do_GET = _dispatch
    do_POST = _dispatch
    do_HEAD = _dispatch


def write_port_file(path, port):
    tmp = path + ".tmp"
    with open(tmp, "w") as out:
        out.write("%d\n" % port)
    os.replace(tmp, path)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--config", required=True)
    parser.add_argument("--root", required=True, help="folder for the served data")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--port-file")
    parser.add_argument("--lifetime", type=float, default=600.0)
    parser.add_argument("--tls-dir")
    parser.add_argument("--https-port-file")
    args = parser.parse_args(argv)

    with open(args.config, encoding="utf-8") as source:
        config = json.load(source)
    os.makedirs(args.root, exist_ok=True)
    Handler.services = [module.create(config, args.root) for module in SERVICES]

    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    port = server.server_address[1]
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    worker = threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.2})
    worker.start()
    secure = start_https(args.tls_dir) if args.tls_dir else None
    if secure and args.https_port_file:
        write_port_file(args.https_port_file, secure[0].server_address[1])
    if args.port_file:
        write_port_file(args.port_file, port)
    print("platform_server: listening on 127.0.0.1:%d" % port, flush=True)
    stop.wait(args.lifetime)
    for running, thread in [(server, worker)] + ([secure] if secure else []):
        running.shutdown()
        thread.join()
        running.server_close()
    return 0


def start_https(tls_dir):
    cert = make_test_ca(tls_dir)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert["server.pem"], cert["server.key"])
    secure = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    secure.daemon_threads = True
    secure.socket = context.wrap_socket(secure.socket, server_side=True)
    thread = threading.Thread(target=secure.serve_forever, kwargs={"poll_interval": 0.2})
    thread.start()
    return secure, thread


if __name__ == "__main__":
    sys.exit(main())

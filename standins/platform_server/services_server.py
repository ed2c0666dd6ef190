"""Loopback stand-in of the platform's HTTP services: the version service,
the short-link service (HTTPS with a test CA) and the report endpoint, plus
a few plain routes the HTTP client's tests use.

Run: python3 services_server.py --state-dir DIR [--lifetime S] [--idle S]
It binds 127.0.0.1 on free ports, writes DIR/ports.json once it listens
({"http_port", "https_port", "ca_file"}) and stops by itself after --idle
seconds without a request, after --lifetime seconds, or on
POST /__control/shutdown. Control: POST /__control with a JSON object
({"version_shape", "short_link_shape", "clear_reports"}); GET /__control/state
returns the kept reports and requests."""
import argparse
import json
import os
import shutil
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

sys.dont_write_bytecode = True  # keep the source folder clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from report_endpoint import ReportEndpoint  # noqa: E402
from short_link_service import PATH as SHORT_LINK_PATH, ShortLinkService  # noqa: E402
from test_ca import make_test_ca  # noqa: E402

from version_service import VersionService  # noqa: E402

MAX_BODY = 16 * 1024 * 1024
MAX_SLOW_MS = 10000
MAX_BYTES = 64 * 1024 * 1024


class Services:
    def __init__(self):
        self.version = VersionService()
        self.short_link = ShortLinkService()
        self.reports = ReportEndpoint()
        self.shutdown = threading.Event()
        self.last_request = time.monotonic()

    def state(self):
        return {"reports": self.reports.reports(),
                "version_requests": self.version.requests,
                "short_link_requests": self.short_link.requests}

    def control(self, settings):
        if "version_shape" in settings:
            self.version.set_shape(settings["version_shape"])
        if "short_link_shape" in settings:
            self.short_link.set_shape(settings["short_link_shape"])
        if settings.get("clear_reports"):
            self.reports.clear()


def make_handler(services, scheme):
    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, fmt, *args):
            pass

        def _reply(self, status, content_type, body):
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            if self.command != "HEAD":
                self.wfile.write(body)

        def _json(self, status, value):
            self._reply(status, "application/json", json.dumps(value).encode())

        def _body(self):
            length = int(self.headers.get("Content-Length") or 0)
            return self.rfile.read(min(max(length, 0), MAX_BODY))

        def _echo(self, body):
            self._json(200, {"method": self.command, "path": self.path, "scheme": scheme,
                             "headers": [[k, v] for k, v in self.headers.items()],
                             "body": body.decode("utf-8", "replace")})

        def _test_route(self, path, query, body):
            if path == "/echo":
                self._echo(body)
            elif path.startswith("/status/"):
                status = int(path[len("/status/"):] or 500)
                self._reply(status, "text/plain", ("status %d" % status).encode())
            elif path == "/slow":
                time.sleep(min(int(query.get("ms", ["0"])[0]), MAX_SLOW_MS) / 1000.0)
                self._reply(200, "text/plain", ("slow " + query.get("tag", [""])[0]).encode())
            elif path == "/bytes":
                count = min(int(query.get("n", ["0"])[0]), MAX_BYTES)
                self._reply(200, "application/octet-stream",
                            bytes(i % 251 for i in range(count)))
            else:
                return False
            return True

        def do_GET(self):
            services.last_request = time.monotonic()
            url = urllib.parse.urlsplit(self.path)
            query = urllib.parse.parse_qs(url.query)
            if url.path == "/__control/state":
                self._json(200, services.state())
            elif not self._test_route(url.path, query, b""):
                self._reply(404, "text/plain", b"no such resource")

        def do_POST(self):
            services.last_request = time.monotonic()
            url = urllib.parse.urlsplit(self.path)
            query = urllib.parse.parse_qs(url.query)
            body = self._body()
            if url.path == "/__control/shutdown":
                self._json(200, {"ok": True})
                services.shutdown.set()
            elif url.path == "/__control":
                try:
                    services.control(json.loads(body or b"{}"))
                    self._json(200, {"ok": True})
                except (ValueError, TypeError) as e:
                    self._json(400, {"ok": False, "error": str(e)})
            elif self._test_route(url.path, query, body):
                pass
            elif url.path == "/":
                self._reply(*services.reports.handle_post(self.headers, body))
            elif url.path == SHORT_LINK_PATH:
                self._reply(*services.short_link.handle_post(url.path, url.query,
                                                             self.headers, body))
            else:
                self._reply(*services.version.handle_post(url.path, self.headers, body))

    return Handler


def serve(server):
    thread = threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.1},
                              daemon=True)
    thread.start()
    return thread


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--state-dir", required=True)
    parser.add_argument("--lifetime", type=float, default=600)
    parser.add_argument("--idle", type=float, default=120)
    args = parser.parse_args()

    os.makedirs(args.state_dir, exist_ok=True)
    cert = make_test_ca(os.path.join(args.state_dir, "tls"))
    services = Services()
    plain = ThreadingHTTPServer(("127.0.0.1", 0), make_handler(services, "http"))
    secure = ThreadingHTTPServer(("127.0.0.1", 0), make_handler(services, "https"))
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert["server.pem"], cert["server.key"])
    secure.socket = context.wrap_socket(secure.socket, server_side=True)
    plain.daemon_threads = secure.daemon_threads = True
    serve(plain)
    serve(secure)

    ports = {"http_port": plain.server_address[1], "https_port": secure.server_address[1],
             "ca_file": cert["ca.pem"]}
    tmp = os.path.join(args.state_dir, "ports.json.tmp")
    with open(tmp, "w") as f:
        json.dump(ports, f)
    os.replace(tmp, os.path.join(args.state_dir, "ports.json"))

    started = time.monotonic()
    while not services.shutdown.is_set():
        now = time.monotonic()
        if now - started > args.lifetime or now - services.last_request > args.idle:
            break
        services.shutdown.wait(0.2)
    plain.shutdown()
    secure.shutdown()
    shutil.rmtree(args.state_dir, ignore_errors=True)


if __name__ == "__main__":
    main()

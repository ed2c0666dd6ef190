"""The platform's own services beside the repository: the version service,
the short-link service, the report endpoint, plus a control interface for
tests and a few plain routes the HTTP client's tests use.

Config, member "platform" (all optional):
  {"version_shape": NAME, "short_link_shape": NAME,
   "game_id", "branch_id", "version_id": what a good version reply to a
   configured repository's path ("/repo/<name>") names, beside its real size}
Control (tests):
  POST /__control           {"version_shape", "short_link_shape", "clear_reports"}
  GET  /__control/state     {"reports", "version_requests", "short_link_requests"}
  POST /__control/shutdown  stops the server
Client test routes: /echo (the request as JSON), /status/<n>, /slow?ms=N&tag=T,
/bytes?n=N, and three that stall a client: /hang (reads the request, never
answers), /drip?n=N (announces N bytes, sends one a second), /endless (a 200
body without end).
"""

import json
import os
import signal
import ssl
import time

from report_endpoint import ReportEndpoint
from short_link_service import ShortLinkService
from version_service import VersionService

MAX_SLOW_MS = 10000
MAX_BYTES = 64 * 1024 * 1024
# The stalling routes end by themselves at last, so no server thread is kept
# for ever by a client that stays.
MAX_STALL_SECONDS = 120
MAX_ENDLESS_BYTES = 1024 * 1024 * 1024


class ClientTestRoutes:
    def handle(self, request):
        if request.path == "/echo":
            scheme = "https" if isinstance(request.handler.connection, ssl.SSLSocket) else "http"
            body = request.body.decode("utf-8", "replace")
            request.send_text(200, json.dumps({
                "method": request.method, "path": request.handler.path, "scheme": scheme,
                "headers": [[k, v] for k, v in request.headers.items()], "body": body}),
                "application/json")
        elif request.path.startswith("/status/"):
            status = int(request.path[len("/status/"):] or 500)
            request.body  # read it so the connection stays in step
            request.send_text(status, "status %d" % status, "text/plain")
        elif request.path == "/slow":
            request.body
            time.sleep(min(int(request.query.get("ms", ["0"])[0]), MAX_SLOW_MS) / 1000.0)
            request.send_text(200, "slow " + request.query.get("tag", [""])[0], "text/plain")
        elif request.path == "/bytes":
            count = min(int(request.query.get("n", ["0"])[0]), MAX_BYTES)
            request.send_bytes(200, bytes(i % 251 for i in range(count)))
        elif request.path == "/hang":
            request.body
            time.sleep(MAX_STALL_SECONDS)
        elif request.path == "/drip":
            request.body
            count = min(int(request.query.get("n", ["60"])[0]), MAX_STALL_SECONDS)
            request.send_head(200, [("Content-Type", "text/plain"), ("Content-Length", str(count))])
            for _ in range(count):
                request.write(b"x")
                time.sleep(1)
        elif request.path == "/endless":
            request.body
            request.send_head(200, [("Content-Type", "application/json")])
            chunk = b" " * 65536
            for _ in range(MAX_ENDLESS_BYTES // len(chunk)):
                request.write(chunk)
        else:
            return False
        return True


class PlatformServices:
    def __init__(self, config):
        settings = config.get("platform", {})
        self.version = VersionService(settings.get("version_shape", "ok"),
                                      config.get("repositories", {}), settings)
        self.short_link = ShortLinkService(settings.get("short_link_shape", "ok"))
        self.reports = ReportEndpoint()
        self.routes = [ClientTestRoutes(), self.reports, self.short_link, self.version]

    def control(self, settings):
        if "version_shape" in settings:
            self.version.set_shape(settings["version_shape"])
        if "short_link_shape" in settings:
            self.short_link.set_shape(settings["short_link_shape"])
        if settings.get("clear_reports"):
            self.reports.clear()

    def handle_control(self, request):
        if request.path == "/__control/state":
            request.send_text(200, json.dumps({
                "reports": self.reports.reports(),
                "version_requests": self.version.requests,
                "short_link_requests": self.short_link.requests}), "application/json")
        elif request.path == "/__control/shutdown":
            request.send_text(200, "{}", "application/json")
            os.kill(os.getpid(), signal.SIGTERM)
        elif request.path == "/__control" and request.method == "POST":
            try:
                self.control(json.loads(request.body or b"{}"))
                request.send_text(200, '{"ok":true}', "application/json")
            except (ValueError, TypeError, AttributeError) as e:
                request.send_text(400, json.dumps({"ok": False, "error": str(e)}),
                                  "application/json")
        else:
            request.send_text(404, "no such control\n")

    def handle(self, request):
        if request.path.startswith("/__control"):
            self.handle_control(request)
            return True
        return any(route.handle(request) for route in self.routes)


def create(config, root):
    return PlatformServices(config)

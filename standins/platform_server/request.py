"""A thin view of one HTTP request with the reply helpers services use."""

import urllib.parse


class Request:
    def __init__(self, handler):
        self.handler = handler
        self.method = handler.command
        parsed = urllib.parse.urlsplit(handler.path)
        self.path = urllib.parse.unquote(parsed.path)
        self.query = urllib.parse.parse_qs(parsed.query)
        self.headers = handler.headers
        self._body = None

    @property
    def body(self):
        if self._body is None:
            length = int(self.headers.get("Content-Length") or 0)
            self._body = self.handler.rfile.read(length) if length > 0 else b""
        return self._body

    def send_head(self, status, headers):
        self.handler.send_response(status)
        for name, value in headers:
            self.handler.send_header(name, value)
        self.handler.send_header("Connection", "close")
        self.handler.end_headers()
        self.handler.close_connection = True

    def send_bytes(self, status, data, content_type="application/octet-stream"):
        self.send_head(status, [("Content-Type", content_type), ("Content-Length", str(len(data)))])
        if self.method != "HEAD":
            self.handler.wfile.write(data)

    def send_text(self, status, text, content_type="text/plain; charset=utf-8"):
        self.send_bytes(status, text.encode("utf-8"), content_type)

    def write(self, data):
        self.handler.wfile.write(data)
        self.handler.wfile.flush()

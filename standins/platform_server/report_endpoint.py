"""Stand-in of the report endpoint. The body is read raw: no form decoding,
since the client sends "cqos=" and the JSON text without encoding it. Every
report is kept for the test to read."""
import json
import threading

PREFIX = b"cqos="


class ReportEndpoint:
    def __init__(self):
        self._lock = threading.Lock()
        self._reports = []

    def handle(self, request):
        """The endpoint's URL has no path: a POST to "/"."""
        if request.method != "POST" or request.path != "/":
            return False
        body = request.body
        entry = {"content_type": request.headers.get("Content-Type", ""),
                 "raw": body.decode("utf-8", "replace"), "report": None, "error": ""}
        if not body.startswith(PREFIX):
            entry["error"] = "missing cqos= prefix"
        else:
            try:
                entry["report"] = json.loads(body[len(PREFIX):].decode("utf-8"))
            except ValueError as e:
                entry["error"] = "bad JSON: %s" % e
        with self._lock:
            self._reports.append(entry)
        status = 200 if not entry["error"] else 400
        request.send_text(status, json.dumps({"ret": 0 if status == 200 else 1}),
                          "application/json")
        return True

    def reports(self):
        with self._lock:
            return list(self._reports)

    def clear(self):
        with self._lock:
            self._reports = []

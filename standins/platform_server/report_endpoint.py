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

    def handle_post(self, headers, body):
        entry = {"content_type": headers.get("Content-Type", ""),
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
        return status, "application/json", json.dumps({"ret": 0 if status == 200 else 1}).encode()

    def reports(self):
        with self._lock:
            return list(self._reports)

    def clear(self):
        with self._lock:
            self._reports = []

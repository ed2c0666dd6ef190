"""Stand-in of the short-link service: turns a promotion short code into a
long code, or answers with one of the bad replies a test asks for."""
import json

from shaped_service import ShapedService

PATH = "/api/v1/trabic.platform.game.TinyLinkProxy/Short2Long"


def long_code_for(short_code):
    return "long-" + short_code


def _ok(code):
    return 200, json.dumps({"code": long_code_for(code), "msg": "ok"})


SHAPES = {
    "ok": _ok,
    "not_found": lambda code: (404, json.dumps({"code": long_code_for(code)})),
    "server_error": lambda code: (500, ""),
    "not_json": lambda code: (200, "<html>gateway</html>"),
    "empty": lambda code: (200, ""),
    "no_code": lambda code: (200, json.dumps({"msg": "unknown code"})),
    "code_number": lambda code: (200, json.dumps({"code": 42})),
    "code_bool": lambda code: (200, json.dumps({"code": True})),
    "code_object": lambda code: (200, json.dumps({"code": {"x": 1}})),
    "top_array": lambda code: (200, json.dumps([{"code": "x"}])),
    "null": lambda code: (200, "null"),
    "deep_nesting": lambda code: (200, "[" * 2000 + "]" * 2000),
    # Just under the client's 1 MiB reply cap, all of it characters the
    # report sanitiser replaces.
    "code_braces": lambda code: (200, json.dumps({"code": "{" * (1024 * 1024 - 64)})),
}


class ShortLinkService(ShapedService):
    KIND = "short-link reply"

    def __init__(self, shape="ok"):
        super().__init__(SHAPES, shape)

    def handle(self, request):
        if request.method != "POST" or request.path != PATH:
            return False
        text = self.record(request, query=request.handler.path.partition("?")[2])["body"]
        try:
            code = json.loads(text).get("code", "")
            if not isinstance(code, str):
                code = ""
        except (ValueError, AttributeError):
            code = ""
        status, reply = SHAPES[self.shape](code)
        request.send_text(status, reply, "application/json")
        return True

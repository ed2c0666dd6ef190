"""Stand-in of the platform's version service: answers a JSON POST with the
game's version and repository sizes, or with one of the bad reply shapes a
test asks for. Two shapes give no reply at all: "hang" keeps the connection
open without answering (until the server stops) and "drop" closes it at once,
as a service that is down would."""
import json
import os
import socket
import time

from shaped_service import ShapedService


def _repo_files(repositories):
    return json.dumps({"version": {"repositories": repositories}})


GOOD_REPOSITORIES = [
    {"repository_size": 10, "repository_uncompress_size": 20},
    {"repository_size": 5, "repository_uncompress_size": 7},
]


def _good(version_info=None, **result):
    reply = {"result": {"error_code": 0}}
    reply["result"].update(result)
    reply["version_info"] = version_info if version_info is not None else {
        "game_id": "123", "branch_id": "2", "version_id": "1.0",
        "cos_repo_files": _repo_files(GOOD_REPOSITORIES)}
    return json.dumps(reply)


def _deep(depth):
    return "[" * depth + "]" * depth


def _info(**members):
    info = {"game_id": "123", "branch_id": "2", "version_id": "1.0",
            "cos_repo_files": _repo_files(GOOD_REPOSITORIES)}
    info.update(members)
    return info


# name -> (HTTP status, body text)
SHAPES = {
    "ok": (200, _good()),
    "error_code": (200, json.dumps({"result": {"error_code": 1001, "msg": "no such game"}})),
    "no_version_info": (200, json.dumps({"result": {"error_code": 0}})),
    "null_version_info": (200, json.dumps({"result": {"error_code": 0}, "version_info": None})),
    "empty_version_info": (200, json.dumps({"result": {"error_code": 0}, "version_info": {}})),
    "bad_repo_files": (200, _good(_info(cos_repo_files="{not json"))),
    "empty_repo_files": (200, _good(_info(cos_repo_files="{}"))),
    "sizes_as_strings": (200, _good(_info(cos_repo_files=_repo_files(
        [{"repository_size": "10", "repository_uncompress_size": "20"},
         {"repository_size": 5, "repository_uncompress_size": 7}])))),
    "negative_sizes": (200, _good(_info(cos_repo_files=_repo_files(
        [{"repository_size": -10, "repository_uncompress_size": -1}])))),
    "repositories_not_objects": (200, _good(_info(cos_repo_files=_repo_files([1, "x", None, [2]])))),
    "repo_files_array": (200, _good(_info(cos_repo_files="[1,2,3]"))),
    "repo_files_number": (200, _good(_info(cos_repo_files=42))),
    "no_result": (200, json.dumps({"version_info": _info()})),
    "result_not_object": (200, json.dumps({"result": 7, "version_info": _info()})),
    "no_error_code": (200, json.dumps({"result": {"msg": "x"}, "version_info": _info()})),
    "error_code_string": (200, json.dumps({"result": {"error_code": "0"}, "version_info": _info()})),
    "error_code_real": (200, json.dumps({"result": {"error_code": 1001.7}})),
    "top_array": (200, json.dumps([{"result": {"error_code": 0}}])),
    "top_string": (200, json.dumps("hello")),
    "version_info_string": (200, json.dumps({"result": {"error_code": 0}, "version_info": "1.0"})),
    "version_info_number": (200, json.dumps({"result": {"error_code": 0}, "version_info": 5})),
    "ids_not_strings": (200, _good(_info(game_id=77, branch_id=[1], version_id=True))),
    "deep_nesting": (200, '{"result":{"error_code":0},"version_info":' + _deep(2000) + "}"),
    "deep_repo_files": (200, _good(_info(cos_repo_files=_deep(2000)))),
    "comments": (200, '/* note */ {"result":{"error_code":0}}'),
    "not_json": (200, "<html>busy</html>"),
    "empty": (200, ""),
    "not_found": (404, json.dumps({"result": {"error_code": 0}, "version_info": _info()})),
    "hang": None,
    "drop": None,
    # version_id values that are no short printable version string
    "long_version_id": (200, _good(_info(version_id="1." + "9" * 70000))),
    "version_id_over_the_bound": (200, _good(_info(version_id="1." + "2" * 63))),
    "version_id_at_the_bound": (200, _good(_info(version_id="1." + "2" * 62))),
    "version_id_with_a_line_break": (200, _good(_info(version_id="1.0\n2.0"))),
    "version_id_with_a_nul": (200, _good(_info(version_id="1.0\u00002"))),
}

HANG_SECONDS = 3600


def repository_size(repo_config):
    """The byte count of a repository as the config describes it."""
    total = 0
    for entry in repo_config.get("files", []):
        if "from" in entry:
            total += os.path.getsize(entry["from"])
        else:
            total += int(entry.get("size", 0))
    return total


class VersionService(ShapedService):
    """Takes every POST no earlier service took: the version service's URL is
    the setting Quillrun\\Pebrix\\RepoUri, which may name any path (the
    repository's too, which answers only GET). A good reply to the path of a
    configured repository ("/repo/<name>") gives that repository's real size,
    so a run end to end shows the size it will download."""

    KIND = "version reply"

    def __init__(self, shape="ok", repositories=None, identity=None):
        super().__init__(SHAPES, shape)
        self.repositories = repositories or {}
        # "game_id", "branch_id", "version_id" of the good reply to a repository
        self.identity = {k: str(v) for k, v in (identity or {}).items()
                         if k in ("game_id", "branch_id", "version_id")}

    def good_reply_for(self, path):
        name = path[len("/repo/"):] if path.startswith("/repo/") else None
        repo_config = self.repositories.get(name)
        if repo_config is None:
            return None
        size = repository_size(repo_config)
        info = _info(cos_repo_files=_repo_files(
            [{"repository_size": size, "repository_uncompress_size": size}]), **self.identity)
        return 200, _good(info)

    def handle(self, request):
        if request.method != "POST" or request.path == "/":
            return False
        self.record(request)
        if self.shape == "hang":
            time.sleep(HANG_SECONDS)  # a daemon thread: the server's stop ends it
            return True
        if self.shape == "drop":
            request.handler.close_connection = True
            request.handler.connection.shutdown(socket.SHUT_RDWR)
            return True
        reply = self.good_reply_for(request.path) if self.shape == "ok" else None
        status, text = reply or SHAPES[self.shape]
        request.send_text(status, text, "application/json")
        return True

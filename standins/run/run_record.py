"""What one run left behind, read from the stand-ins' own records and the
run folder: the reports the endpoint received in order, the engine's calls,
how the stand-in launcher was started, the files installed and their check
against the served bytes, the download record, the Run value, the log's
error lines and the exit code; and a short human summary of it."""
import glob
import hashlib
import os
import re
import xml.etree.ElementTree as ElementTree

ENGINE_LOG = os.path.join("pebrix", "PebrixProxy.calls.log")
LAUNCHER_LOG = "launcher_runs.log"


def report_fields(entry):
    """(action, subaction, ext texts) of one report the endpoint kept."""
    try:
        comm = entry["report"]["Body"]["QOSRep"]["QosList"][0]["AppendDesc"]["Comm"]
        texts = comm["StrList"]
    except (KeyError, IndexError, TypeError):
        return ("<unreadable: %s>" % (entry.get("error") or "no report"), "", "")
    texts = list(texts) + [""] * 7
    return texts[2], texts[3], "".join(texts[6:10])


def report_actions(state):
    return [report_fields(entry)[0] for entry in state.get("reports", [])]


def read_lines(path, encoding="utf-8"):
    if not os.path.exists(path):
        return []
    with open(path, encoding=encoding, errors="replace") as source:
        return [line.rstrip("\r\n") for line in source if line.strip()]


def launcher_runs(install_dir):
    """The command lines the stand-in launcher was started with, in order
    (without the program's own path)."""
    runs = []
    for line in read_lines(os.path.join(install_dir, LAUNCHER_LOG)):
        fields = dict(part.split("=", 1) for part in line.split("\t") if "=" in part)
        runs.append({"arguments": launcher_arguments(fields.get("cmdline", "")), "cwd": fields.get("cwd", ""),
                     "time": fields.get("time", "")})
    return runs


def launcher_arguments(command_line):
    """The arguments of a command line as the launcher received it: without
    the program's path when the line starts with one (a start by the shell
    names the program first, a start with an application name may not)."""
    text = command_line.strip()
    if text.startswith('"'):
        end = text.find('"', 1)
        if end > 0 and text[1:end].lower().endswith(".exe"):
            return text[end + 1:].strip()
        return text
    first, _, rest = text.partition(" ")
    return rest.strip() if first.lower().endswith(".exe") else text


def md5_of(path):
    digest = hashlib.md5()
    with open(path, "rb") as source:
        for block in iter(lambda: source.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def installed_files(served_dir, install_dir):
    """[(relative path, size, "same" | "missing" | "differs")] of every
    served file, compared byte for byte with the installed one."""
    checks = []
    for root, _, names in os.walk(served_dir):
        for name in sorted(names):
            served = os.path.join(root, name)
            relative = os.path.relpath(served, served_dir)
            installed = os.path.join(install_dir, relative)
            if not os.path.exists(installed):
                verdict = "missing"
            elif md5_of(installed) != md5_of(served):
                verdict = "differs"
            else:
                verdict = "same"
            checks.append((relative.replace(os.sep, "/"), os.path.getsize(served), verdict))
    return sorted(checks)


def partial_files(install_dir):
    return sorted(os.path.relpath(path, install_dir)
                  for path in glob.glob(os.path.join(install_dir, "**", "*.pbxpart"), recursive=True))


def download_record(folder):
    """The values of "Local.xml" beside the program, by key path."""
    path = os.path.join(folder, "Local.xml")
    if not os.path.exists(path):
        return None
    try:
        root = ElementTree.parse(path).getroot()
    except ElementTree.ParseError as error:
        return {"<unreadable>": str(error)}
    values = {}
    for element in root.iter():
        if len(element) == 0 and element is not root:
            values[key_path(root, element)] = (element.text or "").strip()
    return values


def key_path(root, element):
    parents = {child: parent for parent in root.iter() for child in parent}
    names = []
    while element is not None:
        names.append(element.tag)
        element = parents.get(element)
    return "\\".join(reversed(names))


def log_files(logs_folder):
    """The log files in a "Logs" folder, by name."""
    return sorted(glob.glob(os.path.join(logs_folder, "*.log")))


def log_lines(folder, level="E"):
    """Lines of the program's log files at one level ("[E]")."""
    lines = []
    for path in log_files(os.path.join(folder, "Logs")):
        for line in read_lines(path, encoding="utf-16"):
            if "][%s]" % level in line:
                lines.append(line)
    return lines


def engine_calls(folder):
    return read_lines(os.path.join(folder, ENGINE_LOG))


def collect(folder, install_dir, services, repository, exit_code, run_value=None, own_run_value=None):
    """Everything one run left behind, as one dictionary."""
    try:
        state = services.state()
    except OSError as error:
        state = {"reports": [], "error": str(error)}
    return {
        "exit_code": exit_code,
        "reports": [report_fields(entry) for entry in state.get("reports", [])],
        "version_requests": len(state.get("version_requests", [])),
        "short_link_requests": len(state.get("short_link_requests", [])),
        "qos_requests": len(services.qos_requests()),
        "engine_calls": engine_calls(folder),
        "launcher_runs": launcher_runs(install_dir),
        "files": installed_files(services.served_folder(repository), install_dir),
        "partial_files": partial_files(install_dir) if os.path.isdir(install_dir) else [],
        "download_record": download_record(folder),
        "run_value": run_value,
        "own_run_value": own_run_value,
        "errors": log_lines(folder, "E"),
        "install_dir": install_dir,
    }


STAGE_LINES = [
    ("folder confirmed", lambda r: bool(r["download_record"])),
    ("download", lambda r: any(a == "download_success" for a, _, _ in r["reports"])),
    ("install step", lambda r: any(run["arguments"].startswith("-i") for run in r["launcher_runs"])),
    ("launcher started", lambda r: any(not run["arguments"].startswith("-i") for run in r["launcher_runs"])),
]


def summary(record, arch=None):
    """A short human summary of a run record."""
    out = []
    if arch:
        out.append("program:   %s build" % arch)
    passed = [name for name, test in STAGE_LINES if test(record)]
    out.append("stages:    %s" % (", ".join(passed) if passed else "none"))
    out.append("reports:   %s" % (" -> ".join(a for a, _, _ in record["reports"]) or "none received"))
    out.append("services:  %d version request(s), %d short-link request(s), %d QOS request(s)"
               % (record["version_requests"], record["short_link_requests"], record["qos_requests"]))
    if record["launcher_runs"]:
        for number, run in enumerate(record["launcher_runs"], 1):
            out.append("launcher:  run %d: %s" % (number, run["arguments"] or "(no arguments)"))
    else:
        out.append("launcher:  never started")
    files = record["files"]
    same = sum(1 for _, _, verdict in files if verdict == "same")
    total = sum(size for _, size, _ in files)
    out.append("files:     %d of %d installed byte-identical (%d bytes) in %s"
               % (same, len(files), total, record["install_dir"]))
    for path, size, verdict in files:
        if verdict != "same":
            out.append("           %s: %s" % (path, verdict))
    if record["partial_files"]:
        out.append("           left partial: %s" % ", ".join(record["partial_files"]))
    settings = record["download_record"]
    if settings:
        out.append("Local.xml: " + ", ".join("%s=%s" % (key.split("\\")[-1], value)
                                              for key, value in sorted(settings.items())))
    else:
        out.append("Local.xml: not written")
    out.append("Run values: launcher: %s; the program's own: %s" % (
        record["run_value"] if record["run_value"] is not None else "not written",
        record["own_run_value"] if record["own_run_value"] is not None else "none"))
    if record["errors"]:
        out.append("log errors (%d), last: %s" % (len(record["errors"]), shorten(record["errors"][-1])))
    out.append("exit code: %s" % record["exit_code"])
    return "\n".join(out)


def shorten(line, width=160):
    line = re.sub(r"^\d+\t[\d:]+\t\[P\d+\]", "", line)
    return line if len(line) <= width else line[:width - 3] + "..."

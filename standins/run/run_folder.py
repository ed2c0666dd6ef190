"""The folder a run starts from, laid out from a build: the program, its skin
archive, "Quillrun.xml" (enciphered unless the run asks for debug mode),
"error_code.json", "install_script.dat", "LogConfig.ini", the test CA and
the stand-in engine in "pebrix\\".

    settings = demo_settings(services, run_id="demo")
    folder = lay_out(build, "/tmp/run", settings)
"""
import glob
import os
import shutil
import uuid
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "data")
LAUNCHER_NAME = "launcher.exe"
PRODUCT_FOLDER = "Morvessa"


class BuildMissing(RuntimeError):
    """A piece of the build that a run needs is not there (yet)."""


# Folders of runs under a build, whose copies of the program are not the build's.
RUN_FOLDERS = ("/tests/e2e/runs/", "/demo/", "/bench_e2e/")


def find_in_build(build, name, required=True):
    """The first file of that name under the build folder (breadth first)."""
    for depth in range(0, 5):
        hits = sorted(glob.glob(os.path.join(build, *(["*"] * depth), name)))
        hits = [hit for hit in hits if not any(folder in hit for folder in RUN_FOLDERS)]
        if hits:
            return hits[0]
    if required:
        raise BuildMissing("%s is not in the build %s" % (name, build))
    return None


def settings_xml(settings):
    """"Quillrun.xml" text of {section: {key: value}} under the root Quillrun."""
    lines = ['<?xml version="1.0" encoding="UTF-8" ?>', "<Quillrun>"]
    for section, keys in settings.items():
        lines.append("    <%s>" % section)
        for key, value in keys.items():
            lines.append("        <%s>%s</%s>" % (key, escape(str(value)), key))
        lines.append("    </%s>" % section)
    lines.append("</Quillrun>")
    return "\n".join(lines) + "\n"


def demo_settings(services, run_id=None, repository="game"):
    """Settings that point the program at the stand-ins of `services`.

    The install-check key is unique to the run, so an earlier run in the same
    Wine prefix never looks like an existing installation."""
    run_id = run_id or uuid.uuid4().hex[:12]
    http = "127.0.0.1:%d" % services.http_port
    return {
        "Product": {"BUSINESSID": 2000, "GameID": 55555, "DistributeID": "demo-distribution",
                    "ProductName": PRODUCT_FOLDER, "CompanyName": "Plenvo", "IntlGameID": "morvessa"},
        "GameParam": {"IsLauncher": 1, "ExeName": LAUNCHER_NAME, "EnName": PRODUCT_FOLDER,
                      "CnName": PRODUCT_FOLDER, "MinNeedSize": 1024, "UserInstallPara": "--first-run",
                      "SourceID": "", "LauncherCfgPath": "cfg.ini", "GameVerson": "1.0.0.0"},
        "UISetting": {"NeedCloseNotify": 1, "IndependentRunWin": 1, "NeedReadTx": 1,
                      "SetSpeedVisible": 1, "LaunchShouldSure": 1},
        "Pebrix": {"RepoUri": "http://%s/repo/%s" % (http, repository), "RetryTimes": 3,
                   "LimitSpeed": 0, "ChannelID": 2000, "BranchID": 2, "VersionID": 0},
        "AutoRun": {"GameAutoRun": 1, "RegKeyName": "MorvessaLauncher_" + run_id,
                    "AutoRunPath": LAUNCHER_NAME, "AutoRunParam": "-autorun"},
        "CheckInstall": {"NeedCheckInstall": 1, "InstallKey": "SOFTWARE\\QuillrunRuns\\" + run_id,
                         "InstallDirRegName": "InstallPath", "ExeRegName": "setup", "CheckFile": "..\\Vorn"},
        "Network": {"ReportHost": http, "ShortLinkHost": "127.0.0.1:%d" % services.https_port,
                    "QosHost": "127.0.0.1:%d" % services.qos_port if services.qos_port else "",
                    "CaFile": "ca.pem"},
    }


def download_record_xml(folder):
    """"Local.xml" as a finished folder choice leaves it."""
    return ('<?xml version="1.0" encoding="UTF-8" ?>\n<Quillrun>\n    <DLRecord>\n'
            "        <HasDownLoad>1</HasDownLoad>\n        <SelectPath>%s</SelectPath>\n"
            "    </DLRecord>\n</Quillrun>\n" % escape(folder))


def launcher_standin_ini(settings):
    """What the stand-in launcher writes on its "-i" run: the install-check
    values the program looks for after the install step."""
    check = settings["CheckInstall"]
    return ("[InstallCheck]\r\nWrite=1\r\nKey=%s\r\nInstallDirName=%s\r\nExeName=%s\r\nCheckFile=%s\r\n"
            % (check["InstallKey"], check["InstallDirRegName"], check["ExeRegName"], check["CheckFile"]))


def demo_repository(build, size_kb=2048, extra=None):
    """The game's repository: the stand-in launcher and a few data files."""
    spec = {"files": [
        {"path": LAUNCHER_NAME, "from": find_in_build(build, LAUNCHER_NAME)},
        {"path": "data/world.pak", "size": size_kb * 1024 * 3 // 4, "seed": 11},
        {"path": "data/sub/music.pak", "size": size_kb * 1024 // 4, "seed": 12},
        {"path": "readme.txt", "size": 0},
    ], "values": {"target_version_id": 1125912791875585}}
    spec.update(extra or {})
    return spec


def write_text(path, text, encoding="utf-8"):
    with open(path, "w", encoding=encoding, newline="") as out:
        out.write(text)


def lay_out(build, folder, settings, encipher=None, debug_mode=False, plan=None, ca_file=None):
    """Lays out the run folder and returns the program's path in it.

    `encipher(plain_path, out_path)` enciphers the settings file; with
    `debug_mode` the file stays plain and "debug.ini" turns debug mode on."""
    if not debug_mode and encipher is None:
        raise BuildMissing("the build has no settings cipher tool (encipher_config.exe)")
    os.makedirs(os.path.join(folder, "pebrix"), exist_ok=True)
    program = os.path.join(folder, "Quillrun.exe")
    shutil.copy2(find_in_build(build, "Quillrun.exe"), program)
    source_dir = os.path.dirname(find_in_build(build, "Quillrun.exe"))
    for name in ("res.zip", "icon.ico", "LogConfig.ini", "error_code.json", "install_script.dat"):
        built = os.path.join(source_dir, name)
        sample = os.path.join(DATA, name)
        if os.path.exists(built):
            shutil.copy2(built, os.path.join(folder, name))
        elif os.path.exists(sample):
            shutil.copy2(sample, os.path.join(folder, name))
    shutil.copy2(find_in_build(build, "PebrixProxy.dll"), os.path.join(folder, "pebrix", "PebrixProxy.dll"))
    if ca_file:
        shutil.copy2(ca_file, os.path.join(folder, "ca.pem"))
    if plan:
        write_text(os.path.join(folder, "pebrix", "standin_plan.txt"),
                   "".join("%s=%s\n" % item for item in plan.items()))
    plain = os.path.join(os.path.dirname(os.path.abspath(folder)), "Quillrun.plain.xml")
    write_text(plain, settings_xml(settings))
    target = os.path.join(folder, "Quillrun.xml")
    if debug_mode:
        shutil.copy2(plain, target)
        write_text(os.path.join(folder, "debug.ini"), "[UI]\r\n")
    else:
        encipher(plain, target)
    return program

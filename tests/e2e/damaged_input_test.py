"""Damaged local files and out-of-range settings, as a new user's machine may
hold them: each run ends (no crash, no hang) with the exit code of its case
and one logged reason, and the damaged file is left exactly as it was.

The cases are one table; each becomes a test method, run as its own ctest
test."""
import itertools
import os
import string
import sys
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_support  # noqa: E402
import exit_codes  # noqa: E402  (found through e2e_support's path)
import whole_run  # noqa: E402  (found through e2e_support's path)
from e2e_support import E2eTest  # noqa: E402

INT_MAX = 2147483647
# Far beyond the program's nesting limit, and deep enough to overflow the
# stack of a parser that recurses per level.
DEEP_LEVELS = 5000
# Deep enough to overflow the stack of either build's parser.
STACK_OVERFLOW_LEVELS = 200000
# As deep, in a file under the settings files' size bound (1 MiB).
UNDER_A_MEBIBYTE_LEVELS = 120000
# As many attributes as one element of a settings or language file of 1 MiB
# can carry; each new one was compared with all earlier ones of its element.
MANY_ATTRIBUTES = 149000
MEBIBYTE = 1 << 20
ERR_ENGINE_LOAD_FAILED = exit_codes.code("ERR_ENGINE_LOAD_FAILED")
EXIT_INSTALL_SCRIPT_TOO_LONG = exit_codes.code("kExitInstallScriptTooLong")
# The bounds of the files read whole besides the settings files.
INSTALL_SCRIPT_MAX_BYTES = 65535
ERROR_CODES_MAX_BYTES = 1 << 20
LAUNCHER_CONFIG_MAX_BYTES = 1 << 20
PLANNED_ERROR = 4321
EXIT_MAIN_SKIN_BROKEN = exit_codes.code("kExitMainSkinBroken")
EXIT_INSTALL_DIR_UNUSABLE = exit_codes.code("kExitInstallDirUnusable")
ANY_FAILURE = "a failure code"
# Exit codes of a process ended by an exception (stack overflow, access
# violation) start at 0xC0000000.
EXCEPTION_CODES = 0xC0000000


def deep_xml(root="Quillrun", levels=DEEP_LEVELS):
    return ('<?xml version="1.0" encoding="UTF-8" ?>\n<%s>' % root + "<d>" * levels + "</d>" * levels
            + "</%s>\n" % root)


def write_bytes(path, data):
    with open(path, "wb") as out:
        out.write(data)


def read_bytes(path):
    with open(path, "rb") as source:
        return source.read()


def encipherer(test, run):
    """The build's settings cipher tool; the case is skipped in a build
    without it."""
    try:
        return whole_run.settings_encipherer(e2e_support.BUILD, run.host)
    except e2e_support.run_folder.BuildMissing as missing:
        test.skipTest(str(missing))


def deep_settings(test, run):
    encipher = encipherer(test, run)
    plain = os.path.join(run.work_dir, "Quillrun.deep.xml")
    e2e_support.run_folder.write_text(plain, deep_xml())
    encipher(plain, os.path.join(run.folder, "Quillrun.xml"))


def two_encodings_xml(levels=STACK_OVERFLOW_LEVELS):
    """TinyXML keeps the last encoding a declaration names and reads single
    bytes: each "<d>" opens an element. Read as UTF-8, each 0xE0 would
    swallow the "<d" after it."""
    return (b'<?xml version="1.0" encoding="UTF-8" encoding="latin1"?>\n<Quillrun>'
            + b"\xe0<d>" * levels)


def settings_declaring_two_encodings(test, run):
    encipher = encipherer(test, run)
    plain = os.path.join(run.work_dir, "Quillrun.two_encodings.xml")
    write_bytes(plain, two_encodings_xml())
    encipher(plain, os.path.join(run.folder, "Quillrun.xml"))


def local_record_declaring_two_encodings(test, run):
    write_bytes(os.path.join(run.folder, "Local.xml"), two_encodings_xml())


# TinyXML stops reading at the declaration without an error; saved, the
# record would be replaced by the one key written.
def local_record_with_an_unreadable_declaration(test, run):
    write_bytes(os.path.join(run.folder, "Local.xml"),
                b'<?xml version="1.0" encoding="UTF-8" standalone?>\n<Quillrun><DLRecord>'
                b"<HasDownLoad>1</HasDownLoad><SelectPath>C:\\games</SelectPath></DLRecord></Quillrun>\n")


def local_record_over_a_mebibyte(test, run):
    write_bytes(os.path.join(run.folder, "Local.xml"),
                b"<Quillrun><DLRecord><HasDownLoad>1</HasDownLoad></DLRecord></Quillrun>" + b" " * (2 << 20))


def deep_local_record(test, run):
    e2e_support.run_folder.write_text(os.path.join(run.folder, "Local.xml"), deep_xml())


def hidden_deep_local_record(test, run):
    # TinyXML ends the node "<1 ...>" at its first '>', quote or not: the
    # nesting that follows is read as elements.
    text = deep_xml(levels=UNDER_A_MEBIBYTE_LEVELS).replace("<Quillrun>", '<Quillrun><1 x=">', 1).replace("</Quillrun>", '"></Quillrun>', 1)
    e2e_support.run_folder.write_text(os.path.join(run.folder, "Local.xml"), text)


def blank(name):
    def damage(test, run):
        write_bytes(os.path.join(run.folder, name), b"")
    return damage


def attributes(count):
    """` a="" b="" ...`: `count` attributes of short names, each name once."""
    first = string.ascii_letters + "_"
    rest = first + string.digits + "-"
    names = []
    for length in itertools.count(1):
        for head in first:
            for tail in itertools.product(rest, repeat=length - 1):
                names.append(head + "".join(tail))
                if len(names) == count:
                    return "".join(' %s=""' % name for name in names).encode("ascii")


def under_a_mebibyte(data):
    assert len(data) <= MEBIBYTE, "%d bytes: the size bound would refuse it first" % len(data)
    return data


def local_record_with_many_attributes(test, run):
    write_bytes(os.path.join(run.folder, "Local.xml"), under_a_mebibyte(
        b"<Quillrun><DLRecord" + attributes(MANY_ATTRIBUTES)
        + b"><HasDownLoad>1</HasDownLoad><SelectPath>C:\\games</SelectPath></DLRecord></Quillrun>\n"))


def rezip_resources(run, replace):
    """Rewrites res.zip with the entries `replace(name, data)` gives."""
    path = os.path.join(run.folder, "res.zip")
    with zipfile.ZipFile(path) as source:
        entries = [(info.filename, source.read(info)) for info in source.infolist()]
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as out:
        for name, data in entries:
            out.writestr(name, replace(name, data))


def deep_language_files(test, run):
    deep = deep_xml("Language").encode("utf-8")
    rezip_resources(run, lambda name, data: deep if name.startswith("language/") else data)


def language_files_with_many_attributes(test, run):
    many = under_a_mebibyte(b"<Language" + attributes(MANY_ATTRIBUTES)
                            + b'><Text id="TXT_X" value="x"/></Language>')
    rezip_resources(run, lambda name, data: many if name.startswith("language/") else data)


def language_files_of_63_mebibytes(test, run):
    # A few hundred KiB in the archive.
    huge = b"<a/>" * (63 * MEBIBYTE // 4)
    rezip_resources(run, lambda name, data: huge if name.startswith("language/") else data)


def deep_main_skin(test, run):
    deep = deep_xml("Window").encode("utf-8")
    rezip_resources(run, lambda name, data: deep if name == "UISkinQuillrun.xml" else data)


def main_skin_cut_after_its_first_container(test, run):
    def cut(name, data):
        if name != "UISkinQuillrun.xml":
            return data
        container = data.index(b"<Container ")
        return data[:data.index(b">", container) + 1]
    rezip_resources(run, cut)


def resources_missing(test, run):
    os.remove(os.path.join(run.folder, "res.zip"))


def resources_broken(test, run):
    write_bytes(os.path.join(run.folder, "res.zip"), b"PK\x03\x04" + os.urandom(4096))


def game_already_installed(test, run):
    installed = os.path.join(run.work_dir, "installed", "game")
    os.makedirs(installed)
    write_bytes(os.path.join(run.work_dir, "installed", "Vorn"), b"x")
    key = "HKCU\\" + run.settings["CheckInstall"]["InstallKey"]
    for name, value in (("InstallPath", e2e_support.wine_host.windows_path(installed)), ("setup", "setup.exe")):
        code, text = run.host.run(["reg", "add", key, "/v", name, "/t", "REG_SZ", "/d", value, "/f"], timeout=60)
        test.assertEqual(code, 0, text)
    test.addCleanup(run.host.run, ["reg", "delete", key, "/f"], timeout=60)


def no_engine(test, run):
    os.remove(os.path.join(run.folder, "pebrix", "PebrixProxy.dll"))


def sparse_install_script(test, run):
    # As large as seen in the field; it takes no room on the disk.
    with open(os.path.join(run.folder, "install_script.dat"), "wb") as out:
        out.truncate(400 << 20)


def error_codes_over_their_bound(test, run):
    # Valid, and holding the very text of the failure: refused by its size alone.
    texts = '{"en_US":{"%d":"Busy"},"zh_CN":{"%d":"Busy"}}' % (PLANNED_ERROR, PLANNED_ERROR)
    write_bytes(os.path.join(run.folder, "error_code.json"),
                texts.encode("ascii").ljust(ERROR_CODES_MAX_BYTES + 1, b" "))


# The launcher's configuration, in the install folder: relative to the run folder.
LAUNCHER_CONFIG = os.path.join("..", "games", e2e_support.run_folder.PRODUCT_FOLDER, "launcher", "cfg.ini")


def launcher_config_over_its_bound(test, run):
    # Enciphered and holding "LauncherInfo": read, it would be rewritten with the id.
    plain = os.path.join(run.work_dir, "cfg.plain.json")
    write_bytes(plain, b'{"LauncherInfo":{}}'.ljust(LAUNCHER_CONFIG_MAX_BYTES, b" "))
    encipher = encipherer(test, run)
    encipher(plain, os.path.normpath(os.path.join(run.folder, LAUNCHER_CONFIG)))


def setting(section, key, value):
    def edit(settings, services):
        settings.setdefault(section, {})[key] = value
    return edit


def settings_edits(*edits):
    def edit(settings, services):
        for one in edits:
            one(settings, services)
    return edit


def long_install_parent(test):
    base = os.path.join(test.work, "long")
    return os.path.join(base, "d" * (230 - len(e2e_support.wine_host.windows_path(base)) - 1))


# name: damage (after the run folder is laid out), run options, expected exit
# code, the text (or texts) of one logged error line, the file that must stay
# unchanged, and the failure text shown (a text it holds, one it must not).
CASES = {
    "settings_nested_thousands_deep": dict(
        damage=deep_settings, options=dict(debug_mode=False), exit_code=ANY_FAILURE,
        logged=("Quillrun.xml is damaged", "nested too deeply"), unchanged="Quillrun.xml"),
    "settings_declaring_two_encodings": dict(
        damage=settings_declaring_two_encodings, options=dict(debug_mode=False), exit_code=ANY_FAILURE,
        logged=("Quillrun.xml is damaged", "nested too deeply"), unchanged="Quillrun.xml"),
    "download_record_nested_thousands_deep": dict(
        damage=deep_local_record, exit_code=0, logged=("Local.xml is damaged", "nested too deeply"),
        unchanged="Local.xml"),
    "download_record_nested_behind_an_unknown_node": dict(
        damage=hidden_deep_local_record, exit_code=0, logged=("Local.xml is damaged", "nested too deeply"),
        unchanged="Local.xml"),
    "download_record_declaring_two_encodings": dict(
        damage=local_record_declaring_two_encodings, exit_code=0,
        logged=("Local.xml is damaged", "nested too deeply"), unchanged="Local.xml"),
    "download_record_with_an_unreadable_declaration": dict(
        damage=local_record_with_an_unreadable_declaration, exit_code=0,
        logged=("Local.xml is damaged", "the parser stopped"), unchanged="Local.xml"),
    "download_record_over_a_mebibyte": dict(
        damage=local_record_over_a_mebibyte, exit_code=0,
        logged=("Local.xml is larger than 1048576 bytes",), unchanged="Local.xml"),
    "language_files_nested_thousands_deep": dict(
        damage=deep_language_files, exit_code=0, logged=("language text is damaged", "nested too deeply")),
    "main_skin_nested_thousands_deep": dict(
        damage=deep_main_skin, exit_code=EXIT_MAIN_SKIN_BROKEN, logged=("skin is damaged", "nested too deeply")),
    "main_skin_cut_after_its_first_container": dict(
        damage=main_skin_cut_after_its_first_container, exit_code=EXIT_MAIN_SKIN_BROKEN,
        logged="skin is damaged"),
    "resources_missing": dict(
        damage=resources_missing, exit_code=EXIT_MAIN_SKIN_BROKEN, logged="main window skin not built"),
    "resources_broken": dict(
        damage=resources_broken, exit_code=EXIT_MAIN_SKIN_BROKEN, logged="main window skin not built",
        unchanged="res.zip"),
    "game_already_installed": dict(
        damage=game_already_installed, exit_code=0, logged="installed this application locally"),
    "picture_counts_at_int_max": dict(
        options=dict(edit_settings=settings_edits(setting("PIC", "Num", INT_MAX),
                                                  setting("Animation", "Num", INT_MAX))),
        exit_code=0, logged="Num %d bounded to 64" % INT_MAX),
    "retry_count_at_int_max_without_engine": dict(
        damage=no_engine, options=dict(edit_settings=setting("Pebrix", "RetryTimes", INT_MAX)),
        exit_code=ERR_ENGINE_LOAD_FAILED, logged="RetryTimes %d bounded to 10" % INT_MAX),
    "install_folder_too_long": dict(
        options=dict(install_parent=long_install_parent), exit_code=EXIT_INSTALL_DIR_UNUSABLE,
        logged=("[folder unusable]", "too long")),
    "settings_blank": dict(
        damage=blank("Quillrun.xml"), exit_code=ANY_FAILURE, logged="Quillrun.xml is blank",
        unchanged="Quillrun.xml"),
    "login_settings_blank": dict(
        damage=blank("LocalEncry.xml"), exit_code=0, logged="LocalEncry.xml is blank", unchanged="LocalEncry.xml"),
    "download_record_with_many_attributes": dict(
        damage=local_record_with_many_attributes, exit_code=0,
        logged=("Local.xml is damaged", "too many attributes"), unchanged="Local.xml"),
    "language_files_with_many_attributes": dict(
        damage=language_files_with_many_attributes, exit_code=0,
        logged=("language text is damaged", "too many attributes")),
    "language_files_of_63_mebibytes": dict(
        damage=language_files_of_63_mebibytes, exit_code=0,
        logged=("language", "is larger than 1048576 bytes")),
    # Sized before it is read, and refused once: a retry would read it again.
    "install_script_of_400_mebibytes": dict(
        damage=sparse_install_script, exit_code=EXIT_INSTALL_SCRIPT_TOO_LONG,
        logged=("install script too long", "install_script.dat holds 419430400 bytes"),
        not_logged="[MiniManager::OnDownloadFileRetry]"),
    "error_codes_over_a_mebibyte": dict(
        damage=error_codes_over_their_bound,
        options=dict(plan={"fail_at_percent": 50, "fail_error_code": PLANNED_ERROR},
                     edit_settings=setting("Pebrix", "RetryTimes", 0)),
        exit_code=PLANNED_ERROR, logged=("error_code.json is larger than %d bytes" % ERROR_CODES_MAX_BYTES),
        unchanged="error_code.json",
        # The default text of a code the table does not name (the prefix's
        # UI language is English), never the oversized table's "Busy".
        failure_shown=("The download failed(%d" % PLANNED_ERROR, "Busy")),
    "launcher_configuration_over_a_mebibyte": dict(
        damage=launcher_config_over_its_bound, exit_code=0,
        logged="cfg file larger than %d bytes" % LAUNCHER_CONFIG_MAX_BYTES, unchanged=LAUNCHER_CONFIG),
}


class DamagedInput(E2eTest):
    def run_case(self, case):
        options = dict(case.get("options", {}))
        if callable(options.get("install_parent")):
            options["install_parent"] = options["install_parent"](self)
        with self.new_run(**options) as run:
            if "damage" in case:
                case["damage"](self, run)
            watched = os.path.join(run.folder, case["unchanged"]) if "unchanged" in case else None
            before = read_bytes(watched) if watched else None
            result = self.run_silently(run)
            record = run.record(result["exit_code"], with_registry=False)
            after = read_bytes(watched) if watched else None
        summary = self.describe(record)
        code = result["exit_code"]
        self.assertLess(code & 0xFFFFFFFF, EXCEPTION_CODES, summary)
        if case["exit_code"] == ANY_FAILURE:
            self.assertNotEqual(code, 0, summary)
        else:
            self.assertEqual(code, case["exit_code"], summary)
        fragments = case["logged"] if isinstance(case["logged"], tuple) else (case["logged"],)
        self.assertTrue(any(all(f in line for f in fragments) for line in record["errors"]),
                        "no error line with %r among: %s" % (fragments, "\n".join(record["errors"][-10:])))
        if "not_logged" in case:
            self.assertFalse([line for line in record["errors"] if case["not_logged"] in line], summary)
        self.assertEqual(after, before, "the damaged file was rewritten")
        if "failure_shown" in case:
            # What the window shows is what the failure report carries.
            shown, not_shown = case["failure_shown"]
            reported = [ext for action, _, ext in record["reports"] if action == "download_failed"]
            self.assertTrue(reported, summary)
            self.assertIn(shown, reported[-1], summary)
            self.assertNotIn(not_shown, reported[-1], summary)
        return record

    def test_resources_missing_in_a_windowed_run_are_told_in_a_box(self):
        # A plain system box instead of a black window that cannot be closed.
        with self.new_run() as run:
            resources_missing(self, run)
            run.start(run.default_arguments(silent=False))
            text_file = os.path.join(run.work_dir, "box.txt")
            answered, _ = run.answer_box(text_file, e2e_support.SILENT_RUN_TIMEOUT)
            result = run.wait(e2e_support.SILENT_RUN_TIMEOUT)
            record = run.record(result["exit_code"] if result else None, with_registry=False)
        summary = self.describe(record)
        self.assertTrue(answered, "no message box was shown: " + summary)
        with open(text_file, encoding="utf-8") as source:
            self.assertIn("res.zip", source.read())
        self.assertIsNotNone(result, summary)
        self.assertEqual(result["exit_code"], EXIT_MAIN_SKIN_BROKEN, summary)


def add_case(name, case):
    setattr(DamagedInput, "test_" + name, lambda self: self.run_case(case))


for case_name, case_options in CASES.items():
    add_case(case_name, case_options)


if __name__ == "__main__":
    e2e_support.main()

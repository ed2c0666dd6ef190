"""The fault matrix: each fault ends the run with the right exit code and a
logged reason, and loses nothing that was already on disk."""
import contextlib
import os
import re
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_support  # noqa: E402
import exit_codes  # noqa: E402  (found through e2e_support's path)
import run_record  # noqa: E402  (found through e2e_support's path)
import whole_run  # noqa: E402  (found through e2e_support's path)
from e2e_support import E2eTest  # noqa: E402

ERR_ENGINE_CRASHED = exit_codes.code("ERR_ENGINE_CRASHED")
ERR_ENGINE_LOAD_FAILED = exit_codes.code("ERR_ENGINE_LOAD_FAILED")
ERR_CREATE_SESSION_FAILED = exit_codes.code("ERR_CREATE_SESSION_FAILED")
PLANNED_ERROR = 4321
EXIT_INSTALL_DIR_UNUSABLE = exit_codes.code("kExitInstallDirUnusable")


def retries(count):
    def edit(settings, services):
        settings["Pebrix"]["RetryTimes"] = count
    return edit


def unreachable(key):
    """Points one service host of the settings at a port nobody listens on."""
    def edit(settings, services):
        settings["Network"][key] = "127.0.0.1:%d" % e2e_support.free_port()
    return edit


@contextlib.contextmanager
def scoped_environment(values):
    """The host environment, and so that of the Windows programs started
    meanwhile, with `values` set."""
    saved = {name: os.environ.get(name) for name in values}
    os.environ.update(values)
    try:
        yield
    finally:
        for name, value in saved.items():
            if value is None:
                os.environ.pop(name, None)
            else:
                os.environ[name] = value


def promote_id_from_the_driver(settings, services):
    """The program's parent is the driver: its name gives the promote id
    "run", which the program looks up at the short-link service."""
    settings["GameParam"]["UARegExp"] = "^(run)_driver$"


def repository_with(build, **extra):
    return e2e_support.run_folder.demo_repository(build, extra=extra)


class EngineFaults(E2eTest):
    """Faults of the download engine: each is retried, then ends the run."""

    def run_to_failure(self, expected_code, logged, **options):
        options.setdefault("edit_settings", retries(1))
        with self.new_run(**options) as run:
            result = self.run_silently(run)
            record = run.record(result["exit_code"], with_registry=False)
        summary = self.describe(record)
        self.assertEqual(result["exit_code"], expected_code, summary)
        self.assertLogged(record, logged)
        actions = [a for a, _, _ in record["reports"]]
        self.assertIn("download_failed", actions, summary)
        self.assertNotIn("launch_game", actions, summary)
        self.assertEqual(record["launcher_runs"], [], summary)
        # The folder the user confirmed is still recorded.
        self.assertEqual((record["download_record"] or {}).get("Quillrun\\DLRecord\\HasDownLoad"), "1", summary)
        return record

    def test_engine_library_missing(self):
        with self.new_run(edit_settings=retries(1)) as run:
            os.remove(os.path.join(run.folder, "pebrix", "PebrixProxy.dll"))
            result = self.run_silently(run)
            record = run.record(result["exit_code"], with_registry=False)
        self.assertEqual(result["exit_code"], ERR_ENGINE_LOAD_FAILED, self.describe(record))
        self.assertLogged(record, "load download client failed")

    def test_engine_export_missing(self):
        no_exports = e2e_support.run_folder.find_in_build(
            e2e_support.BUILD, os.path.join("engine_test_noexport", "PebrixProxy.dll"))
        with self.new_run(edit_settings=retries(1)) as run:
            shutil.copy2(no_exports, os.path.join(run.folder, "pebrix", "PebrixProxy.dll"))
            result = self.run_silently(run)
            record = run.record(result["exit_code"], with_registry=False)
        self.assertEqual(result["exit_code"], ERR_ENGINE_LOAD_FAILED, self.describe(record))
        self.assertLogged(record, "load download client failed")

    def test_work_path_refused(self):
        # The refusal fails the first load; the retry keeps the engine object
        # it already has (its work path is not set again) and downloads.
        with self.new_run(edit_settings=retries(1), plan={"set_work_path": "fail"}) as run:
            result = self.run_silently(run)
            record = run.record(result["exit_code"], with_registry=False)
        summary = self.describe(record)
        self.assertLogged(record, "set downloader path failed")
        self.assertEqual(result["exit_code"], 0, summary)
        self.assertInstalledIdentical(record)

    def test_session_creation_returns_zero(self):
        self.run_to_failure(ERR_CREATE_SESSION_FAILED, "create session failed", plan={"create_session": 0})

    def test_session_creation_returns_minus_one(self):
        self.run_to_failure(ERR_CREATE_SESSION_FAILED, "create session failed", plan={"create_session": -1})

    def test_engine_crash_callback(self):
        self.run_to_failure(ERR_ENGINE_CRASHED, "download session crash",
                            repository=repository_with(e2e_support.BUILD, faults={"crash_at_percent": 30}))

    def test_retries_exhausted(self):
        record = self.run_to_failure(
            PLANNED_ERROR, "download session failed", edit_settings=retries(2),
            repository=repository_with(e2e_support.BUILD,
                                       faults={"fail_at_percent": 50, "fail_error_code": PLANNED_ERROR}))
        starts = [a for a, _, _ in record["reports"]].count("start_download")
        self.assertEqual(starts, 3, self.describe(record))

    def test_failures_then_success(self):
        repository = repository_with(e2e_support.BUILD, faults={
            "fail_at_percent": 50, "fail_error_code": PLANNED_ERROR, "fault_sessions": 2})
        with self.new_run(repository=repository, edit_settings=retries(3)) as run:
            result = self.run_silently(run)
            record = run.record(result["exit_code"], with_registry=False)
        summary = self.describe(record)
        self.assertEqual(result["exit_code"], 0, summary)
        self.assertInstalledIdentical(record)
        actions = [a for a, _, _ in record["reports"]]
        self.assertEqual(actions.count("start_download"), 3, summary)
        self.assertIn("launch_game", actions, summary)
        self.assertLogged(record, "download session failed")


def log_line_number(lines, text):
    """The number the log gives the first of `lines` holding `text`, or None."""
    for line in lines:
        if text in line:
            return int(line.split("\t", 1)[0].lstrip("\ufeff"))
    return None


class ServiceFaults(E2eTest):
    """A platform service that is down, hangs or talks nonsense: the run goes
    on and installs everything; the reason is logged."""

    def run_to_success(self, **options):
        with self.new_run(**options) as run:
            result = self.run_silently(run)
            record = run.record(result["exit_code"], with_registry=False)
        summary = self.describe(record)
        self.assertEqual(result["exit_code"], 0, summary)
        self.assertInstalledIdentical(record)
        self.assertEqual(len(record["launcher_runs"]), 2, summary)
        return record

    def assertAsked(self, record, service, count=1):
        self.assertGreaterEqual(record[service + "_requests"], count, self.describe(record))

    def test_version_service_down(self):
        record = self.run_to_success(platform={"version_shape": "drop"})
        self.assertAsked(record, "version")
        self.assertLogged(record, "version query failed")

    def test_version_service_hanging(self):
        # The query waits for its time-out; the run does not wait for it, and
        # the data reports do not wait behind it: all of them arrive, in order.
        record = self.run_to_success(platform={"version_shape": "hang"})
        self.assertAsked(record, "version")
        self.assertEqual([a for a, _, _ in record["reports"]], e2e_support.EXPECTED_REPORTS, self.describe(record))

    def test_version_service_answers_garbage(self):
        record = self.run_to_success(platform={"version_shape": "not_json"})
        self.assertAsked(record, "version")
        self.assertLogged(record, "no version information in the reply: <html>busy</html>")

    def test_short_link_service_down(self):
        self.run_to_success(edit_settings=unreachable("ShortLinkHost"))

    def test_short_link_reply_of_a_megabyte_of_braces(self):
        # Every "{" of the long code is replaced in the report; only the part
        # the report keeps is worked on, so the run and its reports go on.
        record = self.run_to_success(platform={"short_link_shape": "code_braces"},
                                     edit_settings=promote_id_from_the_driver)
        self.assertAsked(record, "short_link")
        attribution = [ext for action, _, ext in record["reports"] if action == "intl_ua"]
        self.assertEqual(len(attribution), 1, self.describe(record))
        self.assertTrue(attribution[0].startswith("%7B'long_code':'%7B%7B%7B"), attribution[0][:80])
        self.assertLess(len(attribution[0]), 1024, "the report kept more than its four slots")
        actions = [a for a, _, _ in record["reports"]]
        self.assertEqual([a for a in actions if a != "intl_ua"], e2e_support.EXPECTED_REPORTS, self.describe(record))

    def test_report_endpoint_down(self):
        record = self.run_to_success(edit_settings=unreachable("ReportHost"))
        self.assertEqual(record["reports"], [])

    def test_qos_server_silent(self):
        # Asked three times, two seconds apart, before the reporter gives up.
        record = self.run_to_success(qos_answer="silent")
        self.assertAsked(record, "qos", 3)
        self.assertLogged(record, "cqos_get_qosconnd_iplist fail")

    def test_version_id_longer_than_any_version(self):
        # Put into the install script, it would make the script longer than
        # the engine takes; the script takes the configured version instead.
        with self.new_run(platform={"version_shape": "long_version_id"}) as run:
            result = self.run_silently(run)
            record = run.record(result["exit_code"], with_registry=False)
            refused = log_line_number(run_record.log_lines(run.folder, "E"), "version_id of 70002 bytes")
            download = log_line_number(run_record.log_lines(run.folder, "T"), "StartDownLoadClient")
        summary = self.describe(record)
        self.assertEqual(result["exit_code"], 0, summary)
        self.assertInstalledIdentical(record)
        self.assertEqual(len(record["launcher_runs"]), 2, summary)
        self.assertIsNotNone(refused, "the long version_id was not refused: " + summary)
        sessions = [line for line in record["engine_calls"] if line.startswith("CreateSession")]
        self.assertTrue(sessions, summary)
        self.assertTrue(all(int(line.split("install_script_bytes=")[1].split()[0]) < 1024 for line in sessions),
                        "\n".join(sessions))
        # Nothing holds the download back for the version service: a reply
        # handled after the script was made never reached it.
        self.assertIsNotNone(download, "no trace line of the download's start: " + summary)
        if refused > download:
            self.skipTest("the version reply came after the download had started; the script never met it")


class SettingsFaults(E2eTest):
    """A settings file the program cannot read: every key takes its default,
    which leaves it without a repository; the run ends with the engine's
    manifest error, and the file itself is left as it was."""

    def run_with_settings_file(self, write):
        with self.new_run(debug_mode=False) as run:
            path = os.path.join(run.folder, "Quillrun.xml")
            write(run, path)
            with open(path, "rb") as source:
                before = source.read()
            result = self.run_silently(run, timeout=400)
            record = run.record(result["exit_code"], with_registry=False)
            with open(path, "rb") as source:
                after = source.read()
        self.assertNotEqual(result["exit_code"], 0, self.describe(record))
        self.assertTrue(record["errors"], self.describe(record))
        self.assertEqual(after, before)

    def test_settings_file_corrupt(self):
        def corrupt(run, path):
            with open(path, "wb") as out:
                out.write(os.urandom(4096))
        self.run_with_settings_file(corrupt)

    def test_settings_enciphered_with_another_key(self):
        def other_key(run, path):
            tool = e2e_support.run_folder.find_in_build(e2e_support.BUILD, "encipher_other_key.exe")
            plain = os.path.join(run.work_dir, "Quillrun.plain.xml")
            code, text = run.host.run([tool, e2e_support.wine_host.windows_path(plain),
                                       e2e_support.wine_host.windows_path(path)], timeout=120)
            self.assertEqual(code, 0, text)
        self.run_with_settings_file(other_key)


def laid_out_by_hand(settings):
    """"Quillrun.xml" as a hand edit in a Windows editor may leave it: line
    breaks CR LF, each value on an indented line of its own (spaces or tabs)."""
    lines = []
    for number, line in enumerate(e2e_support.run_folder.settings_xml(settings).splitlines()):
        value = re.match(r"^( +)<(\w+)>(.*)</\2>$", line)
        if value:
            indent = value.group(1) if number % 2 else "\t\t"
            line = "%s<%s>\r\n%s    %s\r\n%s</%s>" % (indent, value.group(2), indent, value.group(3), indent,
                                                    value.group(2))
        lines.append(line)
    return "\r\n".join(lines) + "\r\n"


class HandWrittenSettings(E2eTest):
    def test_values_on_indented_lines_of_their_own(self):
        with self.new_run() as run:
            text = laid_out_by_hand(run.settings)
            self.assertRegex(text, r"<ExeName>\r\n\s+launcher\.exe\r\n\s+</ExeName>")
            plain = os.path.join(run.work_dir, "Quillrun.by_hand.xml")
            e2e_support.run_folder.write_text(plain, text)
            whole_run.settings_encipherer(e2e_support.BUILD, run.host)(plain, os.path.join(run.folder, "Quillrun.xml"))
            result = self.run_silently(run)
            record = run.record(result["exit_code"], with_registry=False)
        summary = self.describe(record)
        self.assertEqual(result["exit_code"], 0, summary)
        self.assertInstalledIdentical(record)
        self.assertEqual([launch["arguments"] for launch in record["launcher_runs"]], ["-i --first-run", ""],
                         summary)


class Instances(E2eTest):
    def test_second_instance_while_the_first_runs(self):
        slow = repository_with(e2e_support.BUILD, rate_kbps=300)
        with self.new_run(repository=slow) as run:
            run.start(run.default_arguments())
            self.assertTrue(e2e_support.wine_host.wait_until(lambda: run.installed_bytes() > 0, 120))
            second = self.host.run([run.program, "/S"], cwd=run.folder, timeout=120)
            result = run.wait(e2e_support.SILENT_RUN_TIMEOUT)
            record = run.record(result["exit_code"] if result else None, with_registry=False)
        summary = self.describe(record)
        self.assertEqual(second[0], 0, "the second instance: " + second[1])
        self.assertIsNotNone(result, summary)
        self.assertEqual(result["exit_code"], 0, summary)
        self.assertInstalledIdentical(record)
        self.assertEqual([a for a, _, _ in record["reports"]].count("launch_downloader"), 1, summary)

    def test_killed_mid_download_then_started_again_resumes(self):
        slow = repository_with(e2e_support.BUILD, rate_kbps=400)
        with self.new_run(repository=slow) as run:
            total = run.served_bytes()
            run.start(run.default_arguments())
            self.assertTrue(e2e_support.wine_host.wait_until(lambda: run.installed_bytes() > total // 3, 180))
            run.kill_program()
            kept = run.installed_bytes()
            self.host.server_wait(20)
            result = self.run_silently(run)
            record = run.record(result["exit_code"], with_registry=False)
        summary = self.describe(record)
        self.assertGreater(kept, 0)
        self.assertEqual(result["exit_code"], 0, summary)
        self.assertInstalledIdentical(record)


class InstallFolders(E2eTest):
    def install_into(self, parent, from_record=False, outside_code_page=False):
        with self.new_run(install_parent=parent) as run:
            if outside_code_page:
                self.assertOutsideAnsiCodePage(run, parent)
            arguments = run.default_arguments()
            if from_record:
                # The folder of the last download, as "Local.xml" records it:
                # UTF-8 all the way, where "/D=" would pass the ANSI code page.
                run_folder = e2e_support.run_folder
                run_folder.write_text(os.path.join(run.folder, "Local.xml"), run_folder.download_record_xml(
                    e2e_support.wine_host.windows_path(parent)))
                arguments = ["/S"]
            result = self.run_silently(run, arguments)
            record = run.record(result["exit_code"], with_registry=False)
        summary = self.describe(record)
        self.assertEqual(result["exit_code"], 0, summary)
        self.assertInstalledIdentical(record)
        return record

    def assertOutsideAnsiCodePage(self, run, parent):
        """The case's precondition: the code page a program started here
        sees lacks letters of the folder's name."""
        code, text = run.drive("ansi-fits", e2e_support.wine_host.windows_path(parent))
        self.assertEqual(code, 0, text)
        self.assertIn("fits 0", text, "the ANSI code page holds every letter of %r" % parent)

    def test_chinese_folder_name_with_spaces(self):
        self.install_into(os.path.join(self.work, "游戏 目录 一"), from_record=True)

    def test_folder_names_outside_the_ansi_code_page_from_the_command_line(self):
        # "/D=" as a player's launcher passes it, under an English locale
        # (Wine's for the C locale), whose code page has none of these
        # letters; the host's arguments stay UTF-8.
        english = {"LC_ALL": "C.UTF-8"}
        for name in ("Győr Čas", "游戏 目录"):
            with self.subTest(folder=name), scoped_environment(english):
                parent = os.path.join(self.work, name)
                record = self.install_into(parent, outside_code_page=True)
                self.assertEqual((record["download_record"] or {}).get("Quillrun\\DLRecord\\SelectPath", "")
                                 .rstrip("\\"), e2e_support.wine_host.windows_path(parent), self.describe(record))

    def test_folder_path_near_the_length_limit(self):
        # The chosen folder may hold 200 characters as the program sees it.
        base = os.path.join(self.work, "long")
        room = 200 - len(e2e_support.wine_host.windows_path(base)) - 1
        self.assertGreater(room, 10)
        self.install_into(os.path.join(base, "d" * room))

    def test_folder_path_over_the_length_limit_ends_a_silent_run(self):
        # Too long for the folder check; a silent run has nobody to pick
        # another folder, so it ends as a failure instead of waiting hidden.
        base = os.path.join(self.work, "long")
        room = 230 - len(e2e_support.wine_host.windows_path(base)) - 1
        with self.new_run(install_parent=os.path.join(base, "d" * room)) as run:
            result = self.run_silently(run)
            record = run.record(result["exit_code"], with_registry=False)
        summary = self.describe(record)
        self.assertEqual(result["exit_code"], EXIT_INSTALL_DIR_UNUSABLE, summary)
        self.assertLogged(record, "install folder unusable in a silent run")
        self.assertEqual(record["launcher_runs"], [], summary)


if __name__ == "__main__":
    e2e_support.main()

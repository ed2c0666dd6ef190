"""Messages another program of the same user posts to the program: under
the ids of the stages' reports, of the download engine's events and of the
HTTP client's wake-ups, to every window and thread the program has, with a
pointer's worth in their parameters. None steers the program or crashes it:
at the folder choice nothing starts and "Local.xml" stays as it was, and the
player then installs as ever; during a download the run goes on to its
normal end; so it does during the install step, whose countdown only the
clock ends. A WM_QUIT posted mid-download, to the main window or to every
thread, ends nothing either. A burst of engine progress ends normally too,
in bounded memory."""
import glob
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_support  # noqa: E402
from e2e_support import EXPECTED_REPORTS, E2eTest  # noqa: E402

import run_record  # noqa: E402
import views  # noqa: E402

BOGUS = 0x41414141
# (what, message, wParam, lParam, the error line the program logs for it or
# None). A message "@..." is every registered message whose name ends so,
# posted to every thread of the program; any other goes to every window.
# The stage reports come last: once the program has logged the last of them,
# it has taken everything posted to its window thread before.
FOREIGN_MESSAGES = [
    ("engine progress with a bogus record", "0x464", BOGUS, 0, "message 0x464 not from this stage"),
    ("engine failure with a bogus record", "0x465", BOGUS, 2, "message 0x465 not from this stage"),
    ("engine success with a bogus record", "0x466", BOGUS, 4, "message 0x466 not from this stage"),
    ("crash of the first session", "0x467", 1, 1, "message 0x467 not from this stage"),
    ("HTTP work with a bogus request", "@do work msg id", BOGUS, BOGUS, "worker: a message with parameters"),
    ("HTTP completion with a bogus request", "@work finish msg id", BOGUS, BOGUS,
     "completion wake-up: a message with parameters"),
    ("HTTP progress with a bogus call", "@get_progress_change_msg_id msg id", BOGUS, BOGUS,
     "progress: a message with parameters"),
    ("stage success", "0x51C8", 0, 0, "stage message 0x51C8 that no stage reported"),
    ("stage failure", "0x51C9", 7200001, 0, "stage message 0x51C9 that no stage reported"),
    ("download retry", "0x51CB", 7200003, 0, "stage message 0x51CB that no stage reported"),
]
# The completed stage's trace line: the start button is there.
COMPLETED_STAGE_LINE = "[StageCompleted::run]"
# Messages only the download stage's window knows.
STAGE_WINDOW_MESSAGES = ("0x464", "0x465", "0x466", "0x467")
# The install stage's first trace line, and what is posted to every window
# during its countdown: the ids the stage once took its failures from, with
# an exit code in them, and timer messages that look like the countdown's.
INSTALL_STAGE_LINE = "[check installer]"
INSTALL_STAGE_MESSAGES = [("0x51BC", 4242, 0), ("0x51BD", 4242, 0), ("0x51BE", 4242, 9)] + [("0x113", 1, 0)] * 6
# Posted last: the controller logs it when it takes it, after everything
# posted before it to the same thread.
INSTALL_STAGE_MARKER = ("0x51C8", 0, 0)
INSTALL_STAGE_MARKER_LINE = "stage message 0x51C8 that no stage reported"
# The countdown runs about six seconds; log times have whole seconds.
COUNTDOWN_LEAST_S = 4
# A WM_QUIT from outside mid-download: (to what, message, the line the
# program logs once it has ignored it).
FOREIGN_QUITS = [
    ("the main window", "0x12", "WM_QUIT before the program's quit ignored"),
    ("every thread", "#0x12", "a WM_QUIT the client never sends was ignored"),
]
# The program's peak working set in a run with the burst; a run without it
# stays far below, and one that queued a copy of each record (100,000 of
# 4,716 bytes) far above.
BURST_PEAK_LIMIT = 200 * 1024 * 1024


def log_seconds(line):
    """The time of day of a log line ("N<TAB>HH:MM:SS<TAB>..."), in seconds."""
    hours, minutes, seconds = line.split("\t")[1].split(":")
    return int(hours) * 3600 + int(minutes) * 60 + int(seconds)


def log_lines_in_order(folder):
    lines = []
    for path in run_record.log_files(os.path.join(folder, "Logs")):
        lines.extend(run_record.read_lines(path, encoding="utf-16"))
    return lines


def first_line_with(lines, text):
    """(position, line) of the first line holding text, or (None, None)."""
    return next(((at, line) for at, line in enumerate(lines) if text in line), (None, None))


def dumps(folder):
    return glob.glob(os.path.join(folder, "*.dmp"))


def read_bytes(path):
    if not os.path.exists(path):
        return None
    with open(path, "rb") as source:
        return source.read()


class ForeignMessages(E2eTest):
    def post_all(self, run, rows):
        """Posts every row; the rows whose ids the program has not
        registered here (a system that does not list registered names)
        are skipped as sub-tests."""
        posted = []
        for what, message, wparam, lparam, _ in rows:
            with self.subTest(message=what):
                code, text = run.drive("post", "MainWindow", message, str(wparam), str(lparam))
                if code != 0 and message.startswith("@") and "(0 targets)" in text:
                    self.skipTest("no registered message ends with %r here" % message[1:])
                self.assertEqual(code, 0, "post %s: %s" % (what, text.strip()))
                posted.append(what)
        return posted

    def wait_for_errors(self, run, texts, what):
        """Waits until every text is in an error line: the run has taken
        each message whose text is given."""
        def logged():
            lines = run_record.log_lines(run.folder, "E")
            return all(any(text in line for line in lines) for text in texts)
        self.wait_for_state(logged, "the program did not log the messages it dropped (%s)" % what)

    def assertNoCrash(self, run, record):
        self.assertEqual(dumps(run.folder), [], self.describe(record))
        self.assertNotIn("crash", [action for action, _, _ in record["reports"]], self.describe(record))

    def assertRunEndedNormally(self, result, record):
        summary = self.describe(record)
        self.assertEqual(result["exit_code"], 0, summary)
        self.assertInstalledIdentical(record)
        actions = [action for action, _, _ in record["reports"]]
        self.assertEqual([a for a in actions if a in EXPECTED_REPORTS], EXPECTED_REPORTS, summary)
        self.assertEqual(actions.count("start_download"), 1, "a second session: " + summary)

    def test_at_the_folder_choice_nothing_starts(self):
        with self.new_run() as run:
            local = os.path.join(run.folder, "Local.xml")
            run.start(run.default_arguments(silent=False))
            shown, text = run.wait_for_window()
            self.assertTrue(shown, text)
            before = read_bytes(local)
            posted = self.post_all(run, FOREIGN_MESSAGES)
            # No download stage yet: its window's messages meet nobody.
            taken = [row[4] for row in FOREIGN_MESSAGES if row[0] in posted and row[1] not in STAGE_WINDOW_MESSAGES]
            self.wait_for_errors(run, taken, "at the folder choice")
            self.assertTrue(run.running(), "the program ended")
            calls = run_record.engine_calls(run.folder)
            self.assertFalse([line for line in calls if "CreateSession" in line], "a download started: %s" % calls)
            self.assertEqual(read_bytes(local), before, "Local.xml changed")
            self.assertEqual(dumps(run.folder), [])

            # The player still chooses, and the run goes on as ever.
            self.click(run, "CheckReadTx", views.FOLDER_CHOICE)
            self.click(run, "btn_install", views.FOLDER_CHOICE)
            self.assertTrue(run.wait_for_log(COMPLETED_STAGE_LINE, e2e_support.SILENT_RUN_TIMEOUT),
                            "the run did not reach the start button")
            self.click(run, "btn_start_game", views.COMPLETED)
            result = run.wait(60)
            record = run.record(result["exit_code"] if result else None)
        self.assertIsNotNone(result, self.describe(record))
        self.assertNoCrash(run, record)
        self.assertRunEndedNormally(result, record)
        settings = record["download_record"] or {}
        self.assertEqual(settings.get("Quillrun\\DLRecord\\SelectPath", "").rstrip("\\").lower(),
                         e2e_support.wine_host.windows_path(run.install_parent).lower(), self.describe(record))
        self.assertTrue(posted)

    def test_during_the_download_the_run_goes_on(self):
        # About 40 s of download: the messages reach the download stage.
        slow = e2e_support.run_folder.demo_repository(e2e_support.BUILD, size_kb=4096, extra={"rate_kbps": 100})
        with self.new_run(repository=slow) as run:
            run.start(run.default_arguments())
            self.assertTrue(run.wait_for_report("start_download", 60), "the download did not start")
            self.wait_for_state(lambda: run.installed_bytes() > 0, "no byte of the download arrived")
            posted = self.post_all(run, FOREIGN_MESSAGES)
            taken = [row[4] for row in FOREIGN_MESSAGES if row[0] in posted
                     and (row[1] in STAGE_WINDOW_MESSAGES or row[1].startswith("@"))]
            self.wait_for_errors(run, taken, "by the download stage and the HTTP client")
            result = run.wait(e2e_support.SILENT_RUN_TIMEOUT)
            record = run.record(result["exit_code"] if result else None)
        self.assertIsNotNone(result, self.describe(record))
        self.assertNoCrash(run, record)
        self.assertRunEndedNormally(result, record)
        self.assertTrue(posted)

    def test_during_the_install_stage_the_run_goes_on(self):
        with self.new_run() as run:
            run.start(run.default_arguments())
            self.assertTrue(run.wait_for_log(INSTALL_STAGE_LINE, e2e_support.SILENT_RUN_TIMEOUT),
                            "the install stage did not start")
            rows = INSTALL_STAGE_MESSAGES + [INSTALL_STAGE_MARKER]
            code, text = run.drive("post", "MainWindow", *[str(part) for row in rows for part in row])
            self.assertEqual(code, 0, "post: %s" % text.strip())
            result = run.wait(e2e_support.SILENT_RUN_TIMEOUT)
            record = run.record(result["exit_code"] if result else None)
        self.assertIsNotNone(result, self.describe(record))
        self.assertNoCrash(run, record)
        self.assertRunEndedNormally(result, record)
        lines = log_lines_in_order(run.folder)
        _, started = first_line_with(lines, INSTALL_STAGE_LINE)
        marker_at, _ = first_line_with(lines, INSTALL_STAGE_MARKER_LINE)
        completed_at, completed = first_line_with(lines, COMPLETED_STAGE_LINE)
        self.assertIsNotNone(marker_at, "the posted messages never arrived")
        self.assertIsNotNone(completed_at, self.describe(record))
        if completed_at < marker_at:
            self.skipTest("the install stage had ended before the posted messages arrived")
        self.assertGreaterEqual((log_seconds(completed) - log_seconds(started)) % 86400, COUNTDOWN_LEAST_S,
                                "the countdown ended early:\n%s\n%s" % (started, completed))

    def test_a_foreign_quit_mid_download_ends_nothing(self):
        for what, message, logged in FOREIGN_QUITS:
            with self.subTest(to=what):
                # About 10 s of download: the quit arrives in the middle.
                slow = e2e_support.run_folder.demo_repository(e2e_support.BUILD, size_kb=1024,
                                                              extra={"rate_kbps": 100})
                with self.new_run(repository=slow) as run:
                    run.start(run.default_arguments())
                    self.assertTrue(run.wait_for_report("start_download", 60), "the download did not start")
                    self.wait_for_state(lambda: run.installed_bytes() > 0, "no byte of the download arrived")
                    code, text = run.drive("post", "MainWindow", message, "0", "0")
                    self.assertEqual(code, 0, "post to %s: %s" % (what, text.strip()))
                    self.wait_for_errors(run, [logged], "a WM_QUIT to " + what)
                    result = run.wait(e2e_support.SILENT_RUN_TIMEOUT)
                    record = run.record(result["exit_code"] if result else None)
                self.assertIsNotNone(result, self.describe(record))
                self.assertNoCrash(run, record)
                self.assertRunEndedNormally(result, record)

    def test_a_burst_of_engine_progress_ends_normally(self):
        burst = e2e_support.run_folder.demo_repository(e2e_support.BUILD, extra={"faults": {"progress_burst": 100000}})
        with self.new_run(repository=burst) as run:
            result = self.run_silently(run)
            record = run.record(result["exit_code"])
        self.assertTrue(any("progress burst" in line for line in record["engine_calls"]), self.describe(record))
        self.assertNoCrash(run, record)
        self.assertRunEndedNormally(result, record)
        # 0 is what the driver reports when it could not measure.
        self.assertGreater(result["peak_working_set"], 0, "the driver did not measure the working set")
        self.assertLess(result["peak_working_set"], BURST_PEAK_LIMIT,
                        "peak working set %.1f MB" % (result["peak_working_set"] / 1048576.0))


if __name__ == "__main__":
    e2e_support.main()

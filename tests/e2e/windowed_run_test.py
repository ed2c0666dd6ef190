"""The windowed run driven by clicks from outside: the agreement, the start with
Windows box, the folder confirmation, pause and resume, the speed limit, and
the start button; and a saved folder the checks refuse, whose reason the
window shows."""
import os
import sys
import time
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_support  # noqa: E402
import exit_codes  # noqa: E402  (found through e2e_support's path)
import png_pixels  # noqa: E402
from e2e_support import E2eTest  # noqa: E402

import views  # noqa: E402

# The completed stage's first line: the install step's countdown is over and
# the start button is being shown.
COMPLETED_STAGE_LINE = "[StageCompleted::run]"

# The repository's pace: slow enough that the pause click lands long before
# the download could end, even when the machine is slow to start the driver.
RATE_KBPS = 250

# How long the paused download is watched: a transfer still running brings
# hundreds of kilobytes in this time.
PAUSE_WATCH_SECONDS = 3

# The speed-limit dialog over the paused view.
SPEED_DIALOG_PAUSED = [item for item in views.PAUSED if item not in ("-SetSpeedDlgCtn", "-wnd_mask")] + \
    ["+SetSpeedDlgCtn", "+wnd_mask"]


# The folder check's line when it refuses the folder again after the version
# service's reply (the reply's size is then known).
RECHECK_REFUSED_LINE = "[StageSelectDir::RecheckPath()][folder unusable]"

# The reason's text colour in the skin, and how far a drawn pixel of it may
# be off (smoothing); the disk bar's orange is farther.
REASON_RGB = (0xE0, 0x56, 0x1B)
REASON_TOLERANCE = 30
# A line of text draws hundreds of such pixels; the disk bar's need mark at
# most a few dozen.
REASON_PIXELS = 60


def reason_pixels(image, box):
    left, top, right, bottom = box
    return sum(all(abs(c - r) <= REASON_TOLERANCE for c, r in zip(image.pixel(x, y), REASON_RGB))
               for y in range(top, bottom) for x in range(left, right))


# The language of the window in the runs that end on an error (the Wine
# prefix's user language).
# The failure rows run in a language other than the prefix's: the box must
# speak the window's language, not the system's.
FAILURE_LANGUAGE = "zh_CN"


def in_failure_language(settings, _services):
    settings["UISetting"]["Language"] = FAILURE_LANGUAGE
    settings["UISetting"]["SupportLanguage"] = FAILURE_LANGUAGE


def language_text(code, key):
    """The text of `key` in the language file `code` of the skin source."""
    path = os.path.join(e2e_support.ROOT, "res", "language", code + ".xml")
    for item in ElementTree.parse(path).getroot().iter("Text"):
        if item.get("id") == key:
            return item.get("value")
    raise KeyError(key)


class WindowedRun(E2eTest):
    def engine_calls(self, run, name):
        return [line for line in e2e_support.run_record.engine_calls(run.folder) if line.startswith(name)]

    def wait_for_engine_call(self, run, name, missing):
        self.wait_for_state(lambda: self.engine_calls(run, name), missing)

    def test_clicked_through_from_agreement_to_start_game(self):
        slow = e2e_support.run_folder.demo_repository(e2e_support.BUILD, size_kb=4096,
                                                         extra={"rate_kbps": RATE_KBPS})
        with self.new_run(repository=slow) as run:
            run.start(run.default_arguments(silent=False))
            shown, text = run.wait_for_window()
            self.assertTrue(shown, text)
            # The install button asks for the agreement first: nothing starts.
            self.click(run, "btn_install", views.FOLDER_CHOICE)
            self.assertEqual(self.engine_calls(run, "CreateSession"), [])
            self.click(run, "CheckReadTx", views.FOLDER_CHOICE)
            self.click(run, "GameAtRun", views.FOLDER_CHOICE)
            self.click(run, "btn_install", views.FOLDER_CHOICE)
            self.wait_for_state(lambda: run.installed_bytes() > 0, "no byte of the download arrived")

            self.click(run, "ButtonUIDLPause", views.INSTALLING)
            self.wait_for_engine_call(run, "worker held", "the engine's download did not hold after the pause click")
            self.assertEqual(len(self.engine_calls(run, "PauseSession")), 1)
            held = run.installed_bytes()
            time.sleep(PAUSE_WATCH_SECONDS)
            self.assertEqual(self.engine_calls(run, "worker resumed"), [], "the download went on by itself")
            self.assertLessEqual(run.installed_bytes() - held, 64 * 1024, "bytes kept coming while paused")

            # The limit is set while the download holds: it cannot end meanwhile.
            self.click(run, "ButtonSpeed", views.PAUSED)
            self.click(run, "SSDlgOptLimit", SPEED_DIALOG_PAUSED)
            self.click(run, "SSDlgOK", SPEED_DIALOG_PAUSED)
            self.wait_for_state(lambda: any("4096" in line for line in self.engine_calls(run, "SetSpeedLimit")),
                                "the speed limit 4096 did not reach the engine")

            self.click(run, "ButtonUIDLStart", views.PAUSED)
            self.wait_for_engine_call(run, "worker resumed", "the engine's download did not go on after resume")
            self.assertEqual(len(self.engine_calls(run, "ResumeSession")), 1)
            self.assertEqual(len(self.engine_calls(run, "worker held")), 1, "the download held more than once")

            self.assertTrue(run.wait_for_report("download_success", 180), "the download did not succeed")
            self.assertTrue(run.wait_for_log(COMPLETED_STAGE_LINE, e2e_support.STATE_TIMEOUT),
                            "the install step's countdown did not end in the completed stage")
            self.click(run, "btn_start_game", views.COMPLETED)
            result = run.wait(60)
            record = run.record(result["exit_code"] if result else None)
        summary = self.describe(record)
        self.assertIsNotNone(result, summary)
        self.assertEqual(result["exit_code"], 0, summary)
        self.assertInstalledIdentical(record)
        self.assertEqual([launch["arguments"] for launch in record["launcher_runs"]][-1:], [""], summary)
        self.assertIn("launch_game", [a for a, _, _ in record["reports"]], summary)
        # The launcher's Run value, as the ticked box asked: its path in quotes, a space, its parameter.
        launcher = e2e_support.wine_host.windows_path(os.path.join(run.install_dir, "launcher.exe"))
        self.assertEqual((record["run_value"] or "").lower(), ('"%s" -autorun' % launcher).lower(), summary)


    def test_a_saved_folder_too_long_shows_its_reason(self):
        # "Local.xml" of an earlier run names a folder of 206 characters.
        folder = "C:\\Games\\" + "x" * 197
        self.assertEqual(len(folder), 206)
        with self.new_run() as run:
            e2e_support.run_folder.write_text(os.path.join(run.folder, "Local.xml"),
                                              e2e_support.run_folder.download_record_xml(folder))
            run.start([])
            shown, text = run.wait_for_window()
            self.assertTrue(shown, text)
            # The version service's reply comes after the window: the check runs again then.
            self.wait_for_state(lambda: any(RECHECK_REFUSED_LINE in line
                                            for line in e2e_support.run_record.log_lines(run.folder, "E")),
                                "the folder was not checked again after the version reply")
            shot = os.path.join(self.work, "refused_folder.png")
            code, text = run.drive("screenshot", "MainWindow", e2e_support.wine_host.windows_path(shot))
            self.assertEqual(code, 0, text)
            skin = e2e_support.wine_host.windows_path(os.path.join(run.folder, "res.zip"))
            code, text = run.drive(*views.locate_args(skin, "TextErrorInfo", views.FOLDER_REFUSED))
            self.assertEqual(code, 0, text)
            place = [line.split() for line in text.splitlines() if line.startswith("control ")]
            self.assertTrue(place, text)
            box = tuple(int(n) for n in place[0][1:5])
        drawn = reason_pixels(png_pixels.read(shot), box)
        self.assertGreaterEqual(drawn, REASON_PIXELS,
                                "the reason is not drawn where the window shows it (%s); see %s" % (box, shot))

    def run_to_told_failure(self, run):
        """Starts the download by clicks and reads the box that tells the
        player why the run ends; (box text, result, record)."""
        run.start(run.default_arguments(silent=False))
        try:
            run.start_download_by_clicks()
        except RuntimeError as error:
            self.fail(str(error))
        text_file = os.path.join(run.work_dir, "box.txt")
        answered, text = run.answer_box(text_file, e2e_support.SILENT_RUN_TIMEOUT)
        result = run.wait(e2e_support.SILENT_RUN_TIMEOUT)
        record = run.record(result["exit_code"] if result else None, with_registry=False)
        self.assertTrue(answered, "the run ended without a word: %s\n%s" % (text, self.describe(record)))
        with open(text_file, encoding="utf-8") as source:
            told = source.read()
        self.assertIsNotNone(result, self.describe(record))
        return told, result, record

    def test_a_missing_installation_record_is_told_before_the_run_ends(self):
        with self.new_run(edit_settings=in_failure_language) as run:
            # The launcher's install step leaves no installation record.
            e2e_support.run_folder.write_text(os.path.join(run.install_dir, "launcher_standin.ini"),
                                              "[InstallCheck]\r\nWrite=0\r\n")
            told, result, record = self.run_to_told_failure(run)
        self.assertIn(language_text(FAILURE_LANGUAGE, "TIPS_INSTALL_NOT_FOUND"), told)
        self.assertEqual(result["exit_code"], exit_codes.code("kExitInstallCheckFailed"), self.describe(record))

    def test_a_missing_engine_library_is_told_before_the_run_ends(self):
        with self.new_run(edit_settings=in_failure_language) as run:
            os.remove(os.path.join(run.folder, "pebrix", "PebrixProxy.dll"))
            told, result, record = self.run_to_told_failure(run)
        summary = self.describe(record)
        self.assertIn(language_text(FAILURE_LANGUAGE, "TIPS_ENGINE_LOAD_FAILED"), told)
        self.assertEqual(result["exit_code"], exit_codes.code("ERR_ENGINE_LOAD_FAILED"), summary)
        # No retry that could only fail the same way.
        loads = [line for line in record["errors"] if "load download client failed" in line]
        self.assertEqual(len(loads), 1, summary)


if __name__ == "__main__":
    e2e_support.main()

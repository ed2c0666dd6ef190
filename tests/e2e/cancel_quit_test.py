"""Cancelling the download with the stop button and its confirmation: a
folder that already held an installation keeps every file as it was; a
folder this run created is removed. A close from outside the program (the
taskbar's close, Alt+F4, a task manager) is no cancel: the download stays
for the next run; but one that comes while the stop button's question is
open leaves that question as it is, and confirming it still removes the
folder this run made."""
import hashlib
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_support  # noqa: E402
from e2e_support import E2eTest  # noqa: E402

import views  # noqa: E402

# The exit confirmation over the installing view.
EXIT_CONFIRMATION = [item for item in views.INSTALLING if item not in ("-ExitInstallContainer", "-wnd_mask")] + \
    ["+ExitInstallContainer", "+wnd_mask"]
# The exit question's trace line, written each time the question is asked
# to show (also when it is open already).
EXIT_QUESTION_LINE = "[ShowExitInstallationTips] bShow: 1"
# An earlier installation with the player's own files beside it (none of
# them a file the repository serves).
EARLIER_FILES = {
    "bin/game.exe": b"MZ" + bytes(range(256)) * 64,
    "data/old.pak": os.urandom(96 * 1024),
    "saves/profile.dat": b"level=42\nname=player\n",
    "screenshots/first.png": os.urandom(8 * 1024),
}


def digests(folder):
    found = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as source:
                found[os.path.relpath(path, folder).replace(os.sep, "/")] = hashlib.md5(source.read()).hexdigest()
    return found


def exit_question_asks(run):
    """How often the exit question was asked to show so far."""
    return sum(EXIT_QUESTION_LINE in line for line in e2e_support.run_record.log_lines(run.folder, "T"))


class CancelDuringDownload(E2eTest):
    def cancel_mid_download(self, run, close_from_outside=False):
        """Confirms the folder, waits for the download, then stop and confirm
        (with a task manager's close in between when asked); the run's
        record."""
        earlier = run.installed_bytes()
        run.start(run.default_arguments(silent=False))
        shown, text = run.wait_for_window()
        self.assertTrue(shown, text)
        self.click(run, "CheckReadTx", views.FOLDER_CHOICE)
        self.click(run, "btn_install", views.FOLDER_CHOICE)
        self.assertTrue(run.wait_for_report("start_download", 60), "the download did not start")
        self.wait_for_state(lambda: run.installed_bytes() > earlier, "no byte of the download arrived")
        self.click(run, "btn_stop", views.INSTALLING)
        if close_from_outside:
            asked = exit_question_asks(run)
            code, text = self.host.run(["taskkill", "/IM", "Quillrun.exe"], timeout=60)
            self.assertEqual(code, 0, "taskkill: " + text)
            # The close is posted; the answer below must come after the window handled it.
            self.wait_for_state(lambda: exit_question_asks(run) > asked, "the window did not take the close")
        self.click(run, "ButtonUISure", EXIT_CONFIRMATION)
        result = run.wait(60)
        record = run.record(result["exit_code"] if result else None)
        self.assertIsNotNone(result, self.describe(record))
        actions = [action for action, _, _ in record["reports"]]
        self.assertIn("cancel_download", actions, self.describe(record))
        self.assertNotIn("download_success", actions, "the cancel came too late: " + self.describe(record))
        self.assertEqual(result["exit_code"], 0, self.describe(record))
        return record

    def slow_repository(self):
        return e2e_support.run_folder.demo_repository(e2e_support.BUILD, size_kb=8192, extra={"rate_kbps": 400})

    def test_cancel_over_an_existing_installation_keeps_every_file(self):
        with self.new_run(repository=self.slow_repository()) as run:
            for name, data in EARLIER_FILES.items():
                path = os.path.join(run.install_dir, name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "wb") as out:
                    out.write(data)
            before = digests(run.install_dir)
            self.cancel_mid_download(run)
            after = digests(run.install_dir) if os.path.isdir(run.install_dir) else {}
        self.assertEqual({name: after.get(name) for name in before}, before,
                         "files of the earlier installation changed or went")

    def cancel_in_a_folder_this_run_creates(self, close_from_outside=False):
        """Whether the install folder went after the cancel."""
        with self.new_run(repository=self.slow_repository()) as run:
            product = os.path.dirname(run.install_dir)
            shutil.rmtree(product)
            self.cancel_mid_download(run, close_from_outside)
            return e2e_support.wine_host.wait_until(lambda: not os.path.exists(run.install_dir), 30)

    def test_cancel_over_a_folder_this_run_created_removes_it(self):
        self.assertTrue(self.cancel_in_a_folder_this_run_creates(), "the folder this run made is still there")

    def test_a_close_from_outside_while_the_cancel_question_is_open_still_removes_the_folder(self):
        self.assertTrue(self.cancel_in_a_folder_this_run_creates(close_from_outside=True),
                        "the question said the downloaded files go, but the folder this run made stayed")


class CloseFromOutside(E2eTest):
    """A task manager's close (WM_CLOSE to every window of the program) sent
    mid-download into a folder this run made: the folder and its bytes stay,
    "Local.xml" names the folder, and the next run finishes there."""

    def close_mid_download(self, silent, close_notify=1):
        def settings(values, _services):
            values["UISetting"]["NeedCloseNotify"] = close_notify
        slow = e2e_support.run_folder.demo_repository(e2e_support.BUILD, size_kb=8192, extra={"rate_kbps": 400})
        with self.new_run(repository=slow, edit_settings=settings) as run:
            shutil.rmtree(os.path.dirname(run.install_dir))
            run.start(run.default_arguments(silent=silent))
            if not silent:
                shown, text = run.wait_for_window()
                self.assertTrue(shown, text)
                self.click(run, "CheckReadTx", views.FOLDER_CHOICE)
                self.click(run, "btn_install", views.FOLDER_CHOICE)
            self.assertTrue(run.wait_for_report("start_download", 60), "the download did not start")
            self.wait_for_state(lambda: run.installed_bytes() > 0, "no byte of the download arrived")
            code, text = self.host.run(["taskkill", "/IM", "Quillrun.exe"], timeout=60)
            self.assertEqual(code, 0, "taskkill: " + text)
            if not silent and close_notify:
                # The close button's question; its answer ends the run.
                self.click(run, "ButtonUISure", EXIT_CONFIRMATION)
            result = run.wait(60)
            first = run.record(result["exit_code"] if result else None, with_registry=False)
            self.assertIsNotNone(result, "the close did not end the run: " + self.describe(first))
            self.assertNotIn("download_success", [action for action, _, _ in first["reports"]],
                             "the close came too late: " + self.describe(first))
            kept = run.installed_bytes()
            self.assertTrue(os.path.isdir(run.install_dir), "the folder went: " + self.describe(first))
            self.assertGreater(kept, 0, "the downloaded bytes went")
            record = e2e_support.run_record.download_record(run.folder) or {}
            self.assertEqual(record.get("Quillrun\\DLRecord\\HasDownLoad"), "1", record)
            self.assertEqual((record.get("Quillrun\\DLRecord\\SelectPath") or "").lower(),
                             e2e_support.wine_host.windows_path(run.install_parent).lower(), record)

            # The next run takes the folder from "Local.xml" and finishes the download there.
            e2e_support.run_folder.write_text(os.path.join(run.install_dir, "launcher_standin.ini"),
                                              e2e_support.run_folder.launcher_standin_ini(run.settings))
            self.host.server_wait(20)
            result = self.run_silently(run, ["/S"])
            second = run.record(result["exit_code"], with_registry=False)
        self.assertEqual(result["exit_code"], 0, self.describe(second))
        self.assertInstalledIdentical(second)

    def test_windowed_close_asks_and_keeps_the_download(self):
        self.close_mid_download(silent=False)

    def test_windowed_close_without_the_question_keeps_the_download(self):
        self.close_mid_download(silent=False, close_notify=0)

    def test_silent_close_keeps_the_download(self):
        self.close_mid_download(silent=True)


if __name__ == "__main__":
    e2e_support.main()

"""Cancelling the download with the stop button and its confirmation: a
folder that already held an installation keeps every file as it was; a
folder this run created is removed."""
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


class CancelDuringDownload(E2eTest):
    def cancel_mid_download(self, run):
        """Confirms the folder, waits for the download, then stop and confirm;
        the run's record."""
        earlier = run.installed_bytes()
        run.start(run.default_arguments(silent=False))
        shown, text = run.wait_for_window()
        self.assertTrue(shown, text)
        self.click(run, "CheckReadTx", views.FOLDER_CHOICE)
        self.click(run, "btn_install", views.FOLDER_CHOICE)
        self.assertTrue(run.wait_for_report("start_download", 60), "the download did not start")
        self.wait_for_state(lambda: run.installed_bytes() > earlier, "no byte of the download arrived")
        self.click(run, "btn_stop", views.INSTALLING)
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

    def test_cancel_over_a_folder_this_run_created_removes_it(self):
        with self.new_run(repository=self.slow_repository()) as run:
            product = os.path.dirname(run.install_dir)
            shutil.rmtree(product)
            self.cancel_mid_download(run)
            gone = e2e_support.wine_host.wait_until(lambda: not os.path.exists(run.install_dir), 30)
        self.assertTrue(gone, "the folder this run made is still there")


if __name__ == "__main__":
    e2e_support.main()

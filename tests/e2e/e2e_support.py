"""Shared set-up of the end-to-end tests: each test runs the real program
under Wine against its own stand-ins on free loopback ports, in a scratch
folder of its own under the build, on a Wine prefix and an X display of its
own (scripts/isolated-run gives it QUILLRUN_WINEPREFIX and DISPLAY), so the
tests run side by side although the program keeps one instance per prefix.

Run as: python3 <test file> --build BUILD --wine-arch win32|win64 [unittest args]"""
import argparse
import os
import sys
import unittest

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "standins", "run"))

import run_folder  # noqa: E402,F401
import run_record  # noqa: E402,F401
import wine_host  # noqa: E402
from services import free_port  # noqa: E402,F401
from whole_run import WholeRun  # noqa: E402,F401

BUILD = None
WINE_ARCH = None
SILENT_RUN_TIMEOUT = 240
# For a state a click or a stage leads to (generous: the machine is shared).
STATE_TIMEOUT = 60
# "end_download" comes from the engine's figures, which arrive before its
# final result; "download_success" from the install step that follows.
EXPECTED_REPORTS = ["launch_downloader", "start_download", "end_download", "download_success", "launch_game"]


def host():
    prefix = os.environ.get("QUILLRUN_WINEPREFIX") or os.path.join(BUILD, "wineprefix")
    return wine_host.WineHost(WINE_ARCH, prefix)


class E2eTest(unittest.TestCase):
    """Gives each test `self.work` (its scratch folder) and `self.host`."""

    def setUp(self):
        name = self.id().split(".")[-1]
        self.work = os.path.join(BUILD, "tests", "e2e", "runs", name)
        self.host = host()

    def new_run(self, **options):
        return WholeRun(BUILD, self.work, self.host, **options)

    def run_silently(self, run, arguments=None, timeout=SILENT_RUN_TIMEOUT):
        """Runs to the end; the driver's report (fails the test on a hang)."""
        run.start(arguments if arguments is not None else run.default_arguments())
        result = run.wait(timeout)
        self.assertIsNotNone(result, "the program did not end within %d s" % timeout)
        self.assertTrue(result["started"], "the driver could not start the program")
        return result

    def click(self, run, control, view):
        """A click on `control` of the main window in `view`, handled by the
        window when this returns."""
        try:
            run.click(control, view)
        except RuntimeError as error:
            self.fail(str(error))

    def wait_for_state(self, condition, missing, timeout=STATE_TIMEOUT):
        """Waits until `condition()` holds; fails with `missing`, what did
        not happen, when it does not within `timeout` seconds."""
        self.assertTrue(wine_host.wait_until(condition, timeout), "%s (waited %d s)" % (missing, timeout))

    def assertInstalledIdentical(self, record):
        files = record["files"]
        self.assertTrue(files, "the repository served no files")
        self.assertEqual([(path, "same") for path, _, _ in files], [(path, verdict) for path, _, verdict in files])
        self.assertEqual(record["partial_files"], [])

    def assertLogged(self, record, text):
        self.assertTrue(any(text in line for line in record["errors"]),
                        "no error line with %r among: %s" % (text, "\n".join(record["errors"][-10:])))

    def describe(self, record):
        return run_record.summary(record)


def main():
    global BUILD, WINE_ARCH
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--build", required=True)
    parser.add_argument("--wine-arch", default="win32")
    args, rest = parser.parse_known_args()
    BUILD = os.path.abspath(args.build)
    WINE_ARCH = args.wine_arch
    unittest.main(module="__main__", argv=[sys.argv[0]] + rest, verbosity=2)

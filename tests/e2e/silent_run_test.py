"""The silent run ("/S") end to end: everything installed byte for byte, the
launcher started with its install step then plainly, the reports in order,
the download record and the Run values: the program's own removed after the
download, the launcher's left alone (the skin's start-with-Windows box is
clear, and a silent run takes its state)."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_support  # noqa: E402
from e2e_support import EXPECTED_REPORTS, E2eTest  # noqa: E402


class SilentRun(E2eTest):
    def test_silent_run_installs_and_starts_the_launcher(self):
        with self.new_run() as run:
            run.set_own_run_value("C:\\old\\Quillrun.exe")
            result = self.run_silently(run)
            record = run.record(result["exit_code"])
        summary = self.describe(record)
        self.assertEqual(result["exit_code"], 0, summary)
        self.assertInstalledIdentical(record)
        self.assertEqual([a for a, _, _ in record["reports"] if a in EXPECTED_REPORTS], EXPECTED_REPORTS, summary)
        arguments = [launch["arguments"] for launch in record["launcher_runs"]]
        self.assertEqual(len(arguments), 2, summary)
        self.assertEqual(arguments[0], "-i --first-run", summary)
        self.assertEqual(arguments[1], "", summary)
        settings = record["download_record"] or {}
        self.assertEqual(settings.get("Quillrun\\DLRecord\\HasDownLoad"), "1", summary)
        self.assertEqual(settings.get("Quillrun\\DLRecord\\SelectPath", "").rstrip("\\").lower(),
                         e2e_support.wine_host.windows_path(run.install_parent).lower(), summary)
        self.assertIsNone(record["own_run_value"], summary)
        self.assertIsNone(record["run_value"], summary)


if __name__ == "__main__":
    e2e_support.main()

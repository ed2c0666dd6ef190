"""What the engine and the local files hand the download stage is trusted no
further than needed: a percent out of range shows and reports within
0..100, "end_download" carries the finished session's own figures, and an
install script longer than the engine takes fails the run with its own code
instead of being cut."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_support  # noqa: E402
import exit_codes  # noqa: E402  (found through e2e_support's path)
from e2e_support import E2eTest  # noqa: E402

EXIT_INSTALL_SCRIPT_TOO_LONG = exit_codes.code("kExitInstallScriptTooLong")
INSTALL_SCRIPT_MAX_BYTES = 65535
# The report's own fixed integers come first; the stage's list follows.
FIXED_INTS = 9
PERCENT_SLOT = 11


def end_download_percents(services):
    """The engine's percent in each "end_download" the endpoint received."""
    percents = []
    for entry in services.state().get("reports", []):
        comm = entry["report"]["Body"]["QOSRep"]["QosList"][0]["AppendDesc"]["Comm"]
        if comm["StrList"][2] == "end_download":
            percents.append(comm["IntList"][FIXED_INTS + PERCENT_SLOT])
    return percents


def no_retries(settings, services):
    settings["Pebrix"]["RetryTimes"] = 0


class EngineInputs(E2eTest):

    def complete_run(self, plan=None):
        with self.new_run(plan=plan) as run:
            result = self.run_silently(run)
            record = run.record(result["exit_code"], with_registry=False)
            percents = end_download_percents(run.services)
        summary = self.describe(record)
        self.assertEqual(result["exit_code"], 0, summary)
        self.assertInstalledIdentical(record)
        self.assertEqual([a for a, _, _ in record["reports"]], e2e_support.EXPECTED_REPORTS, summary)
        return percents

    def test_end_download_carries_the_finished_percent(self):
        # The engine's figures follow its last progress record at once,
        # before the UI thread has shown that record.
        self.assertEqual(self.complete_run(), [100])

    def test_percent_out_of_range_is_clamped(self):
        for value, reported in (("nan", 0), ("-7.5", 0), ("250", 100)):
            with self.subTest(progress=value):
                self.assertEqual(self.complete_run(plan={"progress_value": value}), [reported])

    def test_install_script_too_long_fails_the_run(self):
        with self.new_run(edit_settings=no_retries) as run:
            with open(os.path.join(run.folder, "install_script.dat"), "w") as script:
                script.write("x" * (INSTALL_SCRIPT_MAX_BYTES + 1))
            result = self.run_silently(run)
            record = run.record(result["exit_code"], with_registry=False)
        summary = self.describe(record)
        self.assertEqual(result["exit_code"], EXIT_INSTALL_SCRIPT_TOO_LONG, summary)
        self.assertLogged(record, "install script too long")
        self.assertFalse([line for line in record["engine_calls"] if line.startswith("CreateSession")], summary)
        actions = [a for a, _, _ in record["reports"]]
        self.assertNotIn("start_download", actions, summary)
        self.assertIn("download_failed", actions, summary)
        self.assertEqual(record["launcher_runs"], [], summary)


if __name__ == "__main__":
    e2e_support.main()

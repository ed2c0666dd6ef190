"""The end-to-end harness itself (host side, no Wine): its stand-ins always
stop, the version service's silent shapes, the reading of the records a
run leaves behind, and of the program's exit codes."""
import os
import shutil
import sys
import tempfile
import unittest
import unittest.mock
import urllib.error
import urllib.request

sys.dont_write_bytecode = True
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "standins", "run"))
sys.path.insert(0, os.path.join(ROOT, "bench", "e2e"))

import e2e_bench  # noqa: E402
import exit_codes  # noqa: E402
import run_record  # noqa: E402
import services  # noqa: E402
import whole_run  # noqa: E402

REPOSITORY = {"game": {"files": [{"path": "a/b.bin", "size": 5000, "seed": 3}]}}


def post(port, path, timeout):
    request = urllib.request.Request("http://127.0.0.1:%d%s" % (port, path), data=b"{}")
    return urllib.request.urlopen(request, timeout=timeout).read()


class StandinsTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="e2e_harness_")

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def test_every_stand_in_stops_also_when_one_does_not_start(self):
        broken = services.Services(self.work, {"bad": {"files": [{"path": "../escape", "size": 1}]}})
        with self.assertRaises(RuntimeError):
            with broken:
                pass
        self.assertEqual(broken.processes, [])

    def test_stand_ins_listen_on_free_ports_and_stop(self):
        with services.Services(self.work, REPOSITORY) as running:
            ports = {running.http_port, running.https_port, running.qos_port}
            self.assertEqual(len(ports), 3)
            self.assertIn(b"a/b.bin", urllib.request.urlopen(
                "http://127.0.0.1:%d/repo/game" % running.http_port, timeout=10).read())
            started = list(running.processes)
        self.assertTrue(all(process.poll() is not None for process in started))

    def test_version_service_drops_or_hangs_when_told(self):
        with services.Services(self.work, REPOSITORY, {"version_shape": "drop"}, qos_answer=None) as running:
            with self.assertRaises((urllib.error.URLError, ConnectionError)):
                post(running.http_port, "/version", 10)
            running.control(version_shape="hang")
            with self.assertRaises(OSError):
                post(running.http_port, "/version", 1.5)
            self.assertEqual(len(running.state()["version_requests"]), 2)


class RecordTest(unittest.TestCase):
    def test_launcher_arguments_follow_the_program(self):
        cases = [('"C:\\games\\launcher.exe" -i --first-run', "-i --first-run"),
                 ('"C:\\games\\launcher.exe"', ""),
                 ('"C:\\games\\launcher.exe" ', ""),
                 ("launcher.exe -i  /SourceId=7", "-i  /SourceId=7"),
                 ("-i --first-run", "-i --first-run"),
                 ('"Z:\\游戏 目录\\launcher.exe" -i x', "-i x")]
        for line, expected in cases:
            self.assertEqual(run_record.launcher_arguments(line), expected, line)

    def test_report_fields_from_the_endpoint_record(self):
        comm = {"IntList": [0] * 9, "StrList": ["", "mac", "launch_game", "", "DF", "", '{"error_', 'code":0}']}
        entry = {"report": {"Body": {"QOSRep": {"QosList": [{"AppendDesc": {"Comm": comm}}]}}}}
        self.assertEqual(run_record.report_fields(entry), ("launch_game", "", '{"error_code":0}'))
        self.assertTrue(run_record.report_fields({"report": None, "error": "bad JSON"})[0].startswith("<unreadable"))

    def test_installed_files_compared_byte_for_byte(self):
        work = tempfile.mkdtemp(prefix="e2e_record_")
        try:
            served, installed = os.path.join(work, "served"), os.path.join(work, "installed")
            for folder in (served, installed):
                os.makedirs(os.path.join(folder, "d"))
            for name, data, copy in (("same.bin", b"abc", b"abc"), (os.path.join("d", "bad.bin"), b"xyz", b"xyZ"),
                                     ("gone.bin", b"1", None)):
                with open(os.path.join(served, name), "wb") as out:
                    out.write(data)
                if copy is not None:
                    with open(os.path.join(installed, name), "wb") as out:
                        out.write(copy)
            self.assertEqual(run_record.installed_files(served, installed),
                             [("d/bad.bin", 3, "differs"), ("gone.bin", 1, "missing"), ("same.bin", 3, "same")])
        finally:
            shutil.rmtree(work)


class WatchedFolder(whole_run.WholeRun):
    """A run's download watcher over a folder of the test's, nothing started."""

    def __init__(self, folder):  # pylint: disable=super-init-not-called
        self.folder_under_watch = folder

    @property
    def install_dir(self):
        return self.folder_under_watch


def write_log(folder, name, trace_lines):
    """A log file as the program writes it: UTF-16 with its mark, each trace
    line after the prefix and the logger's brackets."""
    lines = ["%d\t10:00:00\t[P12][T34][StartupTrace][T][StartupTrace]%s\n" % (i, line)
             for i, line in enumerate(trace_lines)]
    with open(os.path.join(folder, name), "w", encoding="utf-16", newline="") as out:
        out.write("0\t10:00:00\t[P12][T34][MainLog][T]start\n" + "".join(lines))


class StartupTraceTest(unittest.TestCase):
    """The benchmark reads the start-up trace from the logs its runs add to
    the run folder (in debug mode the program traces into its log)."""

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="e2e_trace_")
        self.logs = os.path.join(self.work, "Logs")
        os.makedirs(self.logs)

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def test_steps_and_breakdowns_of_the_new_logs_only(self):
        write_log(self.logs, "Quillrun.exe20261213_100000.log", ["step entry 1.0", "memory heap 7"])
        with e2e_bench.StartupTrace(self.work) as trace:
            write_log(self.logs, "Quillrun.exe20261213_100005.log",
                      ["step entry 3.5", "step mutex 4.0", "memory heap 100", "memory end_of_breakdown 0"])
        self.assertEqual(trace.read(), ({"entry": 3.5, "mutex": 4.0}, [{"heap": 100}]))

    def test_no_new_log_traces_nothing(self):
        with e2e_bench.StartupTrace(self.work) as trace:
            pass
        self.assertEqual(trace.read(), ({}, []))


class InstalledBytesTest(unittest.TestCase):
    """The benchmark's download watcher counts the install folder while the
    engine renames its part files in it."""

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="e2e_bytes_")
        self.run = WatchedFolder(self.work)

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def write(self, name, size):
        with open(os.path.join(self.work, name), "wb") as out:
            out.write(b"x" * size)

    def test_a_file_renamed_after_the_listing_is_skipped(self):
        self.write("done.bin", 7)
        self.write("next.part", 5)
        real_walk = os.walk

        def walk_then_rename(folder):
            for entry in real_walk(folder):
                os.rename(os.path.join(self.work, "next.part"), os.path.join(self.work, "next.bin"))
                yield entry

        with unittest.mock.patch("os.walk", walk_then_rename):
            self.assertEqual(self.run.installed_bytes(), 7)
        self.assertEqual(self.run.installed_bytes(), 12)

    def test_the_launcher_records_and_a_missing_folder_count_nothing(self):
        self.write(run_record.LAUNCHER_LOG, 3)
        self.write("launcher_standin.ini", 4)
        self.write("game.bin", 9)
        self.assertEqual(self.run.installed_bytes(), 9)
        self.run.folder_under_watch = os.path.join(self.work, "absent")
        self.assertEqual(self.run.installed_bytes(), 0)


class ExitCodesTest(unittest.TestCase):
    def test_every_code_line_of_the_header_is_read(self):
        with open(exit_codes.HEADER, encoding="utf-8") as header:
            # A function's line has "(" in its code; a code's comment may have one too.
            declared = [line for line in header
                        if line.startswith("constexpr int32_t") and "(" not in line.split("//")[0]]
        self.assertTrue(declared)
        self.assertEqual(len(exit_codes.CODES), len(declared), "a code line the harness cannot read: %s" % declared)
        with self.assertRaises(KeyError):
            exit_codes.code("kNoSuchCode")


if __name__ == "__main__":
    unittest.main(verbosity=2)

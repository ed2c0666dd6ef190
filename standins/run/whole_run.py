"""One whole run of the program against its stand-ins, for the demo, the
end-to-end tests and the benchmarks:

    with WholeRun(build_dir, work_dir, host) as run:
        run.start(["/S"])
        result = run.wait(300)            # the driver's report: exit code, window, memory, CPU
        record = run.record()             # what the run left behind (run_record.collect)

The stand-ins listen on free loopback ports; leaving the block always
stops the program (when still running) and every stand-in."""
import json
import os
import shutil
import subprocess
import sys
import time

import run_folder
import run_record
import services as services_module
import views
import wine_host

REPOSITORY = "game"
RUN_KEY = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"
OWN_RUN_VALUE = "Quillrun"
MAIN_WINDOW_CLASS = "MainWindow"
# A driver try that has not come back by then is taken for stalled and made
# again: a look at a window still being created can stall under Wine.
WINDOW_TRY_TIMEOUT = 15
# A driver started while the machine is loaded can take long to start.
BOX_TRY_TIMEOUT = 120


def folder_bytes(folder, skip=()):
    """The size of every file under `folder` but those named in `skip`; 0
    without the folder. The engine renames its part files while a download
    runs: a file gone between the listing and its size is not counted."""
    total = 0
    for root, _, names in os.walk(folder):
        for name in names:
            if name in skip:
                continue
            try:
                total += os.path.getsize(os.path.join(root, name))
            except FileNotFoundError:
                continue
    return total


class WholeRun:
    def __init__(self, build, work_dir, host, repository=None, platform=None, qos_answer="self",
                 edit_settings=None, plan=None, install_parent=None, debug_mode=None):
        self.build = build
        self.work_dir = os.path.abspath(work_dir)
        self.host = host
        self.repository = repository
        self.platform = platform
        self.qos_answer = qos_answer
        self.edit_settings = edit_settings
        self.plan = plan
        self.install_parent = install_parent or os.path.join(self.work_dir, "games")
        self.debug_mode = debug_mode
        self.folder = os.path.join(self.work_dir, "run")
        self.services = None
        self.settings = None
        self.program = None
        self.driver = None
        self.process = None
        self.report_path = os.path.join(self.work_dir, "driver_report.json")

    # The install folder the program makes of the chosen one: the product
    # sub-folder, then "launcher" (the settings' IsLauncher).
    @property
    def install_dir(self):
        return os.path.join(self.install_parent, run_folder.PRODUCT_FOLDER, "launcher")

    def __enter__(self):
        if os.path.exists(self.work_dir):
            shutil.rmtree(self.work_dir)
        os.makedirs(self.work_dir)
        repository = self.repository or run_folder.demo_repository(self.build)
        self.services = services_module.Services(os.path.join(self.work_dir, "standins"),
                                                 {REPOSITORY: repository}, self.platform, self.qos_answer)
        try:
            self.services.start()
            self.settings = run_folder.demo_settings(self.services, repository=REPOSITORY)
            if self.edit_settings:
                self.edit_settings(self.settings, self.services)
            self.lay_out()
        except BaseException:
            self.services.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop_program()
        self.services.stop()

    def lay_out(self):
        encipher = settings_encipherer(self.build, self.host)
        debug = bool(self.debug_mode)
        self.program = run_folder.lay_out(self.build, self.folder, self.settings, encipher=encipher,
                                          debug_mode=debug, plan=self.plan, ca_file=self.services.ca_file)
        self.driver = run_folder.find_in_build(self.build, "run_driver.exe")
        # The stand-in launcher reads its install-check orders beside itself.
        os.makedirs(self.install_dir, exist_ok=True)
        run_folder.write_text(os.path.join(self.install_dir, "launcher_standin.ini"),
                              run_folder.launcher_standin_ini(self.settings))

    def default_arguments(self, silent=True):
        args = ["/S"] if silent else []
        return args + ["/D=" + wine_host.windows_path(self.install_parent)]

    def start(self, arguments, timeout_ms=600000, end_on_window=False):
        """Starts the program through the driver, which keeps its figures."""
        if os.path.exists(self.report_path):
            os.remove(self.report_path)
        args = [self.driver, "run", wine_host.windows_path(self.report_path), str(timeout_ms), MAIN_WINDOW_CLASS]
        args += ["--end-on-window"] if end_on_window else []
        args += ["--", wine_host.windows_path(self.program)] + list(arguments)
        self.process = self.host.start(args, self.folder, os.path.join(self.work_dir, "driver.out"))
        return self.process

    def running(self):
        return self.process is not None and self.process.poll() is None

    def ended_within(self, seconds):
        """True once the driver, and so the program, has ended; waits up to
        `seconds` for it."""
        if self.process is None:
            return True
        try:
            self.process.wait(seconds)
            return True
        except subprocess.TimeoutExpired:
            return False

    def wait(self, timeout):
        """The driver's report once the program has ended; None when it had
        to be stopped after `timeout` seconds."""
        if self.process is None:
            return None
        if self.host.wait_or_kill(self.process, timeout) is None:
            self.process = None
            return None
        self.process = None
        return self.result()

    def result(self):
        if not os.path.exists(self.report_path):
            return None
        with open(self.report_path) as source:
            return json.load(source)

    def stop_program(self):
        if self.running():
            wine_host.kill(self.process)
        self.process = None

    def kill_program(self):
        """Ends the program at once, as a crash or the task manager would."""
        self.host.run(["taskkill", "/F", "/IM", "Quillrun.exe"], timeout=60)
        if self.process is not None:
            self.host.wait_or_kill(self.process, 30)
        self.process = None

    def run_value(self):
        """The launcher's Run value (named in the settings), or None."""
        return self.host.reg_query(RUN_KEY, self.settings["AutoRun"]["RegKeyName"])

    def own_run_value(self):
        return self.host.reg_query(RUN_KEY, OWN_RUN_VALUE)

    def set_own_run_value(self, data):
        """Leaves the program's own Run value as an earlier run would."""
        self.host.run(["reg", "add", RUN_KEY, "/v", OWN_RUN_VALUE, "/t", "REG_SZ", "/d", data, "/f"], timeout=60)

    def record(self, exit_code=None, with_registry=True):
        launcher, own = (self.run_value(), self.own_run_value()) if with_registry else (None, None)
        return run_record.collect(self.folder, self.install_dir, self.services, REPOSITORY, exit_code,
                                  run_value=launcher, own_run_value=own)

    def served_bytes(self):
        return folder_bytes(self.services.served_folder(REPOSITORY))

    def installed_bytes(self):
        return folder_bytes(self.install_dir, skip=(run_record.LAUNCHER_LOG, "launcher_standin.ini"))

    def wait_for_report(self, action, timeout):
        def arrived():
            try:
                return action in run_record.report_actions(self.services.state())
            except OSError:
                return False
        return wine_host.wait_until(arrived, timeout, step=0.5)

    def wait_for_log(self, text, timeout):
        """Waits until the program's log holds a line with `text` (its
        trace level, where the stages say what they do)."""
        return wine_host.wait_until(lambda: any(text in line for line in run_record.log_lines(self.folder, "T")),
                                    timeout, step=0.5)

    def wait_for_window(self, timeout=90):
        """(ok, text): waits for the main window to be painted."""
        return self.drive_until_done(["wait-window", MAIN_WINDOW_CLASS, "3000"], timeout, WINDOW_TRY_TIMEOUT)

    def answer_box(self, text_file, timeout):
        """(ok, text): waits for a system message box and answers it with
        OK; its text goes to `text_file`."""
        return self.drive_until_done(["answer-box", wine_host.windows_path(text_file), "3000"], timeout,
                                     BOX_TRY_TIMEOUT)

    def drive_until_done(self, args, timeout, try_timeout):
        """(ok, text): repeats a driver command that waits a few seconds for
        a window state itself, until it succeeds or `timeout` seconds have
        passed; a try that stalls past `try_timeout` is dropped."""
        end = time.monotonic() + timeout
        text = "no try"
        while time.monotonic() < end:
            try:
                code, text = self.drive(*args, timeout=try_timeout)
                if code == 0:
                    return True, text
            except subprocess.TimeoutExpired:
                text = "the driver's %s stalled" % args[0]
        return False, text

    def start_download_by_clicks(self, pause=1.5):
        """Waits for the main window, ticks the agreement and clicks the
        install button, as a player starts the download; RuntimeError when
        the window did not show or a click failed."""
        shown, text = self.wait_for_window()
        if not shown:
            raise RuntimeError("the main window did not appear: " + text.strip())
        for control in ("CheckReadTx", "btn_install"):
            self.click(control, views.FOLDER_CHOICE)
            time.sleep(pause)

    def click(self, control, view):
        """Clicks `control` of the main window laid out as `view` (one of
        views.py); returns once the window has handled the click and painted
        what it changed. RuntimeError when the driver could not."""
        skin = wine_host.windows_path(os.path.join(self.folder, "res.zip"))
        code, text = self.drive(*views.click_args(skin, control, view))
        if code != 0:
            raise RuntimeError("click on %s failed: %s" % (control, text.strip()))

    def drive(self, *args, timeout=60):
        """Runs a driver command (wait-window, screenshot, click)."""
        return self.host.run([self.driver] + list(args), cwd=self.folder, timeout=timeout)


def settings_encipherer(build, host):
    """A function that enciphers a settings file with the build's tool;
    run_folder.BuildMissing when the build has none."""
    tool = run_folder.find_in_build(build, "encipher_config.exe")

    def encipher(plain, out):
        args = [tool, wine_host.windows_path(plain), wine_host.windows_path(out)]
        code, text = host.run(args, timeout=120)
        if code not in (0, 1, 2) and not text.strip():
            # The tool says why whenever it fails itself (exit code 1 or 2);
            # a silent other code is Wine not starting it (seen once under a
            # full suite's load), so it gets one more try.
            sys.stderr.write("encipher_config ended with %d and said nothing; tried again\n" % code)
            code, text = host.run(args, timeout=120)
        if code != 0 or not os.path.exists(out):
            raise RuntimeError("enciphering the settings failed (exit code %d, %s): %s"
                               % (code, "written" if os.path.exists(out) else "nothing written", text.strip()))
    return encipher

#!/usr/bin/env python3
"""The demo: runs the downloader end to end against the loopback stand-ins
and says what happened. scripts/demo builds first and runs this under a
virtual display.

  demo.py --build BUILD [--window] [--lang CODE] [--work DIR]

Silent ("/S") by default; with --window the window is shown and driven by
clicks from outside (agreement, folder confirmation and start, then the start
button), with a screenshot of each step. --lang picks the UI language (a
file of res/language, e.g. zh_CN); without it the program takes the Wine
prefix's, as on a player's machine. Exits with the downloader's exit
code (its low byte; the summary shows it whole)."""
import argparse
import os
import signal
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import run_record  # noqa: E402
import views  # noqa: E402
import wine_host  # noqa: E402
from whole_run import WholeRun  # noqa: E402

RUN_TIMEOUT = 900
# The completed stage's first line: the install step's countdown is over and
# the start button is being shown.
COMPLETED_STAGE_LINE = "[StageCompleted::run]"
LANGUAGE_FOLDER = os.path.join(wine_host.ROOT, "res", "language")
INTERNATIONAL_KEY = "HKCU\\Control Panel\\International"


def say(text):
    print("demo: " + text, flush=True)


class Progress:
    """One line that follows the download by the bytes on disk; rewritten in
    place on a terminal, else a line per tenth."""

    def __init__(self, run):
        self.run = run
        self.total = max(run.served_bytes(), 1)
        self.shown = False
        self.last = -1
        self.terminal = sys.stdout.isatty()

    def show(self):
        done = min(self.run.installed_bytes(), self.total)
        percent = done * 100 // self.total
        step = percent if self.terminal else percent // 10 * 10
        if step == self.last:
            return
        self.last = step
        line = "demo: download %3d%%  %7.2f of %.2f MB" % (percent, done / 1048576.0, self.total / 1048576.0)
        sys.stdout.write("\r" + line if self.terminal else line + "\n")
        sys.stdout.flush()
        self.shown = self.terminal

    def end(self):
        if self.shown:
            sys.stdout.write("\n")
            self.shown = False


class WindowSteps:
    """The windowed run's clicks, one step at a time, each with a screenshot;
    `awaited` names the state the next step waits for."""

    def __init__(self, run, shots):
        self.run = run
        self.shots = shots
        self.number = 0
        self.awaited = "the main window"
        os.makedirs(shots, exist_ok=True)

    def shot(self, name):
        self.number += 1
        path = os.path.join(self.shots, "%02d_%s.png" % (self.number, name))
        code, text = self.run.drive("screenshot", "MainWindow", wine_host.windows_path(path))
        return path if code == 0 else "no screenshot (%s)" % text.strip()

    def until(self, what, reached):
        """Generator: asks `reached(seconds)` until it holds, handing the
        caller its turn (None) between looks."""
        self.awaited = what
        while not reached(2):
            yield None
        self.awaited = None

    def steps(self):
        """Generator: each step runs when the caller asks for the next. A
        click returns once the window has handled it and painted it."""
        shown, text = self.run.wait_for_window()
        if not shown:
            raise RuntimeError("the main window did not appear: " + text.strip())
        self.awaited = None
        yield "window shown: " + self.shot("agreement")
        self.run.click("CheckReadTx", views.FOLDER_CHOICE)
        yield "agreement ticked: " + self.shot("agreement_ticked")
        self.run.click("btn_install", views.FOLDER_CHOICE)
        yield from self.until("the start of the download",
                              lambda seconds: self.run.wait_for_report("start_download", seconds))
        yield "folder confirmed, download started: " + self.shot("download")
        yield from self.until("the end of the download",
                              lambda seconds: self.run.wait_for_report("download_success", seconds))
        # The install step counts down five seconds before the start button shows.
        yield from self.until("the start button after the install step",
                              lambda seconds: self.run.wait_for_log(COMPLETED_STAGE_LINE, seconds))
        yield "installed: " + self.shot("completed")
        self.run.click("btn_start_game", views.COMPLETED)
        yield "start button clicked"


def shipped_languages():
    return sorted(name[:-4] for name in os.listdir(LANGUAGE_FOLDER) if name.endswith(".xml"))


def use_language(code):
    """Settings edit that makes the program take `code`: the configured
    language, and the only supported one, so that the prefix's own language
    matches nothing."""
    def edit(settings, _services):
        settings["UISetting"]["Language"] = code
        settings["UISetting"]["SupportLanguage"] = code
    return edit


def say_language(host, lang):
    if lang:
        say("UI language: %s (--lang)" % lang)
        return
    locale = (host.reg_query(INTERNATIONAL_KEY, "LocaleName") or "").replace("-", "_")
    if locale in shipped_languages():
        say("UI language: %s, the Wine prefix's (--lang picks another)" % locale)
    else:
        say("UI language: the Wine prefix's (%s) has no file; the configured en_US" % (locale or "unknown"))


def run_demo(build, work, window, lang=None):
    host, build_folder, arch, refused = wine_host.WineHost.choose(build)
    why = " (32-bit Wine cannot run here: %s)" % "; ".join(refused) if refused else ""
    say("running the %s build%s" % (arch, why))
    say_language(host, lang)
    edit = use_language(lang) if lang else None
    with WholeRun(build_folder, os.path.join(work, "run_" + arch), host, edit_settings=edit) as run:
        say("stand-ins on 127.0.0.1: HTTP %d (version service, reports, repository), HTTPS %d (short links), "
            "UDP %d (QOS)" % (run.services.http_port, run.services.https_port, run.services.qos_port))
        say("run folder %s" % run.folder)
        arguments = run.default_arguments(silent=not window)
        say("starting Quillrun.exe %s" % " ".join(arguments))
        run.start(arguments, timeout_ms=RUN_TIMEOUT * 1000)
        progress = Progress(run)
        window_steps = WindowSteps(run, os.path.join(work, "screenshots")) if window else None
        steps = window_steps.steps() if window else None
        deadline = time.monotonic() + RUN_TIMEOUT
        while run.running() and time.monotonic() < deadline:
            if steps is not None:
                try:
                    step = next(steps)
                except StopIteration:
                    steps = None
                    step = None
                if step:
                    progress.end()
                    say(step)
            progress.show()
            if run.ended_within(0.5):
                break
        progress.show()
        progress.end()
        if window_steps and window_steps.awaited:
            say("the windowed run ended while waiting for %s" % window_steps.awaited)
        result = run.wait(60)
        exit_code = result["exit_code"] if result else None
        record = run.record(exit_code)
        print(run_record.summary(record, arch))
        host.server_wait(30)
        return exit_code


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--work", help="folder of the demo's runs (default: BUILD/demo)")
    parser.add_argument("--window", action="store_true", help="show the window and click through it")
    parser.add_argument("--lang", help="UI language, one of res/language (default: the Wine prefix's)")
    args = parser.parse_args()
    if args.lang and args.lang not in shipped_languages():
        parser.error("--lang %s: no such language file; one of %s" % (args.lang, ", ".join(shipped_languages())))
    # SIGTERM ends the demo like Ctrl-C: the stand-ins and the program stop.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    try:
        exit_code = run_demo(os.path.abspath(args.build), os.path.abspath(args.work or os.path.join(args.build, "demo")),
                             args.window, args.lang)
    except KeyboardInterrupt:
        say("interrupted; every stand-in stopped")
        return 130
    except Exception as error:  # noqa: BLE001 - the demo reports and stops
        say("failed: %s" % error)
        return 1
    if exit_code is None:
        say("the downloader did not end in time and was stopped")
        return 1
    return 0 if exit_code == 0 else (exit_code & 0xFF) or 1


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Whole-program benchmarks, each figure beside a reference measured in the
same run:

- start to window: program start to its first painted main window (QOS
  server answering), against bare_window.exe showing a window of the same
  size (goal: ratio at most 1.2);
- UI-thread CPU while the stand-in engine sends 100 progress records a
  second, in a windowed run (the download started by clicks, the window
  painting) and in a silent one, against the bare window's idle thread
  (goal: at most 1 % of a core);
- peak working set of a full silent run, against the bare window's
  (goal: at most 1.5 times the bare window's).

Each figure is the median of --runs runs with its min and max. The program
writes its start-up trace (ms after process start of each start-up step,
memory by origin near its peak) into its log in debug mode, which these
runs' folders turn on.

  e2e_bench.py --build BUILD [--runs N]    (under a display; scripts/bench runs it)
"""
import argparse
import json
import os
import statistics
import sys
import time

sys.dont_write_bytecode = True
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "standins", "run"))

import run_folder  # noqa: E402
import run_record  # noqa: E402
import wine_host  # noqa: E402
from whole_run import WholeRun  # noqa: E402

STREAM_PLAN = {"progress_interval_ms": 10}


def bare_window(run, width, height, end_on_window, timeout_ms=20000):
    """The driver's report on the reference program."""
    program = run_folder.find_in_build(run.build, "bare_window.exe")
    report = os.path.join(run.work_dir, "bare_report.json")
    args = [run.driver, "run", wine_host.windows_path(report), str(timeout_ms), "BareWindow"]
    args += ["--end-on-window"] if end_on_window else []
    args += ["--", wine_host.windows_path(program), str(width), str(height)]
    run.host.run(args, timeout=timeout_ms / 1000 + 60)
    with open(report) as source:
        return json.load(source)


TRACE_MARK = "[StartupTrace]"
STEPS = ["entry", "mutex", "firewall", "gdiplus", "skin_source", "language", "controller", "settings",
         "reporter_qos", "version_query", "window_created", "first_paint"]


class StartupTrace:
    """The start-up trace of the runs made while the block runs: the program
    writes it into its own log in debug mode (the benchmark's run folders
    have it on); read() parses the log files those runs added."""

    def __init__(self, run_folder):
        self.logs = os.path.join(run_folder, "Logs")
        self.before = set()

    def __enter__(self):
        self.before = set(run_record.log_files(self.logs))
        return self

    def __exit__(self, *exc):
        pass

    def lines(self):
        for path in run_record.log_files(self.logs):
            if path in self.before:
                continue
            for line in run_record.read_lines(path, encoding="utf-16"):
                if TRACE_MARK in line:
                    yield line.rsplit(TRACE_MARK, 1)[1]

    def read(self):
        """({step: ms after process start}, [ {origin: bytes} per memory breakdown ])."""
        steps, breakdowns, current = {}, [], {}
        for line in self.lines():
            parts = line.split()
            if len(parts) != 3:
                continue
            if parts[0] == "step":
                steps.setdefault(parts[1], float(parts[2]))
            elif parts[0] == "memory" and parts[1] == "end_of_breakdown":
                breakdowns.append(current)
                current = {}
            elif parts[0] == "memory":
                current[parts[1]] = int(parts[2])
        return steps, breakdowns


def spread(values, unit="", scale=1.0, digits=0):
    """'median (min .. max, n runs)'."""
    if not values:
        return "n/a"
    form = "%%.%df%s" % (digits, unit.replace("%", "%%"))
    return "%s (min %s, max %s, %d runs)" % (form % (statistics.median(values) / scale), form % (min(values) / scale),
                                            form % (max(values) / scale), len(values))


def start_to_window(run, runs):
    program_ms, bare_ms, size, traces = [], [], (462, 652), []
    for index in range(runs):
        with StartupTrace(run.folder) as trace:
            run.start(run.default_arguments(silent=False), timeout_ms=60000, end_on_window=True)
            result = run.wait(120)
        if result and result["window_ms"] >= 0:
            program_ms.append(result["window_ms"])
            size = tuple(result["window_size"])
        traces.append(trace.read()[0])
        run.host.server_wait(10)
    for _ in range(runs):
        result = bare_window(run, size[0], size[1], end_on_window=True)
        if result["window_ms"] >= 0:
            bare_ms.append(result["window_ms"])
    if not program_ms or not bare_ms:
        print("start to window: no painted window (program %d of %d, bare %d of %d)"
              % (len(program_ms), runs, len(bare_ms), runs))
        return
    program, bare = statistics.median(program_ms), statistics.median(bare_ms)
    print("start to window (window %dx%d):" % size)
    print("  Quillrun     %s" % spread(program_ms, " ms"))
    print("  bare window  %s" % spread(bare_ms, " ms"))
    print("  ratio %.2f (goal <= 1.2)" % (program / bare))
    print_steps(traces)


def print_steps(traces):
    """Each start-up step: ms after process start (median, min, max) and the
    median time since the step before."""
    print("  start-up trace, ms after process start (step: median [min..max], +median since the step before):")
    previous = None
    for step in STEPS:
        values = [trace[step] for trace in traces if step in trace]
        if not values:
            print("    %-15s not traced" % step)
            continue
        gaps = [trace[step] - trace[previous] for trace in traces if previous and step in trace and previous in trace]
        gap = "+%.1f" % statistics.median(gaps) if gaps else ""
        print("    %-15s %7.1f [%.1f..%.1f] %s" % (step, statistics.median(values), min(values), max(values), gap))
        previous = step


def cpu_share(samples, start_ms, end_ms):
    """CPU time of a thread per wall time between two moments, in percent."""
    inside = [sample for sample in samples if start_ms <= sample[0] <= end_ms]
    if len(inside) < 2:
        return None
    (t0, c0), (t1, c1) = inside[0], inside[-1]
    return 100.0 * (c1 - c0) / (t1 - t0) if t1 > t0 else None


def streaming_run(build, work, host, windowed):
    """A run whose download lasts about ten seconds with 100 progress
    records a second: silent, or windowed with the download started by
    clicks (the window painting what the records change); (driver report,
    download start and end in its clock, bare window's report, memory
    breakdowns of the trace)."""
    repository = run_folder.demo_repository(build, size_kb=8192, extra={"rate_kbps": 800})
    with WholeRun(build, work, host, repository=repository, plan=STREAM_PLAN, debug_mode=True) as run:
        total = run.served_bytes()
        with StartupTrace(run.folder) as trace:
            started = time.monotonic()
            run.start(run.default_arguments(silent=not windowed))
            if windowed:
                run.start_download_by_clicks()
            first, last = watch_download(run, total, started)
            if windowed:
                # The window waits for the start button: the download's figures are taken.
                run.wait_for_report("download_success", 60)
                run.kill_program()
                result = run.result()
            else:
                result = run.wait(60)
        bare = bare_window(run, 462, 652, end_on_window=False, timeout_ms=6000)
    return result, first, last, bare, trace.read()[1]


def watch_download(run, total, started):
    """ms (since `started`) when the first bytes and the last were installed;
    None for a moment not seen while the program ran."""
    first = last = None
    while run.running() and last is None:
        done = run.installed_bytes()
        now = (time.monotonic() - started) * 1000.0
        if first is None and done > 0:
            first = now
        if done >= total:
            last = now
        time.sleep(0.05)
    return first, last


def streaming_figures(build, work, host, runs, windowed):
    """UI-thread CPU shares, bare idle shares, peaks, bare peaks, memory breakdowns."""
    shares, idles, peaks, bare_peaks, breakdowns = [], [], [], [], []
    for index in range(runs):
        try:
            result, first, last, bare, memory = streaming_run(build, os.path.join(work, str(index)), host, windowed)
        except RuntimeError as error:
            print("  run %d failed: %s" % (index, error))
            continue
        if not result:
            print("  run %d did not end" % index)
            continue
        if first is not None and last is not None and last - first > 3000:
            # One second off both ends: start-up of the session and its end.
            share = cpu_share(result["ui_cpu"], first + 1000, last - 1000)
            idle = cpu_share(bare["ui_cpu"], 1000, 5000)
            if share is not None:
                shares.append(share)
            if idle is not None:
                idles.append(idle)
        peaks.append(result["peak_working_set"])
        bare_peaks.append(bare["peak_working_set"])
        if memory:
            breakdowns.append(memory[-1])
    return shares, idles, peaks, bare_peaks, breakdowns


def ui_cpu_and_memory(build, work, host, runs):
    silent = streaming_figures(build, os.path.join(work, "silent"), host, runs, windowed=False)
    windowed = streaming_figures(build, os.path.join(work, "windowed"), host, runs, windowed=True)
    print("UI-thread CPU while downloading (100 progress records/s), % of a core (goal <= 1 %):")
    print("  Quillrun, windowed  %s" % spread(windowed[0], " %", digits=2))
    print("  Quillrun, silent    %s" % spread(silent[0], " %", digits=2))
    print("  bare window idle    %s" % spread(silent[1] + windowed[1], " %", digits=2))
    shares, idles, peaks, bare_peaks, breakdowns = silent
    print("peak working set of a full silent run (goal <= 1.5 x bare):")
    print("  Quillrun     %s" % spread(peaks, " MB", 1048576.0, 1))
    print("  bare window  %s" % spread(bare_peaks, " MB", 1048576.0, 1))
    if peaks and bare_peaks:
        print("  ratio %.2f" % (statistics.median(peaks) / statistics.median(bare_peaks)))
    print("  (windowed run to the end of its download: %s)" % spread(windowed[2], " MB", 1048576.0, 1))
    print_breakdown(breakdowns)


def print_breakdown(breakdowns):
    """The memory the trace saw at the run's highest peak, by origin (median
    of the runs). Heap holds the TLS and certificate store and the engine's
    buffers too: they share the process heap."""
    if not breakdowns:
        print("  memory by origin: not traced")
        return
    print("  memory by origin at the peak, MB (median of %d runs):" % len(breakdowns))
    for origin in breakdowns[0]:
        values = [b[origin] for b in breakdowns if origin in b]
        print("    %-17s %6.1f" % (origin, statistics.median(values) / 1048576.0))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    host, folder, arch, _ = wine_host.WineHost.choose(build)
    print("whole-program benchmarks on the %s build" % arch)
    work = os.path.join(build, "bench_e2e", "runs")
    with WholeRun(folder, os.path.join(work, "window"), host, debug_mode=True) as run:
        start_to_window(run, args.runs)
    ui_cpu_and_memory(folder, os.path.join(work, "stream"), host, args.runs)
    return 0


if __name__ == "__main__":
    sys.exit(main())

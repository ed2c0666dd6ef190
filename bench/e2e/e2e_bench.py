#!/usr/bin/env python3
"""Whole-program benchmarks, each figure beside a reference measured in the
same run:

- start to window: program start to its first painted main window (QOS
  server answering), against bare_window.exe showing a window of the same
  size (goal: ratio at most 1.2);
- UI-thread CPU while the stand-in engine sends 100 progress records a
  second, against the bare window's idle thread (goal: at most 1 % of a core);
- peak working set of a full silent run, against the bare window's
  (goal: at most 30 MB).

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


def start_to_window(run, runs):
    program_ms, bare_ms, size = [], [], (462, 652)
    for _ in range(runs):
        run.start(run.default_arguments(silent=False), timeout_ms=60000, end_on_window=True)
        result = run.wait(120)
        if result and result["window_ms"] >= 0:
            program_ms.append(result["window_ms"])
            size = tuple(result["window_size"])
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
    print("start to window: Quillrun %.0f ms, bare window %.0f ms (median of %d, window %dx%d); "
          "ratio %.2f (goal <= 1.2)" % (program, bare, runs, size[0], size[1], program / bare))


def cpu_share(samples, start_ms, end_ms):
    """CPU time of a thread per wall time between two moments, in percent."""
    inside = [sample for sample in samples if start_ms <= sample[0] <= end_ms]
    if len(inside) < 2:
        return None
    (t0, c0), (t1, c1) = inside[0], inside[-1]
    return 100.0 * (c1 - c0) / (t1 - t0) if t1 > t0 else None


def streaming_run(build, work, host):
    """A silent run whose download lasts about ten seconds with 100 progress
    records a second; (driver report, download start and end in its clock)."""
    repository = run_folder.demo_repository(build, size_kb=8192, extra={"rate_kbps": 800})
    with WholeRun(build, work, host, repository=repository, plan=STREAM_PLAN) as run:
        total = run.served_bytes()
        started = time.monotonic()
        run.start(run.default_arguments())
        first = last = None
        while run.running():
            done = run.installed_bytes()
            now = (time.monotonic() - started) * 1000.0
            if first is None and done > 0:
                first = now
            if done >= total and last is None:
                last = now
            time.sleep(0.05)
        result = run.wait(60)
        bare = bare_window(run, 462, 652, end_on_window=False, timeout_ms=6000)
    return result, first, last, bare


def ui_cpu_and_memory(build, work, host):
    result, first, last, bare = streaming_run(build, work, host)
    if not result:
        print("UI-thread CPU / peak working set: the run did not end")
        return
    if first is not None and last is not None and last - first > 3000:
        # One second off both ends: start-up of the session and its end.
        share = cpu_share(result["ui_cpu"], first + 1000, last - 1000)
        idle = cpu_share(bare["ui_cpu"], 1000, 5000)
        print("UI-thread CPU while downloading (100 progress records/s, %.1f s): %s of a core; "
              "bare window idle: %s (goal <= 1 %%)" % ((last - first) / 1000.0, percent(share), percent(idle)))
    else:
        print("UI-thread CPU: the download was too short to measure")
    print("peak working set of a full silent run: %.1f MB (exit code %s); bare window: %.1f MB (goal <= 30 MB)"
          % (result["peak_working_set"] / 1048576.0, result["exit_code"], bare["peak_working_set"] / 1048576.0))


def percent(value):
    return "n/a" if value is None else "%.2f %%" % value


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    host, folder, arch, _ = wine_host.WineHost.choose(build)
    print("whole-program benchmarks on the %s build" % arch)
    work = os.path.join(build, "bench_e2e", "runs")
    with WholeRun(folder, os.path.join(work, "window"), host) as run:
        start_to_window(run, args.runs)
    ui_cpu_and_memory(folder, os.path.join(work, "stream"), host)
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The benchmark figures of ./dev bench, each printed as "ours / yardstick" with its goal.

Ours and its yardstick are measured in the same run, interleaved, since absolute times vary between
machines. A figure is the ratio of the two medians; its spread is half the interquartile range of
the ratios of runs taken together. The exit status is 1 when a figure misses its goal by more than
its spread.

usage: figures.py <build folder>/bench/programs.json [--rounds N] [--repetitions N] [--min-time S]
"""

import argparse
import json
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

PLAIN_KEY = b"abc"


def spread_of(pairs):
    if len(pairs) < 2:
        return 0.0
    quartiles = statistics.quantiles(pairs, n=4)
    return (quartiles[2] - quartiles[0]) / 2


def figure(ours, yardstick):
    """The ratio of the medians, its spread, and the two medians."""
    pairs = [o / y for o, y in zip(ours, yardstick)]
    ours_median, yardstick_median = statistics.median(ours), statistics.median(yardstick)
    return ours_median / yardstick_median, spread_of(pairs), ours_median, yardstick_median


def duration(seconds):
    for unit, scale in (("s", 1.0), ("ms", 1e-3), ("µs", 1e-6)):
        if seconds >= scale:
            return f"{seconds / scale:.3g} {unit}"
    return f"{seconds / 1e-9:.3g} ns"


class Report:
    def __init__(self):
        self.missed = []

    def heading(self, number, title):
        print(f"\n{number}. {title}")

    def result(self, number, ratio, spread, goal, detail):
        if ratio <= goal:
            verdict = "met"
        elif ratio <= goal + spread:
            verdict = "over the goal, within the spread"
        else:
            verdict = "MISSED"
            self.missed.append(number)
        print(f"   ours / yardstick = {ratio:.2f} ± {spread:.2f}   goal ≤ {goal}   {verdict}")
        print(f"   {detail}")

    def note(self, text):
        print(f"   {text}")


# Whole-process figures: each program is started and awaited as the system would, output to /dev/null.
def spawn_and_wait(argv, environment):
    start = time.perf_counter_ns()
    pid = os.posix_spawn(argv[0], argv, environment,
                         file_actions=[(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0)])
    _, status = os.waitpid(pid, 0)
    elapsed = (time.perf_counter_ns() - start) / 1e9
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError(f"{argv[0]} failed with status {os.waitstatus_to_exitcode(status)}")
    return elapsed


def interleaved_runs(commands, rounds, environment):
    """Runs every command once per round, in a shuffled order each round; times per command."""
    order = list(commands)
    shuffle = random.Random(25)
    times = {name: [] for name in commands}
    for _ in range(max(10, rounds // 20)):  # warm the caches first
        for name in order:
            spawn_and_wait(commands[name], environment)
    for _ in range(rounds):
        shuffle.shuffle(order)
        for name in order:
            times[name].append(spawn_and_wait(commands[name], environment))
    return times


def unseal_figure(report, programs, rounds):
    report.heading(1, "orv-unseal --profile p reading a plain key / a do-nothing program built with the "
                      "tool's flags and shared libraries")
    with tempfile.TemporaryDirectory(prefix="orv-bench-") as state:
        keys = os.path.join(state, "agent-keys")
        os.mkdir(keys, 0o700)
        key_file = os.path.join(keys, "p.key")
        with open(os.open(key_file, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600), "wb") as out:
            out.write(PLAIN_KEY)
        unseal = [programs["orv-unseal"], "--profile", "p", "--state-dir", state]
        check = subprocess.run(unseal, capture_output=True, check=False)
        if check.returncode != 0 or check.stdout != PLAIN_KEY or check.stderr:
            raise RuntimeError(f"orv-unseal did not print the key: {check}")
        commands = {
            "ours": unseal,
            "do-nothing": [programs["do-nothing"], "--profile", "p", "--state-dir", state],
            "cat": [shutil.which("cat") or "/bin/cat", key_file],
        }
        environment = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": state}
        times = interleaved_runs(commands, rounds, environment)
    ratio, spread, ours, yardstick = figure(times["ours"], times["do-nothing"])
    report.result(1, ratio, spread, 1.3, f"medians: ours {duration(ours)}, yardstick {duration(yardstick)}; "
                                         f"{rounds} interleaved runs")
    against_cat, cat_spread, _, cat = figure(times["ours"], times["cat"])
    report.note(f"for the record, against cat of the same file ({duration(cat)}): {against_cat:.2f} ± {cat_spread:.2f}")


# In-process figures: a Google Benchmark program whose runs are named "<figure>/ours" and
# "<figure>/yardstick", repetitions interleaved at random.
def benchmark_times(program, repetitions, min_time):
    completed = subprocess.run(
        [program, "--benchmark_format=json", f"--benchmark_repetitions={repetitions}",
         "--benchmark_enable_random_interleaving=true", f"--benchmark_min_time={min_time}"],
        stdout=subprocess.PIPE, check=True)
    times = {}
    for run in json.loads(completed.stdout)["benchmarks"]:
        if run.get("run_type") != "iteration":
            continue
        if run.get("error_occurred"):
            raise RuntimeError(f"{run['name']}: {run.get('error_message')}")
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[run["time_unit"]]
        # Runs timed by the benchmark itself carry a "/manual_time" suffix.
        name = run["run_name"].removesuffix("/manual_time")
        times.setdefault(name, {})[run["repetition_index"]] = run["real_time"] * scale
    return times


def in_process_figure(report, number, title, goal, program, name, options):
    report.heading(number, title)
    times = benchmark_times(program, options.repetitions, options.min_time)
    ours, yardstick = times[f"{name}/ours"], times[f"{name}/yardstick"]
    indexes = sorted(set(ours) & set(yardstick))
    ratio, spread, ours_median, yardstick_median = figure([ours[i] for i in indexes], [yardstick[i] for i in indexes])
    report.result(number, ratio, spread, goal,
                  f"medians: ours {duration(ours_median)}, yardstick {duration(yardstick_median)}; "
                  f"{len(indexes)} interleaved repetitions")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("programs", help="programs.json of the bench build")
    parser.add_argument("--rounds", type=int, default=300, help="interleaved runs of each whole-process figure")
    parser.add_argument("--repetitions", type=int, default=15, help="repetitions of each in-process figure")
    parser.add_argument("--min-time", type=float, default=0.2, help="seconds of each in-process repetition")
    options = parser.parse_args()
    sys.stdout.reconfigure(line_buffering=True)  # each figure shows as soon as it is measured
    with open(options.programs, encoding="utf-8") as file:
        programs = json.load(file)

    print("Each figure is ours / yardstick, the ratio of their medians, both measured in this run; ± is its spread,\n"
          "half the interquartile range of the ratios of runs taken together.")
    report = Report()
    unseal_figure(report, programs, options.rounds)
    in_process_figure(report, 2, "Sealed envelope: seal then open of a 64-byte secret with the software key "
                                 "backend / a bare OpenSSL loop of the same ECDH, HKDF and AES-GCM",
                      1.25, programs["sealed-envelope"], "sealed-envelope", options)
    in_process_figure(report, 3, "Decoding a connector list of 1,000 entries with the record decoders / "
                                 "nlohmann-json parsing the same bytes into a DOM",
                      2, programs["connector-list"], "connector-list", options)
    in_process_figure(report, 4, "One refresh cycle against the packaged stand-in broker on loopback / the sum "
                                 "of its sequential stages, each timed alone as its slowest request",
                      1.3, programs["refresh-cycle"], "refresh-cycle", options)
    report.heading(5, "Orvane start to its first shown window, and idle resident memory / a minimal Qt Widgets "
                      "program showing an empty window")
    report.note("skipped: the shell does not show a window yet")

    if report.missed:
        print(f"\nMissed by more than their spread: figure {', '.join(str(n) for n in report.missed)}")
        return 1
    print("\nEvery measured figure is within its goal or its spread.")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The benchmark figures of ./dev bench, each printed as "ours / yardstick" with its goal.

Ours and its yardstick are measured in the same run, interleaved, since absolute times vary between
machines. A figure is the ratio of the two medians; its spread is half the interquartile range of
the ratios of runs taken together. The exit status is 1 when a figure misses its goal by more than
its spread.

Other builds may share the machine: absolute times then drift from run to run, but ours and its
yardstick drift together, so their ratio holds.

usage: figures.py <build folder>/bench/programs.json [--rounds N] [--window-rounds N] [--repetitions N]
                  [--min-time S] [--figures 1,2,...]
"""

import argparse
import contextlib
import json
import os
import random
import shutil
import signal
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
        label = f"{number}: " if isinstance(number, str) else ""
        print(f"   {label}ours / yardstick = {ratio:.2f} ± {spread:.2f}   goal ≤ {goal}   {verdict}")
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


def interleaved_runs(commands, rounds, run, seed, warm_rounds=0):
    """Runs every command once per round through `run`, in a shuffled order each round, after
    `warm_rounds` unrecorded rounds that warm the caches; what `run` returned, per command."""
    order = list(commands)
    shuffle = random.Random(seed)
    results = {name: [] for name in commands}
    for _ in range(warm_rounds):
        for name in order:
            run(commands[name])
    for _ in range(rounds):
        shuffle.shuffle(order)
        for name in order:
            results[name].append(run(commands[name]))
    return results


def loaded_libraries(program):
    """The shared objects the dynamic loader maps for a program, by file name."""
    listed = subprocess.run(["ldd", program], stdout=subprocess.PIPE, text=True, check=True).stdout
    return {line.split()[0] for line in listed.splitlines() if ".so" in line and "=>" in line}


def unseal_figure(report, programs, rounds):
    report.heading(1, "orv-unseal --profile p reading a plain key / a do-nothing program built with the "
                      "tool's flags, loading libc, libstdc++ and libcrypto")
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
        times = interleaved_runs(commands, rounds, lambda argv: spawn_and_wait(argv, environment), seed=25,
                                 warm_rounds=max(10, rounds // 20))
    ratio, spread, ours, yardstick = figure(times["ours"], times["do-nothing"])
    report.result(1, ratio, spread, 1.3, f"medians: ours {duration(ours)}, yardstick {duration(yardstick)}; "
                                         f"{rounds} interleaved runs")
    against_cat, cat_spread, _, cat = figure(times["ours"], times["cat"])
    report.note(f"for the record, against cat of the same file ({duration(cat)}): {against_cat:.2f} ± {cat_spread:.2f}")
    only_ours = sorted(loaded_libraries(programs["orv-unseal"]) - loaded_libraries(programs["do-nothing"]))
    report.note("profile: the shared libraries only ours loads: " + (", ".join(only_ours) or "none"))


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
        if "script" in run:  # seconds of node starts inside the run, counted apart by the refresh figure
            times.setdefault(f"{name}:script", {})[run["repetition_index"]] = run["script"]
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


def refresh_figure(report, programs, options):
    report.heading(4, "One refresh cycle, the service script's status run included, against the packaged stand-in "
                      "broker answering each request after 20 ms / one bare node start plus the sum of the cycle's "
                      "sequential stages, each timed alone as its slowest request")
    times = benchmark_times(programs["refresh-cycle"], options.repetitions, options.min_time)
    indexes = sorted(set(times["refresh-cycle/ours"]) & set(times["refresh-cycle/yardstick"]))
    ours = [times["refresh-cycle/ours"][i] for i in indexes]
    yardstick = [times["refresh-cycle/yardstick"][i] for i in indexes]
    script = [times["refresh-cycle/ours:script"][i] for i in indexes]
    node = [times["refresh-cycle/yardstick:script"][i] for i in indexes]
    ratio, spread, ours_median, yardstick_median = figure(ours, yardstick)
    report.result("4a", ratio, spread, 2,
                  f"whole refresh, medians: ours {duration(ours_median)} (its status run "
                  f"{duration(statistics.median(script))}), yardstick {duration(yardstick_median)} (its bare node "
                  f"start {duration(statistics.median(node))}); {len(indexes)} interleaved repetitions")
    ratio, spread, ours_median, yardstick_median = figure([o - s for o, s in zip(ours, script)],
                                                          [y - n for y, n in zip(yardstick, node)])
    report.result("4b", ratio, spread, 1.3,
                  f"its broker requests and peer checks alone (less the node starts), medians: ours "
                  f"{duration(ours_median)}, yardstick {duration(yardstick_median)}")


# Windowed figures: each run is a fresh home on an X display and a session bus of its own, the program started by
# orv-bench-first-window, which reports the time to its first mapped window and its resident memory
# after it has sat idle.
@contextlib.contextmanager
def server_of_our_own(argv):
    """Runs `argv`, a server that writes where it answers as one line to the descriptor written {fd} in its
    arguments, for the length of the block; yields that line."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen([word.format(fd=write_end) for word in argv], pass_fds=[write_end],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        answer = pipe.readline().strip()
    try:
        if not answer:
            raise RuntimeError(f"{argv[0]} did not start")
        yield answer
    finally:
        server.terminate()
        server.wait()


@contextlib.contextmanager
def x_display():
    """The X display to show windows on: $DISPLAY, else an Xvfb of our own for the figure's length."""
    if os.environ.get("DISPLAY"):
        yield os.environ["DISPLAY"]
        return
    xvfb = ["Xvfb", "-displayfd", "{fd}", "-nolisten", "tcp", "-screen", "0", "1920x1080x24"]
    with server_of_our_own(xvfb) as number:
        yield f":{number}"


@contextlib.contextmanager
def session_bus():
    """The D-Bus session bus the windowed runs share, as every desktop session has one: $DBUS_SESSION_BUS_ADDRESS,
    else a bus of our own for the figure's length. Without one, the first program to ask for it (any program whose
    window has text: a label's text goes to the screen reader's bridge, which connects to the bus) has the X server
    start a bus daemon for it, a cost no start on a desktop pays."""
    if os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        yield os.environ["DBUS_SESSION_BUS_ADDRESS"]
        return
    with server_of_our_own(["dbus-daemon", "--session", "--nofork", "--print-address={fd}"]) as address:
        yield address


@contextlib.contextmanager
def desktop():
    """What a windowed run finds on a desktop: an X display and a session bus."""
    with x_display() as display, session_bus() as bus:
        yield {"DISPLAY": display, "DBUS_SESSION_BUS_ADDRESS": bus}


def end_processes_of(home):
    """Ends what a run left behind (a broker service it started), found by the home it was given."""
    marker = f"HOME={home}".encode()
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as file:
                if marker in file.read().split(b"\0"):
                    os.kill(int(entry), signal.SIGKILL)
        except OSError:
            continue


@contextlib.contextmanager
def fresh_home(session):
    """The environment of one windowed run: a new home with its own runtime folder, in the desktop `session`.
    What the run left behind in that home is ended afterwards."""
    with tempfile.TemporaryDirectory(prefix="orv-bench-home-") as home:
        runtime = os.path.join(home, "run")
        os.mkdir(runtime, 0o700)
        try:
            yield {
                "PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "XDG_RUNTIME_DIR": runtime,
                **session, "QT_QPA_PLATFORM": "xcb",
                # The web engine's sandbox refuses to run as root, where benchmarks often run.
                "QTWEBENGINE_DISABLE_SANDBOX": "1",
            }
        finally:
            end_processes_of(home)


def window_run(programs, session, argv, idle, with_service=False):
    with fresh_home(session) as environment:
        if with_service:  # the broker service running for this home, its dashboard's address for the page
            started = subprocess.run([programs["service"], "install"], env=environment, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, check=True, timeout=120)
            argv = [word.replace("{broker}", started.stdout.split()[0].decode()) for word in argv]
        completed = subprocess.run([programs["first-window"], str(idle), *argv], env=environment,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False, timeout=120)
    if completed.returncode != 0:
        raise RuntimeError(f"{argv[0]}: {completed.stderr.decode(errors='replace').strip()}")
    return json.loads(completed.stdout)


def mapped_files(pid):
    """The shared objects a process has mapped, and its resident kilobytes per mapped file."""
    resident, current = {}, "[anonymous]"
    with open(f"/proc/{pid}/smaps", encoding="utf-8", errors="replace") as smaps:
        for line in smaps:
            fields = line.split()
            if fields and "-" in fields[0] and len(fields) >= 5 and ":" not in fields[0]:
                current = os.path.basename(fields[5]) if len(fields) > 5 else "[anonymous]"
            elif fields and fields[0] == "Rss:":
                resident[current] = resident.get(current, 0) + int(fields[1])
    return {name for name in resident if ".so" in name}, resident


def window_profile(session, argv, idle):
    """Why a window costs what it does: what its process has mapped once it is idle."""
    with fresh_home(session) as environment:
        process = subprocess.Popen(argv, env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   start_new_session=True)
        try:
            time.sleep(idle + 2)
            return mapped_files(process.pid)
        finally:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()


def window_figure(report, programs, rounds, idle):
    report.heading(5, "Orvane start on a fresh home to its first mapped window (the first-run welcome), and its "
                      "idle resident memory / a minimal Qt Widgets program showing an empty window of the same size")
    commands = {"ours": [programs["orvane"]], "yardstick": [programs["widgets-window"]]}
    with desktop() as session:
        for argv in commands.values():  # warm the caches first
            window_run(programs, session, argv, 0)
        runs = interleaved_runs(commands, rounds, lambda argv: window_run(programs, session, argv, idle), seed=61)
    detail = f"{rounds} shuffled rounds, a fresh home each, on X (Xvfb) with a session bus"
    ratio, spread, ours, yardstick = figure([r["start"] for r in runs["ours"]], [r["start"] for r in runs["yardstick"]])
    report.result("5a", ratio, spread, 2, f"start to the first mapped window, medians: ours {duration(ours)}, "
                                          f"yardstick {duration(yardstick)}; {detail}")
    ratio, spread, ours, yardstick = figure([r["resident"] for r in runs["ours"]],
                                            [r["resident"] for r in runs["yardstick"]])
    report.result("5b", ratio, spread, 2, f"resident memory after {idle:g} s idle, medians: ours "
                                          f"{ours / 2**20:.0f} MB, yardstick {yardstick / 2**20:.0f} MB")
    with desktop() as session:
        ours_objects, ours_resident = window_profile(session, commands["ours"], idle)
        yardstick_objects, _ = window_profile(session, commands["yardstick"], idle)
    largest = sorted(((kb, name) for name, kb in ours_resident.items() if name in ours_objects - yardstick_objects),
                     reverse=True)[:4]
    report.note(f"profile: ours maps {len(ours_objects)} shared objects, the yardstick {len(yardstick_objects)}; "
                f"the largest resident of those only ours maps: "
                + ", ".join(f"{name} {kb / 1024:.0f} MB" for kb, name in largest))


def dashboard_figure(report, programs, rounds, idle):
    report.heading("5c", "Orvane's idle resident memory with the dashboard shown, the broker service running for a "
                         "fresh home / a minimal web-engine window showing the same dashboard page")
    commands = {"ours": [programs["orvane"]], "yardstick": [programs["web-engine-window"], "{broker}/"]}
    with desktop() as session:
        runs = interleaved_runs(commands, rounds,
                                lambda argv: window_run(programs, session, argv, idle, with_service=True), seed=62)
    ratio, spread, ours, yardstick = figure([r["resident"] for r in runs["ours"]],
                                            [r["resident"] for r in runs["yardstick"]])
    report.result("5c", ratio, spread, 1.25,
                  f"resident memory of the window and its web-engine helpers after {idle:g} s idle, medians: ours "
                  f"{ours / 2**20:.0f} MB, yardstick {yardstick / 2**20:.0f} MB; {rounds} shuffled rounds, a fresh "
                  f"home each")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("programs", help="programs.json of the bench build")
    parser.add_argument("--rounds", type=int, default=300, help="interleaved runs of each whole-process figure")
    parser.add_argument("--repetitions", type=int, default=15, help="repetitions of each in-process figure")
    parser.add_argument("--min-time", type=float, default=0.2, help="seconds of each in-process repetition")
    parser.add_argument("--window-rounds", type=int, default=15, help="shuffled rounds of each windowed figure")
    parser.add_argument("--idle", type=float, default=2.0, help="seconds a window sits idle before its memory is read")
    parser.add_argument("--dashboard-idle", type=float, default=8.0,
                        help="seconds the dashboard sits idle (its refresh and page load included) before its memory "
                             "is read")
    parser.add_argument("--figures", default="1,2,3,4,5", help="the figures to measure, by number")
    options = parser.parse_args()
    sys.stdout.reconfigure(line_buffering=True)  # each figure shows as soon as it is measured
    with open(options.programs, encoding="utf-8") as file:
        programs = json.load(file)

    print("Each figure is ours / yardstick, the ratio of their medians, both measured in this run; ± is its spread,\n"
          "half the interquartile range of the ratios of runs taken together.")
    if programs.get("slowed"):
        print(f"This bench build slows the code of one figure on purpose: {programs['slowed']} (ORV_BENCH_SLOW).")
    chosen = {number.strip() for number in options.figures.split(",")}
    report = Report()
    if "1" in chosen:
        unseal_figure(report, programs, options.rounds)
    if "2" in chosen:
        in_process_figure(report, 2, "Sealed envelope: seal then open of a 64-byte secret with the software key "
                                 "backend / a bare OpenSSL loop of the same ECDH, HKDF and AES-GCM",
                          1.25, programs["sealed-envelope"], "sealed-envelope", options)
    if "3" in chosen:
        in_process_figure(report, 3, "Decoding a connector list of 1,000 entries with the record decoders / "
                                 "nlohmann-json parsing the same bytes into a DOM",
                          2, programs["connector-list"], "connector-list", options)
    if "4" in chosen:
        refresh_figure(report, programs, options)
    if "5" in chosen:
        window_figure(report, programs, options.window_rounds, options.idle)
        dashboard_figure(report, programs, max(3, options.window_rounds // 3), options.dashboard_idle)

    if report.missed:
        print(f"\nMissed by more than their spread: figure {', '.join(str(n) for n in report.missed)}")
        return 1
    print("\nEvery measured figure is within its goal or its spread.")
    return 0


if __name__ == "__main__":
    sys.exit(main())

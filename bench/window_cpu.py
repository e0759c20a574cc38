#!/usr/bin/env python3
"""The Qt program against kestrion-cli, in turns on one machine: the CPU
each spends on one 255-sample measurement from the built-in board SIM and
its export.

kestrion runs on a private Xvfb display, driven by xdotool as a user would:
type SIM and open the port, type 255 in Samples, press Get H(t), and once
the samples can have arrived press Export trace until the file holds all of
them. Its CPU is each thread's run time from the system
(/proc/PID/task/TID/schedstat) from the press of Get H(t) to the export that
holds 255 samples. kestrion-cli runs `--port SIM measure 255 --export FILE`;
its CPU is the whole process's (wait4), start and exit included.

The window is measured three ways in each round: with an empty run library;
with seven earlier runs of the same measurement in its library, which it
reopens at start; and with those runs and Overlay runs switched on before
Get H(t), so that the plot draws them under the new trace.

Prints key=value lines: the medians of ROUNDS rounds (default 3), in
milliseconds, for the Qt program (qt_ms), each of its threads by name
(qt_thread_NAME_ms, the main thread as qt_thread_main_ms), the two runs
variants (qt_runs_ms, qt_overlay_ms, and their main threads as
qt_runs_main_ms and qt_overlay_main_ms), the median of each round's
overlay-on CPU over its overlay-off CPU (qt_overlay_ratio, and for the main
thread qt_overlay_main_ratio; each round's in qt_overlay_ratios), the command
line (cli_ms), and the rounds' wall times. Exits 1 if any round fails.

usage: bench/window_cpu.py KESTRION KESTRION_CLI [ROUNDS]
"""
import glob
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

TITLE = "Regulator settings Kestrion"
SAMPLES = 255
# Client coordinates of the controls used (the layout table's).
PORT_BOX = (610, 687)
OPEN_PORT = (770, 687)
SAMPLES_BOX = (740, 45)
GET_HT = (855, 45)
EXPORT = (1225, 45)
OVERLAY_RUNS = (955, 708)
# Earlier runs in the library for the runs variants.
EARLIER_RUNS = 7
# 255 samples at the default 1/32 s, and the pause before a measurement.
MEASUREMENT_S = SAMPLES / 32 + 0.3


class Failed(Exception):
    pass


def xdotool(*args):
    return subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True,
                          check=False).stdout


def click(window, at):
    xdotool("mousemove", "--window", window, at[0], at[1], "click", "1")


def type_into(window, at, text):
    """Replaces the box's text, whatever the window brought back into it."""
    click(window, at)
    xdotool("key", "ctrl+a")
    xdotool("type", "--delay", "20", text)


def threads(pid):
    """{tid: (name, cpu nanoseconds)} of every thread of the process."""
    out = {}
    base = f"/proc/{pid}/task"
    for tid in os.listdir(base):
        try:
            with open(f"{base}/{tid}/comm") as f:
                name = f.read().strip()
            with open(f"{base}/{tid}/schedstat") as f:
                ns = int(f.read().split()[0])
        except OSError:
            continue  # the thread ended meanwhile
        out[int(tid)] = ("main" if int(tid) == pid else name, ns)
    return out


def samples_in(path):
    """The export's sample lines (after its two header lines), 0 if none."""
    try:
        with open(path, "rb") as f:
            return max(0, f.read().count(b"\r\n") - 2)
    except OSError:
        return 0


def start_xvfb(work):
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1920x1080x24",
                             "-nolisten", "tcp"], pass_fds=[write], stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as f:
        display = f.readline().strip()
    if not display:
        raise Failed("Xvfb did not start")
    return xvfb, ":" + display


def wait_for_window(pid, timeout=30):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        ids = xdotool("search", "--onlyvisible", "--pid", pid, "--name", TITLE).split()
        if ids:
            return ids[0]
        time.sleep(0.05)
    raise Failed("kestrion mapped no window")


def earlier_run(cli, work):
    """One run file of the measurement, taken by kestrion-cli in a home of its own."""
    home = tempfile.mkdtemp(dir=work)
    subprocess.run([cli, "--port", "SIM", "measure", str(SAMPLES)], check=True,
                   env=dict(os.environ, HOME=home, KESTRION_SIM_TIME_SCALE="10"),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    runs = glob.glob(os.path.join(home, ".local/share/kestrion/runs/*.kestrion-run.json"))
    if len(runs) != 1:
        raise Failed("kestrion-cli kept no run")
    return runs[0]


def measure_window(kestrion, work, earlier=None, overlay=False):
    """CPU nanoseconds by thread name, and the wall seconds, of one run."""
    # A home of its own, so that no round starts from what the one before kept.
    folder = tempfile.mkdtemp(dir=work)
    if earlier:
        library = os.path.join(folder, ".local/share/kestrion/runs")
        os.makedirs(library)
        for i in range(EARLIER_RUNS):
            shutil.copy(earlier, os.path.join(
                library, f"20270101T0000{i:02d}.000Z-SIM.kestrion-run.json"))
    errors = open(os.path.join(folder, "stderr.txt"), "w+")
    program = subprocess.Popen([kestrion], cwd=folder, env=dict(os.environ, HOME=folder),
                               stdout=subprocess.DEVNULL, stderr=errors)
    try:
        window = wait_for_window(program.pid)
        time.sleep(0.5)  # the first paints and the fonts
        type_into(window, PORT_BOX, "SIM")
        click(window, OPEN_PORT)
        type_into(window, SAMPLES_BOX, str(SAMPLES))
        if overlay:
            click(window, OVERLAY_RUNS)
        time.sleep(0.5)
        before = threads(program.pid)
        start = time.monotonic()
        click(window, GET_HT)
        time.sleep(MEASUREMENT_S)
        export = os.path.join(folder, "Ht.txt")
        while samples_in(export) != SAMPLES:
            if time.monotonic() - start > 30:
                raise Failed(f"the window's export holds {samples_in(export)} samples")
            click(window, EXPORT)
            time.sleep(0.2)
        after = threads(program.pid)
        wall = time.monotonic() - start
    except Failed as e:
        errors.seek(0)
        said = errors.read().strip()
        raise Failed(f"{e}; kestrion said: {said}" if said else str(e)) from None
    finally:
        program.terminate()
        program.wait(timeout=30)
        errors.close()
    by_name = {}
    for tid, (name, ns) in after.items():
        by_name[name] = by_name.get(name, 0) + ns - before.get(tid, (name, 0))[1]
    return by_name, wall


def measure_cli(cli, work):
    folder = tempfile.mkdtemp(dir=work)
    export = os.path.join(folder, "cli.txt")
    start = time.monotonic()
    program = subprocess.Popen([cli, "--port", "SIM", "measure", str(SAMPLES), "--export", export],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(program.pid, 0)
    wall = time.monotonic() - start
    if os.waitstatus_to_exitcode(status) != 0 or samples_in(export) != SAMPLES:
        raise Failed("kestrion-cli's measurement failed")
    return (usage.ru_utime + usage.ru_stime) * 1e9, wall


def main():
    kestrion, cli = (os.path.abspath(p) for p in sys.argv[1:3])
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    with tempfile.TemporaryDirectory() as work:
        runtime = os.path.join(work, "run")
        os.mkdir(runtime, 0o700)
        os.environ.update(HOME=work, XDG_RUNTIME_DIR=runtime, NO_AT_BRIDGE="1")
        for name in ("DBUS_SESSION_BUS_ADDRESS", "SESSION_MANAGER", "QT_QPA_PLATFORM",
                     "WAYLAND_DISPLAY", "XDG_DATA_HOME", "XDG_CONFIG_HOME"):
            os.environ.pop(name, None)
        xvfb, os.environ["DISPLAY"] = start_xvfb(work)
        try:
            earlier = earlier_run(cli, work)
            window_runs, runs_runs, overlay_runs, cli_runs = [], [], [], []
            for round_ in range(rounds):
                window_runs.append(measure_window(kestrion, work))
                # Off and on side by side, in turns first, so that a drift of
                # the machine's speed falls on both alike.
                pair = [lambda: runs_runs.append(measure_window(kestrion, work, earlier)),
                        lambda: overlay_runs.append(
                            measure_window(kestrion, work, earlier, overlay=True))]
                for measure in pair if round_ % 2 == 0 else reversed(pair):
                    measure()
                cli_runs.append(measure_cli(cli, work))
        finally:
            xvfb.terminate()
            xvfb.wait()
    ms = lambda values: statistics.median(values) / 1e6
    print(f"rounds={rounds}")
    print(f"qt_ms={ms([sum(t.values()) for t, _ in window_runs]):.1f}")
    names = sorted({n for t, _ in window_runs for n in t})
    for name in names:
        key = "".join(c if c.isalnum() else "_" for c in name)
        print(f"qt_thread_{key}_ms={ms([t.get(name, 0) for t, _ in window_runs]):.1f}")
    print(f"qt_wall_s={statistics.median(w for _, w in window_runs):.2f}")
    for key, runs in (("runs", runs_runs), ("overlay", overlay_runs)):
        print(f"qt_{key}_ms={ms([sum(t.values()) for t, _ in runs]):.1f}")
        print(f"qt_{key}_main_ms={ms([t.get('main', 0) for t, _ in runs]):.1f}")
    # Each round's on against its own off: steadier than the medians' ratio.
    ratios = [sum(on.values()) / sum(off.values())
              for (off, _), (on, _) in zip(runs_runs, overlay_runs)]
    main_ratios = [on.get("main", 0) / off["main"]
                   for (off, _), (on, _) in zip(runs_runs, overlay_runs)]
    print(f"qt_overlay_ratio={statistics.median(ratios):.3f}")
    print(f"qt_overlay_main_ratio={statistics.median(main_ratios):.3f}")
    print("qt_overlay_ratios=" + ",".join(f"{r:.2f}" for r in ratios))
    print(f"cli_ms={ms([c for c, _ in cli_runs]):.1f}")
    print(f"cli_wall_s={statistics.median(w for _, w in cli_runs):.2f}")


if __name__ == "__main__":
    try:
        main()
    except Failed as e:
        print(f"window_cpu.py: {e}", file=sys.stderr)
        sys.exit(1)

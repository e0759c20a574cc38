#!/usr/bin/env python3
"""The built kestrion program as a user starts and ends it, on a virtual X
display: the window opens at 1366 x 768 with its title, takes a port name,
and closing it through the window manager's protocol (WM_DELETE_WINDOW) ends
the program with exit code 0, the port typed is kept for the next run. Ended by
SIGTERM (kill), SIGHUP (its terminal closed) or SIGINT (Ctrl-C) it closes the
same way: exit code 0 and the session kept. Without
any display, or with one that does not answer, it says so and exits 1, and
still answers --help and --version. Past a file-size limit its writes fail
with their notice and the program goes on.

usage: program_test.py KESTRION_BINARY VERSION   (run under xvfb-run)
"""
import ctypes
import os
import resource
import signal
import subprocess
import sys
import tempfile
import time

BINARY = os.path.abspath(sys.argv[1])
VERSION = sys.argv[2]
TITLE = "Regulator settings Kestrion"


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout


def wait_for_window(timeout=30.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        ids = xdotool("search", "--name", TITLE).split()
        if ids:
            return int(ids[0])
        time.sleep(0.2)
    raise AssertionError("the window did not appear")


def wait_for_name(name, timeout=30.0):
    """The newest window called `name`, once there is one."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        ids = xdotool("search", "--name", f"^{name}$").split()
        if ids:
            return int(ids[-1])
        time.sleep(0.2)
    raise AssertionError(f"no window \"{name}\" appeared")


def send_delete_window(window):
    """What a window manager sends when the user closes a window."""
    x = ctypes.cdll.LoadLibrary("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                             ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                    ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                    ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]

    class XEvent(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    display = x.XOpenDisplay(None)
    assert display, "no X display"
    event = XEvent()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = window
    event.xclient.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.l[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    x.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    x.XCloseDisplay(display)  # flushes


def check_closes_with_exit_code_0(runtime, type_port=True, end=None):
    """Opens the program, types SIM as the port and opens it, then ends it
    with `end(program, window)`: by default as the window manager closes it."""
    env = dict(os.environ, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(runtime, "config"))
    env.pop("QT_QPA_PLATFORM", None)
    program = subprocess.Popen([BINARY], cwd=runtime, env=env)
    try:
        window = wait_for_window()
        geometry = xdotool("getwindowgeometry", str(window))
        assert "Geometry: 1366x768" in geometry, geometry
        # Type SIM into the port box and open it, so that closing also ends
        # a communication thread with its port open.
        if type_port:
            xdotool("mousemove", "--window", str(window), "610", "687", "click", "1")
            xdotool("type", "SIM")
        xdotool("mousemove", "--window", str(window), "770", "687", "click", "1")
        time.sleep(0.5)
        assert program.poll() is None, "the program ended by itself"
        if end is None:
            send_delete_window(window)
        else:
            end(program, window)
        assert program.wait(timeout=30) == 0
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()


def session_port(runtime):
    with open(os.path.join(runtime, "config", "kestrion", "kestrion.conf")) as store:
        lines = store.read().splitlines()
    return [line for line in lines if line.startswith("port=")]


def check_keeps_the_session(runtime):
    """The port typed in one run is in the store, and comes back in the next
    run, which opens it without typing and keeps it again."""
    assert session_port(runtime) == ["port=SIM"], session_port(runtime)
    os.utime(os.path.join(runtime, "config", "kestrion", "kestrion.conf"), (0, 0))
    check_closes_with_exit_code_0(runtime, type_port=False)
    assert session_port(runtime) == ["port=SIM"], session_port(runtime)
    assert os.stat(os.path.join(runtime, "config", "kestrion", "kestrion.conf")).st_mtime > 0


def check_signals_keep_the_session():
    """Killed, hung up or interrupted, the program closes as its window does:
    the port typed before SIGTERM is kept, and the next runs, ended by SIGHUP
    and SIGINT, restore it and keep it again."""
    with tempfile.TemporaryDirectory() as runtime:
        store = os.path.join(runtime, "config", "kestrion", "kestrion.conf")
        for signal_number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            first = signal_number == signal.SIGTERM
            if not first:
                os.utime(store, (0, 0))
            check_closes_with_exit_code_0(
                runtime, type_port=first,
                end=lambda program, window: program.send_signal(signal_number))
            assert session_port(runtime) == ["port=SIM"], (signal_number, session_port(runtime))
            assert os.stat(store).st_mtime > 0, signal_number


def check_without_display_says_so():
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    result = subprocess.run([BINARY], env=env, capture_output=True, text=True, timeout=30)
    assert result.returncode == 1, result
    assert "no display" in result.stderr, result.stderr
    result = subprocess.run([BINARY, "--version"], env=env, capture_output=True, text=True,
                            timeout=30)
    assert (result.returncode, result.stdout) == (0, f"kestrion {VERSION}\n"), result
    result = subprocess.run([BINARY, "--help"], env=env, capture_output=True, text=True,
                            timeout=30)
    assert result.returncode == 0 and result.stdout.startswith("usage: kestrion"), result


def check_unreachable_display_says_so():
    """A display that is named but does not answer made Qt abort (core dump)."""
    free = next(n for n in range(700, 800) if not os.path.exists(f"/tmp/.X11-unix/X{n}"))
    base = {k: v for k, v in os.environ.items()
            if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    for extra, told in (({"DISPLAY": f":{free}"}, f"cannot reach the X display :{free}"),
                        ({"WAYLAND_DISPLAY": "/nonexistent/wayland-0"}, "/nonexistent/wayland-0")):
        result = subprocess.run([BINARY], env=dict(base, **extra), capture_output=True,
                                text=True, timeout=30)
        assert result.returncode == 1, (extra, result)
        assert told in result.stderr, (extra, result.stderr)


def check_starts_as_the_displays_only_client():
    """The program asks the X server whether it answers before Qt connects.
    A server left without clients resets and refuses connections meanwhile:
    letting go of the question's connection before Qt had its own made Qt
    fail to connect and abort in about one start in fifteen. Nothing else
    holds a connection here while it starts."""
    env = {k: v for k, v in os.environ.items() if k not in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY")}
    with tempfile.TemporaryDirectory() as runtime:
        env.update(XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(runtime, "config"))
        for start in range(20):
            program = subprocess.Popen([BINARY], cwd=runtime, env=env, stderr=subprocess.PIPE,
                                       text=True)
            try:
                try:
                    wait_for_window()
                except AssertionError:
                    program.kill()
                    raise AssertionError((start, program.communicate()[1])) from None
                program.terminate()
                _, errors = program.communicate(timeout=30)
                assert program.returncode == 0, (start, program.returncode, errors)
            finally:
                if program.poll() is None:
                    program.kill()
                    program.wait()
            time.sleep(0.3)  # the server's own reset, now that nothing is connected


def check_refuses_an_unknown_argument():
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    result = subprocess.run([BINARY, "--frobnicate"], env=env, capture_output=True, text=True,
                            timeout=30)
    assert result.returncode == 2, result
    assert "unknown argument --frobnicate" in result.stderr, result.stderr


def check_a_file_size_limit_fails_the_writes_not_the_program():
    """Past a file-size limit (RLIMIT_FSIZE, as on a full disk) Export trace
    and Save plot fail with the export's notice: the program goes on (it does
    not die of SIGXFSZ, exit status 153 in a shell), the earlier export keeps
    every byte, nothing is written under the name typed in Save plot's dialog
    and no temporary is left; the window then closes with exit code 0."""
    limit = 1024
    with tempfile.TemporaryDirectory() as runtime:
        work = os.path.join(runtime, "work")
        runs = os.path.join(runtime, "data", "kestrion", "runs")
        os.makedirs(work)
        os.makedirs(os.path.join(runtime, "config", "kestrion"))
        trace = os.path.join(work, "Ht.txt")
        earlier = b"an earlier trace\n" * 400
        with open(trace, "wb") as f:
            f.write(earlier)
        with open(os.path.join(runtime, "config", "kestrion", "kestrion.conf"), "w") as store:
            store.write(f"[General]\nformat=1\nport=SIM\nfile={trace}\nsamples=100\n")
        env = dict(os.environ, XDG_RUNTIME_DIR=runtime,
                   XDG_CONFIG_HOME=os.path.join(runtime, "config"),
                   XDG_DATA_HOME=os.path.join(runtime, "data"))
        env.pop("QT_QPA_PLATFORM", None)
        program = subprocess.Popen([BINARY], cwd=work, env=env)
        try:
            window = wait_for_window()
            click = lambda x, y: xdotool("mousemove", "--window", str(window), str(x), str(y),
                                         "click", "1")
            click(770, 687)  # Open port: SIM, from the session
            time.sleep(0.5)
            click(855, 45)  # Get H(t): 100 samples
            end = time.monotonic() + 60
            while not (os.path.isdir(runs) and os.listdir(runs)):
                assert program.poll() is None, "the program ended during the measurement"
                assert time.monotonic() < end, "the measurement was never kept as a run"
                time.sleep(0.2)

            def notices_shown(count, action):
                end = time.monotonic() + 15
                while len(xdotool("search", "--name", "^Notification$").split()) < count:
                    assert program.poll() is None, f"{action} ended the program: {program.returncode}"
                    assert time.monotonic() < end, f"{action} showed no notice"
                    time.sleep(0.2)

            resource.prlimit(program.pid, resource.RLIMIT_FSIZE, (limit, resource.RLIM_INFINITY))
            click(1225, 45)  # Export trace: 100 samples need more than the limit
            notices_shown(1, "Export trace")
            with open(trace, "rb") as f:
                assert f.read() == earlier, "the earlier export was replaced"

            click(1212, 708)  # Save plot
            dialog = wait_for_name("Save plot")
            xdotool("windowfocus", "--sync", str(dialog))
            xdotool("type", "--delay", "15", "step")
            xdotool("key", "Return")
            notices_shown(2, "Save plot")
            left = sorted(os.listdir(work))
            assert left == ["Ht.txt"], f"beside the export there is now {left}"

            send_delete_window(window)
            assert program.wait(timeout=30) == 0, program.returncode
        finally:
            if program.poll() is None:
                program.kill()
                program.wait()


def main():
    with tempfile.TemporaryDirectory() as runtime:  # made 0700
        check_closes_with_exit_code_0(runtime)
        check_keeps_the_session(runtime)
    check_signals_keep_the_session()
    check_without_display_says_so()
    check_unreachable_display_says_so()
    check_starts_as_the_displays_only_client()
    check_refuses_an_unknown_argument()
    check_a_file_size_limit_fails_the_writes_not_the_program()
    print("ok")


if __name__ == "__main__":
    main()

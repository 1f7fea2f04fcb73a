#!/usr/bin/env python3
"""Runs the Standalone from an interactive bash on a pseudo-terminal and closes the terminal, as a user
closes a terminal window: the kernel hangs the terminal up, bash sends SIGHUP to its jobs and exits, and
the kernel sends SIGHUP again to the foreground job. In the foreground (alone, or after a Ctrl+C typed
just before), the Standalone must quit saving its state and settings; started with `nohup` it must keep
running, take a state through its menu and save it on a later SIGTERM, exit status 0. Run it on an X
server with a window manager (tests/host/under_xvfb.sh).
Usage: standalone_terminal_hangup.py <Standalone executable>"""
import ctypes
import os
import pty
import select
import shlex
import shutil
import signal
import sys
import tempfile
import threading
import time

from standalone_load_and_quit import (LIMIT, LOADED, STARTED_WITH, Failed, Standalone, from_juce_base64,
                                      juce_base64, make_state, settings_text, shown_windows, state_chunk,
                                      stored_values)
from standalone_process import TITLE, has_display, peak_memory_kb, report

PR_SET_CHILD_SUBREAPER = 36
CTRL_C = b"\x03"


class Adopted:
    """What Standalone needs of a Popen, for a process the terminal's shell started: it becomes ours
    once the shell has gone (this process is a subreaper), and its status is then ours to read. When
    the shell reaped it first, the status is unknown (None) and gone is set."""

    def __init__(self, pid):
        self.pid = pid
        self.returncode = None
        self.gone = False

    def poll(self):
        if self.returncode is None and not self.gone:
            try:
                pid, status = os.waitpid(self.pid, os.WNOHANG)
                if pid:
                    self.returncode = os.waitstatus_to_exitcode(status)
            except ChildProcessError:
                self.gone = not os.path.exists(f"/proc/{self.pid}")
        return self.returncode if not self.gone else "unknown"

    def send_signal(self, sig):
        if self.poll() is None:
            os.kill(self.pid, sig)

    def kill(self):
        self.send_signal(signal.SIGKILL)

    def wait(self, timeout=None):
        deadline = time.monotonic() + (timeout if timeout is not None else LIMIT)
        while self.poll() is None:
            if time.monotonic() > deadline:
                raise Failed(f"still running {LIMIT} s after the terminal closed")
            time.sleep(0.05)
        return self.poll()


class InTerminal(Standalone):
    def __init__(self, pid, home):
        self.process = Adopted(pid)
        self.log = open(os.path.join(home, "app.log"), "w")


class Terminal:
    """bash -i on a pseudo-terminal, its output read and dropped so that it never blocks."""

    def __init__(self, home):
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"), PS1="$ ")
        self.shell, self.master = pty.fork()
        if self.shell == 0:
            os.chdir(home)
            os.execvpe("bash", ["bash", "--norc", "--noprofile", "-i"], env)
        self.closing = threading.Event()
        self.reader = threading.Thread(target=self.drain, daemon=True)
        self.reader.start()

    def drain(self):
        while not self.closing.is_set():
            if select.select([self.master], [], [], 0.05)[0]:
                try:
                    if not os.read(self.master, 4096):
                        return
                except OSError:
                    return

    def type(self, text):
        os.write(self.master, text)

    def job(self):
        """The shell's child, once it has started one."""
        def child():
            try:
                with open(f"/proc/{self.shell}/task/{self.shell}/children") as f:
                    return [int(p) for p in f.read().split()]
            except OSError:
                return []
        deadline = time.monotonic() + LIMIT
        while not child():
            if time.monotonic() > deadline:
                raise Failed(f"bash started nothing within {LIMIT} s")
            time.sleep(0.05)
        return child()[0]

    def close(self):
        """Closes the terminal as its window goes: the master side's last descriptor."""
        self.closing.set()
        self.reader.join()
        os.close(self.master)

    def reap(self):
        """Waits for bash to end, as it does on the hangup."""
        deadline = time.monotonic() + LIMIT
        try:
            while os.waitpid(self.shell, os.WNOHANG) == (0, 0):
                if time.monotonic() > deadline:
                    os.kill(self.shell, signal.SIGKILL)
                    raise Failed(f"bash still running {LIMIT} s after the terminal closed")
                time.sleep(0.05)
        except ChildProcessError:
            pass


# name, what is typed before the command, what is typed once the window shows (just before the terminal
# closes), whether the Standalone must keep running (then loads a state and quits on SIGTERM).
CASES = [
    ("in the foreground, the terminal closed", "", b"", False),
    ("in the foreground, Ctrl+C and the terminal closed at once", "", CTRL_C, False),
    ("under nohup, the terminal closed", "nohup ", b"", True),
]


def run_case(app, prefix, typed, keeps_running):
    started = time.monotonic()
    home = tempfile.mkdtemp()
    terminal = standalone = None
    peak = 0
    try:
        os.mkdir(os.path.join(home, ".config"))
        settings = os.path.join(home, ".config", TITLE + ".settings")
        state = os.path.join(home, "state")
        make_state(state)
        with open(settings, "w") as f:
            f.write(settings_text({"filterState": juce_base64(state_chunk(STARTED_WITH)),
                                   "lastStateFile": state}))
        terminal = Terminal(home)
        terminal.type(f"{prefix}{shlex.quote(app)}\n".encode())
        standalone = InTerminal(terminal.job(), home)
        standalone.window()
        peak = peak_memory_kb(standalone.process.pid)
        if typed:
            terminal.type(typed)
        terminal.close()
        terminal.reap()
        if keeps_running:
            standalone.load()
            peak = max(peak, peak_memory_kb(standalone.process.pid))
            standalone.process.send_signal(signal.SIGTERM)
        status = standalone.process.wait(LIMIT)
        # Unknown when bash reaped it before it went itself: the settings then tell.
        if status not in (0, "unknown"):
            raise Failed(f"exit status {status}")
        values = stored_values(settings)
        if "windowX" not in values:
            raise Failed(f"the settings were not saved on the way out (values: {sorted(values)})")
        expected = LOADED if keeps_running else STARTED_WITH
        if expected.encode() not in from_juce_base64(values.get("filterState", "0.")):
            raise Failed(f"the saved state is not the one {'loaded' if keeps_running else 'started with'}")
        return None, time.monotonic() - started, peak >> 10
    except Failed as failure:
        return str(failure), time.monotonic() - started, peak >> 10
    finally:
        if standalone is not None:
            standalone.stop()
        if terminal is not None and not terminal.closing.is_set():
            terminal.close()
        if terminal is not None:
            try:
                terminal.reap()
            except Failed:
                pass
        while shown_windows(f"^{TITLE}$"):
            time.sleep(0.1)
        shutil.rmtree(home, ignore_errors=True)


def main():
    app = sys.argv[1]
    if not has_display():
        return 1
    if shutil.which("bash") is None:
        print("FAIL: bash is not installed")
        return 1
    # The Standalone outlives the shell that started it: it is then this process's child.
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        print(f"FAIL: prctl: {os.strerror(ctypes.get_errno())}")
        return 1
    return report((name,) + run_case(app, prefix, typed, keeps_running)
                  for name, prefix, typed, keeps_running in CASES)


if __name__ == "__main__":
    sys.exit(main())

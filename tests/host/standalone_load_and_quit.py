#!/usr/bin/env python3
"""Loads a state file through the Standalone's own menu ("Load a saved state..." in Options, JUCE's
chooser opening on the stored last state file), then quits it with a signal, each case in a private
home. A pipe, a device, a file past the state bound and a file that is not this plug-in's state must be
refused with JUCE's "Error whilst loading" message while the window keeps serving input and memory stays
small; a saved state must be loaded. SIGTERM, SIGINT and SIGHUP, and SIGTERM with SIGHUP at once (as a
session manager sends them), must then quit as the close button does: exit status 0, and the settings
file holding the plug-in's state as it was at the signal (the state loaded during the run, or the one it
started with when the load was refused). So must one event's burst (SIGTERM or SIGINT, then once it
has landed SIGHUP twice back to back). A signal the Standalone started with ignored (under
nohup, or as a shell starts a job with &) is sent before the load and must leave it running. Run it on an X server with a window manager
(tests/host/under_xvfb.sh).
Usage: standalone_load_and_quit.py <Standalone executable>"""
import ctypes
import os
import random
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
from xml.etree import ElementTree

from standalone_process import MEMORY_LIMIT_KB, TITLE, has_display, peak_memory_kb, report

LIBC = ctypes.CDLL(None, use_errno=True)
# Only a fault takes this long (a sanitized build on a busy two-core machine included).
LIMIT = 180
# Between two clicks that found nothing changed.
REPEAT = 5
# StandaloneStateFile::maxBytes.
STATE_BOUND = 512 * 1024
STATE_MAGIC = 0x38592067
JUCE_BASE64 = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def fourcc(code):
    return struct.unpack(">i", code.encode())[0]


def state_chunk(name):
    """A chunk of an instance named `name` (the instance block's 'PiNa', a string in juce::var's stream
    form), and an empty group block."""
    text = name.encode() + b"\0"
    value = bytes([1, len(text) + 1, 5]) + text
    return struct.pack("<iii", STATE_MAGIC, 1, fourcc("PiNa")) + value + struct.pack("<i", 0)


def juce_base64(data):
    """MemoryBlock::toBase64Encoding: the size, a dot, six bits a character from the lowest bit up."""
    bits = int.from_bytes(data, "little")
    count = (len(data) * 8 + 5) // 6
    return f"{len(data)}." + "".join(JUCE_BASE64[(bits >> (6 * i)) & 63] for i in range(count))


def from_juce_base64(text):
    size, _, chars = text.partition(".")
    bits = sum(JUCE_BASE64.index(c) << (6 * i) for i, c in enumerate(chars))
    return (bits & ((1 << (8 * int(size))) - 1)).to_bytes(int(size), "little")


def settings_text(values):
    entries = "".join(f'  <VALUE name="{k}" val="{v}"/>\n' for k, v in values.items())
    return f'<?xml version="1.0" encoding="UTF-8"?>\n\n<PROPERTIES>\n{entries}</PROPERTIES>\n'


def stored_values(path):
    """The settings file's values by name; empty when it cannot be read."""
    try:
        root = ElementTree.parse(path).getroot()
    except (OSError, ElementTree.ParseError):
        return {}
    return {value.get("name"): value.get("val", "") for value in root.iter("VALUE")}


STARTED_WITH = "started-with-this-state"
LOADED = "loaded-during-the-run"


def make_state(path):
    with open(path, "wb") as f:
        f.write(state_chunk(LOADED))


def make_past_bound(path):
    # A sound chunk with bytes behind it: the plug-in's reader would take it, only the size is wrong.
    with open(path, "wb") as f:
        f.write(state_chunk(LOADED))
        f.truncate(STATE_BOUND + 1)


def make_other_plugins_state(path):
    # As JUCE's copyXmlToBinary writes a plug-in's state: its magic, the text's size, the text.
    text = b'<?xml version="1.0" encoding="UTF-8"?>\n<OTHER_PLUGIN gain="0.5"/>\0'
    with open(path, "wb") as f:
        f.write(struct.pack("<ii", 0x21324356, len(text)) + text)


def make_random_bytes(path):
    with open(path, "wb") as f:
        f.write(random.Random(7).randbytes(64 * 1024))


# name, what the last state file is (made at the path, or a path of its own), the signals sent at the
# end, whether the load is refused (the state at the signal is then the one the Standalone started with),
# and how: "stopped" sends them all while the process is stopped, "burst" the first and, once it has
# landed, the others back to back (a stopped process would merge two of a kind), and a list of signals is
# what it starts with ignored and is sent before the load.
STOPPED = "stopped"
BURST = "burst"
CASES = [
    ("a pipe", os.mkfifo, [signal.SIGTERM], True, STOPPED),
    ("/dev/zero", "/dev/zero", [signal.SIGINT], True, STOPPED),
    ("a file one byte past the bound", make_past_bound, [signal.SIGTERM], True, STOPPED),
    ("another plug-in's state, then SIGHUP", make_other_plugins_state, [signal.SIGHUP], True, STOPPED),
    ("random bytes", make_random_bytes, [signal.SIGTERM], True, STOPPED),
    ("a saved state, then SIGTERM", make_state, [signal.SIGTERM], False, STOPPED),
    ("a saved state, then SIGINT", make_state, [signal.SIGINT], False, STOPPED),
    ("a saved state, then SIGHUP", make_state, [signal.SIGHUP], False, STOPPED),
    ("a saved state, then SIGTERM and SIGHUP at once", make_state, [signal.SIGTERM, signal.SIGHUP], False,
     STOPPED),
    ("a saved state, then SIGTERM, SIGHUP, SIGHUP", make_state, [signal.SIGTERM, signal.SIGHUP, signal.SIGHUP],
     False, BURST),
    ("a saved state, then SIGINT, SIGHUP, SIGHUP", make_state, [signal.SIGINT, signal.SIGHUP, signal.SIGHUP],
     False, BURST),
    ("started under nohup, SIGHUP, a saved state, then SIGTERM", make_state, [signal.SIGTERM], False,
     [signal.SIGHUP]),
    ("started with SIGINT ignored, SIGINT, a saved state, then SIGTERM", make_state, [signal.SIGTERM], False,
     [signal.SIGINT]),
]


def run(args):
    return subprocess.run(args, capture_output=True, text=True)


def xdotool(*args):
    result = run(["xdotool"] + [str(a) for a in args])
    if result.returncode != 0:
        raise Failed(f"xdotool {' '.join(map(str, args))}: {result.stderr.strip()}")
    return result.stdout


def shown_windows(name_pattern):
    return run(["xdotool", "search", "--onlyvisible", "--name", name_pattern]).stdout.split()


def window_geometry(window):
    """An X window's (x, y, width, height); zeros when xdotool cannot tell."""
    shell = run(["xdotool", "getwindowgeometry", "--shell", window]).stdout
    g = dict(line.split("=") for line in shell.split() if "=" in line)
    return tuple(int(g.get(k, 0)) for k in ("X", "Y", "WIDTH", "HEIGHT"))


class Failed(Exception):
    pass


def names(signals):
    return " and ".join(signal.Signals(s).name for s in signals)


class Standalone:
    def __init__(self, app, home, ignored):
        self.log = open(os.path.join(home, "app.log"), "w")
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
        # nohup itself for SIGHUP; a shell without job control sets SIGINT ignored for a job with &.
        command = (["nohup"] if signal.SIGHUP in ignored else []) + [app]

        def ignore():
            for sig in ignored:
                signal.signal(sig, signal.SIG_IGN)
        self.process = subprocess.Popen(command, env=env, stdout=self.log, stderr=subprocess.STDOUT,
                                        preexec_fn=ignore)

    def wait_for(self, what, condition):
        """Polls until condition() gives something true, failing on an exit, the memory bound or the
        limit."""
        deadline = time.monotonic() + LIMIT
        while True:
            value = condition()
            if value:
                return value
            if self.process.poll() is not None:
                raise Failed(f"the Standalone exited ({self.process.returncode}) waiting for {what}")
            peak = peak_memory_kb(self.process.pid)
            if peak > MEMORY_LIMIT_KB:
                raise Failed(f"took {peak >> 10} MB waiting for {what}")
            if time.monotonic() > deadline:
                raise Failed(f"waited {LIMIT} s for {what}")
            time.sleep(0.1)

    def window(self):
        return self.wait_for("window", lambda: (shown_windows(f"^{TITLE}$") or [None])[0])

    def click_until(self, what, point, done):
        """Clicks at point() every few seconds until done() gives something true: a click that comes
        while a window is still settling is lost on a busy machine, and JUCE's menu takes no click in
        its first quarter of a second. point() is read at each click (a window manager may resize a
        window once it shows) and is None while it cannot be told."""
        last_click = [0.0]

        def attempt():
            value = done()
            if not value and time.monotonic() - last_click[0] > REPEAT:
                p = point()
                if p:
                    xdotool("mousemove", *p, "click", 1)
                    last_click[0] = time.monotonic()
            return value
        return self.wait_for(what, attempt)

    def load(self):
        """Options, "Load a saved state...", and the chooser's Open on the file it offers (the stored last
        state file). Returns once the chooser has gone."""
        window = self.window()
        origin = window_geometry(window)
        # The Options button, at the title bar's left; its menu opens where the pointer is.
        menu = self.click_until("Options menu", lambda: (origin[0] + 30, origin[1] + 14),
                                lambda: (shown_windows("^menu$") or [None])[0])

        def load_item():
            # The menu's fourth row of six (four items, two separators), as JUCE's look lays them out.
            x, y, w, h = window_geometry(menu)
            return (x + 40, y + h * 59 // 100) if w and h else None
        dialog = self.click_until('"Load a saved state" dialog', load_item,
                                  lambda: (shown_windows("^Load a saved state") or [None])[0])

        def open_button():
            # JUCE's chooser: Open at the right of the buttons' band along its bottom.
            x, y, w, h = window_geometry(dialog)
            return (x + w - 50, y + h - 24) if w > 100 and h > 100 else None
        self.click_until("the chooser closed", open_button,
                         lambda: dialog not in shown_windows("^Load a saved state"))

    def quit(self, signals):
        """Sends the signals while the process is stopped, so that all of them wait before it can take the
        first, and returns its exit status."""
        self.process.send_signal(signal.SIGSTOP)
        for sig in signals:
            self.process.send_signal(sig)
        self.process.send_signal(signal.SIGCONT)
        try:
            return self.process.wait(LIMIT)
        except subprocess.TimeoutExpired:
            raise Failed(f"still running {LIMIT} s after {names(signals)}")

    def landed(self, sig):
        """Waits until no thread of the process has sig pending: its handler has run (or it was ignored,
        or the process has gone)."""
        # Polled without a pause: the next signal of a burst follows within a millisecond.
        deadline = time.monotonic() + LIMIT
        while pending_signals(self.process.pid) & (1 << (sig - 1)) and self.process.poll() is None:
            if time.monotonic() > deadline:
                raise Failed(f"{signal.Signals(sig).name} still pending after {LIMIT} s")
            os.sched_yield()

    def send_to_a_thread(self, sig):
        """Sends sig to a thread other than the main one that takes it: it then waits in that thread's own
        pending set and cannot merge with one of its kind sent to the process, as two sent a millisecond
        apart do not. The Standalone's signal thread shows them unblocked only while it waits for them, so
        the threads are looked at until one does."""
        deadline = time.monotonic() + LIMIT
        while self.process.poll() is None:
            for task in os.listdir(f"/proc/{self.process.pid}/task"):
                try:
                    with open(f"/proc/{self.process.pid}/task/{task}/status") as f:
                        blocked = next(int(line.split()[1], 16) for line in f if line.startswith("SigBlk:"))
                except (OSError, StopIteration):
                    continue
                if int(task) != self.process.pid and not blocked & (1 << (sig - 1)):
                    if LIBC.tgkill(self.process.pid, int(task), sig) != 0:
                        raise Failed(f"tgkill: {os.strerror(ctypes.get_errno())}")
                    return
            if time.monotonic() > deadline:
                raise Failed(f"no thread takes {signal.Signals(sig).name}")
            os.sched_yield()

    def quit_in_a_burst(self, signals):
        """Sends the first signal and, once it has landed, the others back to back (a repeated kind to
        another thread), as a terminal's hangup, a session's stop or Ctrl+C and a closed terminal send
        them; returns the exit status."""
        first, rest = signals[0], signals[1:]
        self.process.send_signal(first)
        self.landed(first)
        sent = set()
        for sig in rest:
            if self.process.poll() is None:
                if sig in sent:
                    self.send_to_a_thread(sig)
                else:
                    self.process.send_signal(sig)
            sent.add(sig)
        for sig in rest:
            self.landed(sig)
        try:
            return self.process.wait(LIMIT)
        except subprocess.TimeoutExpired:
            raise Failed(f"still running {LIMIT} s after {names(signals)}")

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.log.close()


def pending_signals(pid):
    """The signals waiting for the process's threads, a bit each (signal n at bit n - 1); 0 once it has
    gone."""
    mask = 0
    try:
        for status in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{status}/status") as f:
                for line in f:
                    if line.startswith(("SigPnd:", "ShdPnd:")):
                        mask |= int(line.split()[1], 16)
    except OSError:
        pass
    return mask


def ignored_signals(pid):
    """The signals the process ignores, a bit each; 0 once it has gone."""
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("SigIgn:"):
                    return int(line.split()[1], 16)
    except OSError:
        pass
    return 0


def run_case(app, last_file, signals, refused, how):
    """What went wrong or None, the seconds the case took and the Standalone's peak memory in MB."""
    started = time.monotonic()
    home = tempfile.mkdtemp()
    standalone = None
    try:
        os.mkdir(os.path.join(home, ".config"))
        settings = os.path.join(home, ".config", TITLE + ".settings")
        if callable(last_file):
            path = os.path.join(home, "state")
            last_file(path)
        else:
            path = last_file
        with open(settings, "w") as f:
            f.write(settings_text({"filterState": juce_base64(state_chunk(STARTED_WITH)),
                                   "lastStateFile": path}))
        ignored = how if isinstance(how, list) else []
        standalone = Standalone(app, home, ignored)
        if ignored:
            # The window shows once the application (and its signal handling) is set up.
            standalone.window()
            for sig in ignored:
                if not ignored_signals(standalone.process.pid) & (1 << (sig - 1)):
                    raise Failed(f"{signal.Signals(sig).name} is no longer ignored")
                # The load below then needs the message loop to run on after the signal.
                standalone.process.send_signal(sig)
                standalone.landed(sig)
        standalone.load()
        if refused:
            # JUCE's message for a file it cannot read, shown by the message thread after the read; it
            # stays open for the signal, as a user may leave it.
            standalone.wait_for('"Error whilst loading" message', lambda: shown_windows("^Error whilst loading"))
        peak = peak_memory_kb(standalone.process.pid)
        if peak > MEMORY_LIMIT_KB:
            raise Failed(f"took {peak >> 10} MB")
        status = standalone.quit_in_a_burst(signals) if how == BURST else standalone.quit(signals)
        if status != 0:
            raise Failed(f"exit status {status} after {names(signals)}")
        values = stored_values(settings)
        # The window's place is written as the window goes, on the way out after the quit request.
        if "windowX" not in values:
            raise Failed(f"the settings were not saved on the way out (values: {sorted(values)})")
        state = from_juce_base64(values.get("filterState", "0."))
        expected = STARTED_WITH if refused else LOADED
        if expected.encode() not in state:
            found = re.findall(rb"[a-z-]{8,}", state)
            raise Failed(f"the saved state is not the one {'started with' if refused else 'loaded'}"
                         f" (names in it: {found})")
        return None, time.monotonic() - started, peak >> 10
    except Failed as failure:
        return (str(failure), time.monotonic() - started,
                peak_memory_kb(standalone.process.pid) >> 10 if standalone else 0)
    finally:
        if standalone is not None:
            standalone.stop()
        # The window must be gone before the next case looks for its own.
        while shown_windows(f"^{TITLE}$"):
            time.sleep(0.1)
        shutil.rmtree(home, ignore_errors=True)


def main():
    app = sys.argv[1]
    if not has_display():
        return 1
    return report((name,) + run_case(app, last_file, signals, refused, how)
                  for name, last_file, signals, refused, how in CASES)


if __name__ == "__main__":
    sys.exit(main())

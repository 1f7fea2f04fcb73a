#!/usr/bin/env python3
"""Starts the Standalone with each damaged form of its own settings file in a private home and checks
that its window opens, the file was moved aside and the Standalone still runs; a sound file, and one
whose only damage is a value JUCE's Standalone code reads (the stored plug-in state, the device set-up),
is read in place. No case may take more than a few hundred megabytes. Run it on an X server with a
window manager (tests/host/under_xvfb.sh).
Usage: standalone_damaged_settings.py <Standalone executable>"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import zlib

from standalone_process import MEMORY_LIMIT_KB, TITLE, has_display, peak_memory_kb, report

HEAD = '<?xml version="1.0" encoding="UTF-8"?>\n\n<PROPERTIES>\n'


def repeated(path, head, piece, count, tail):
    with open(path, "w") as f:
        f.write(head)
        for _ in range(count // 1000):
            f.write(piece * 1000)
        f.write(piece * (count % 1000) + tail)


def sparse(path):
    # An open value, then a hole: a reader that takes the size on trust reads all 2 GB.
    with open(path, "w") as f:
        f.write(HEAD + '  <VALUE name="filterState" val="')
    os.truncate(path, 1 << 31)


def compressed_bomb(path):
    # The compressed binary form: one key whose value inflates to 1 GB.
    zipper = zlib.compressobj(9)
    chunk = b"a" * (1 << 20)
    with open(path, "wb") as f:
        f.write(b"CPRP" + zipper.compress((1).to_bytes(4, "little") + b"key\0"))
        for _ in range(1024):
            f.write(zipper.compress(chunk))
        f.write(zipper.compress(b"\0") + zipper.flush())


def many_keys(path):
    with open(path, "w") as f:
        f.write(HEAD + "".join(f'  <VALUE name="key{i}" val="1"/>\n' for i in range(100000)) + "</PROPERTIES>\n")


def write(text):
    def make(path):
        with open(path, "w") as f:
            f.write(text)
    return make


DAMAGED = [
    ("a pipe", os.mkfifo),
    ("a folder", os.mkdir),
    ("a link to /dev/zero", lambda p: os.symlink("/dev/zero", p)),
    ("a 2 GB sparse file", sparse),
    ("XML nested 30,000 deep",
     lambda p: repeated(p, HEAD + '  <VALUE name="audioSetup">', "<a>", 30000, "")),
    ("400,000 &lt; in one value",
     lambda p: repeated(p, HEAD + '  <VALUE name="filterState" val="', "&lt;", 400000, '"/>\n</PROPERTIES>\n')),
    ("a million &#9; in one value",
     lambda p: repeated(p, HEAD + '  <VALUE name="filterState" val="', "&#9;", 1000000, '"/>\n</PROPERTIES>\n')),
    ("100,000 distinct keys", many_keys),
    ("the compressed form inflating to 1 GB", compressed_bomb),
    ("a document type naming /dev/zero",
     write('<?xml version="1.0"?>\n<!DOCTYPE PROPERTIES SYSTEM "/dev/zero">\n'
           '<PROPERTIES>\n  <VALUE name="filterState" val="&z;"/>\n</PROPERTIES>\n')),
    ("cut short", write(HEAD + '  <VALUE name="shouldMuteInput" val="1')),
]
# As JUCE's Standalone writes it: the device set-up as an element of its own.
SOUND = write(HEAD + '  <VALUE name="audioSetup">\n    <DEVICESETUP deviceType="ALSA"/>\n  </VALUE>\n'
              '  <VALUE name="shouldMuteInput" val="1"/>\n</PROPERTIES>\n')
# JUCE writes 9 attributes with a default MIDI output; a tenth is no damage.
WIDE_SETUP = write(HEAD + '  <VALUE name="audioSetup">\n    <DEVICESETUP '
                   + " ".join(f'a{i}="{i}"' for i in range(10))
                   + '/>\n  </VALUE>\n  <VALUE name="shouldMuteInput" val="1"/>\n</PROPERTIES>\n')


def with_value(name, value):
    """A sound file but for one value that JUCE's Standalone code reads."""
    return write(HEAD + f'  <VALUE name="{name}" val="{value}"/>\n'
                 '  <VALUE name="shouldMuteInput" val="1"/>\n</PROPERTIES>\n')


# Read in place: the file is sound, the value goes and the Standalone starts with its defaults there.
KEPT = [
    ("a sound file", SOUND),
    ("a device set-up of 10 attributes", WIDE_SETUP),
    ("a stored state of size -1", with_value("filterState", "-1.AAAA")),
    ("a stored state of size 4000000000", with_value("filterState", "4000000000.AAAA")),
    ("a stored state of size 9000000000000000000", with_value("filterState", "9000000000000000000.AAAA")),
    ("a stored state of size 2000000000", with_value("filterState", "2000000000.AAAA")),
    # Deeper than JUCE's recursive reader gets on the main thread's stack, within the file's 1 MB.
    ("a device set-up nested 150,000 deep", with_value("audioSetup", "&lt;a>" * 150000)),
    # JUCE's reader loops for ever on an instruction between two runs of text.
    ("a device set-up with an instruction inside its text",
     with_value("audioSetup", "&lt;DEVICESETUP&gt;x&lt;?pi?&gt;y&lt;/DEVICESETUP&gt;")),
]
def windows():
    """The ids of the windows titled TITLE, mapped or not."""
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True).stdout.decode(errors="replace")
    return [line.split()[0] for line in tree.splitlines() if f'"{TITLE}"' in line]


def window_open():
    return bool(windows())


def window_shown():
    """The window is mapped: JUCE's Standalone creates it before it reads its settings and shows it when
    the plug-in, its state and the audio device are set up."""
    for window in windows():
        info = subprocess.run(["xwininfo", "-id", window], capture_output=True).stdout.decode(errors="replace")
        if "IsViewable" in info:
            return True
    return False


def run_case(app, name, make, damaged):
    """None when the case passes, else what went wrong; the seconds until the window or the exit; and the
    peak memory until then, in MB."""
    home = tempfile.mkdtemp()
    app_process = None
    try:
        os.mkdir(os.path.join(home, ".config"))
        path = os.path.join(home, ".config", TITLE + ".settings")
        make(path)
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
        log = open(os.path.join(home, "app.log"), "w")
        app_process = subprocess.Popen([app], env=env, stdout=log, stderr=subprocess.STDOUT)
        started = time.monotonic()
        took = lambda: (time.monotonic() - started, peak_memory_kb(app_process.pid) >> 10)
        # Up to three minutes: only a broken start takes that long (a sanitized build on a busy machine
        # starts slowly).
        deadline = time.monotonic() + 180
        while not window_shown():
            if app_process.poll() is not None:
                return f"the Standalone exited ({app_process.returncode}) before its window opened", took()
            if time.monotonic() > deadline:
                return "no window within three minutes", took()
            if peak_memory_kb(app_process.pid) > MEMORY_LIMIT_KB:
                return f"took {peak_memory_kb(app_process.pid) >> 10} MB before its window opened", took()
            time.sleep(0.1)
        shown = took()
        if app_process.poll() is not None:
            return f"the Standalone exited ({app_process.returncode})", shown
        moved = os.path.lexists(path + ".damaged")
        if damaged and not moved:
            return "the damaged file was not moved aside", shown
        if not damaged and (moved or not os.path.isfile(path)):
            return "the sound file was moved aside", shown
        if peak_memory_kb(app_process.pid) > MEMORY_LIMIT_KB:
            return f"took {peak_memory_kb(app_process.pid) >> 10} MB", shown
        if not damaged:
            with open(path) as f:
                if 'name="shouldMuteInput"' not in f.read():
                    return "the other settings were not kept", shown
        return None, shown
    finally:
        if app_process is not None:
            app_process.send_signal(signal.SIGTERM)
            try:
                app_process.wait(60)
            except subprocess.TimeoutExpired:
                app_process.kill()
                app_process.wait()
            # The window must be gone before the next case looks for its own.
            while window_open():
                time.sleep(0.1)
        shutil.rmtree(home, ignore_errors=True)


def main():
    app = sys.argv[1]
    if not has_display():
        return 1
    def results():
        for name, make, damaged in [(n, m, True) for n, m in DAMAGED] + [(n, m, False) for n, m in KEPT]:
            problem, (seconds, megabytes) = run_case(app, name, make, damaged)
            yield name, problem, seconds, megabytes
    return report(results())


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""A mixing session through the real pointer and keyboard (xdotool) in a host on a private X server:
resizing, switching groups, dragging and turning the stage items, zooming, renaming, recolouring,
reordering, solo and mute, closing and reopening the editor, choosing a room and a seating plan. Every
step takes a screenshot into the output folder and waits for what it did to show; the first step that
fails names what it saw and leaves its screenshot there. At the end the state the host saved must hold
every change and render as its scene says (the test host's --render-state).

Where controls lie comes from the editor itself (the snapshot tool's --layout at the same size); where
the editor lies comes from the screenshot: hosts place it as they like, and a window manager may give
the window more room than the editor takes.

Usage (on an X server with a window manager, tests/host/under_xvfb.sh):
  editor_session.py standalone --app <Standalone> <common>
  editor_session.py testhost <common>
  editor_session.py jalv <common>   (a short session, with a JACK server up: tests/host/with_jack_dummy.sh)
  common: --testhost <lumaris_testhost> --snapshot <lumaris_editor_snapshot> --vst3 <bundle>
          --lv2 <folder> --uri <uri> --out <folder for the screenshots>
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

# Waits end on their condition; a limit is reached only by a fault (a busy two-core machine under the
# sanitizer is slow, so the limits are generous).
START_LIMIT = 180.0
STEP_LIMIT = 120.0
# A click that comes while a window is still settling (moved, resized, not yet serving input) is lost; the
# clicks that change nothing when repeated are repeated after this long without what they should show.
REPEAT_AFTER = 5.0
GOLD = "#ffc11a"      # a source's directivity arc
HANDLE = "#363636"    # the microphone array's handles
HANDLE_GREY = 0x36
CIRCLE_REACH = 9      # beyond the array's circle, in pixels from its centre
PICKED = "ff00aeef"   # the colour the session gives the first instance
PICKED_RGB = (0x00, 0xAE, 0xEF)
NEW_NAME = "Violins"
PRESET_NAME = "Session strings"
PRESET_EXTENSION = ".zol2preset"
PRESET_FOLDER = "Strings"
PRESET_ROW_HEIGHT = 18  # the preset browser's rows
TECHNIQUE_AFTER_DEFAULT = 6  # the technique listed after the default one, two cardioids 0.3 m apart
SIZES = {"S": (1200, 700), "L": (1500, 900)}


class StepFailed(Exception):
    pass


def host_environment(work, home):
    """A private home; and a PATH on which no desktop file dialog is found, so that SAVE AS opens JUCE's
    own dialog, which the session can drive (JUCE looks for those dialogs with `which`)."""
    tools = os.path.join(work, "bin")
    if not os.path.isdir(tools):
        os.makedirs(tools)
        which = os.path.join(tools, "which")
        with open(which, "w") as f:
            f.write("#!/bin/sh\ncase \"$1\" in zenity|kdialog) exit 1;; esac\nexec %s \"$@\"\n" %
                    (shutil.which("which") or "/usr/bin/which"))
        os.chmod(which, 0o755)
    return dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                PATH=tools + os.pathsep + os.environ.get("PATH", ""))


def find_file(folder, name):
    for root, _, files in os.walk(folder):
        if name in files:
            return os.path.join(root, name)
    return None


def find_folder(folder, name):
    for root, folders, _ in os.walk(folder):
        if name in folders:
            return os.path.join(root, name)
    return None


def log(*parts):
    print(*parts, flush=True)


def run(args, **kwargs):
    return subprocess.run(args, check=False, capture_output=True, text=True, **kwargs)


def xdotool(*args):
    result = run(["xdotool"] + [str(a) for a in args])
    if result.returncode != 0:
        raise StepFailed("xdotool %s failed: %s" % (" ".join(map(str, args)), result.stderr.strip()))
    return result.stdout


def move_pointer(point):
    """Moves the pointer to point and waits until it is there. A synchronous move to where the pointer
    already rests waits for a move that never comes, until xdotool gives up (15 s): not sent then."""
    shell = xdotool("getmouselocation", "--shell")
    at = dict(line.split("=") for line in shell.split() if "=" in line)
    if (at.get("X"), at.get("Y")) != (str(point[0]), str(point[1])):
        xdotool("mousemove", "--sync", point[0], point[1])


def wait_for(condition, limit=STEP_LIMIT, pause=0.1):
    """Polls until condition() returns something true; returns it, or None once the limit has passed."""
    end = time.monotonic() + limit
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            return None
        time.sleep(pause)


def window_geometry(window):
    """An X window's (x, y, width, height); zeros when xdotool cannot tell."""
    shell = run(["xdotool", "getwindowgeometry", "--shell", window]).stdout
    g = dict(line.split("=") for line in shell.split() if "=" in line)
    return (int(g.get("X", 0)), int(g.get("Y", 0)), int(g.get("WIDTH", 0)), int(g.get("HEIGHT", 0)))


def fourcc(code):
    return (ord(code[0]) << 24) | (ord(code[1]) << 16) | (ord(code[2]) << 8) | ord(code[3])


class Screen:
    """The last screenshot of the whole screen, as a file and as pixels."""

    def __init__(self, work):
        self.path = os.path.join(work, "screen.png")
        self.width = self.height = 0
        self.pixels = b""

    def grab(self):
        if run(["import", "-window", "root", self.path]).returncode != 0:
            return False
        ppm = subprocess.run(["convert", self.path, "ppm:-"], capture_output=True, check=False).stdout
        # P6 header: magic, width, height, maximum, each followed by white space.
        fields, at = [], 0
        while len(fields) < 4 and at < len(ppm):
            while ppm[at:at + 1].isspace():
                at += 1
            start = at
            while at < len(ppm) and not ppm[at:at + 1].isspace():
                at += 1
            fields.append(ppm[start:at])
        if len(fields) < 4 or fields[0] != b"P6":
            return False
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = ppm[at + 1:]
        return len(self.pixels) >= self.width * self.height * 3

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return self.pixels[i], self.pixels[i + 1], self.pixels[i + 2]

    def is_editor_grey(self, x, y):
        # The editor's own background: dark and colourless. Hosts' and window managers' frames are
        # lighter or tinted.
        r, g, b = self.pixel(x, y)
        return 8 <= max(r, g, b) <= 110 and max(r, g, b) - min(r, g, b) <= 6

    def editor_bounds(self):
        """The editor's rectangle (x, y, w, h): its left edge is the leftmost column of editor grey at
        least 600 px long, whose ends are its top and bottom; its bottom rows are editor grey to its
        right edge. None when there is no such thing."""
        if not self.pixels:
            return None
        for x in range(0, self.width // 2):
            best = (0, 0)
            run_start = None
            for y in range(self.height + 1):
                if y < self.height and self.is_editor_grey(x, y):
                    if run_start is None:
                        run_start = y
                elif run_start is not None:
                    if y - run_start > best[1] - best[0]:
                        best = (run_start, y)
                    run_start = None
            if best[1] - best[0] >= 600:
                top, bottom = best
                row = bottom - 3
                right = x
                while right + 1 < self.width and self.is_editor_grey(right + 1, row):
                    right += 1
                return (x, top, right - x + 1, bottom - top)
        return None

    def colour_box(self, colour, fuzz, region):
        """Bounding box (x, y, w, h) on the screen of the pixels near colour inside region, or None."""
        x, y, w, h = region
        result = run(["convert", self.path, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", "-fuzz", fuzz,
                      "-fill", "black", "+opaque", colour, "-format", "%@", "info:"])
        try:
            size, bx, by = result.stdout.strip().replace("+", " ").split(" ")
            bw, bh = map(int, size.split("x"))
        except ValueError:
            return None
        if bw <= 0 or bh <= 0 or (bw == w and bh == h):
            return None
        return (x + int(bx), y + int(by), bw, bh)

    def save_region(self, region, path):
        x, y, w, h = region
        run(["convert", self.path, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", path])

    def difference(self, region, other_path):
        """Root mean square difference (0 to 1) between region of this screenshot and an image."""
        here = self.path + ".region.png"
        self.save_region(region, here)
        result = run(["compare", "-metric", "RMSE", here, other_path, "null:"])
        try:
            return float(result.stderr.split("(")[1].split(")")[0])
        except (IndexError, ValueError):
            return 1.0


class Session:
    def __init__(self, options, host, work):
        self.options = options
        self.host = host
        self.work = work
        self.screen = Screen(self.work)
        self.out = options.out
        shutil.rmtree(self.out, ignore_errors=True)
        os.makedirs(self.out)
        self.step_number = 0
        self.editor = None
        self.layouts = {}
        self.rows = list(range(1, host.num_instances + 1))  # instance shown on each row, from the top
        self.notes = []
        self.source = self.array = None  # item centres on the screen
        self.preset_file = self.preset_fader = self.preset_state = None
        self.arc_width = 0

    # --- finding things ---------------------------------------------------------------------------
    def layout(self):
        w, h = self.editor[2], self.editor[3]
        if (w, h) not in self.layouts:
            path = os.path.join(self.work, "layout-%dx%d.json" % (w, h))
            result = run([self.options.snapshot, "--groups", ",".join(map(str, self.host.groups)),
                          "--editor", "0", "--size", "%dx%d" % (w, h), "--out",
                          os.path.join(self.work, "layout.png"), "--layout", path])
            if result.returncode != 0:
                raise StepFailed("the snapshot tool gave no layout: " + result.stderr)
            with open(path) as f:
                self.layouts[(w, h)] = json.load(f)["controls"]
        return self.layouts[(w, h)]

    def control(self, name):
        """A control's rectangle on the screen."""
        x, y, w, h = self.layout()[name]
        return (self.editor[0] + x, self.editor[1] + y, w, h)

    def centre(self, name):
        x, y, w, h = self.control(name)
        return (x + w // 2, y + h // 2)

    def centre_now(self, name):
        """A control's centre where a new screenshot shows the editor: a window may have moved."""
        if self.screen.grab():
            bounds = self.screen.editor_bounds()
            if bounds is not None and bounds[2] >= 1000 and bounds[3] >= 700:
                self.editor = bounds
        return self.centre(name)

    def find_editor(self, size=None):
        """Waits for the editor on a screenshot, at a size when given, painted the same twice in a row."""
        last = [None]

        def found():
            if not self.screen.grab():
                return None
            bounds = self.screen.editor_bounds()
            steady = bounds is not None and bounds == last[0]
            last[0] = bounds
            if bounds is None or (size is not None and bounds[2:] != size):
                return None
            if bounds[2] < 1000 or bounds[3] < 700:
                return None
            return bounds if steady else None

        bounds = wait_for(found, START_LIMIT)
        if bounds is None:
            raise StepFailed("no editor%s on the screen; last seen: %s" %
                             (" of %dx%d" % size if size else "", last[0]))
        self.editor = bounds
        return bounds

    def editor_at(self, size):
        """True when a new screenshot shows the editor at that size; its place is taken from there."""
        if not self.screen.grab():
            return False
        bounds = self.screen.editor_bounds()
        if bounds is None or bounds[2:] != size:
            return False
        self.editor = bounds
        return True

    def stage(self):
        return self.control("stage")

    def find_source(self, near=None, reach=60):
        """The source's centre: its directivity arc is symmetric about it and reaches half a metre
        below it. Looked for on the stage or near a point."""
        if near is None:
            x, y, w, h = self.stage()
            region = (x, y + 40, w, h - 40)  # below the caption
        else:
            region = (near[0] - reach, near[1] - reach, 2 * reach, 2 * reach)
        box = self.screen.colour_box(GOLD, "15%", region)
        if box is None or not 10 <= box[2] <= 60:
            return None
        return (box[0] + box[2] // 2, box[1] + box[3] - box[2] // 2, box[2])

    def find_array(self, source):
        """The array's centre, from its handles' dark grey, looked for below the source."""
        # Narrow and short of the seats, whose lines have that grey too.
        region = (source[0] - 20, source[1] + 30, 40, 150)
        box = self.screen.colour_box(HANDLE, "2%", region)
        if box is None or not 10 <= box[2] <= 40:
            return None
        return (box[0] + box[2] // 2, box[1] + box[3] - 8)

    def find_array_handles(self):
        """The array's circle and triangle centres on the last screenshot, looked for around the array:
        the circle is where the handles' grey lies thickest, the triangle is the rest of that grey near
        it, wherever the array faces. None without both."""
        cx, cy = self.array
        reach = 30
        grey = set()
        for x in range(max(0, cx - reach), min(self.screen.width, cx + reach)):
            for y in range(max(0, cy - reach), min(self.screen.height, cy + reach)):
                if all(abs(c - HANDLE_GREY) <= 6 for c in self.screen.pixel(x, y)):
                    grey.add((x, y))
        # Single pixels of that grey in the grid and the seats' lines are not handles.
        solid = [(x, y) for x, y in grey
                 if sum((x + dx, y + dy) in grey for dx in (-1, 0, 1) for dy in (-1, 0, 1)) >= 5]
        if not solid:
            return None

        def near(p, q, r):
            return (p[0] - q[0]) ** 2 + (p[1] - q[1]) ** 2 <= r * r
        circle = max(solid, key=lambda p: sum(near(p, q, 5) for q in solid))
        triangle = [q for q in solid if not near(q, circle, CIRCLE_REACH) and near(q, circle, 24)]
        if len(triangle) < 6:
            return None
        return circle, (sum(q[0] for q in triangle) // len(triangle), sum(q[1] for q in triangle) // len(triangle))

    def changed(self, region, before_path, threshold=0.01):
        return self.screen.grab() and self.screen.difference(region, before_path) > threshold

    def keep(self, region, name):
        path = os.path.join(self.work, name + ".png")
        self.screen.save_region(region, path)
        return path

    def keep_steady(self, region, name):
        """Keeps a region once two screenshots in a row show it alike: whatever was drawing there is done."""
        def steady():
            kept = self.screen.grab() and self.keep(region, name)
            return kept if kept and not self.changed(region, kept, 0.002) else None
        kept = wait_for(steady)
        if not kept:
            raise StepFailed("the region %s does not hold still" % (region,))
        return kept

    # --- input ------------------------------------------------------------------------------------
    def click(self, point, button=1):
        move_pointer(point)
        xdotool("click", button)

    def click_until(self, point, condition, press=None):
        """Clicks point() (press(point) when given) until condition() holds, again each REPEAT_AFTER
        seconds without it; returns the condition's value, or None after the step's limit. Only for
        clicks that change nothing the second time."""
        press = press or self.click
        last = [None]

        def done():
            if last[0] is None or time.monotonic() - last[0] > REPEAT_AFTER:
                press(point())
                last[0] = time.monotonic()
            return condition()
        return wait_for(done)

    def drag(self, start, end, arrived):
        """Presses at start, moves to end in steps and lets go once `arrived` sees the item there: a
        release right after the last move may overtake that move."""
        xdotool("mousemove", "--sync", start[0], start[1], "mousedown", 1)
        for i in range(1, 11):
            xdotool("mousemove", "--sync", start[0] + (end[0] - start[0]) * i // 10,
                    start[1] + (end[1] - start[1]) * i // 10)
        ok = wait_for(lambda: self.screen.grab() and arrived())
        xdotool("mouseup", 1)
        return ok

    def drag_fader(self, name, pixels):
        """Drags a vertical fader by pixels (down for positive) from a point on its track above the text
        box, and waits for the fader to show its new place."""
        x, y, w, h = self.control(name)
        before = self.keep((x, y, w, h), name + "-before-drag")
        start = (x + w // 2, y + (h - 20) // 3)
        if not self.drag(start, (start[0], start[1] + pixels), lambda: self.screen.difference((x, y, w, h), before) > 0.02):
            raise StepFailed("the fader %s did not move when dragged from %s by %d px" % (name, start, pixels))

    # --- running ----------------------------------------------------------------------------------
    def settle(self):
        """Before a step's input: the editor seen at its size at the same place twice in a row, and the
        items' places moved with it if the window moved."""
        if self.editor is None:
            return
        before = self.editor
        after = self.find_editor(before[2:])
        dx, dy = after[0] - before[0], after[1] - before[1]
        if dx or dy:
            self.notes.append("the editor moved by (%d, %d) to %s" % (dx, dy, after))
            if self.source is not None:
                self.source = (self.source[0] + dx, self.source[1] + dy)
            if self.array is not None:
                self.array = (self.array[0] + dx, self.array[1] + dy)

    def step(self, name, action):
        self.step_number += 1
        label = "%02d-%s" % (self.step_number, name.replace(" ", "-"))
        log("step %s" % label)
        try:
            self.settle()
            action(self)
        except StepFailed as fault:
            self.screen.grab()
            failed = os.path.join(self.out, label + "-FAILED.png")
            shutil.copy(self.screen.path, failed)
            log("FAIL: step %s: %s" % (name, fault))
            log("  screenshot: %s" % failed)
            log("  editor at %s; source at %s; array at %s" % (self.editor, self.source, self.array))
            log("  windows: %s" % self.host.describe())
            for note in self.notes[-8:]:
                log("  " + note)
            raise
        self.screen.grab()
        if self.editor is not None:
            self.screen.save_region(self.editor, os.path.join(self.out, label + ".png"))
        else:
            shutil.copy(self.screen.path, os.path.join(self.out, label + ".png"))


# --- the steps ------------------------------------------------------------------------------------
# One function a step. Each waits for what its input does to show and raises StepFailed with what it saw.

def open_editor(s):
    s.host.open_editor(s)
    s.find_editor()


def resize(s, size_name):
    """A size button, clicked again now and then until the editor shows that size: a second click on the
    same size changes nothing, and a first one that came while the window was still settling is lost."""
    size = SIZES[size_name]
    if not s.click_until(lambda: s.centre_now("size." + size_name), lambda: s.editor_at(size)):
        raise StepFailed("the editor did not take the size %s (%dx%d) on clicks on its button; last seen: %s" %
                         ((size_name,) + size + (s.screen.editor_bounds(),)))
    s.find_editor(size)


def switch_groups(s):
    """Another group's stage, then group 1's again as it was; a group button chooses its group however
    often it is clicked."""
    stage = s.stage()
    before = s.keep(stage, "stage-group-1")
    other = s.host.groups[1]
    if not s.click_until(lambda: s.centre_now("group.%d" % other), lambda: s.changed(stage, before, 0.02)):
        raise StepFailed("the stage did not change after clicks on group %d" % other)
    if not s.click_until(lambda: s.centre_now("group.1"),
                         lambda: s.screen.grab() and s.screen.difference(stage, before) < 0.01):
        raise StepFailed("group 1's stage did not come back as it was (difference %.3f)" %
                         s.screen.difference(stage, before))


def find_items(s):
    found = wait_for(lambda: s.screen.grab() and s.find_source())
    if not found:
        raise StepFailed("no source (arc colour %s) on the stage %s" % (GOLD, s.stage()))
    s.source = found[:2]
    s.array = s.find_array(s.source)
    if s.array is None:
        raise StepFailed("no microphone array (handle colour %s) below the source" % HANDLE)
    s.notes.append("found the source at %s, the array at %s" % (s.source, s.array))


def drag_source(s):
    target = (s.source[0] + 100, s.source[1] - 40)

    def arrived():
        found = s.find_source(target, 30)
        return found is not None and abs(found[0] - target[0]) <= 3 and abs(found[1] - target[1]) <= 3
    if not s.drag(s.source, target, arrived):
        raise StepFailed("the source does not follow the pointer to %s" % (target,))
    s.source = target


def turn(s, item, handle_offset, pointer_offset, region_reach):
    """Pulls an item's direction handle round; the item's picture must change."""
    centre = getattr(s, item)
    region = (centre[0] - region_reach, centre[1] - region_reach, 2 * region_reach, 2 * region_reach)
    before = s.keep(region, item + "-before-turn")
    handle = (centre[0] + handle_offset[0], centre[1] + handle_offset[1])
    target = (centre[0] + pointer_offset[0], centre[1] + pointer_offset[1])
    if not s.drag(handle, target, lambda: s.screen.difference(region, before) > 0.02):
        raise StepFailed("the %s did not turn with its handle pulled from %s to %s" % (item, handle, target))


def drag_array(s):
    target = (s.array[0] - 60, s.array[1] - 20)

    def arrived():
        box = s.screen.colour_box(HANDLE, "2%", (target[0] - 24, target[1] - 24, 48, 48))
        return box is not None and 10 <= box[2] <= 40 and abs(box[0] + box[2] // 2 - target[0]) <= 2
    s.host.take_gestures()
    if not s.drag(s.array, target, arrived):
        raise StepFailed("the array does not follow the pointer to %s" % (target,))
    s.array = target
    # The array is the group's: no parameter of the instance tells the host of the move.
    s.host.check_project_changed("the array drag")


def zoom_in(s):
    """Two wheel turns over the stage; the source's arc must grow (each turn zooms, so no repeats)."""
    found = s.find_source(s.source, 30)
    if not found:
        raise StepFailed("the source is not where it was left, %s" % (s.source,))
    width = found[2]
    x, y, w, h = s.stage()
    centre = (x + w // 2, y + h // 2)
    xdotool("mousemove", "--sync", centre[0], centre[1])
    for _ in range(2):
        xdotool("click", 4)

    def grown():
        if not s.screen.grab():
            return None
        now = s.find_source()
        return now if now and now[2] >= width * 1.3 else None
    now = wait_for(grown)
    if not now:
        raise StepFailed("the source's arc is not larger after two wheel turns (was %d px wide, now %s)" %
                         (width, s.find_source()))
    s.source, s.arc_width = now[:2], now[2]
    s.notes.append("zoomed: arc %d px wide, was %d" % (now[2], width))


def rename(s):
    """A double click on the first instance's name opens its text field (clicked again now and then: a
    double click on the open field only selects, and the keys select all first), then the new name."""
    row = s.rows.index(1) + 1
    name = s.control("row.%d.name" % row)
    before = s.keep(name, "name-before")
    point = s.centre("row.%d.name" % row)

    def double_click(p):
        xdotool("mousemove", "--sync", p[0], p[1])
        xdotool("click", "--repeat", 2, "--delay", 80, 1)
    # The label's editor takes the keys once it shows (a lighter field).
    if not s.click_until(lambda: point, lambda: s.changed(name, before, 0.05), press=double_click):
        raise StepFailed("no text field opened on a double click on the name at %s" % (point,))
    xdotool("key", "ctrl+a")
    xdotool("type", "--delay", 30, NEW_NAME)
    xdotool("key", "Return")
    typed = s.keep(name, "name-typed")
    if not wait_for(lambda: s.changed(name, typed, 0.01)):
        raise StepFailed("the name field did not close on Return")


def picker_handle(s):
    """The colour picker's handle of the colour the session picks, on a new screenshot; None without one."""
    if not s.screen.grab():
        return None
    box = s.screen.colour_box("#%02x%02x%02x" % PICKED_RGB, "1%", (0, 0, s.screen.width, s.screen.height))
    return box if box is not None and 8 <= box[2] <= 80 else None


def recolour(s):
    row = s.rows.index(1) + 1
    s.click(s.centre("row.%d.swatch" % row))
    box = wait_for(lambda: picker_handle(s))
    if not box:
        raise StepFailed("no colour picker with a %s handle opened from the swatch" % PICKED)
    s.notes.append("picker handle at %s" % (box,))
    s.click((box[0] + box[2] // 2, box[1] + box[3] // 2))
    swatch = s.control("row.%d.swatch" % row)

    def swatch_picked():
        if not s.screen.grab():
            return False
        r, g, b = s.screen.pixel(swatch[0] + swatch[2] // 2, swatch[1] + swatch[3] * 3 // 4)
        return all(abs(a - e) <= 24 for a, e in zip((r, g, b), PICKED_RGB))
    if not wait_for(swatch_picked):
        raise StepFailed("the swatch of row %d did not take the picked colour" % row)
    # A click on the list's empty part closes the picker; a second one there does nothing.
    x, y, w, h = s.control("row.%d.row" % s.host.num_instances)
    if not s.click_until(lambda: (x + w // 2, y + h * 4), lambda: not picker_handle(s)):
        raise StepFailed("the colour picker did not close on a click elsewhere")


def reorder(s):
    """The first row's instance goes below the second's."""
    start = s.centre("row.1.name")
    x, y, w, h = s.control("row.2.row")
    end = (start[0], y + h // 2 + 8)
    names_region = s.control("row.1.row")
    before = s.keep(names_region, "row-1-before")
    if not s.drag(start, end, lambda: True):
        raise StepFailed("the drag did not happen")
    if not wait_for(lambda: s.changed(names_region, before, 0.02)):
        raise StepFailed("the first row still shows the same instance after dragging it below the second")
    s.rows[0], s.rows[1] = s.rows[1], s.rows[0]


def press(s, button_name, instance):
    """A switch of an instance's row; it must light up (or go dark). A switch is clicked once."""
    row = s.rows.index(instance) + 1
    button = s.control("row.%d.%s" % (row, button_name))
    before = s.keep(button, button_name + "-before")
    s.click(s.centre("row.%d.%s" % (row, button_name)))
    if not wait_for(lambda: s.changed(button, before, 0.03)):
        raise StepFailed("the %s button of row %d did not light up" % (button_name, row))


def reopen(s):
    """Closes the editor and opens it again: the same size and the same zoom."""
    size = s.editor[2:]
    s.host.close_editor(s)
    s.host.open_editor(s)
    s.find_editor(size)
    found = wait_for(lambda: s.screen.grab() and s.find_source())
    if not found or abs(found[2] - s.arc_width) > 2:
        raise StepFailed("after reopening the source's arc is %s px wide, before %d (zoom not restored)" %
                         (found and found[2], s.arc_width))
    s.source = found[:2]
    s.notes.append("reopened at %s, arc %d px" % (s.editor, found[2]))


def choose(s, name):
    """A chooser's next arrow, clicked once: the next element is the one the saved state must hold."""
    region = s.control(name)
    before = s.keep(region, name + "-before")
    s.click(s.centre(name + ".next"))
    if not wait_for(lambda: s.changed(region, before, 0.02)):
        raise StepFailed("the %s chooser shows the same after a click on its next arrow" % name)


def turn_room_gain(s):
    """Drags the room's GAIN knob up: the group's room gain rises, and the saved scene must render at
    that level (the test host predicts the level with it)."""
    x, y, w, h = s.control("room.gain")
    before = s.keep((x, y, w, h), "room-gain-before")
    # The knob's face, a square at the left with its text box beside it.
    start = (x + h // 2, y + h // 2)
    if not s.drag(start, (start[0], start[1] - 40), lambda: s.screen.difference((x, y, w, h), before) > 0.02):
        raise StepFailed("the room gain knob did not turn when dragged up from %s" % (start,))
    s.host.check_project_changed("the room gain")


def wait_until_handled(s, name):
    """Returns once the editor has handled everything the X server sent so far: the pointer's hover on
    the room's next arrow, shown on the screen, comes after it. The pointer ends in the editor's corner."""
    hover = s.control("room.next")
    away = s.keep_steady(hover, "hover-before-" + name)
    xdotool("mousemove", "--sync", hover[0] + hover[2] // 2, hover[1] + hover[3] // 2)
    if not wait_for(lambda: s.changed(hover, away, 0.01)):
        raise StepFailed("the room's next arrow shows no hover after %s" % name)
    xdotool("mousemove", "--sync", s.editor[0] + 5, s.editor[1] + 5)


def differing_states(before, after):
    """The saved states (file names) of two of the host's save folders that differ byte for byte."""
    differing = []
    for state in sorted(os.listdir(before)):
        with open(os.path.join(before, state), "rb") as f1, open(os.path.join(after, state), "rb") as f2:
            if f1.read() != f2.read():
                differing.append(state)
    return differing


def keys_after_clicks(s):
    """A click on a bar, a knob and the stage, each followed by Return, space and Escape: keys have no
    job there, so the state the host saves is the same, byte for byte, before and after the keys."""
    for name in ("micsetup.x", "room.drywet", "speaker.x", "stage"):
        x, y, w, h = s.control(name)
        s.click((x + w // 2, y + h // 2) if name != "stage" else (x + 20, y + 40))
        before = s.host.save_folder(s, "keys-before-" + name)
        for key in ("Return", "space", "Escape"):
            xdotool("key", key)
        wait_until_handled(s, "the keys after a click on " + name)
        after = s.host.save_folder(s, "keys-after-" + name)
        changed = differing_states(before, after)
        if changed:
            raise StepFailed("Return, space and Escape after a click on %s changed %s" % (name, ", ".join(changed)))
        s.notes.append("keys after a click on %s: %d saved states unchanged" % (name, len(os.listdir(before))))


# --- drags held while a key would show another group ------------------------------------------------
# The held-drags session: instances 1 and 2 in group 1, instance 3 in group 2, the second one selected,
# so that Down would select the third and show group 2.
GROUP_2_STATES = ["instance-3.state"]


def select_second(s):
    row = s.control("row.2.row")
    before = s.keep(row, "row-2-unselected")
    if not s.click_until(lambda: s.centre("row.2.name"), lambda: s.changed(row, before, 0.01)):
        raise StepFailed("the second row shows no selection after clicks on its name")


def reselect_second(s):
    """After a failed case: the second instance selected again, whatever the keys selected."""
    s.click(s.centre("row.2.name"))
    wait_until_handled(s, "the click on the second row")


def hold_and_press(s, what, start, step, region, keys=("Down",), lights_up=False):
    """Presses at start and drags by step, sees the control show the drag, presses the keys with the
    button held, drags on by step and sees the control show that too before letting go: the keys came
    between two moves the control took as one drag. The list's selection must not have moved, the state
    the host saves for group 2's instance must be the same byte for byte, and group 1's instances must
    hold the drag (it went on in its own group). A control that lights up under the pointer (lights_up)
    is measured from a picture that shows that light: the light alone shows no drag."""
    before = s.host.save_folder(s, "held-before-" + what)
    rows = list_rows(s)
    listed = s.keep_steady(rows, "rows-before-" + what)
    shown = s.keep_steady(region, "held-" + what)
    if lights_up:
        xdotool("mousemove", "--sync", start[0], start[1])
        if not wait_for(lambda: s.changed(region, shown, 0.005)):
            raise StepFailed("the %s does not light up under the pointer at %s" % (what, start))
        shown = s.keep_steady(region, "lit-" + what)
        # Pressed where the pointer rests: a synchronous move to where it already is waits for a move
        # that never comes, until xdotool gives up (15 s).
        xdotool("mousedown", 1)
    else:
        xdotool("mousemove", "--sync", start[0], start[1], "mousedown", 1)

    def move(towards, parts):
        at = (start[0] + step[0] * towards, start[1] + step[1] * towards)
        come_from = (start[0] + step[0] * (towards - 1), start[1] + step[1] * (towards - 1))
        for i in range(1, parts + 1):
            xdotool("mousemove", "--sync", come_from[0] + (at[0] - come_from[0]) * i // parts,
                    come_from[1] + (at[1] - come_from[1]) * i // parts)
    try:
        move(1, 5)
        if not wait_for(lambda: s.changed(region, shown, 0.005)):
            raise StepFailed("the %s shows no drag from %s by %s" % (what, start, step))
        # Every move taken: the picture the next move is measured from.
        dragged = s.keep_steady(region, "dragged-" + what)
        for key in keys:
            xdotool("key", key)
        move(2, 2)
        # A move that came after the keys went to the drag: the keys came while the control held the
        # press, whenever the editor got round to them.
        if not wait_for(lambda: s.changed(region, dragged, 0.005)):
            raise StepFailed("the %s shows no drag on to %s after %s" %
                             (what, (start[0] + 2 * step[0], start[1] + 2 * step[1]), " and ".join(keys)))
    finally:
        xdotool("mouseup", 1)
    wait_until_handled(s, "the held %s" % what)
    if s.changed(rows, listed, 0.005):
        raise StepFailed("%s pressed with the %s held moved the list's selection" % (" and ".join(keys), what))
    after = s.host.save_folder(s, "held-after-" + what)
    changed = differing_states(before, after)
    wrong = [state for state in changed if state in GROUP_2_STATES]
    if wrong:
        raise StepFailed("a drag of group 1's %s held while %s was pressed changed %s" %
                         (what, " and ".join(keys), ", ".join(wrong)))
    if "instance-1.state" not in changed:
        raise StepFailed("the drag of the %s held while %s was pressed stopped before its end: group 1's "
                         "states are as before" % (what, " and ".join(keys)))
    s.notes.append("held %s with %s: changed %s" % (what, " and ".join(keys), ", ".join(changed)))


def list_rows(s):
    """The region of the list's rows, where a moved selection shows."""
    row = s.control("row.1.row")
    return (row[0], row[1], row[2], row[3] * s.host.num_instances)


def hold_knob(s, name):
    x, y, w, h = s.control(name)
    # The knob's face, a square at the left with its text box beside it.
    hold_and_press(s, name, (x + h // 2, y + h // 2), (0, -15), (x, y, w, h))


def hold_bar(s, name):
    x, y, w, h = s.control(name)
    hold_and_press(s, name, (x + w // 2, y + h // 2), (0, -6), (x, y, w, h))


def hold_fader(s, name):
    x, y, w, h = s.control(name)
    hold_and_press(s, name, (x + w // 2, y + (h - 20) // 3), (0, 15), (x, y, w, h))


def hold_array(s, handle, step):
    """Holds the array's circle or its triangle (handle), found where it is now: the cases before turned
    the array and moved it."""
    # Found again: a case that failed before may have left the stage's view elsewhere.
    find_items(s)
    handles = s.find_array_handles()
    if handles is None:
        raise StepFailed("no circle and triangle of the array around %s" % (s.array,))
    circle, triangle = handles
    s.notes.append("the array's circle at %s, its triangle at %s" % (circle, triangle))
    region = (circle[0] - 40, circle[1] - 40, 80, 80)
    hold_and_press(s, "array", {"circle": circle, "triangle": triangle}[handle], step, region, lights_up=True)


def hold_row(s):
    """A press held on the second row while End, Page Down and Down are pressed: the list has the focus,
    and no key moves its selection; nothing is written."""
    rows = list_rows(s)
    before = s.host.save_folder(s, "held-before-row")
    s.host.take_gestures()
    point = s.centre("row.2.name")
    xdotool("mousemove", "--sync", point[0], point[1], "mousedown", 1)
    try:
        shown = s.keep_steady(rows, "rows-held")
        for key in ("End", "Next", "Down"):
            xdotool("key", key)
    finally:
        xdotool("mouseup", 1)
    wait_until_handled(s, "the held row")
    if s.changed(rows, shown, 0.005):
        raise StepFailed("End, Page Down and Down pressed with a row held moved the list's selection")
    changed = differing_states(before, s.host.save_folder(s, "held-after-row"))
    if changed:
        raise StepFailed("End, Page Down and Down pressed with a row held changed %s" % ", ".join(changed))
    heard = s.host.take_gestures()
    if "changed:project" in heard:
        raise StepFailed("End, Page Down and Down pressed with a row held marked the project changed: %s" %
                         " ".join(heard))


def down_shows_group_2(s):
    """Released, Down selects the third instance and shows group 2: the held keys above did reach the
    editor."""
    stage = s.stage()
    caption = (stage[0], stage[1], 120, 22)
    before = s.keep_steady(caption, "caption-group-1")
    xdotool("key", "Down")
    if not wait_for(lambda: s.changed(caption, before, 0.01)):
        raise StepFailed("Down without a held button does not show group 2 (the stage's caption stays)")


def held_drag_steps(s):
    return [
        ("find the stage items", find_items),
        ("select the second instance", select_second),
        ("hold the dry-wet knob", lambda s: hold_knob(s, "room.drywet")),
        ("hold the gain knob", lambda s: hold_knob(s, "room.gain")),
        ("hold the mic X bar", lambda s: hold_bar(s, "micsetup.x")),
        ("hold the mic angle bar", lambda s: hold_bar(s, "micsetup.angle")),
        ("hold a microphone's fader", lambda s: hold_fader(s, "mixer.1.fader")),
        ("hold a microphone's pan knob", lambda s: hold_knob(s, "mixer.1.pan")),
        ("hold the array's triangle", lambda s: hold_array(s, "triangle", (-20, 0))),
        ("hold the array's circle", lambda s: hold_array(s, "circle", (-20, -6))),
        ("hold a row", hold_row),
        ("Down shows group 2", down_shows_group_2),
    ]


def move_output_fader(s):
    s.host.take_gestures()
    s.drag_fader("output.fader", 30)
    s.host.check_gestures(s, "Output_Gain")


def open_save_dialog(s):
    """SAVE AS, and the dialog's window once the window manager has given it its size: (id, geometry)."""
    s.click(s.centre("header.save"))
    dialog = wait_for(lambda: run(["xdotool", "search", "--name", "^Save as"]).stdout.split())
    if not dialog:
        raise StepFailed("no \"Save as\" dialog opened from SAVE AS")
    dialog = dialog[-1]

    def geometry():
        return window_geometry(dialog)
    # The window manager may give it another size after it shows: read it once it holds still.
    last = [None]

    def settled():
        g = geometry()
        steady = g == last[0] and g[2] >= 300 and g[3] >= 300
        last[0] = g
        return g if steady else None
    return dialog, wait_for(settled, pause=0.5) or last[0]


def save_preset(s):
    """SAVE AS, a family folder and a name typed into JUCE's dialog; the preset file must appear."""
    # What the fader shows of the level the preset keeps, away from the pointer.
    xdotool("mousemove", "--sync", *s.centre("header.save"))
    s.preset_fader = s.keep_steady(s.control("output.fader"), "output-fader-saved")
    dialog, (x, y, w, h) = open_save_dialog(s)
    s.notes.append("save dialog %s at %s" % (dialog, (x, y, w, h)))
    # JUCE's dialog: the file name field runs along the browser's bottom, above the buttons' band
    # (46 px) and the window's border; its text is selected when it takes the focus.
    field = (x + w // 2 + 25, y + h - 4 - 46 - 15)
    # The browser lists presets in folders below the preset folder (where the dialog opens), as a
    # user's library keeps them: the preset goes into a family folder.
    presets = wait_for(lambda: find_folder(s.host.home, "Presets"))
    if not presets:
        raise StepFailed("no preset folder under %s once the dialog opened" % s.host.home)
    os.makedirs(os.path.join(presets, PRESET_FOLDER), exist_ok=True)
    # The field shows that it took the focus (its outline) before any key goes to it; a click that
    # comes before the dialog serves input is lost, so it is repeated now and then. The box is the
    # field's start, where its caret shows.
    box = (x + 55, field[1] - 11, 150, 22)
    unfocused = s.keep_steady(box, "name-field")
    if not s.click_until(lambda: field, lambda: s.changed(box, unfocused, 0.01)):
        raise StepFailed("the save dialog's name field at %s shows no focus after a click" % (field,))
    xdotool("key", "ctrl+a")
    # A name with a folder takes the dialog into that folder and leaves the name; Return again saves.
    xdotool("type", "--delay", 30, PRESET_FOLDER + "/" + PRESET_NAME)
    xdotool("key", "Return")
    xdotool("key", "Return")
    found = wait_for(lambda: s.host.find_preset(PRESET_NAME + PRESET_EXTENSION))
    if not found:
        raise StepFailed("no preset %s%s saved under %s after typing its name into the dialog at %s" %
                         (PRESET_NAME, PRESET_EXTENSION, s.host.home, (x, y, w, h)))
    if not wait_for(lambda: not run(["xdotool", "search", "--name", "^Save as"]).stdout.split()):
        raise StepFailed("the save dialog stayed open")
    s.preset_file = found
    s.notes.append("saved the preset %s" % found)
    s.preset_state = s.host.save_while_open(s, "at-preset")


def reset_output(s):
    """A double click sends the fader back to 0 dB (a change the preset has to undo); again, it stays."""
    fader = s.control("output.fader")
    point = (fader[0] + fader[2] // 2, fader[1] + (fader[3] - 20) // 3)

    def double_click(p):
        xdotool("mousemove", "--sync", p[0], p[1])
        xdotool("click", "--repeat", 2, "--delay", 80, 1)
    if not s.click_until(lambda: point, lambda: s.changed(fader, s.preset_fader, 0.02), press=double_click):
        raise StepFailed("the output fader did not go back to 0 dB on a double click")


def load_preset(s):
    """Opens the browser, double-clicks the preset it marks: the fader shows the preset's level again."""
    panel = s.control("presets")
    closed = s.keep_steady(panel, "presets-closed")
    s.click(s.centre("header.presets"))
    if not wait_for(lambda: s.changed(panel, closed, 0.05)):
        raise StepFailed("no preset browser opened from \"...\"")
    # Once it has listed the folders the browser marks the instance's preset (in a family folder:
    # the second column) in the selection's gold.
    column = s.control("presets.column.2")

    def marked():
        if not s.screen.grab():
            return None
        box = s.screen.colour_box(GOLD, "15%", column)
        return box if box is not None and box[3] < PRESET_ROW_HEIGHT else None
    box = wait_for(marked)
    if not box:
        raise StepFailed("the browser's second column %s marks no preset" % (column,))
    row = (box[1] - column[1]) // PRESET_ROW_HEIGHT
    point = (column[0] + column[2] // 2, column[1] + row * PRESET_ROW_HEIGHT + PRESET_ROW_HEIGHT // 2)
    s.notes.append("the browser marks row %d of its second column, at %s" % (row, point))
    xdotool("mousemove", "--sync", point[0], point[1])
    xdotool("click", "--repeat", 2, "--delay", 80, 1)
    fader = s.control("output.fader")
    if not wait_for(lambda: s.screen.grab() and s.screen.difference(fader, s.preset_fader) < 0.01):
        raise StepFailed("the output fader does not show the preset's level after a double click on %s in the "
                         "browser (difference %.3f)" % (s.preset_file, s.screen.difference(fader, s.preset_fader)))
    if not wait_for(lambda: s.screen.grab() and s.screen.difference(panel, closed) < 0.02):
        raise StepFailed("the preset browser stayed open after loading a preset")


def steps(s):
    """The session, one entry a step: (name, function of the session)."""
    if s.host.short_session:
        return [("find the stage items", find_items), ("drag the source", drag_source),
                ("move the output fader", move_output_fader)]
    listed = []
    if s.host.window_takes_screen():
        # The window manager keeps the window maximised, and the editor takes the largest size that
        # fits: a size button cannot make it smaller there.
        s.notes.append("the window fills the screen: the editor keeps %dx%d" % s.editor[2:])
        s.expected_size = s.editor[2:]
    else:
        listed += [("resize to S", lambda s: resize(s, "S")), ("resize to L", lambda s: resize(s, "L"))]
        s.expected_size = SIZES["L"]
    if len(set(s.host.groups)) > 1:
        # Only groups that hold an instance can be chosen.
        listed.append(("switch groups", switch_groups))
    listed += [
        ("find the stage items", find_items),
        ("drag the source", drag_source),
        ("turn the source", lambda s: turn(s, "source", (0, 16), (40, 0), 30)),
        ("drag the array", drag_array),
        ("turn the array", lambda s: turn(s, "array", (0, -16), (-40, 0), 30)),
        ("zoom in", zoom_in),
        ("rename an instance", rename),
        ("recolour an instance", recolour),
    ]
    if s.host.num_instances >= 2:
        listed += [("reorder the list", reorder),
                   ("solo", lambda s: press(s, "solo", 1)), ("mute", lambda s: press(s, "mute", 2))]
    else:
        # Muted, the one instance would render silence: it is muted and let go again.
        listed += [("solo", lambda s: press(s, "solo", 1)), ("mute", lambda s: press(s, "mute", 1)),
                   ("unmute", lambda s: press(s, "mute", 1))]
    listed += [
        ("close and reopen", reopen),
        ("choose a room", lambda s: choose(s, "room")),
        ("choose a seating plan", lambda s: choose(s, "seating")),
        ("choose a technique", lambda s: choose(s, "technique")),
        ("move a microphone's fader", lambda s: s.drag_fader("mixer.1.fader", 40)),
        ("move the output fader", move_output_fader),
        ("turn the room gain", turn_room_gain),
    ]
    if s.host.saves_while_open:
        listed.append(("keys after clicks", keys_after_clicks))
    listed += [
        ("save a preset", save_preset),
        ("reset the output level", reset_output),
        ("load the preset", load_preset),
    ]
    return listed


# --- checking the saved state ---------------------------------------------------------------------
def render(options, state_file, work):
    home = os.path.join(work, "render-home")
    os.makedirs(os.path.join(home, ".config"), exist_ok=True)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
    result = run([options.testhost, "--vst3", options.vst3, "--lv2", options.lv2, "--uri", options.uri,
                  "--render-state", state_file], env=env)
    values, numbers = {}, {}
    for line in result.stdout.splitlines():
        words = line.split(" ")
        if line.startswith("saved instance ") or line.startswith("saved group "):
            values[words[1] + "." + words[2]] = " ".join(words[3:])
        elif line.startswith("saved microphones technique "):
            values["technique"] = words[3]
        elif line.startswith("saved mixer channel "):
            # saved mixer channel 1 gain -17.5 pan 0 solo 0 mute 0
            for name, value in zip(words[4::2], words[5::2]):
                values["mixer.%s.%s" % (words[3], name)] = value
        elif line.startswith("saved source at"):
            n = [float(t) for t in line.replace("(", " ").replace(")", " ").replace(",", " ").split()
                 if t.lstrip("-").replace(".", "", 1).replace("e-", "", 1).isdigit()]
            numbers["source"] = n[0:3]
            numbers["capsules"] = n[3:9]
        elif line.startswith("saved source facing"):
            n = [float(t) for t in line.replace("(", " ").replace(")", " ").replace(",", " ").split()
                 if t.lstrip("-").replace(".", "", 1).replace("e-", "", 1).isdigit()]
            numbers["facing"] = n[0:3]
            numbers["axes"] = n[3:9]
    return result, values, numbers


def check_state(options, session, initial, final):
    """The final state against the first: every change the session made, and its sound."""
    work = session.work
    ok = True
    first_result, _, first = render(options, initial, work)
    result, values, numbers = render(options, final, work)
    log(result.stdout)
    if result.returncode != 0:
        log("FAIL: the saved state does not render as its scene says (above)")
        ok = False

    def expect(condition, what):
        nonlocal ok
        log(("PASS: " if condition else "FAIL: ") + what)
        ok = ok and condition

    if "source" not in numbers or "source" not in first:
        expect(False, "the states hold a source and an array:\n" + first_result.stdout + result.stdout)
        return False
    dx = numbers["source"][0] - first["source"][0]
    dy = numbers["source"][1] - first["source"][1]
    # 100 px right and 40 px up at 20 px a metre.
    expect(abs(dx - 5) <= 0.15 and abs(dy - 2) <= 0.15, "the source moved by (%.2f, %.2f) m, dragged (5, 2)" % (dx, dy))
    expect(abs(numbers["facing"][0] - first["facing"][0]) > 0.3,
           "the source turned: facing %s, was %s" % (numbers["facing"], first["facing"]))
    centre = lambda c: ((c[0] + c[3]) / 2, (c[1] + c[4]) / 2)
    ax, ay = centre(numbers["capsules"])
    bx, by = centre(first["capsules"])
    expect(abs(ax - bx + 3) <= 0.15 and abs(ay - by - 1) <= 0.15,
           "the array moved by (%.2f, %.2f) m, dragged (-3, 1)" % (ax - bx, ay - by))
    expect(any(abs(a - b) > 0.3 for a, b in zip(numbers["axes"], first["axes"])),
           "the array turned: capsules facing %s, were %s" % (numbers["axes"], first["axes"]))
    spacing = lambda c: ((c[0] - c[3]) ** 2 + (c[1] - c[4]) ** 2 + (c[2] - c[5]) ** 2) ** 0.5
    expect(abs(spacing(first["capsules"]) - 0.25) <= 0.005 and abs(spacing(numbers["capsules"]) - 0.3) <= 0.005,
           "the chosen technique's capsules are %.3f m apart, the first one's %.3f m (0.3 and 0.25)" %
           (spacing(numbers["capsules"]), spacing(first["capsules"])))
    expectations = [
        ("group.UiSz", lambda v: v.split()[2:] == [str(n) for n in session.expected_size],
         "the editor's size %d x %d" % session.expected_size),
        ("group.UiZo", lambda v: v == "30", "the stage's zoom 30 px a metre"),
        ("group.RoID", lambda v: v == str(fourcc("CoHB")), "the room chosen next to the first (CoHB)"),
        ("group.Seat", lambda v: v == "1", "the seating plan chosen next to none"),
        ("instance.PiNa", lambda v: v == NEW_NAME, "the name " + NEW_NAME),
        ("instance.PiCo", lambda v: v.lower() == PICKED, "the colour " + PICKED),
        ("instance.PiSo", lambda v: v in ("1", "true"), "solo on"),
        ("technique", lambda v: v == str(TECHNIQUE_AFTER_DEFAULT),
         "the technique chosen next to the first (%d)" % TECHNIQUE_AFTER_DEFAULT),
        # 40 px down a fader from 0 dB is far more than a decibel; the other microphone stays.
        ("mixer.1.gain", lambda v: float(v) < -1.0, "the first microphone's level pulled down"),
        ("mixer.2.gain", lambda v: float(v) == 0.0, "the second microphone's level untouched"),
        # Back to 0 dB before the preset was loaded: only the preset brings the lower level back.
        ("instance.PiOG", lambda v: float(v) < -1.0, "the output level pulled down, as the preset holds it"),
        # Turned up; the render above predicts the level with it.
        ("group.GOLv", lambda v: float(v) > 0.5, "the room gain turned up"),
    ]
    if session.preset_state:
        _, at_preset, _ = render(options, session.preset_state, work)
        expectations.append(("instance.PiOG", lambda v: v == at_preset.get("instance.PiOG"),
                             "the output level as it was when the preset was saved (%s)" %
                             at_preset.get("instance.PiOG")))
    for key, accept, what in expectations + session.host.extra_expectations():
        value = values.get(key)
        expect(value is not None and accept(value), "saved %s: %s" % (what, value))
    return ok


def check_short_state(options, session, initial, final):
    """The short session's state against the first: the source dragged and the output level pulled down."""
    ok = True
    _, first_values, first = render(options, initial, session.work)
    result, values, numbers = render(options, final, session.work)
    log(result.stdout)

    def expect(condition, what):
        nonlocal ok
        log(("PASS: " if condition else "FAIL: ") + what)
        ok = ok and condition

    if "source" not in numbers or "source" not in first:
        expect(False, "the states hold a source:\n" + result.stdout)
        return False
    dx = numbers["source"][0] - first["source"][0]
    dy = numbers["source"][1] - first["source"][1]
    expect(abs(dx - 5) <= 0.15 and abs(dy - 2) <= 0.15, "the source moved by (%.2f, %.2f) m, dragged (5, 2)" % (dx, dy))
    before, after = first_values.get("instance.PiOG"), values.get("instance.PiOG")
    expect(before is not None and after is not None and float(before) == 0.0 and float(after) < -1.0,
           "saved output level pulled down from 0 dB: %s, was %s" % (after, before))
    for what, check in session.host.extra_checks(values):
        expect(check, what)
    return ok


# --- hosts ----------------------------------------------------------------------------------------
class Standalone:
    """The Standalone: closing its window saves its state, starting it again restores it."""
    groups = [1]
    num_instances = 1
    short_session = False
    saves_while_open = False  # it saves only when it closes

    def __init__(self, options, work):
        self.options = options
        self.work = work
        self.home = os.path.join(work, "home")
        os.makedirs(self.home)
        self.settings = os.path.join(self.home, ".config", "Lumaris 2.settings")
        self.process = None
        self.window = None
        self.log = os.path.join(work, "app.log")

    def open_editor(self, session):
        with open(self.log, "a") as log_file:
            self.process = subprocess.Popen([self.options.app], env=host_environment(self.work, self.home),
                                            stdout=log_file, stderr=subprocess.STDOUT)

        def window():
            if self.process.poll() is not None:
                raise StepFailed("the Standalone exited with %s" % self.process.returncode)
            # Shown: JUCE may hold another, unmapped window of the same name.
            found = run(["xdotool", "search", "--onlyvisible", "--name", "^Lumaris 2$"]).stdout.split()
            return found[0] if found else None
        self.window = wait_for(window, START_LIMIT)
        if self.window is None:
            raise StepFailed("no window titled \"Lumaris 2\"")

    def close_editor(self, session):
        # The window's own close button, at the right end of its title bar; a click that comes while
        # the window is busy may be lost, so it is repeated now and then. Its place is read at each
        # try: a busy window manager may report no size for a moment.
        last_click = 0.0
        geometry = None

        def closed():
            nonlocal last_click, geometry
            if self.process.poll() is not None:
                return True
            if time.monotonic() - last_click > 2.0:
                g = self.sized_geometry()
                if g:
                    geometry = g
                    xdotool("mousemove", "--sync", g[0] + g[2] - 18, g[1] + 13)
                    xdotool("click", 1)
                    last_click = time.monotonic()
            return False
        if not wait_for(closed, START_LIMIT):
            raise StepFailed("the Standalone did not close with its close button at %s" % (geometry,))
        session.editor = None

    def geometry(self):
        return window_geometry(self.window)

    def sized_geometry(self):
        """The window's place, or None while a busy window manager reports it at no size."""
        g = self.geometry()
        return g if g[2] > 0 and g[3] > 0 else None

    def window_takes_screen(self):
        g = wait_for(self.sized_geometry, START_LIMIT)
        return g is not None and g[2] >= 1900 and g[3] >= 1150

    def describe(self):
        return "Standalone window %s at %s" % (self.window, self.window and self.geometry())

    def save(self, session, name):
        """Closes the Standalone and keeps the state it saved."""
        self.close_editor(session)
        kept = os.path.join(session.work, name + ".settings")
        if not os.path.exists(self.settings):
            raise StepFailed("the Standalone saved no settings file")
        shutil.copy(self.settings, kept)
        return kept

    def extra_expectations(self):
        return [("instance.PiMu", lambda v: v in ("0", "false"), "mute off again")]

    def find_preset(self, name):
        return find_file(self.home, name)

    def save_while_open(self, session, name):
        # Its state is saved only when it closes.
        return None

    def take_gestures(self):
        pass

    def check_gestures(self, session, parameter):
        # The Standalone is its own host: it reports nothing of them.
        pass

    def check_project_changed(self, edit):
        pass

    def stop(self):
        if self.process is not None and self.process.poll() is None:
            self.process.kill()
            self.process.wait()


class TestHost:
    """The test host holding several instances in one process; the first instance's editor is driven."""
    groups = [1, 3, 5]
    num_instances = 3
    short_session = False
    saves_while_open = True

    def __init__(self, options, work):
        self.options = options
        self.work = work
        self.home = home = os.path.join(work, "home")
        os.makedirs(os.path.join(home, ".config"))
        self.process = subprocess.Popen(
            [options.testhost, "--vst3", options.vst3, "--lv2", options.lv2, "--uri", options.uri,
             "--session", ",".join(map(str, self.groups))],
            env=host_environment(work, home),
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        self.last_open = None
        self.answer("ready")

    def answer(self, expected):
        # The pipe's read blocks; the test's own time-out is the limit for a host that hangs.
        line = self.process.stdout.readline().strip()
        while line and not line.startswith(expected) and not line.startswith("error"):
            line = self.process.stdout.readline().strip()
        if not line.startswith(expected):
            raise StepFailed("the test host answered %r, waiting for %r" % (line, expected))
        return line

    def command(self, text, expected):
        self.process.stdin.write(text + "\n")
        self.process.stdin.flush()
        return self.answer(expected)

    def open_editor(self, session):
        self.last_open = self.command("open", "opened")

    def close_editor(self, session):
        self.command("close", "closed")

    def window_takes_screen(self):
        return False

    def describe(self):
        return "test host editor %s" % self.last_open

    def save(self, session, name):
        return os.path.join(self.save_folder(session, name), "instance-1.state")

    def save_folder(self, session, name):
        """Every instance's state, one file each, in a new folder."""
        folder = os.path.join(session.work, name)
        self.command("save " + folder, "saved")
        return folder

    def extra_expectations(self):
        return []

    def find_preset(self, name):
        return find_file(self.home, name)

    def save_while_open(self, session, name):
        return self.save(session, name)

    def take_gestures(self):
        return self.command("gestures", "gestures").split()[1:]

    def check_gestures(self, session, parameter):
        """The host saw a whole gesture on the parameter: its begin, at least one value, its end, in
        that order and nothing of it after the end. The end may reach the host after the release."""
        events = []

        def ended():
            events.extend(e for e in self.take_gestures() if e.split(":")[1] == parameter)
            return events and events[-1] == "end:" + parameter
        wait_for(ended, pause=0.2)
        log("  the host saw: %s" % " ".join(events))
        kinds = [e.split(":")[0] for e in events]
        whole = (len(kinds) >= 3 and kinds[0] == "begin" and kinds[-1] == "end"
                 and all(k == "value" for k in kinds[1:-1]))
        if not whole:
            raise StepFailed("the host did not see one whole gesture (begin, values, end) on %s: %s" %
                             (parameter, " ".join(events) or "nothing"))

    def check_project_changed(self, edit):
        """The host heard that its project changed, as a host that asks "save changes?" goes by it."""
        events = []

        def heard():
            events.extend(self.take_gestures())
            return "changed:project" in events
        if not wait_for(heard, pause=0.2):
            raise StepFailed("the host did not hear that %s changed its project: %s" %
                             (edit, " ".join(events) or "nothing"))

    def stop(self):
        if self.process.poll() is None:
            try:
                self.process.stdin.close()
                self.process.wait(timeout=60)
            except (subprocess.TimeoutExpired, BrokenPipeError):
                self.process.kill()
                self.process.wait()


class HeldDragsTestHost(TestHost):
    """The test host with two instances in group 1 and one in group 2, for drags held while a key that
    would show group 2 is pressed."""
    groups = [1, 1, 2]
    num_instances = 3


class Jalv:
    """The LV2 in jalv.gtk3 on a JACK server (tests/host/with_jack_dummy.sh): its editor sits below
    jalv's menu bar, and the menu's File > Save writes a state folder through a GTK folder dialog."""
    groups = [1]
    num_instances = 1
    short_session = True
    saves_while_open = False
    MENU_FILE = (20, 12)  # "File" on the menu bar, from the window's corner
    MENU_SAVE = (30, 12)  # "Save", the first entry, from the opened menu's corner

    def __init__(self, options, work):
        self.options = options
        self.work = work
        self.home = os.path.join(work, "home")
        os.makedirs(os.path.join(self.home, ".config"))
        self.process = None
        self.window = None
        self.log = os.path.join(work, "jalv.log")

    def windows(self, name):
        return run(["xdotool", "search", "--onlyvisible", "--name", name]).stdout.split()

    def open_editor(self, session):
        env = dict(host_environment(self.work, self.home), LV2_PATH=self.options.lv2)
        with open(self.log, "a") as log_file:
            # jalv wants its standard input open.
            self.process = subprocess.Popen(["jalv.gtk3", "--jack-name", "lumsession", self.options.uri], env=env,
                                            stdin=subprocess.PIPE, stdout=log_file, stderr=subprocess.STDOUT)

        def window():
            if self.process.poll() is not None:
                raise StepFailed("jalv.gtk3 exited with %s" % self.process.returncode)
            found = self.windows("^Lumaris 2$")
            return found[0] if found else None
        self.window = wait_for(window, START_LIMIT)
        if self.window is None:
            raise StepFailed("no jalv window titled \"Lumaris 2\"")

    def geometry(self, window):
        return window_geometry(window)

    def save(self, session, name):
        """File > Save, the folder's path typed into the dialog; returns the state file jalv wrote."""
        folder = os.path.join(session.work, name)
        x, y, _, _ = self.geometry(self.window)
        before = set(self.windows(""))
        last_click = [0.0]

        def menu():
            # A click that comes while jalv is busy may be lost: it is repeated now and then.
            if time.monotonic() - last_click[0] > 3.0:
                xdotool("key", "Escape")
                session.click((x + self.MENU_FILE[0], y + self.MENU_FILE[1]))
                last_click[0] = time.monotonic()
            opened = [w for w in self.windows("") if w not in before and 60 <= self.geometry(w)[2] <= 400]
            return opened[-1] if opened else None
        opened = wait_for(menu)
        if not opened:
            raise StepFailed("jalv's File menu did not open on a click at %s" % (self.MENU_FILE,))
        mx, my, _, _ = self.geometry(opened)
        session.click((mx + self.MENU_SAVE[0], my + self.MENU_SAVE[1]))
        dialog = wait_for(lambda: self.windows("^Save State$"))
        if not dialog:
            raise StepFailed("no \"Save State\" dialog opened from File > Save (menu at %s)" %
                             (self.geometry(opened),))
        session.notes.append("jalv's save dialog %s at %s" % (dialog[-1], self.geometry(dialog[-1])))
        # The dialog's name field has the keyboard; a full path there names the folder to create.
        xdotool("windowfocus", "--sync", dialog[-1])
        xdotool("key", "ctrl+a")
        xdotool("type", "--delay", 30, folder)
        # Return may only close the path completion's popup: the dialog's Save button, at its bottom
        # right corner, is clicked now and then until the dialog goes.
        xdotool("key", "Return")
        state = os.path.join(folder, "state.ttl")
        last_click[0] = time.monotonic()

        def written():
            open_dialog = self.windows("^Save State$")
            if open_dialog and time.monotonic() - last_click[0] > 3.0:
                dx, dy, dw, dh = self.geometry(open_dialog[-1])
                session.click((dx + dw - 54, dy + dh - 44))
                last_click[0] = time.monotonic()
            # The folder's files appear before they are written in full.
            if not os.path.exists(state) or self.windows("^Save State$"):
                return None
            with open(state) as f:
                text = f.read()
            return text if "StateString" in text and text.rstrip().endswith(".") else None
        text = wait_for(written)
        if not text:
            raise StepFailed("jalv wrote no state folder %s from its dialog" % folder)
        return state

    def close_editor(self, session):
        pass

    def window_takes_screen(self):
        return True

    def describe(self):
        return "jalv window %s at %s" % (self.window, self.window and self.geometry(self.window))

    def extra_checks(self, values):
        return []

    def take_gestures(self):
        pass

    def check_gestures(self, session, parameter):
        pass

    def check_project_changed(self, edit):
        pass

    def stop(self):
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def check_other_instance(options, session, folder_file, instance, accept, what):
    path = os.path.join(os.path.dirname(folder_file), "instance-%d.state" % instance)
    _, values, _ = render(options, path, session.work)
    ok = all(key in values and test(values[key]) for key, test in accept)
    log(("PASS: " if ok else "FAIL: ") + what + " (saved %s)" % {k: values.get(k) for k, _ in accept})
    return ok


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("host", choices=["standalone", "testhost", "jalv", "held-drags"])
    parser.add_argument("--app")
    for name in ("testhost", "snapshot", "vst3", "lv2", "uri", "out"):
        parser.add_argument("--" + name, required=True)
    options = parser.parse_args()
    for tool in ("xdotool", "import", "convert", "compare"):
        if shutil.which(tool) is None:
            log("FAIL: %s is not installed" % tool)
            return 1
    if not os.environ.get("DISPLAY"):
        log("FAIL: no X display (run under tests/host/under_xvfb.sh)")
        return 1

    work = tempfile.mkdtemp()
    host = None
    try:
        host = {"standalone": Standalone, "testhost": TestHost, "jalv": Jalv,
                "held-drags": HeldDragsTestHost}[options.host](options, work)
        session = Session(options, host, work)
        ok = True
        try:
            session.step("open the editor", open_editor)
            holder = {}
            if options.host == "standalone":
                # The untouched state, to measure the session's moves against; then the session.
                session.step("save the untouched state", lambda s: holder.update(initial=host.save(s, "initial")))
                session.step("open the editor again", open_editor)
            elif options.host == "held-drags":
                # Each held control is a case of its own: one that fails is named, and the next starts
                # from the second instance again.
                failed = []
                for name, action in held_drag_steps(session):
                    try:
                        session.step(name, action)
                    except StepFailed:
                        if not name.startswith("hold"):
                            raise
                        failed.append(name)
                        session.step("select the second instance again", reselect_second)
                if failed:
                    log("FAIL: %d held drags: %s" % (len(failed), ", ".join(failed)))
                    return 1
                log("PASS: drags held while keys were pressed; screenshots in %s" % options.out)
                return 0
            elif options.host == "jalv":
                session.step("save the untouched state", lambda s: holder.update(initial=host.save(s, "initial")))
            else:
                holder["initial"] = host.save(session, "initial")
            for name, action in steps(session):
                session.step(name, action)
            session.step("save the state", lambda s: holder.update(final=host.save(s, "final")))
        except StepFailed:
            return 1
        if host.short_session:
            ok = check_short_state(options, session, holder["initial"], holder["final"])
        else:
            ok = check_state(options, session, holder["initial"], holder["final"])
        if options.host == "testhost":
            # The list counts places from 1.
            ok = check_other_instance(options, session, holder["final"], 2,
                                      [("instance.PiMu", lambda v: v in ("1", "true")),
                                       ("instance.PoSi", lambda v: v == "1")],
                                      "the second instance is muted and first in the list") and ok
            ok = check_other_instance(options, session, holder["final"], 1,
                                      [("instance.PoSi", lambda v: v == "2")],
                                      "the first instance is second in the list") and ok
        log(("PASS" if ok else "FAIL") + ": a session in the %s; screenshots in %s" % (options.host, options.out))
        return 0 if ok else 1
    finally:
        if host is not None:
            host.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

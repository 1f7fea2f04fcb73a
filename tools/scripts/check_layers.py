#!/usr/bin/env python3
"""Fails when a source under src/ includes against the layer order (see docs/architecture.md, "Layers").

A file may include from its own layer or from a lower one. Generated headers (BinaryData.h) sit below
everything. An upward edge the design cannot avoid would be listed in EXCEPTIONS by file and header, with
its reason; an exception that no longer occurs fails too, so that the list stays the truth.
JUCE's modules are checked per layer too: its GUI modules only from the editor up, juce_graphics only
where a layer draws or stores shapes. Every source lies in a layer.

The build links each layer with only those below it (CMakeLists.txt), which catches the calls that no
include shows; it takes the order from here:

Usage: check_layers.py [SRC_DIR]   (default: the src/ beside tools/)
       check_layers.py --order     (the layers from the bottom, one a line)
"""

import os
import re
import sys

# From the top: a folder of src/ is a layer.
LAYERS = [
    "plugin",
    "ui",
    "processor",
    "shell",
    "engine",
    "scene",
    "rooms",
    "geometry",
    "dsp",
    "framework",
    "parameters",
]

# Folders of src/ that hold no code of a layer.
NOT_LAYERS = {"resources"}

# JUCE's modules that build windows and widgets: from the editor up only.
GUI_MODULES = {"juce_gui_basics", "juce_gui_extra", "juce_audio_utils", "juce_opengl"}
LOWEST_GUI_LAYER = "ui"

# The layers below the editor that draw or store shapes (room pictures, seating plans) may use juce_graphics.
DRAWING_LAYERS = {"rooms"}

GENERATED = {"BinaryData.h"}

# (including file, included header): why the design needs the upward edge. Empty: every layer gets what
# it needs from above handed down (an interface it declares, values it is given).
EXCEPTIONS = {}

# Quoted includes, and bracketed ones that name a file under src/ (others are the system's).
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')


def layer_of(path):
    top = path.split("/")[0]
    return LAYERS.index(top) if top in LAYERS else None


def module_problem(layer, module):
    """Why a layer may not include a JUCE module, or None."""
    if module in GUI_MODULES and layer > LAYERS.index(LOWEST_GUI_LAYER):
        return "a GUI module below %s" % LOWEST_GUI_LAYER
    if module == "juce_graphics" and layer > LAYERS.index(LOWEST_GUI_LAYER) and LAYERS[layer] not in DRAWING_LAYERS:
        return "a layer below %s that draws nothing (DRAWING_LAYERS)" % LOWEST_GUI_LAYER
    return None


def sources(src):
    for folder, _, names in os.walk(src):
        for name in sorted(names):
            if name.endswith((".h", ".cpp")):
                full = os.path.join(folder, name)
                yield os.path.relpath(full, src).replace(os.sep, "/"), full


def resolve(src, including, header):
    """The header as a path under src/: includes are written from src/, or beside the including file."""
    for candidate in (header, os.path.join(os.path.dirname(including), header)):
        candidate = os.path.normpath(candidate).replace(os.sep, "/")
        if os.path.isfile(os.path.join(src, candidate)):
            return candidate
    return None


def check(src, exceptions=EXCEPTIONS):
    """Returns the list of problems, one line each."""
    problems = []
    used = set()
    for rel, full in sources(src):
        own = layer_of(rel)
        if own is None:
            if rel.split("/")[0] not in NOT_LAYERS:
                problems.append("%s: in no layer (LAYERS)" % rel)
            continue
        with open(full, encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                quoted, header = match.group(1) == '"', match.group(2)
                if header in GENERATED:
                    continue
                where = "%s:%d includes %s" % (rel, number, header)
                module = header.split("/")[0]
                if not quoted and module.startswith("juce_"):
                    why = module_problem(own, module)
                    if why is not None:
                        problems.append("%s: %s" % (where, why))
                    continue
                target = resolve(src, rel, header)
                if target is None:
                    if quoted:
                        problems.append(where + ": not found under src/")
                    continue
                if (rel, target) in exceptions:
                    used.add((rel, target))
                    continue
                theirs = layer_of(target)
                if theirs is not None and theirs < own:
                    problems.append("%s: %s is above %s" % (where, target.split("/")[0], rel.split("/")[0]))
    for stale in sorted(set(exceptions) - used):
        problems.append("exception no longer needed, remove it from %s: %s includes %s"
                        % (os.path.basename(__file__), stale[0], stale[1]))
    return problems


def main(argv):
    if argv[1:] == ["--order"]:
        print("\n".join(reversed(LAYERS)))
        return 0
    src = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src")
    problems = check(os.path.abspath(src))
    for p in problems:
        print(p)
    if problems:
        print("%d include(s) against the layer order (docs/architecture.md, \"Layers\")" % len(problems))
        return 1
    print("every include follows the layer order (%d named exceptions)" % len(EXCEPTIONS))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""The layer check on small trees: it must fail on an include against the order, and only then."""

import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

# name, files (path under src: text), exceptions, expected problem fragments (empty: passes)
CASES = [
    ("engine includes the editor", {"engine/A.h": '#include "ui/B.h"', "ui/B.h": ""}, {}, ["ui is above engine"]),
    ("framework includes the processor",
     {"framework/A.cpp": '#include "processor/B.h"', "processor/B.h": ""}, {}, ["processor is above framework"]),
    ("dsp includes a room", {"dsp/A.cpp": '#include "rooms/B.h"', "rooms/B.h": ""}, {}, ["rooms is above dsp"]),
    ("bracketed include of our own header",
     {"scene/A.h": "#include <engine/B.h>", "engine/B.h": ""}, {}, ["engine is above scene"]),
    ("include beside the file, upward",
     {"rooms/A.cpp": '#include "../ui/B.h"', "ui/B.h": ""}, {}, ["ui is above rooms"]),
    ("the parameter table includes the framework",
     {"parameters/A.h": '#include "framework/B.h"', "framework/B.h": ""}, {}, ["framework is above parameters"]),
    ("a quoted include that does not exist", {"dsp/A.h": '#include "dsp/Gone.h"'}, {}, ["not found"]),
    ("an exception that no longer occurs", {"dsp/A.h": ""}, {("dsp/A.h", "ui/B.h"): "gone"},
     ["exception no longer needed"]),
    ("downward includes", {"ui/A.h": '#include "engine/B.h"\n#include "dsp/C.h"', "engine/B.h": '#include "dsp/C.h"',
                           "dsp/C.h": '#include "framework/D.h"', "framework/D.h": ""}, {}, []),
    ("a room includes the scene", {"rooms/A.h": '#include "scene/B.h"', "scene/B.h": ""}, {},
     ["scene is above rooms"]),
    ("the geometry includes a room", {"geometry/A.h": '#include "rooms/B.h"', "rooms/B.h": ""}, {},
     ["rooms is above geometry"]),
    ("the scene includes rooms and geometry, rooms the geometry",
     {"scene/A.h": '#include "rooms/B.h"\n#include "geometry/C.h"', "rooms/B.h": '#include "geometry/C.h"',
      "geometry/C.h": ""}, {}, []),
    ("anyone includes the parameter table",
     {"framework/A.cpp": '#include "parameters/P.h"', "dsp/B.h": '#include "parameters/P.h"', "parameters/P.h": ""},
     {}, []),
    ("a named exception", {"rooms/A.cpp": '#include "ui/B.h"', "ui/B.h": ""}, {("rooms/A.cpp", "ui/B.h"): "why"},
     []),
    ("generated and system headers", {"dsp/A.cpp": '#include "BinaryData.h"\n#include <vector>'}, {}, []),
    ("the shell includes the processor", {"shell/A.cpp": '#include "processor/B.h"', "processor/B.h": ""}, {},
     ["processor is above shell"]),
    ("the engine includes the shell", {"engine/A.h": '#include "shell/B.h"', "shell/B.h": ""}, {},
     ["shell is above engine"]),
    ("the processor and the editor include the shell",
     {"processor/A.h": '#include "shell/C.h"', "ui/B.h": '#include "shell/C.h"', "shell/C.h": ""}, {}, []),
    ("a source in a folder that is no layer", {"gadgets/A.cpp": "", "resources/B.h": ""}, {}, ["in no layer"]),
    ("GUI modules below the editor",
     {"framework/A.h": "#include <juce_gui_basics/juce_gui_basics.h>",
      "engine/B.h": "#include <juce_gui_extra/juce_gui_extra.h>",
      "processor/C.h": "#include <juce_audio_utils/juce_audio_utils.h>"}, {},
     ["a GUI module below ui"] * 3),
    ("juce_graphics in a layer that draws nothing",
     {"scene/A.h": "#include <juce_graphics/juce_graphics.h>", "parameters/B.cpp": "#include <juce_graphics/juce_graphics.h>"},
     {}, ["draws nothing"] * 2),
    ("JUCE's modules where they belong",
     {"ui/A.h": "#include <juce_gui_basics/juce_gui_basics.h>", "plugin/B.cpp": "#include <juce_gui_extra/juce_gui_extra.h>",
      "rooms/C.h": "#include <juce_graphics/juce_graphics.h>", "dsp/D.h": "#include <juce_audio_basics/juce_audio_basics.h>",
      "shell/E.h": "#include <juce_audio_processors/juce_audio_processors.h>"}, {}, []),
]


class LayerCheck(unittest.TestCase):
    def test_cases(self):
        for name, files, exceptions, expected in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as src:
                for path, text in files.items():
                    os.makedirs(os.path.join(src, os.path.dirname(path)), exist_ok=True)
                    with open(os.path.join(src, path), "w") as f:
                        f.write(text + "\n")
                problems = check_layers.check(src, exceptions)
                self.assertEqual(len(problems), len(expected), problems)
                for fragment, problem in zip(expected, problems):
                    self.assertIn(fragment, problem)

    def test_exit_code_and_report(self):
        with tempfile.TemporaryDirectory() as src:
            os.makedirs(os.path.join(src, "engine"))
            os.makedirs(os.path.join(src, "ui"))
            with open(os.path.join(src, "engine", "A.h"), "w") as f:
                f.write('#include "ui/B.h"\n')
            open(os.path.join(src, "ui", "B.h"), "w").close()
            with contextlib.redirect_stdout(io.StringIO()) as out:
                self.assertEqual(check_layers.main(["check_layers.py", src]), 1)
            self.assertIn("engine/A.h:1 includes ui/B.h", out.getvalue())

    def test_order_for_the_build(self):
        # The build makes a library of each line, each linked with those printed before it.
        with contextlib.redirect_stdout(io.StringIO()) as out:
            self.assertEqual(check_layers.main(["check_layers.py", "--order"]), 0)
        order = out.getvalue().split()
        self.assertEqual(order, list(reversed(check_layers.LAYERS)))
        self.assertEqual((order[0], order[-1]), ("parameters", "plugin"))
        self.assertLess(order.index("shell"), order.index("processor"))


if __name__ == "__main__":
    unittest.main()

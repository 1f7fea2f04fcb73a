#!/usr/bin/env python3
"""Fails when a shipped format exports more than its host looks up, or misses an entry point.

Reads each file's dynamic symbol table (nm -D --defined-only) and names every symbol that is neither one
of the format's entry points nor a copy of a system library's object (a copy relocation, which nm shows
with the library's version, e.g. "@GLIBCXX_3.4": the executable holds it for the library, it is not
ours), or in a sanitizer build the sanitizer runtime's.
Usage: check_exports.py [--vst3 FILE] [--lv2 FILE] [--standalone FILE]
"""
import argparse
import re
import subprocess
import sys

# What each format's hosts look up by name. JUCE's LV2 Turtle helper finds the plug-in through
# lv2_descriptor too.
ENTRY_POINTS = {
    "vst3": {"GetPluginFactory", "ModuleEntry", "ModuleExit"},
    "lv2": {"lv2_descriptor", "lv2ui_descriptor"},
    "standalone": set(),
}
SYSTEM_VERSION = re.compile(r"@@?(GLIBC|GLIBCXX|CXXABI|GCC)_[0-9.]+$")
# In the sanitizer builds, the runtime's own objects an executable holds for it (unversioned).
SANITIZER_RUNTIME = re.compile(r"^__(asan|ubsan|tsan|lsan|sanitizer)_")


def exported(path):
    out = subprocess.run(["nm", "-D", "--defined-only", path], capture_output=True, text=True)
    if out.returncode != 0:
        sys.exit(f"FAIL: nm -D {path}: {out.stderr.strip()}")
    names = []
    for line in out.stdout.splitlines():
        fields = line.split()
        if len(fields) >= 3:
            names.append((fields[1], fields[2]))
    return names


def check(fmt, path):
    expected = ENTRY_POINTS[fmt]
    symbols = exported(path)
    names = {name for _, name in symbols}
    extra = sorted(f"{kind} {name}" for kind, name in symbols
                   if name not in expected and not SYSTEM_VERSION.search(name)
                   and not SANITIZER_RUNTIME.match(name))
    missing = sorted(expected - names)
    for name in missing:
        print(f"FAIL: {fmt} ({path}) does not export its entry point {name}")
    if extra:
        print(f"FAIL: {fmt} ({path}) exports {len(extra)} symbols beyond its entry points:")
        for line in extra:
            print(f"    {line}")
    if not missing and not extra:
        print(f"ok: {fmt} exports {', '.join(sorted(expected)) or 'nothing of its own'}"
              f" ({len(symbols)} defined dynamic symbols)")
    return not missing and not extra


def main():
    parser = argparse.ArgumentParser()
    for fmt in ENTRY_POINTS:
        parser.add_argument(f"--{fmt}")
    args = parser.parse_args()
    files = [(fmt, getattr(args, fmt)) for fmt in ENTRY_POINTS if getattr(args, fmt)]
    if not files:
        parser.error("no file to check")
    results = [check(fmt, path) for fmt, path in files]
    sys.exit(0 if all(results) else 1)


if __name__ == "__main__":
    main()

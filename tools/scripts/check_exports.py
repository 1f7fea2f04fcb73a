#!/usr/bin/env python3
"""Fails when a shipped format exports more than its host looks up, misses one of those, shares FFTW
with its process or holds the test seams.

Reads each file's dynamic symbol table (nm -D --defined-only) and names every symbol that is neither one
of the format's entry points nor a copy of a system library's object (a copy relocation, which nm shows
with the library's version, e.g. "@GLIBCXX_3.4": the executable holds it for the library, it is not
ours), or in a sanitizer build the sanitizer runtime's. Each format carries its own FFTW, linked
statically with its symbols local: no fftw symbol, defined or imported, may be in the dynamic table
(nm -D), and no FFTW library among those the file needs (readelf -d).
The version maps make local whatever a library does not export, so the seams are looked for apart from
that: among the symbols the file defines in its full symbol table (nm --defined-only), and, for a file
stripped of that table, in its strings (strings -a), where the seams' mark and the names of their C
functions stay.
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
# FFTW's functions (fftwf_, and the other precisions' fftw_ and fftwl_) and its libraries.
FFTW_SYMBOL = re.compile(r"^fftw[flq]?_")
FFTW_LIBRARY = re.compile(r"\[libfftw3")
SYSTEM_VERSION = re.compile(r"@@?(GLIBC|GLIBCXX|CXXABI|GCC)_[0-9.]+$")
# In the sanitizer builds, the runtime's own objects an executable holds for it (unversioned).
SANITIZER_RUNTIME = re.compile(r"^__(asan|ubsan|tsan|lsan|sanitizer)_")
# What only the test seams (src/shell/PausePoint.cpp) define, by demangled name.
SEAM_SYMBOL = re.compile(r"^(lumaris_pause_point_|lumaris_test_|PausePoint::reach\b|parameterStoreHook$"
                         r"|settingsSavePointHook$|PausePoint::sharedCodeHook$)")
# What only the seams bring into a file's strings: their mark and their C functions' names (the shared
# code names the hooks too, as undefined weak symbols, so those are no sign).
SEAM_STRING = re.compile(r"lumaris test seams|lumaris_pause_point_|lumaris_test_")


def symbols(path, *options):
    """(kind, name) of each defined symbol nm lists with these options."""
    out = subprocess.run(["nm", "--defined-only", *options, path], capture_output=True, text=True)
    if out.returncode != 0 and "no symbols" not in out.stderr:
        sys.exit(f"FAIL: nm {' '.join(options)} {path}: {out.stderr.strip()}")
    names = []
    for line in out.stdout.splitlines():
        fields = line.split(maxsplit=2)
        if len(fields) == 3:
            names.append((fields[1], fields[2]))
    return names


def exported(path):
    return symbols(path, "-D")


def fftw(path):
    """What ties the file to an FFTW outside it: fftw symbols in its dynamic table, defined or not, and
    FFTW libraries it needs."""
    out = subprocess.run(["nm", "-D", path], capture_output=True, text=True)
    if out.returncode != 0 and "no symbols" not in out.stderr:
        sys.exit(f"FAIL: nm -D {path}: {out.stderr.strip()}")
    found = set()
    for line in out.stdout.splitlines():
        fields = line.split()  # [value] kind name
        if len(fields) >= 2 and FFTW_SYMBOL.match(fields[-1]):
            found.add(f"symbol {fields[-2]} {fields[-1]}")
    found = sorted(found)
    out = subprocess.run(["readelf", "-d", path], capture_output=True, text=True)
    if out.returncode != 0:
        sys.exit(f"FAIL: readelf -d {path}: {out.stderr.strip()}")
    found += [f"needs {line.split()[-1]}" for line in out.stdout.splitlines()
              if "(NEEDED)" in line and FFTW_LIBRARY.search(line)]
    return found


def seams(path):
    """What of the test seams the file holds: defined symbols, then strings."""
    found = sorted({f"symbol {name}" for _, name in symbols(path, "-C") if SEAM_SYMBOL.search(name)})
    out = subprocess.run(["strings", "-a", path], capture_output=True, text=True)
    if out.returncode != 0:
        sys.exit(f"FAIL: strings {path}: {out.stderr.strip()}")
    found += sorted({f"string {line.strip()}" for line in out.stdout.splitlines() if SEAM_STRING.search(line)})
    return found


def check(fmt, path):
    expected = ENTRY_POINTS[fmt]
    dynamic = exported(path)
    names = {name for _, name in dynamic}
    extra = sorted(f"{kind} {name}" for kind, name in dynamic
                   if name not in expected and not SYSTEM_VERSION.search(name)
                   and not SANITIZER_RUNTIME.match(name))
    missing = sorted(expected - names)
    test_seams = seams(path)
    shared_fftw = fftw(path)
    for name in missing:
        print(f"FAIL: {fmt} ({path}) does not export {name}")
    if extra:
        print(f"FAIL: {fmt} ({path}) exports {len(extra)} symbols beyond its entry points:")
        for line in extra:
            print(f"    {line}")
    if shared_fftw:
        print(f"FAIL: {fmt} ({path}) shares FFTW with its process:")
        for line in shared_fftw:
            print(f"    {line}")
    if test_seams:
        print(f"FAIL: {fmt} ({path}) holds the test seams:")
        for line in test_seams:
            print(f"    {line}")
    passed = not missing and not extra and not test_seams and not shared_fftw
    if passed:
        print(f"ok: {fmt} exports {', '.join(sorted(expected)) or 'nothing of its own'}"
              f" ({len(dynamic)} defined dynamic symbols), shares no FFTW and holds no test seam")
    return passed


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

"""What the tests that run the Standalone on an X server share: its window's title, the bound on its
memory and how it is read, and the display check."""
import os

TITLE = "Lumaris 2"
# What only a fault takes: a damaged state read on trust took 3.8 GB, /dev/zero read whole grew by
# some 100 MB a second.
MEMORY_LIMIT_KB = 1 << 20


def peak_memory_kb(pid):
    """The process's peak resident memory so far; 0 once it has gone."""
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def has_display():
    """False, saying why, without an X display."""
    if os.environ.get("DISPLAY"):
        return True
    print("FAIL: no X display (run under tests/host/under_xvfb.sh)")
    return False


def report(results):
    """Prints each case's line as it comes from results, (name, what went wrong or None, seconds,
    megabytes); the exit status: 1 when any case failed."""
    failures = 0
    for name, problem, seconds, megabytes in results:
        outcome = f"FAIL: {name}: {problem}" if problem else f"PASS: {name}"
        print(f"{outcome} ({seconds:.1f} s, {megabytes} MB)", flush=True)
        failures += problem is not None
    return 1 if failures else 0

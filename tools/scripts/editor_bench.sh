#!/usr/bin/env bash
# Runs the editor's benchmark rows on a private X server when Xvfb is installed, else on the display the
# user has; with neither it says so and skips them.
# Usage: editor_bench.sh <lumaris_editor_bench> [options]
#        editor_bench.sh --first-open <lumaris_first_open_bench> <VST3 bundle> [repeats, default 3]
# The second form measures the first editor of a process against the audio thread at 4 and 16 instances,
# blocks of 64 and 256 (FIRST_OPEN_INSTANCES and FIRST_OPEN_BLOCKS override the lists), each repeat in a
# process of its own, and prints the medians and ranges (see docs/performance.md).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

if [ -z "${LUMARIS_EDITOR_BENCH_DISPLAY:-}" ]; then
    export LUMARIS_EDITOR_BENCH_DISPLAY=1
    if command -v Xvfb >/dev/null && command -v matchbox-window-manager >/dev/null; then
        exec "$ROOT/tests/host/under_xvfb.sh" "$0" "$@"
    fi
    if [ -z "${DISPLAY:-}" ]; then
        echo "editor rows skipped: no X display and no Xvfb (tools/scripts/setup.sh installs it)"
        exit 0
    fi
fi

if [ "${1:-}" != "--first-open" ]; then
    exec "$@"
fi

PROGRAM="$2"
BUNDLE="$3"
REPEATS="${4:-3}"
ROWS="$(mktemp)"
trap 'rm -f "$ROWS"' EXIT
for instances in ${FIRST_OPEN_INSTANCES:-4 16}; do
    for block in ${FIRST_OPEN_BLOCKS:-64 256}; do
        for repeat in $(seq 1 "$REPEATS"); do
            echo "first open: $instances instances, blocks of $block, repeat $repeat of $REPEATS ..."
            # A process of its own: only a process's first editor shows what a first open costs.
            output="$("$PROGRAM" --vst3 "$BUNDLE" --instances "$instances" --block "$block")"
            echo "$output" | grep '^target' || true
            echo "$output" | grep '^first-open-row' >>"$ROWS" || { echo "$output"; exit 1; }
        done
    done
done
echo
echo "$output" | grep '^The first editor of the process' | sed 's/[0-9]* new instances/K new instances/; s/blocks of [0-9]* ([0-9.]* ms)/blocks as below/'
awk '
function field(name,   i, kv) {
    for (i = 2; i <= NF; ++i) { split($i, kv, "="); if (kv[1] == name) return kv[2] }
    return ""
}
function summary(name, key, format,   i, j, t, n, sorted) {
    n = count[key]
    for (i = 1; i <= n; ++i) sorted[i] = value[name, key, i] + 0
    for (i = 2; i <= n; ++i) for (j = i; j > 1 && sorted[j - 1] > sorted[j]; --j) {
        t = sorted[j]; sorted[j] = sorted[j - 1]; sorted[j - 1] = t
    }
    return sprintf(format " (" format "-" format ")", n % 2 ? sorted[(n + 1) / 2] : (sorted[n / 2] + sorted[n / 2 + 1]) / 2,
                   sorted[1], sorted[n])
}
{
    key = field("instances") " " field("block")
    if (!(key in count)) order[++keys] = key
    n = ++count[key]
    split("steady first second machine opening steadywindow firstfaults steadyfaults", names, " ")
    for (i in names) value[names[i], key, n] = field(names[i])
    late[key] += field("firstlate"); fifo[key] += field("fifo")
    if (field("opening") - field("steadywindow") <= 0.5) met[key]++
}
END {
    printf "%-3s %-5s | %-20s %-20s | %-20s %-20s %-20s %-20s | %-16s %-8s %s\n", "K", "block",
           "opening the editor", "steady, same length", "3 s from the open", "3 s steady", "3 s from 2nd open",
           "machine over mean", "faults from open", "steady", "target met"
    for (k = 1; k <= keys; ++k) {
        key = order[k]; split(key, kb, " ")
        printf "%-3s %-5s | %-20s %-20s | %-20s %-20s %-20s %-20s | %-16s %-8s %d of %d%s\n", kb[1], kb[2],
               summary("opening", key, "%.3f"), summary("steadywindow", key, "%.3f"),
               summary("first", key, "%.2f"), summary("steady", key, "%.2f"), summary("second", key, "%.2f"),
               summary("machine", key, "%.2f"), summary("firstfaults", key, "%.0f"),
               summary("steadyfaults", key, "%.0f"), met[key], count[key],
               fifo[key] == count[key] ? "" : " (NOT all on SCHED_FIFO)"
    }
    print "Worst render call, CPU time in ms, median (range) over the processes. Opening the editor: the cycles"
    print "from the first open until its window showed and 50 ms more; steady, same length: the median of the"
    print "worst calls of steady windows that long. Target: opening within 0.5 ms of it. The 3 s stretches and"
    print "the machine row (a fixed load on the same kind of thread, no plug-in) show what this machine adds."
}' "$ROWS"

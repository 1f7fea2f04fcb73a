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
echo "$output" | sed -n '/^The first editor/,/^The first open took/p' | head -1
echo
echo "The first editor of a process, worst render call (CPU time, ms): median (range) of $REPEATS processes"
awk '
function field(name,   i, kv) {
    for (i = 2; i <= NF; ++i) { split($i, kv, "="); if (kv[1] == name) return kv[2] }
    return ""
}
function summary(values, n, format,   i, j, t, sorted) {
    for (i = 1; i <= n; ++i) sorted[i] = values[i]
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
    steady[key, n] = field("steady"); first[key, n] = field("first"); second[key, n] = field("second")
    machine[key, n] = field("machine"); faults[key, n] = field("firstfaults")
    steadyFaults[key] += field("steadyfaults"); late[key] += field("firstlate"); fifo[key] += field("fifo")
    over = field("first") - field("steady")
    if (over > worstOver[key] || n == 1) worstOver[key] = over
    if (field("machine") <= 0.5) { judged[key]++; if (over <= 0.5) met[key]++ }
}
END {
    printf "%-5s %-5s %-22s %-22s %-22s %-22s %-14s %s\n", "K", "block", "steady worst",
           "from the first open", "from a second open", "machine over its mean", "faults first",
           "late cycles first / target"
    for (k = 1; k <= keys; ++k) {
        key = order[k]; n = count[key]
        for (i = 1; i <= n; ++i) { a[i] = steady[key, i]; b[i] = first[key, i]; c[i] = second[key, i]
                                   d[i] = machine[key, i]; e[i] = faults[key, i] }
        split(key, kb, " ")
        printf "%-5s %-5s %-22s %-22s %-22s %-22s %-14s %d; met in %d of %d judged runs (steady faults %d%s)\n",
               kb[1], kb[2], summary(a, n, "%.3f"), summary(b, n, "%.3f"), summary(c, n, "%.3f"), summary(d, n, "%.3f"),
               summary(e, n, "%.0f"),
               late[key], met[key], judged[key], steadyFaults[key],
               fifo[key] == n ? "" : ", NOT all on SCHED_FIFO"
    }
    print "Target: the worst call from the first open within 0.5 ms of the steady worst; a run is judged only"
    print "when the machine row (the same thread with a fixed load, no plug-in) stayed within 0.5 ms of its mean."
}' "$ROWS"

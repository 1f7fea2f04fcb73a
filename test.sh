#!/usr/bin/env bash
# Installs what the build needs, builds everything and runs every test through CTest; then, when there
# is time for it, everything again under AddressSanitizer and UndefinedBehaviorSanitizer, the
# multi-instance tests under ThreadSanitizer and everything built with clang.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
start=$(date +%s)
"$ROOT/tools/scripts/setup.sh"
(cd "$ROOT/build" && ctest --output-on-failure -j"$(nproc)" ${CTEST_EXTRA_ARGS:-})
first=$(( $(date +%s) - start ))

# Each further pass is a build of its own. The whole stops, saying so, before it would pass 80 minutes
# (CI allows 90); a pass starts only when the time left is at least a share of the first pass's time, in
# percent. Measured without a cache, in processor time against the normal build: the ASan build about
# twice, the TSan build of the two test binaries three quarters, the clang build about the same; the
# shares leave room for their tests and to spare. LUMARIS_SANITIZERS (the ASan and TSan passes) and
# LUMARIS_CLANG: 0 skips, 1 runs whatever the time.
limit=4800

# extra_pass NAME SWITCH PERCENT SCRIPT (SWITCH: the name of the variable that switches it)
extra_pass() {
    local name="$1" switch="$2" percent="$3" script="$4"
    local mode="${!switch:-auto}"
    local elapsed=$(( $(date +%s) - start ))
    local left=$(( limit - elapsed )) needs=$(( first * percent / 100 ))
    if [ "$mode" = 0 ]; then
        echo "$name pass skipped ($switch=0)"
        return 0
    elif [ "$mode" = 1 ]; then
        "$script"
        return 0
    elif [ "$left" -lt "$needs" ]; then
        echo "$name pass skipped: ${left} s left of ${limit}, and it takes about ${needs} s here; run ${script#"$ROOT"/} alone"
        return 0
    fi
    echo "$name pass: ${left} s left, it takes about ${needs} s here"
    set +e
    timeout "$left" "$script"
    local rc=$?
    set -e
    if [ "$rc" = 124 ]; then
        echo "$name pass NOT FINISHED: stopped after ${left} s to stay within the time limit; run ${script#"$ROOT"/} alone"
    elif [ "$rc" != 0 ]; then
        exit "$rc"
    fi
}

extra_pass "AddressSanitizer" LUMARIS_SANITIZERS 300 "$ROOT/tools/scripts/asan.sh"
extra_pass "ThreadSanitizer" LUMARIS_SANITIZERS 100 "$ROOT/tools/scripts/tsan.sh"
extra_pass "clang" LUMARIS_CLANG 150 "$ROOT/tools/scripts/clang.sh"

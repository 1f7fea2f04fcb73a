#!/usr/bin/env bash
# Installs what the build needs, builds everything and runs every test through CTest; then, when there
# is time for it, everything again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
start=$(date +%s)
"$ROOT/tools/scripts/setup.sh"
(cd "$ROOT/build" && ctest --output-on-failure -j"$(nproc)" ${CTEST_EXTRA_ARGS:-})
elapsed=$(( $(date +%s) - start ))

# The sanitizer pass is a second full build. It runs when the first pass took at most 20 minutes, and
# is stopped, saying so, before the whole would pass 80 (CI allows 90). LUMARIS_SANITIZERS=0 skips it,
# =1 runs it whatever the time.
mode="${LUMARIS_SANITIZERS:-auto}"
if [ "$mode" = 0 ]; then
    echo "sanitizer pass skipped (LUMARIS_SANITIZERS=0)"
elif [ "$mode" = 1 ]; then
    "$ROOT/tools/scripts/asan.sh"
elif [ "$elapsed" -le 1200 ]; then
    budget=$(( 4800 - elapsed ))
    set +e
    timeout "$budget" "$ROOT/tools/scripts/asan.sh"
    rc=$?
    set -e
    if [ "$rc" = 124 ]; then
        echo "sanitizer pass NOT FINISHED: stopped after ${budget} s to stay within the time limit; run tools/scripts/asan.sh alone"
    elif [ "$rc" != 0 ]; then
        exit "$rc"
    fi
else
    echo "sanitizer pass skipped: the first pass took ${elapsed} s, too long to add a second full build in time"
fi

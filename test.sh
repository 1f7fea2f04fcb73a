#!/usr/bin/env bash
# Installs what the build needs, builds everything and runs every test through CTest: the same pass on
# every machine. LUMARIS_SANITIZERS=1 adds the AddressSanitizer and UndefinedBehaviorSanitizer pass
# (tools/scripts/asan.sh); it stays out by default until a run on two idle cores with a cold cache shows
# that both fit CI's 90 minutes (docs/tests.md). The ThreadSanitizer and clang passes are separate
# commands (tools/scripts/tsan.sh, tools/scripts/clang.sh).
#
# Fails when a pass fails, and when one is cut short: stopped at LUMARIS_TEST_LIMIT seconds in all
# (default 85 minutes, under CI's 90) or by a signal, saying which pass and why.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
limit="${LUMARIS_TEST_LIMIT:-5100}"
start=$(date +%s)
summary=()
current=""
running=""

report() {
    local line
    for line in "${summary[@]}"; do echo "test.sh: $line"; done
}

cut_short() {
    # timeout passes the signal on to the whole pass.
    [ -n "$running" ] && kill -TERM "$running" 2>/dev/null && wait "$running" 2>/dev/null
    echo "test.sh: FAILED: the $current pass was cut short by $1 after $(( $(date +%s) - start )) s in all"
    report
    exit 1
}
trap 'cut_short "a signal (SIGTERM)"' TERM
trap 'cut_short "a signal (SIGINT)"' INT

# pass NAME COMMAND...: runs the command in what is left of the limit; any failure ends test.sh.
pass() {
    local name="$1"
    shift
    current="$name"
    local began left rc
    began=$(date +%s)
    left=$(( limit - (began - start) ))
    if [ "$left" -le 0 ]; then
        echo "test.sh: FAILED: no time left for the $name pass (limit ${limit} s)"
        report
        exit 1
    fi
    echo "test.sh: the $name pass starts (${left} s left of ${limit})"
    set +e
    timeout "$left" "$@" &
    running=$!
    wait "$running"
    rc=$?
    running=""
    set -e
    local took=$(( $(date +%s) - began ))
    if [ "$rc" = 124 ]; then
        summary+=("$name: CUT SHORT after ${took} s")
        echo "test.sh: FAILED: the $name pass was cut short: it reached the limit of ${limit} s in all" \
             "(LUMARIS_TEST_LIMIT) after ${took} s of its own"
        report
        exit 1
    elif [ "$rc" != 0 ]; then
        summary+=("$name: FAILED (exit status $rc) after ${took} s")
        echo "test.sh: FAILED: the $name pass (exit status $rc)"
        report
        exit "$rc"
    fi
    summary+=("$name: passed in ${took} s")
}

pass "normal" bash -c '"$1/tools/scripts/setup.sh" && cd "$1/build" && ctest --output-on-failure -j"$(nproc)" ${CTEST_EXTRA_ARGS:-}' \
    _ "$ROOT"
if [ "${LUMARIS_SANITIZERS:-0}" = 0 ]; then
    summary+=("AddressSanitizer: not part of this run; tools/scripts/asan.sh runs it (or LUMARIS_SANITIZERS=1 ./test.sh)")
else
    pass "AddressSanitizer" "$ROOT/tools/scripts/asan.sh"
fi
report

#!/usr/bin/env bash
# Runs a command with a private JACK dummy server up (tests/host/jack_dummy.sh), and returns its status.
# Usage: with_jack_dummy.sh <command> [arguments...]
set -euo pipefail
command -v jackd >/dev/null || { echo "FAIL: jackd is not installed"; exit 1; }
command -v jack_lsp >/dev/null || { echo "FAIL: jack_lsp is not installed"; exit 1; }
source "$(dirname "$0")/jack_dummy.sh"
set +e
"$@"
status=$?
set -e
exit $status

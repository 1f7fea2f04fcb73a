#!/usr/bin/env bash
# Fails when a C++ source of ours is not formatted as .clang-format says, naming the files.
# Usage: check_format.sh [ROOT]   (default: the tree this script is in). To fix: clang-format -i FILE...
set -uo pipefail
ROOT="$(cd "${1:-$(dirname "${BASH_SOURCE[0]}")/../..}" && pwd)"
if ! command -v clang-format >/dev/null; then
    echo "FAIL: clang-format is not installed (package clang-format; tools/scripts/setup.sh installs it)"
    exit 1
fi
cd "$ROOT"
mapfile -t files < <(find src tests tools bench -name '*.h' -o -name '*.cpp' | sort)
# One run over all of them: it names each file that differs in its "error:" lines.
out="$(clang-format --dry-run -Werror "${files[@]}" 2>&1)"
status=$?
mapfile -t bad < <(sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error:.*/\1/p' <<<"$out" | sort -u)
if [ "$status" -ne 0 ] && [ ${#bad[@]} -eq 0 ]; then
    echo "$out"
    echo "FAIL: clang-format failed ($status)"
    exit 1
fi
if [ ${#bad[@]} -gt 0 ]; then
    printf 'not formatted: %s\n' "${bad[@]}"
    echo "FAIL: ${#bad[@]} of ${#files[@]} sources differ from clang-format's output (clang-format -i them)"
    exit 1
fi
echo "PASS: ${#files[@]} sources formatted"

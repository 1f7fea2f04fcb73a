#!/usr/bin/env bash
# Installs what the build needs, builds everything and runs every test through CTest.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
"$ROOT/tools/scripts/setup.sh"
cd "$ROOT/build"
ctest --output-on-failure -j"$(nproc)" ${CTEST_EXTRA_ARGS:-}

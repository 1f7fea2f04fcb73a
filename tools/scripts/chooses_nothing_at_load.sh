#!/usr/bin/env bash
# Fails when the binary holds a function chosen while the loader relocates it (an IFUNC symbol): under a
# sanitizer that choice runs before the sanitizer's runtime is set up.
set -euo pipefail
symbols="$(readelf -sW "$1")"
if grep -w IFUNC <<<"$symbols"; then
    echo "FAIL: $1 chooses the functions above at load time"
    exit 1
fi
echo "PASS: $1 chooses no function at load time"

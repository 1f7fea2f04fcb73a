#!/usr/bin/env bash
# The LV2 bundle must publish exactly the intended URI (Debian's JUCE otherwise puts the product name
# there), lilv must see its latency port, and the author's address must be a mailto: URI (a bare address
# is a relative URI, which lilv resolves to a file in the bundle).
set -euo pipefail
LV2_DIR="$1"; URI="$2"
command -v lv2ls >/dev/null || { echo "FAIL: lv2ls is not installed (lilv-utils)"; exit 1; }
FOUND="$(LV2_PATH="$LV2_DIR" lv2ls)"
[ "$FOUND" = "$URI" ] && echo "PASS: lv2ls lists exactly $URI" || { echo "FAIL: lv2ls lists '$FOUND'"; exit 1; }
# Captured first: grep -q would end the pipe early, and pipefail would count lv2info's SIGPIPE.
INFO="$(LV2_PATH="$LV2_DIR" lv2info "$URI")"
grep -q "Has latency:       yes" <<<"$INFO" && echo "PASS: lv2info sees the latency port" \
    || { echo "FAIL: lv2info sees no latency port"; exit 1; }
EMAIL="$(sed -n 's/^[[:space:]]*Author Email:[[:space:]]*//p' <<<"$INFO")"
[[ "$EMAIL" == mailto:* ]] && echo "PASS: lv2info gives the author's address as $EMAIL" \
    || { echo "FAIL: lv2info gives the author's address as '$EMAIL', not a mailto: URI"; exit 1; }

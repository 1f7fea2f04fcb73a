#!/usr/bin/env bash
# Runs a command with /usr/bin/gsettings, in a mount namespace of its own, replaced by one that never
# answers (it notes its process id in $LUMARIS_GSETTINGS_LOG and sleeps a minute), as a gsettings on a
# busy machine or a slow disk does not within the wait a caller gives it. Returns the command's status.
# Usage: with_unanswering_gsettings.sh <command> [arguments...]
set -euo pipefail
[ -e /usr/bin/gsettings ] || { echo "FAIL: /usr/bin/gsettings is not installed"; exit 1; }
if [ "${LUMARIS_GSETTINGS_LOG:-}" = "" ]; then
    LOG="$(mktemp)"
    trap 'rm -f "$LOG"' EXIT
    # As root, or else in a user namespace of its own.
    NAMESPACE=(unshare --mount --propagation private)
    [ "$(id -u)" = 0 ] || NAMESPACE=(unshare --user --map-root-user --mount --propagation private)
    set +e
    LUMARIS_GSETTINGS_LOG="$LOG" "${NAMESPACE[@]}" "$0" "$@"
    status=$?
    set -e
    exit $status
fi
mount --bind "$(dirname "$(readlink -f "$0")")/unanswering_gsettings.sh" /usr/bin/gsettings
exec "$@"

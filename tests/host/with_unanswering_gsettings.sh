#!/usr/bin/env bash
# Runs a command with /usr/bin/gsettings, in a mount namespace of its own, replaced by one that never
# answers (it notes its process id in $LUMARIS_GSETTINGS_LOG and sleeps a minute), as a gsettings on a
# busy machine or a slow disk does not within the wait a caller gives it. Returns the command's status.
# Usage: with_unanswering_gsettings.sh <command> [arguments...]
set -euo pipefail
FAKE="$(dirname "$(readlink -f "$0")")/unanswering_gsettings.sh"
if [ "${LUMARIS_GSETTINGS_LOG:-}" = "" ]; then
    [ -e /usr/bin/gsettings ] || { echo "FAIL: /usr/bin/gsettings is not installed"; exit 1; }
    LOG="$(mktemp)"
    trap 'rm -f "$LOG"' EXIT
    # As root; else, or where root may not mount (a container's profile), in a user namespace of its own.
    WAYS=("unshare --mount --propagation private" "unshare --user --map-root-user --mount --propagation private")
    [ "$(id -u)" = 0 ] || WAYS=("${WAYS[1]}")
    for way in "${WAYS[@]}"; do
        # shellcheck disable=SC2086 # the way is words
        if $way mount --bind "$FAKE" /usr/bin/gsettings >/dev/null 2>&1; then
            set +e
            LUMARIS_GSETTINGS_LOG="$LOG" $way "$0" "$@"
            status=$?
            set -e
            exit $status
        fi
    done
    echo "FAIL: no mount namespace could be made here to replace /usr/bin/gsettings in"
    exit 1
fi
mount --bind "$FAKE" /usr/bin/gsettings
exec "$@"

# Sourced by the jalv tests: a private JACK server with the dummy backend, one JACK test at a time on this
# machine, and a work folder whose processes (in PIDS) are stopped on exit, clients first.
# Defines WORK, PIDS and wait_for_port.

# Parallel test runs would otherwise exhaust JACK's servers.
exec 9>"${TMPDIR:-/tmp}/lumaris-jack-test.lock"
flock -w 300 9 || { echo "FAIL: another JACK test held the lock for 5 minutes"; exit 1; }

WORK="$(mktemp -d)"
# A fixed server name: JACK keeps a small registry of server names in shared memory, and a new name
# per run would fill it. When no JACK server runs at all, stale entries of killed ones are removed.
export JACK_DEFAULT_SERVER="lumaris_test"
if ! pgrep -x jackd >/dev/null; then
    rm -f /dev/shm/jack-shm-registry /dev/shm/jack_sem.* /dev/shm/jack_db-* /dev/shm/jack-[0-9]* 2>/dev/null || true
fi
export JACK_NO_AUDIO_RESERVATION=1
PIDS=()
cleanup() {
    exec 3>&- 2>/dev/null || true
    # Clients first, the server last, so that it can release its shared memory.
    for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do kill "${PIDS[i]}" 2>/dev/null || true; wait "${PIDS[i]}" 2>/dev/null || true; done
    rm -rf "$WORK"
}
trap cleanup EXIT

# Up to two minutes each: a port appears once its client has loaded, which on a busy machine is slow.
wait_for_port() {
    local deadline=$((SECONDS + 120))
    while [ "$SECONDS" -lt "$deadline" ]; do
        jack_lsp 2>/dev/null | grep -q "$1" && return 0
        sleep 0.1
    done
    echo "FAIL: port $1 did not appear"; exit 1
}

# Synchronous: the server waits for every client in each cycle, so that a client a starved machine makes
# late is late, not one period behind the others, which shifted jalv's output against its input.
jackd -r -S -d dummy -r 48000 -p 256 >"$WORK/jackd.log" 2>&1 &
PIDS+=($!)
deadline=$((SECONDS + 120))
while [ "$SECONDS" -lt "$deadline" ]; do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done
jack_lsp >/dev/null 2>&1 || { echo "FAIL: the JACK dummy server did not start"; cat "$WORK/jackd.log"; exit 1; }

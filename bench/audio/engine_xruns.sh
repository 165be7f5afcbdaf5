#!/usr/bin/env bash
# The real-time worst case: the engine at 64-frame periods on a private JACK dummy server, every
# render callback timed, once with an empty effect chain and once with four LV2 effects. Prints
# the callback's median, p99, p99.99 and maximum against the period, the xruns the device reported
# and the xruns the server logged, and, for comparison, what the same server logs over the same
# time with no client at all (a loaded machine misses periods by itself).
# The server runs with real-time scheduling (SCHED_FIFO) where this user may use it.
#   bench/audio/engine_xruns.sh [build dir] [seconds]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
seconds=${2:-60}
name="sorv-bench-xruns-$$"
log=$(mktemp /tmp/sorv-bench-jackd-XXXXXX.log)
pid=""
realtime=(--no-realtime)
if chrt -f 50 true 2>/dev/null; then realtime=(-R -P 70); fi
stop_server() {
  # SIGTERM: a server stopped this way leaves the machine's table of JACK servers.
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  pid=""
}
trap 'stop_server; rm -f "$log"' EXIT
start_server() {
  : >"$log"
  JACK_NO_AUDIO_RESERVATION=1 jackd "${realtime[@]}" -n "$name" -d dummy -r 48000 -p 64 -C 2 -P 2 >"$log" 2>&1 &
  pid=$!
  for _ in $(seq 1 100); do
    JACK_DEFAULT_SERVER="$name" jack_lsp >/dev/null 2>&1 && break
    sleep 0.1
  done
}
server_xruns() { grep -ci xrun "$log" || true; }

echo "jackd_scheduling: ${realtime[*]}"
start_server
sleep "$seconds"
stop_server
echo "jackd_alone_xruns_${seconds}s: $(server_xruns) lines"

for effects in "" "--effects"; do
  start_server
  JACK_DEFAULT_SERVER="$name" JACK_NO_AUDIO_RESERVATION=1 "$build/bench/bench_engine_xruns" "$seconds" $effects
  stop_server
  echo "jackd_with_engine${effects:+_four_effects}_xruns_${seconds}s: $(server_xruns) lines"
done

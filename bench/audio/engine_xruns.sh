#!/usr/bin/env bash
# The engine at 64-frame buffers on a private JACK dummy server for 60 s; prints the xruns the
# device reported, the xruns the server logged, and, for comparison, what the same server logs
# over the same time with no client at all (a loaded machine misses periods by itself).
#   bench/audio/engine_xruns.sh [build dir] [seconds]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
seconds=${2:-60}
name="sorv-bench-xruns-$$"
log=$(mktemp /tmp/sorv-bench-jackd-XXXXXX.log)
pid=""
stop_server() {
  # SIGTERM: a server stopped this way leaves the machine's table of JACK servers.
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  pid=""
}
trap 'stop_server; rm -f "$log"' EXIT
start_server() {
  JACK_NO_AUDIO_RESERVATION=1 jackd --no-realtime -n "$name" -d dummy -r 48000 -p 64 -C 2 -P 2 >"$log" 2>&1 &
  pid=$!
  for _ in $(seq 1 100); do
    JACK_DEFAULT_SERVER="$name" jack_lsp >/dev/null 2>&1 && break
    sleep 0.1
  done
}

start_server
sleep "$seconds"
stop_server
echo "jackd_alone_xruns_${seconds}s: $(grep -ci xrun "$log" || true) lines"

start_server
JACK_DEFAULT_SERVER="$name" JACK_NO_AUDIO_RESERVATION=1 "$build/bench/bench_engine_xruns" "$seconds"
stop_server
echo "jackd_with_engine_xruns_${seconds}s: $(grep -ci xrun "$log" || true) lines"

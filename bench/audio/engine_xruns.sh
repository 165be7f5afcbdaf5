#!/usr/bin/env bash
# 60 s of the engine at 64-frame buffers on a private JACK dummy server; prints the xruns.
#   bench/audio/engine_xruns.sh [build dir] [seconds]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
seconds=${2:-60}
name="sorv-bench-xruns-$$"
log=$(mktemp /tmp/sorv-bench-jackd-XXXXXX.log)
JACK_NO_AUDIO_RESERVATION=1 jackd --no-realtime -n "$name" -d dummy -r 48000 -p 64 -C 2 -P 2 >"$log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -f "$log"' EXIT
for _ in $(seq 1 100); do
  JACK_DEFAULT_SERVER="$name" jack_lsp >/dev/null 2>&1 && break
  sleep 0.1
done
JACK_DEFAULT_SERVER="$name" JACK_NO_AUDIO_RESERVATION=1 "$build/bench/bench_engine_xruns" "$seconds"
echo "jackd_reported_xruns: $(grep -ci xrun "$log" || true) lines"

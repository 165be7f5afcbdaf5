#!/usr/bin/env bash
# The JACK dummy server (no sound card needed), under a server name of its own so that several
# runs on one machine never share it.
set -euo pipefail
case "${1:-start}" in
start)
  command -v jackd >/dev/null || { echo "echo 'rig jack: jackd missing' >&2"; exit 0; }
  name="sorv-test-$$"
  log="$SORV_RIG_DIR/jackd.log"
  JACK_NO_AUDIO_RESERVATION=1 jackd --no-realtime -n "$name" -d dummy -r 48000 -p 256 -C 2 -P 2 >"$log" 2>&1 &
  pid=$!
  echo "$pid" >>"$SORV_RIG_DIR/pids"
  for _ in $(seq 1 100); do
    if JACK_DEFAULT_SERVER="$name" jack_lsp >/dev/null 2>&1; then break; fi
    sleep 0.1
  done
  echo "export JACK_DEFAULT_SERVER=$name"
  echo "export JACK_NO_AUDIO_RESERVATION=1"
  echo "export SORV_JACK_PID=$pid"
  ;;
stop) ;;
esac

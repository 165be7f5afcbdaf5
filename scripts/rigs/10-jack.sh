#!/usr/bin/env bash
# JACK dummy servers (no sound card needed), under names of their own so that several runs on one
# machine never share one (ctest takes only lowercase letters, digits and underscores in them): one per live test that may run at once (SORV_JACK_SERVERS; by default
# two on a machine of eight cores or more, else one). The first is $JACK_DEFAULT_SERVER; all of
# them are offered to ctest as the resource `jack` in $SORV_RIG_DIR/jack-servers.json.
set -euo pipefail
case "${1:-start}" in
start)
  command -v jackd >/dev/null || { echo "echo 'rig jack: jackd missing' >&2"; exit 0; }
  # JACK's table of servers (shared memory, eight places) keeps the place of a server that was
  # killed hard for good. With no JACK server running on the machine at all, what it holds is
  # stale: it goes, so that servers killed by an earlier run can't leave this one without places.
  if command -v pgrep >/dev/null && ! pgrep -x jackd >/dev/null 2>&1 && ! pgrep -x jackdbus >/dev/null 2>&1; then
    rm -f /dev/shm/jack-shm-registry /dev/shm/jack-"$(id -u)"-* 2>/dev/null || true
  fi
  count=${SORV_JACK_SERVERS:-$(( $(nproc) >= 8 ? 2 : 1 ))}
  names=()
  for i in $(seq 1 "$count"); do
    name="sorv_test_$$_$i"
    JACK_NO_AUDIO_RESERVATION=1 jackd --no-realtime -n "$name" -d dummy -r 48000 -p 256 -C 2 -P 2 \
      >"$SORV_RIG_DIR/jackd-$i.log" 2>&1 &
    echo "$!" >>"$SORV_RIG_DIR/pids"
    names+=("$name")
  done
  entries=()
  for name in "${names[@]}"; do
    for _ in $(seq 1 100); do
      if JACK_DEFAULT_SERVER="$name" jack_lsp >/dev/null 2>&1; then break; fi
      sleep 0.1
    done
    entries+=("{\"id\": \"$name\", \"slots\": 1}")
  done
  (IFS=,; echo "{\"version\": {\"major\": 1, \"minor\": 0}, \"local\": [{\"jack\": [${entries[*]}]}]}") \
    >"$SORV_RIG_DIR/jack-servers.json"
  echo "export JACK_DEFAULT_SERVER=${names[0]}"
  echo "export JACK_NO_AUDIO_RESERVATION=1"
  echo "export SORV_JACK_RESOURCES=$SORV_RIG_DIR/jack-servers.json"
  ;;
stop) ;;
esac

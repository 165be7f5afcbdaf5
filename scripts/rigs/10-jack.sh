#!/usr/bin/env bash
# JACK dummy servers (no sound card needed), under names of their own so that several runs on one
# machine never share one (ctest takes only lowercase letters, digits and underscores in them): one per live test that may run at once (SORV_JACK_SERVERS; by default
# two on a machine of eight cores or more, else one). The first is $JACK_DEFAULT_SERVER; all of
# them are offered to ctest as the resource `jack` in $SORV_RIG_DIR/jack-servers.json.
#
# JACK keeps its servers in one machine-wide table of eight places (the shared memory segment
# jack-shm-registry), shared by every user and run on the machine; a server killed hard keeps its
# place for good, and a jackd that finds no place ends at once ("Too many servers already
# active"). Besides start and stop:
#   places         says how many places are free and who holds the others
#   wait-places N  waits until N places are free (at most SORV_JACK_PLACE_WAIT s, default 600);
#                  says in one line why not when they never were
#   check          restarts once, under its name, a server that takes no client (before the
#                  live tests: see below)
# start waits the same way for a place for each of its servers, and leaves one place free for the
# tests that start a server of their own (tests/audio/jack_server_places.h: they wait as well).
set -euo pipefail

table=/dev/shm/jack-shm-registry
total_places=8

# "<offset> <pid>" for each taken place of the table, read at once. The table's header says how
# long its entries are (a pid, then the server's name); a place whose pid is 0 is free.
taken_entries() {
  [ -r "$table" ] && [ "$(head -c 4 "$table")" = "KCAJ" ] || return 0
  local words entry i offset
  # shellcheck disable=SC2207 # numbers only
  words=($(od -A n -t d4 -v -N $((24 + total_places * 264)) "$table"))
  entry=$(( (words[4] - 24) / total_places ))
  for i in $(seq 0 $((total_places - 1))); do
    offset=$((24 + entry * i))
    [ "${words[$((offset / 4))]:-0}" = 0 ] || echo "$offset ${words[$((offset / 4))]}"
  done
}

free_places() {
  echo $((total_places - $(taken_entries | wc -l)))
}

# "<pid> <name>" for each taken place; the name is stored as "jack-<uid>:<name>:".
taken_places() {
  local offset pid
  while read -r offset pid; do
    echo "$pid $(tail -c +$((offset + 5)) "$table" | head -c 257 | tr '\0' '\n' | head -n 1 |
      sed -E 's/^jack-[0-9]+:(.*):$/\1/')"
  done < <(taken_entries)
}

# "<name> (pid <pid>)" for each taken place, a stale one (its server gone) marked so.
holders() {
  local pid name
  while read -r pid name; do
    if kill -0 "$pid" 2>/dev/null; then echo "$name (pid $pid)"; else echo "$name (pid $pid, gone: a stale place)"; fi
  done < <(taken_places)
}

# Waits until <n> places are free, bounded; non-zero with the reason on standard error otherwise.
wait_places() {
  local want=$1 limit=${SORV_JACK_PLACE_WAIT:-600} free
  local end=$((SECONDS + limit))
  free=$(free_places)
  [ "$free" -ge "$want" ] && return 0
  echo "rig jack: waiting for $want free place(s) in JACK's table of servers ($free of $total_places free, at most $limit s)" >&2
  while [ "$free" -lt "$want" ]; do
    if [ "$SECONDS" -ge "$end" ]; then
      echo "rig jack: JACK's machine-wide table of servers had $free of $total_places places free for $limit s, $want needed; held by: $(holders | paste -sd ';' | sed 's/;/; /g')" >&2
      return 1
    fi
    sleep 2
    free=$(free_places)
  done
}

# Whether the server <name> takes a client now. jack_wait's client has a name of this shell's own:
# libjack names a client's socket after the client alone, whatever its server, so two clients of
# one name opened at once (another run's rig, say) take each other's socket and one is refused.
# A server that hangs gets 10 s to answer.
takes_client() {
  [ "$(timeout 10 jack_wait -c -s "$1" -n "sorv-rig-probe-$$" 2>/dev/null)" = running ]
}

# Starts server <i> under <name> (its log $SORV_RIG_DIR/jackd-<i>.log, its PID in
# $SORV_RIG_DIR/jackd-<i>.pid and $SORV_RIG_DIR/pids) and waits until it takes a client (60 s at
# most); another run may take the place seen free first: then it waits for the next.
start_server() {
  local i=$1 name=$2 log pid answered end
  while :; do
    log="$SORV_RIG_DIR/jackd-$i.log"
    JACK_NO_AUDIO_RESERVATION=1 jackd --no-realtime -n "$name" -d dummy -r 48000 -p 256 -C 2 -P 2 >"$log" 2>&1 &
    pid=$!
    echo "$pid" >>"$SORV_RIG_DIR/pids"
    echo "$pid" >"$SORV_RIG_DIR/jackd-$i.pid"
    answered=0
    end=$((SECONDS + 60))
    while [ "$SECONDS" -lt "$end" ]; do
      if takes_client "$name"; then answered=1; break; fi
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    [ "$answered" = 0 ] || return 0
    if ! kill -0 "$pid" 2>/dev/null && grep -q "Too many servers already active" "$log"; then
      wait_places 1 || return 1
      continue
    fi
    echo "rig jack: jackd $name did not start: $(head -n 1 "$log")" >&2
    return 1
  done
}

# Stops server <i> by its PID: SIGTERM (it leaves JACK's table of servers), SIGKILL only if it
# hangs for 10 s. Its PID then leaves the rig's list, which is signalled again when the rigs stop.
stop_server() {
  local pid
  pid=$(cat "$SORV_RIG_DIR/jackd-$1.pid")
  if kill "$pid" 2>/dev/null; then
    kill -CONT "$pid" 2>/dev/null || true # a stopped server must run to hear it
    for _ in $(seq 1 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
  fi
  grep -vx "$pid" "$SORV_RIG_DIR/pids" >"$SORV_RIG_DIR/pids.left" || true
  mv "$SORV_RIG_DIR/pids.left" "$SORV_RIG_DIR/pids"
}

case "${1:-start}" in
places)
  echo "$(free_places) of $total_places places free in JACK's table of servers"
  holders | sed 's/^/  taken: /'
  ;;
wait-places)
  wait_places "${2:-1}"
  ;;
start)
  command -v jackd >/dev/null || { echo "echo 'rig jack: jackd missing' >&2"; exit 0; }
  # JACK's table of servers (shared memory, eight places) keeps the place of a server that was
  # killed hard for good. With no JACK server running on the machine at all, what it holds is
  # stale: it goes, so that servers killed by an earlier run can't leave this one without places.
  if command -v pgrep >/dev/null && ! pgrep -x jackd >/dev/null 2>&1 && ! pgrep -x jackdbus >/dev/null 2>&1; then
    rm -f "$table" /dev/shm/jack-"$(id -u)"-* 2>/dev/null || true
  fi
  count=${SORV_JACK_SERVERS:-$(( $(nproc) >= 8 ? 2 : 1 ))}
  wait_places 1 || exit 1
  # Some live tests start a server of their own (they wait for a place as well): each live test
  # that may run at once (one per rig server) keeps a place free for that, so fewer rig servers
  # when the table is nearly full.
  free=$(free_places)
  if [ "$free" -lt $((2 * count)) ]; then
    count=$((free >= 2 ? free / 2 : 1))
    echo "rig jack: $free of $total_places places free in JACK's table of servers: $count server(s) for the live tests, held by others: $(holders | paste -sd ';' | sed 's/;/; /g')" >&2
  fi
  entries=()
  for i in $(seq 1 "$count"); do
    name="sorv_test_$$_$i"
    start_server "$i" "$name" || exit 1
    echo "$name" >"$SORV_RIG_DIR/jackd-$i.name"
    entries+=("{\"id\": \"$name\", \"slots\": 1}")
  done
  (IFS=,; echo "{\"version\": {\"major\": 1, \"minor\": 0}, \"local\": [{\"jack\": [${entries[*]}]}]}") \
    >"$SORV_RIG_DIR/jack-servers.json"
  echo "export JACK_DEFAULT_SERVER=$(cat "$SORV_RIG_DIR/jackd-1.name")"
  echo "export JACK_NO_AUDIO_RESERVATION=1"
  echo "export SORV_JACK_RESOURCES=$SORV_RIG_DIR/jack-servers.json"
  ;;
check)
  # Before the live tests: each server must take a client (tried for 30 s). One that doesn't is
  # restarted once under its name, its log kept as jackd-<i>.refused.log; a line on standard
  # output says which and why. Non-zero when one had died (an earlier test may have crashed it:
  # that must not pass unseen) or still takes none.
  status=0
  for name_file in "$SORV_RIG_DIR"/jackd-*.name; do
    [ -f "$name_file" ] || continue
    i=$(basename "$name_file" .name); i=${i#jackd-}
    name=$(cat "$name_file")
    took=0
    end=$((SECONDS + 30))
    while [ "$SECONDS" -lt "$end" ]; do
      if takes_client "$name"; then took=1; break; fi
      kill -0 "$(cat "$SORV_RIG_DIR/jackd-$i.pid")" 2>/dev/null || break
      sleep 0.1
    done
    [ "$took" = 0 ] || continue
    said=$({ grep -v -e '^$' -e 'XRun' "$SORV_RIG_DIR/jackd-$i.log" || true; } | tail -n 3 | paste -sd '|' | sed 's/|/; /g')
    if kill -0 "$(cat "$SORV_RIG_DIR/jackd-$i.pid")" 2>/dev/null; then
      echo "rig jack: jackd $name took no client for 30 s, restarted once (it said last: ${said:-nothing})"
    else
      echo "rig jack: jackd $name had died before the live tests, restarted once (it said last: ${said:-nothing})"
      status=1
    fi
    stop_server "$i"
    mv "$SORV_RIG_DIR/jackd-$i.log" "$SORV_RIG_DIR/jackd-$i.refused.log"
    start_server "$i" "$name" || { echo "rig jack: jackd $name did not start again"; status=1; }
  done
  exit "$status"
  ;;
stop) ;;
esac

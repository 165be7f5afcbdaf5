#!/usr/bin/env bash
# How fast `sorv --start-recording` records: from the launch until the take's first recorded
# sample, on the JACK dummy server. The app logs "engine.rec.first" when the first batch of
# samples reaches its main thread, with how long ago the render thread recorded the first of them
# ("recorded N ms ago"); the time to the first sample is the time to that line less that age (the
# time to the line is printed too: it also counts a main thread busy building the screen).
# Cold: no Sorv running (the launch starts it). Warm: a Sorv runs and the launch (the small
# launcher) hands the request over. Prints "name: value unit" lines (medians of RUNS launches;
# goals: cold 0.35 s, warm 0.08 s median and 0.15 s at most).
#   bench/app/start_recording.sh [build dir]     (RUNS=7 by default)
# Uses the server named by $JACK_DEFAULT_SERVER, or starts a dummy server of its own.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
sorv="$build/src/app/sorv"
runs=${RUNS:-7}
[ -x "$sorv" ] || { echo "no $sorv: build the sorv target first" >&2; exit 1; }

work=$(mktemp -d /tmp/sorv-bench-XXXXXX)
pids=()
jack_pid=
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ -n "$jack_pid" ]; then kill "$jack_pid" 2>/dev/null || true; wait "$jack_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

. "$top/bench/app/jack_server.sh"

now() { date +%s.%N; }
# Waits until `file` holds `count` lines with the event; fails after 20 s.
wait_event() {
  local file=$1 event=$2 count=$3 deadline=$(( $(date +%s) + 20 ))
  while [ "$(grep -c "  $event  " "$file" 2>/dev/null || true)" -lt "$count" ]; do
    [ "$(date +%s)" -lt "$deadline" ] || { echo "timed out waiting for $event in $file" >&2; return 1; }
    sleep 0.002
  done
}
# The age the last "engine.rec.first" line gives its first sample, in seconds.
first_age() { grep "  engine.rec.first  " "$1" | tail -1 | sed -E 's/.*recorded ([0-9.]+)ms ago.*/\1/' | awk '{ print $1 / 1000 }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
environment() {
  local root=$1
  mkdir -p "$root/home" "$root/docs" "$root/run" "$root/config" "$root/data"
  chmod 700 "$root/run"
  echo "HOME=$root/home XDG_CONFIG_HOME=$root/config XDG_DATA_HOME=$root/data SORV_DOCUMENTS_DIR=$root/docs XDG_RUNTIME_DIR=$root/run QT_QPA_PLATFORM=offscreen"
}

cold=()
cold_line=()
for i in $(seq 1 "$runs"); do
  root="$work/cold$i"
  env_vars=$(environment "$root")
  start=$(now)
  env $env_vars "$sorv" --start-recording >"$root/log" 2>&1 &
  pids+=($!)
  wait_event "$root/log" engine.rec.first 1
  end=$(now)
  age=$(first_age "$root/log")
  cold_line+=("$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')")
  cold+=("$(awk -v a="$start" -v b="$end" -v g="$age" 'BEGIN { print b - a - g }')")
  kill "${pids[-1]}"; wait "${pids[-1]}" 2>/dev/null || true
done

root="$work/warm"
env_vars=$(environment "$root")
env $env_vars "$sorv" >"$root/log" 2>&1 &
pids+=($!)
wait_event "$root/log" app.window 1
sleep 1 # the first appearance's own sketch opens and its engine starts
warm=()
warm_line=()
for i in $(seq 1 "$runs"); do
  start=$(now)
  env $env_vars "$sorv" --start-recording
  wait_event "$root/log" engine.rec.first "$i"
  end=$(now)
  age=$(first_age "$root/log")
  warm_line+=("$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')")
  warm+=("$(awk -v a="$start" -v b="$end" -v g="$age" 'BEGIN { print b - a - g }')")
done

printf 'start_recording_cold_to_first_sample: %.3f s\n' "$(printf '%s\n' "${cold[@]}" | median)"
printf 'start_recording_cold_max: %.3f s\n' "$(printf '%s\n' "${cold[@]}" | sort -g | tail -1)"
printf 'start_recording_cold_to_log_line: %.3f s\n' "$(printf '%s\n' "${cold_line[@]}" | median)"
printf 'start_recording_warm_to_first_sample: %.3f s\n' "$(printf '%s\n' "${warm[@]}" | median)"
printf 'start_recording_warm_max: %.3f s\n' "$(printf '%s\n' "${warm[@]}" | sort -g | tail -1)"
printf 'start_recording_warm_to_log_line: %.3f s\n' "$(printf '%s\n' "${warm_line[@]}" | median)"

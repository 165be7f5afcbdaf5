#!/usr/bin/env bash
# How fast `sorv --start-recording` gets a sketch armed: from the launch until the running Sorv
# has taken the request up and the new sketch consumed its arming ("detail.intent.arm" in the
# event log). Cold: no Sorv running (the launch starts it). Warm: a Sorv runs and the launch
# hands the request over. Prints "name: value unit" lines (medians of RUNS launches).
#   bench/app/start_recording.sh [build dir]     (RUNS=7 by default)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
sorv="$build/src/app/sorv"
runs=${RUNS:-7}
[ -x "$sorv" ] || { echo "no $sorv: build the sorv target first" >&2; exit 1; }

work=$(mktemp -d /tmp/sorv-bench-XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

now() { date +%s.%N; }
# Waits until `file` holds `count` lines with the event; prints nothing, fails after 20 s.
wait_event() {
  local file=$1 event=$2 count=$3 deadline=$(( $(date +%s) + 20 ))
  while [ "$(grep -c "  $event  " "$file" 2>/dev/null || true)" -lt "$count" ]; do
    [ "$(date +%s)" -lt "$deadline" ] || { echo "timed out waiting for $event" >&2; return 1; }
    sleep 0.002
  done
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
environment() {
  local root=$1
  mkdir -p "$root/home" "$root/docs" "$root/run" "$root/config" "$root/data"
  chmod 700 "$root/run"
  echo "HOME=$root/home XDG_CONFIG_HOME=$root/config XDG_DATA_HOME=$root/data SORV_DOCUMENTS_DIR=$root/docs XDG_RUNTIME_DIR=$root/run QT_QPA_PLATFORM=offscreen"
}

cold=()
for i in $(seq 1 "$runs"); do
  root="$work/cold$i"
  env_vars=$(environment "$root")
  start=$(now)
  env $env_vars "$sorv" --start-recording >"$root/log" 2>&1 &
  pids+=($!)
  wait_event "$root/log" detail.intent.arm 1
  end=$(now)
  cold+=("$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')")
  kill "${pids[-1]}"; wait "${pids[-1]}" 2>/dev/null || true
done

root="$work/warm"
env_vars=$(environment "$root")
env $env_vars "$sorv" >"$root/log" 2>&1 &
pids+=($!)
wait_event "$root/log" app.window 1
warm=()
for i in $(seq 1 "$runs"); do
  start=$(now)
  env $env_vars "$sorv" --start-recording
  wait_event "$root/log" detail.intent.arm "$i"
  end=$(now)
  warm+=("$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')")
done

printf 'start_recording_cold_to_armed: %.3f s\n' "$(printf '%s\n' "${cold[@]}" | median)"
printf 'start_recording_warm_to_armed: %.3f s\n' "$(printf '%s\n' "${warm[@]}" | median)"

#!/usr/bin/env bash
# How long `sorv` takes to hand its request to a running Sorv and end: the launcher's whole run,
# for `sorv --start-recording` and plain `sorv`, with the runtime folder named by XDG_RUNTIME_DIR
# and without it (the app then listens in the folder it falls back to, which the launcher finds
# by itself). The running Sorv answers as soon as it has the request; the work follows. For
# comparison, the app itself handing over (what a launcher that can't find the socket falls back
# to: the whole app starts first). Prints "name: value unit" lines (median and largest of RUNS
# launches each). Run it beside `stress-ng --cpu 24` for the figure on a busy machine.
#   bench/app/launcher_handoff.sh [build dir]     (RUNS=15 by default)
# Uses the server named by $JACK_DEFAULT_SERVER, or starts a dummy server of its own.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
sorv="$build/src/app/sorv"
app="$build/src/libexec/sorv/sorv"
runs=${RUNS:-15}
[ -x "$sorv" ] && [ -x "$app" ] || { echo "no $sorv or $app: build the sorv target first" >&2; exit 1; }

work=$(mktemp -d /tmp/sorv-bench-XXXXXX)
app_pid=
jack_pid=
cleanup() {
  if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; wait "$app_pid" 2>/dev/null || true; fi
  if [ -n "$jack_pid" ]; then kill "$jack_pid" 2>/dev/null || true; wait "$jack_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

. "$top/bench/app/jack_server.sh"

now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
wait_event() {
  local file=$1 event=$2 deadline=$(( $(date +%s) + 60 ))
  until grep -q "  $event  " "$file" 2>/dev/null; do
    [ "$(date +%s)" -lt "$deadline" ] || { echo "timed out waiting for $event in $file" >&2; return 1; }
    sleep 0.01
  done
}

for runtime in set unset; do
  root="$work/$runtime"
  mkdir -p "$root/home" "$root/docs" "$root/run" "$root/config" "$root/data" "$root/tmp"
  chmod 700 "$root/run"
  vars=(HOME="$root/home" XDG_CONFIG_HOME="$root/config" XDG_DATA_HOME="$root/data" SORV_DOCUMENTS_DIR="$root/docs"
        TMPDIR="$root/tmp" QT_QPA_PLATFORM=offscreen)
  if [ "$runtime" = set ]; then vars+=(XDG_RUNTIME_DIR="$root/run"); fi
  env -u XDG_RUNTIME_DIR "${vars[@]}" "$sorv" >"$root/log" 2>&1 &
  app_pid=$!
  wait_event "$root/log" app.window
  for program in launcher app; do
    for arguments in --start-recording ""; do
      [ "$program" = launcher ] || [ -z "$arguments" ] || continue
      times=()
      for i in $(seq 1 "$runs"); do
        start=$(now)
        env -u XDG_RUNTIME_DIR "${vars[@]}" "$([ "$program" = launcher ] && echo "$sorv" || echo "$app")" $arguments \
          >/dev/null 2>&1 || { echo "the $program's launch failed" >&2; exit 1; }
        end=$(now)
        times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')")
      done
      name=${program}_${arguments:+start_recording_}runtime_${runtime}
      printf '%s_median: %.4f s\n' "$name" "$(printf '%s\n' "${times[@]}" | median)"
      printf '%s_max: %.4f s\n' "$name" "$(printf '%s\n' "${times[@]}" | sort -g | tail -1)"
    done
  done
  kill "$app_pid"; wait "$app_pid" 2>/dev/null || true
  app_pid=
done

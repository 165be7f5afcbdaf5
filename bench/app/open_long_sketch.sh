#!/usr/bin/env bash
# How soon a 30-minute sketch (a 691 MB tape) can be used, against how soon all of its tape is
# in: the real `sorv` on an Xvfb display of its own and the JACK dummy server, opening the sketch
# bench_idle_sketch saves. From the app's own event log (seconds since the process started):
#   window     the window is up and the sketch's screen shows it (app.window)
#   first      the tape's first piece has arrived and shows (loadTape.firstPiece)
#   loaded     the whole tape is in: play and record answer (loadTape.done)
#   tape       from the tape's read starting (loadTape.start) to loaded
#   read       the tape worker's own read, from its first stamp to its last (loadTape.readBegins
#              to loadTape.readEnds): the file into the tape, nothing else
#   queued     from the screen asking for the read to the worker starting it (a pool thread free)
#   handover   from the worker's last stamp to loaded: the main thread, busy with the window,
#              hearing of the read's end and handing the tape to the player
# beside bench_bare_tape_reader, a bare C program reading the same file into a buffer filled the
# same way (bare_loaded), run after each launch under the same load and as long after the app's
# exit as the app's read began after its launch, and the ratios of the medians tape / bare_loaded
# (goal: at most 2) and read / bare_loaded. Each launch and the bare read after it are printed
# as they end, with the machine's load (one-minute average) before the launch,
# and the whole process's memory peak (VmHWM) once loaded, beside the tape's size. Warm: the tape
# in the page cache, as after a recent visit; cold: its pages dropped first (posix_fadvise through
# dd's nocache, which needs no privileges), so it comes from the disk. Prints "name: value unit"
# lines, medians of RUNS launches (3 by default), and the machine's load before and after.
#   bench/app/open_long_sketch.sh [build dir]
# Uses the server named by $JACK_DEFAULT_SERVER, or starts a dummy server of its own.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
sorv="$build/src/app/sorv"
maker="$build/bench/bench_idle_sketch"
runs=${RUNS:-3}
[ -x "$sorv" ] || { echo "no $sorv: build the sorv target first" >&2; exit 1; }
[ -x "$maker" ] || { echo "no $maker: build bench_idle_sketch first" >&2; exit 1; }
bare="$build/bench/bench_bare_tape_reader"
[ -x "$bare" ] || { echo "no $bare: build bench_bare_tape_reader first" >&2; exit 1; }

work=$(mktemp -d /tmp/sorv-open-XXXXXX)
app=
xvfb=
jack_pid=
cleanup() {
  for pid in $app $xvfb $jack_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

. "$top/bench/app/jack_server.sh"
. "$top/bench/app/app_display.sh"

root="$work/root"
env_vars=$(environment "$root")
printf '[General]\nsorv.vibe=sorv\nsorv.lastVibe=sorv\n' >"$root/config/Sorv/Sorv.ini"
env $env_vars "$maker" sorv 30 >/dev/null
tape=$(find "$root/docs" -name tape.f32 | head -1)
tape_bytes=$(stat -c %s "$tape")

# The seconds of the event's first line in the log, or nothing.
stamp() { awk -v e="$2" '$3 == e { sub(/s$/, "", $2); print $2; exit }' "$1"; }
wait_event() {
  local file=$1 event=$2 deadline=$(( $(date +%s) + 120 ))
  until grep -q "  $event  " "$file" 2>/dev/null; do
    [ "$(date +%s)" -lt "$deadline" ] || { echo "timed out waiting for $event in $file" >&2; return 1; }
    sleep 0.02
  done
}
# The seconds from the first event's line to the second's.
span() { awk -v a="$(stamp "$1" "$2")" -v b="$(stamp "$1" "$3")" 'BEGIN { print b - a }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# Makes the tape warm (in the page cache) or cold (its cached pages dropped) for the next reader.
prepare() { if [ "$1" = cold ]; then dd if="$tape" iflag=nocache count=0 status=none; else cat "$tape" >/dev/null; fi; }

# The sketch's first launch copies its render into the family (as the take's save would have
# done in use), beside its read: that launch is not measured.
log="$work/log-first"
env $env_vars "$sorv" >"$log" 2>&1 &
app=$!
wait_event "$log" loadTape.done
wait_event "$log" 'suite\.publish\.[a-z]*'
kill "$app"; wait "$app" 2>/dev/null || true; app=

echo "machine: $(nproc) cores, $(uptime)"
echo "tape: $(( tape_bytes / 1000000 )) MB"
for mode in warm cold; do
  for f in window first loaded peak tape read queued handover bare; do : >"$work/$f"; done
  for run in $(seq 1 "$runs"); do
    load=$(cut -d' ' -f1 /proc/loadavg)
    prepare "$mode"
    log="$work/log-$mode-$run"
    env $env_vars "$sorv" >"$log" 2>&1 &
    app=$!
    wait_event "$log" loadTape.done
    awk '/^VmHWM/ { print $2 * 1024 }' "/proc/$app/status" >>"$work/peak"
    stamp "$log" app.window >>"$work/window"
    stamp "$log" loadTape.firstPiece >>"$work/first"
    stamp "$log" loadTape.done >>"$work/loaded"
    span "$log" loadTape.start loadTape.done >>"$work/tape"
    span "$log" loadTape.readBegins loadTape.readEnds >>"$work/read"
    span "$log" loadTape.start loadTape.readBegins >>"$work/queued"
    span "$log" loadTape.readEnds loadTape.done >>"$work/handover"
    kill "$app"; wait "$app" 2>/dev/null || true; app=
    # On a virtual machine whose host takes back the memory its guest leaves free, memory freed
    # seconds ago costs far more to fill again than memory freed just now (the app's own exit):
    # the bare reader starts as long after the app's exit as the app's read began after the last
    # reader's, so both fill their buffers from memory alike.
    sleep "$(stamp "$log" loadTape.start)"
    prepare "$mode"
    "$bare" "$tape" | awk '$1 == "bare_loaded:" { print $2 }' >>"$work/bare"
    printf '%s run %s: load %s  window %s  tape %s (queued %s, read %s, handover %s)  bare %s s  read/bare %s\n' \
      "$mode" "$run" "$load" "$(tail -1 "$work/window")" "$(tail -1 "$work/tape")" "$(tail -1 "$work/queued")" \
      "$(tail -1 "$work/read")" "$(tail -1 "$work/handover")" "$(tail -1 "$work/bare")" \
      "$(awk -v t="$(tail -1 "$work/read")" -v b="$(tail -1 "$work/bare")" 'BEGIN { printf "%.2f", t / b }')"
  done
  printf 'open_30min_%s_window: %s s\n' "$mode" "$(median <"$work/window")"
  printf 'open_30min_%s_first_piece: %s s\n' "$mode" "$(median <"$work/first")"
  printf 'open_30min_%s_loaded: %s s\n' "$mode" "$(median <"$work/loaded")"
  printf 'open_30min_%s_peak: %s MB\n' "$mode" "$(median <"$work/peak" | awk '{ printf "%.0f", $1 / 1e6 }')"
  tape_s=$(median <"$work/tape")
  bare_s=$(median <"$work/bare")
  printf 'open_30min_%s_tape: %s s\n' "$mode" "$tape_s"
  printf 'open_30min_%s_bare_loaded: %s s\n' "$mode" "$bare_s"
  read_s=$(median <"$work/read")
  printf 'open_30min_%s_tape_vs_bare: %s ratio\n' "$mode" "$(awk -v t="$tape_s" -v b="$bare_s" 'BEGIN { printf "%.2f", t / b }')"
  printf 'open_30min_%s_queued: %s s\n' "$mode" "$(median <"$work/queued")"
  printf 'open_30min_%s_read: %s s\n' "$mode" "$read_s"
  printf 'open_30min_%s_handover: %s s\n' "$mode" "$(median <"$work/handover")"
  printf 'open_30min_%s_read_vs_bare: %s ratio\n' "$mode" "$(awk -v t="$read_s" -v b="$bare_s" 'BEGIN { printf "%.2f", t / b }')"
done
echo "machine after: $(uptime)"

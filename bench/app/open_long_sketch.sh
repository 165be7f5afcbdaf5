#!/usr/bin/env bash
# How soon a 30-minute sketch (a 691 MB tape) can be used, against how soon all of its tape is
# in: the real `sorv` on an Xvfb display of its own and the JACK dummy server, opening the sketch
# bench_idle_sketch saves. From the app's own event log (seconds since its first line):
#   window     the window is up and the sketch's screen shows it (app.window)
#   first      the tape's first piece has arrived and shows (loadTape.firstPiece)
#   loaded     the whole tape is in: play and record answer (loadTape.done)
#   tape       from the tape's read starting (loadTape.start) to loaded
#   read       the tape worker's own read, from its first stamp to its last (loadTape.readBegins
#              to loadTape.readEnds): the file into the tape, nothing else; and its parts, summed
#              over the pieces: making (the buffer's pages made), reading (the file read into
#              them) and peaks (the peak and the overview taken from each piece)
#   queued     from the screen asking for the read to the worker starting it (a pool thread free)
#   handover   from the worker's last stamp to loaded: the main thread, busy with the window,
#              hearing of the read's end and handing the tape to the player
# beside bench_bare_tape_reader, a bare C program filling a buffer from the same file the same
# way (bare_loaded, and its making and reading apart), and the ratios of the medians
# tape / bare_loaded (goal: at most 2), read / bare_loaded and making / bare making. The two run
# in turn, rotated (the app first in odd rounds, the bare reader first in even ones), each
# starting SETTLE seconds (3 by default) after the last one ended and its file was made warm or
# cold. That wait is for the memory: on a virtual machine that hands the pages its guest frees
# back to the host (here two seconds after they are freed, in 2 MiB blocks, the huge pages both
# readers ask for), memory freed seconds ago costs several times more to fill again than memory
# freed just now, so a reader starting on the heels of the other's exit would be measured on
# cheaper memory than one starting after a launch. Each round prints as it ends, with the
# machine's load (one-minute average) before it, the whole process's memory peak (VmHWM) and its
# pages in huge pages and minor faults so far, once loaded. Warm: the tape in the page cache, as
# after a recent visit; cold: its pages dropped first (posix_fadvise through dd's nocache, which
# needs no privileges), so it comes from the disk. Prints "name: value unit" lines, medians of
# RUNS rounds (5 by default), and the machine's load before and after.
#   bench/app/open_long_sketch.sh [build dir]
# Uses the server named by $JACK_DEFAULT_SERVER, or starts a dummy server of its own.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
sorv="$build/src/app/sorv"
maker="$build/bench/bench_idle_sketch"
runs=${RUNS:-5}
settle=${SETTLE:-3}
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

# The key's value in the detail of the event's first line ("key=value" words), or nothing.
detail() { awk -v e="$2" -v k="$3=" '$3 == e { for (i = 4; i <= NF; i++) if (index($i, k) == 1) print substr($i, length(k) + 1); exit }' "$1"; }
ratio() { awk -v t="$1" -v b="$2" 'BEGIN { printf "%.2f", t / b }'; }
last() { tail -1 "$work/$1"; }
# The process's pages in huge pages (MB) and its minor faults so far.
huge_mb() { awk '/^AnonHugePages:/ { print int($2 / 1024) }' "/proc/$1/smaps_rollup"; }
minor_faults() { sed 's/.*) //' "/proc/$1/stat" | cut -d' ' -f8; }

# One launch of the app, opening the sketch, measured into the files under $work.
measure_app() {
  local mode=$1 run=$2 log="$work/log-$1-$2"
  env $env_vars "$sorv" >"$log" 2>&1 &
  app=$!
  wait_event "$log" loadTape.done
  awk '/^VmHWM/ { print $2 * 1024 }' "/proc/$app/status" >>"$work/peak"
  echo "$(huge_mb "$app") MB huge, $(minor_faults "$app") faults" >"$work/app_memory"
  kill "$app"; wait "$app" 2>/dev/null || true; app=
  stamp "$log" app.window >>"$work/window"
  stamp "$log" loadTape.firstPiece >>"$work/first"
  stamp "$log" loadTape.done >>"$work/loaded"
  span "$log" loadTape.start loadTape.done >>"$work/tape"
  span "$log" loadTape.readBegins loadTape.readEnds >>"$work/read"
  span "$log" loadTape.start loadTape.readBegins >>"$work/queued"
  span "$log" loadTape.readEnds loadTape.done >>"$work/handover"
  for part in making reading peaks; do detail "$log" loadTape.readEnds "$part" >>"$work/$part"; done
}
# One run of the bare reader on the same file.
measure_bare() {
  "$bare" "$tape" >"$work/bare_out"
  awk '$1 == "bare_loaded:" { print $2 }' "$work/bare_out" >>"$work/bare"
  awk '$1 == "bare_making:" { print $2 }' "$work/bare_out" >>"$work/bare_making"
  awk '$1 == "bare_reading:" { print $2 }' "$work/bare_out" >>"$work/bare_reading"
  awk '$1 == "bare_huge_pages:" { h = $2 } $1 == "bare_minor_faults:" { f = $2 }
       END { print h " MB huge, " f " faults" }' "$work/bare_out" >"$work/bare_memory"
}
# The file made warm or cold, then the memory left to settle, before a reader starts.
ready() { prepare "$1"; sleep "$settle"; }

echo "machine: $(nproc) cores, $(uptime)"
echo "tape: $(( tape_bytes / 1000000 )) MB, rounds: $runs, settle: $settle s"
for mode in warm cold; do
  for f in window first loaded peak tape read queued handover making reading peaks bare bare_making bare_reading; do
    : >"$work/$f"
  done
  for run in $(seq 1 "$runs"); do
    load=$(cut -d' ' -f1 /proc/loadavg)
    if [ $(( run % 2 )) -eq 1 ]; then
      order="app first"; ready "$mode"; measure_app "$mode" "$run"; ready "$mode"; measure_bare
    else
      order="bare first"; ready "$mode"; measure_bare; ready "$mode"; measure_app "$mode" "$run"
    fi
    printf '%s run %s (%s): load %s  window %s  tape %s (queued %s, read %s [making %s, reading %s, peaks %s], handover %s; %s)  bare %s [making %s, reading %s; %s]  tape/bare %s\n' \
      "$mode" "$run" "$order" "$load" "$(last window)" "$(last tape)" "$(last queued)" "$(last read)" \
      "$(last making)" "$(last reading)" "$(last peaks)" "$(last handover)" "$(cat "$work/app_memory")" \
      "$(last bare)" "$(last bare_making)" "$(last bare_reading)" "$(cat "$work/bare_memory")" \
      "$(ratio "$(last tape)" "$(last bare)")"
  done
  printf 'open_30min_%s_window: %s s\n' "$mode" "$(median <"$work/window")"
  printf 'open_30min_%s_first_piece: %s s\n' "$mode" "$(median <"$work/first")"
  printf 'open_30min_%s_loaded: %s s\n' "$mode" "$(median <"$work/loaded")"
  printf 'open_30min_%s_peak: %s MB\n' "$mode" "$(median <"$work/peak" | awk '{ printf "%.0f", $1 / 1e6 }')"
  tape_s=$(median <"$work/tape")
  bare_s=$(median <"$work/bare")
  read_s=$(median <"$work/read")
  making_s=$(median <"$work/making")
  bare_making_s=$(median <"$work/bare_making")
  printf 'open_30min_%s_tape: %s s\n' "$mode" "$tape_s"
  printf 'open_30min_%s_bare_loaded: %s s\n' "$mode" "$bare_s"
  printf 'open_30min_%s_tape_vs_bare: %s ratio\n' "$mode" "$(ratio "$tape_s" "$bare_s")"
  printf 'open_30min_%s_queued: %s s\n' "$mode" "$(median <"$work/queued")"
  printf 'open_30min_%s_read: %s s\n' "$mode" "$read_s"
  printf 'open_30min_%s_read_making: %s s\n' "$mode" "$making_s"
  printf 'open_30min_%s_read_reading: %s s\n' "$mode" "$(median <"$work/reading")"
  printf 'open_30min_%s_read_peaks: %s s\n' "$mode" "$(median <"$work/peaks")"
  printf 'open_30min_%s_handover: %s s\n' "$mode" "$(median <"$work/handover")"
  printf 'open_30min_%s_bare_making: %s s\n' "$mode" "$bare_making_s"
  printf 'open_30min_%s_bare_reading: %s s\n' "$mode" "$(median <"$work/bare_reading")"
  printf 'open_30min_%s_read_vs_bare: %s ratio\n' "$mode" "$(ratio "$read_s" "$bare_s")"
  printf 'open_30min_%s_making_vs_bare: %s ratio\n' "$mode" "$(ratio "$making_s" "$bare_making_s")"
done
echo "machine after: $(uptime)"

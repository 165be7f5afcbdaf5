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
# tape / bare_loaded (goal: at most 2), read / bare_loaded and making / bare making.
# The two run in turn, rotated (the app first in odd rounds, the bare reader first in even ones),
# each starting SETTLE seconds (3 by default) after the last one ended and its file was made warm
# or cold. That wait is for the memory: on a virtual machine that hands the pages its guest frees
# back to the host (here two seconds after they are freed, in 2 MiB blocks, the huge pages both
# readers ask for), memory freed seconds ago costs several times more to fill again than memory
# freed just now, so a reader starting on the heels of the other's exit would be measured on
# cheaper memory than one starting after a launch. Then the two together (together_*), so that
# they meet the same memory and the same load: the bare reader starts on a copy of the tape as the
# app's worker starts its read. Each round prints as it ends, with the machine's load (one-minute
# average) before it, and once loaded the whole process's memory peak (VmHWM), its pages in huge
# pages, its minor faults and those of the tape's read. Warm: the tape in the page cache, as after
# a recent visit; cold: its pages dropped first (posix_fadvise through dd's nocache, which needs
# no privileges), so it comes from the disk. Prints "name: value unit" lines, medians of RUNS
# rounds (5 by default), and the machine's load before and after.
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
beside=
xvfb=
jack_pid=
cleanup() {
  for pid in $app $beside $xvfb $jack_pid; do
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
# The bare reader's own file when it reads beside the app: the same bytes, cached (or not) apart.
copy="$work/copy.f32"
cp "$tape" "$copy"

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
# Makes the file warm (in the page cache) or cold (its cached pages dropped) for the next reader.
prepare() { if [ "$1" = cold ]; then dd if="$2" iflag=nocache count=0 status=none; else cat "$2" >/dev/null; fi; }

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
huge_mb() { awk '/^AnonHugePages:/ { print int($2 * 1024 / 1e6) }' "/proc/$1/smaps_rollup"; }
minor_faults() { sed 's/.*) //' "/proc/$1/stat" | cut -d' ' -f8; }

# One launch of the app, opening the sketch, measured into the files under $work named with the
# prefix; with "beside", the bare reader reads the copy as the app's worker starts its read.
measure_app() {
  local log="$work/log-$1" prefix=$2 with=${3:-}
  env $env_vars "$sorv" >"$log" 2>&1 &
  app=$!
  if [ -n "$with" ]; then
    wait_event "$log" loadTape.readBegins
    "$bare" "$copy" >"$work/bare_out" &
    beside=$!
  fi
  wait_event "$log" loadTape.done
  awk '/^VmHWM/ { print $2 * 1024 }' "/proc/$app/status" >>"$work/${prefix}peak"
  echo "$(huge_mb "$app") MB huge, $(minor_faults "$app") faults ($(detail "$log" loadTape.readEnds faults) reading)" \
    >"$work/app_memory"
  if [ -n "$with" ]; then
    wait "$beside"; beside=
    record_bare "$prefix"
  fi
  kill "$app"; wait "$app" 2>/dev/null || true; app=
  stamp "$log" app.window >>"$work/${prefix}window"
  stamp "$log" loadTape.firstPiece >>"$work/${prefix}first"
  stamp "$log" loadTape.done >>"$work/${prefix}loaded"
  span "$log" loadTape.start loadTape.done >>"$work/${prefix}tape"
  span "$log" loadTape.readBegins loadTape.readEnds >>"$work/${prefix}read"
  span "$log" loadTape.start loadTape.readBegins >>"$work/${prefix}queued"
  span "$log" loadTape.readEnds loadTape.done >>"$work/${prefix}handover"
  for part in making reading peaks; do detail "$log" loadTape.readEnds "$part" >>"$work/${prefix}$part"; done
}
# The bare reader's figures, from its output, into the files named with the prefix.
record_bare() {
  local prefix=$1
  awk '$1 == "bare_loaded:" { print $2 }' "$work/bare_out" >>"$work/${prefix}bare"
  awk '$1 == "bare_making:" { print $2 }' "$work/bare_out" >>"$work/${prefix}bare_making"
  awk '$1 == "bare_reading:" { print $2 }' "$work/bare_out" >>"$work/${prefix}bare_reading"
  awk '$1 == "bare_huge_pages:" { h = $2 } $1 == "bare_minor_faults:" { f = $2 }
       END { print h " MB huge, " f " faults" }' "$work/bare_out" >"$work/bare_memory"
}
# One run of the bare reader alone on the tape.
measure_bare() { "$bare" "$tape" >"$work/bare_out"; record_bare ""; }
# The files made warm or cold (the mode first), then the memory left to settle, before a reader starts.
ready() {
  local mode=$1 file
  shift
  for file in "$@"; do prepare "$mode" "$file"; done
  sleep "$settle"
}
# One round's figures, from the last line of each of the files named with the prefix.
round() {
  local p=$1
  printf 'tape %s (queued %s, read %s [making %s, reading %s, peaks %s], handover %s; %s)  bare %s [making %s, reading %s; %s]  tape/bare %s' \
    "$(last "${p}tape")" "$(last "${p}queued")" "$(last "${p}read")" "$(last "${p}making")" "$(last "${p}reading")" \
    "$(last "${p}peaks")" "$(last "${p}handover")" "$(cat "$work/app_memory")" "$(last "${p}bare")" \
    "$(last "${p}bare_making")" "$(last "${p}bare_reading")" "$(cat "$work/bare_memory")" \
    "$(ratio "$(last "${p}tape")" "$(last "${p}bare")")"
}
# The medians of the files named with the prefix, as "open_30min_<mode>_<prefix><name>" lines.
medians() {
  local mode=$1 p=$2 name="open_30min_$1_$2"
  printf '%swindow: %s s\n' "$name" "$(median <"$work/${p}window")"
  printf '%sfirst_piece: %s s\n' "$name" "$(median <"$work/${p}first")"
  printf '%sloaded: %s s\n' "$name" "$(median <"$work/${p}loaded")"
  printf '%speak: %s MB\n' "$name" "$(median <"$work/${p}peak" | awk '{ printf "%.0f", $1 / 1e6 }')"
  local tape_s bare_s read_s making_s bare_making_s
  tape_s=$(median <"$work/${p}tape")
  bare_s=$(median <"$work/${p}bare")
  read_s=$(median <"$work/${p}read")
  making_s=$(median <"$work/${p}making")
  bare_making_s=$(median <"$work/${p}bare_making")
  printf '%stape: %s s\n' "$name" "$tape_s"
  printf '%sbare_loaded: %s s\n' "$name" "$bare_s"
  printf '%stape_vs_bare: %s ratio\n' "$name" "$(ratio "$tape_s" "$bare_s")"
  printf '%squeued: %s s\n' "$name" "$(median <"$work/${p}queued")"
  printf '%sread: %s s\n' "$name" "$read_s"
  printf '%sread_making: %s s\n' "$name" "$making_s"
  printf '%sread_reading: %s s\n' "$name" "$(median <"$work/${p}reading")"
  printf '%sread_peaks: %s s\n' "$name" "$(median <"$work/${p}peaks")"
  printf '%shandover: %s s\n' "$name" "$(median <"$work/${p}handover")"
  printf '%sbare_making: %s s\n' "$name" "$bare_making_s"
  printf '%sbare_reading: %s s\n' "$name" "$(median <"$work/${p}bare_reading")"
  printf '%sread_vs_bare: %s ratio\n' "$name" "$(ratio "$read_s" "$bare_s")"
  printf '%smaking_vs_bare: %s ratio\n' "$name" "$(ratio "$making_s" "$bare_making_s")"
}

echo "machine: $(nproc) cores, $(uptime)"
echo "tape: $(( tape_bytes / 1000000 )) MB, rounds: $runs, settle: $settle s"
for mode in warm cold; do
  for p in "" together_; do
    for f in window first loaded peak tape read queued handover making reading peaks bare bare_making bare_reading; do
      : >"$work/$p$f"
    done
  done
  for run in $(seq 1 "$runs"); do
    load=$(cut -d' ' -f1 /proc/loadavg)
    if [ $(( run % 2 )) -eq 1 ]; then
      order="app first"; ready "$mode" "$tape"; measure_app "$mode-$run" ""; ready "$mode" "$tape"; measure_bare
    else
      order="bare first"; ready "$mode" "$tape"; measure_bare; ready "$mode" "$tape"; measure_app "$mode-$run" ""
    fi
    printf '%s run %s (%s): load %s  window %s  %s\n' "$mode" "$run" "$order" "$load" "$(last window)" "$(round "")"
    load=$(cut -d' ' -f1 /proc/loadavg)
    ready "$mode" "$tape" "$copy"
    measure_app "$mode-$run-together" together_ beside
    printf '%s run %s (together): load %s  window %s  %s\n' "$mode" "$run" "$load" "$(last together_window)" \
      "$(round together_)"
  done
  medians "$mode" ""
  medians "$mode" together_
done
echo "machine after: $(uptime)"

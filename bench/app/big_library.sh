#!/usr/bin/env bash
# A launch over a musician's whole library: the real `sorv`, offscreen in a private HOME on the JACK
# dummy server, over libraries of 50, 500 and 2,000 copies of one two-minute sketch with six takes
# (bench_idle_sketch's scene M: its meta.json with the takes' strokes and spectra, a 46 MB tape.f32
# and a 23 MB WAV; each copy has an id and folder of its own, and its tape and WAV are hard links, so
# the disk holds one copy), beside the empty library in the same rounds. Each launch has a fresh
# HOME, settings and family folder. With COPIES=as-copied every copy keeps the one description as
# it is (hard-linked, its id the template's, as `cp -r` leaves a copied sketch): a first launch then
# also gives each an id of its own.
# Each round launches the app over each library as it was made (its first launch: bench_idle_sketch
# writes faint takes without their peak, so the launch scales every sketch's strokes and writes it
# back, a repair) and then again over the library as that left it, and prints, per launch:
# launch → window ("app.window"), launch → the full list (the store's "store.loaded"; a build that
# loads before its window lists them at the window) and the family folder's size at the window;
# the app's memory at the full list and SETTLE seconds later (VmRSS, the peak VmHWM and Pss, from
# /proc/<pid>/status and smaps_rollup); then SIGTERM → exit when the signal comes 0.3 s into a first
# launch (the list, and its repairs, still loading). Then the medians over the rounds, and each
# library's settled memory over the empty library's (the empty library's own median).
# The goal for memory: 2,000 sketches settled at most 150 MB over the empty library's.
# Goals (2,000 sketches on an 8-core machine): the window within 2× the empty library's and within
# 3 s, the full list within 5 s, 2,000 sketches ≤ 4.4× the 500-sketch launch, nothing copied into
# the family folder before the window, the quit within 1 s.
#   bench/app/big_library.sh [build dir]   (SIZES="50 500 2000", ROUNDS=3, SORV=<another build's
#                                           sorv> for a figure before a change, GIVE_UP=200 seconds
#                                           a launch may take, COPIES=own|as-copied, SETTLE=5 seconds
#                                           from the full list to the second memory reading, QUIT=0
#                                           leaves out the SIGTERM launches)
# Uses the server named by $JACK_DEFAULT_SERVER, or starts a dummy server of its own.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
sorv=${SORV:-$build/src/app/sorv}
maker="$build/bench/bench_idle_sketch"
sizes=${SIZES:-50 500 2000}
rounds=${ROUNDS:-3}
give_up=${GIVE_UP:-200}
copies=${COPIES:-own}
settle=${SETTLE:-5}
quit_rounds=${QUIT:-1}
[ -x "$sorv" ] || { echo "no $sorv: build the sorv target first" >&2; exit 1; }
[ -x "$maker" ] || { echo "no $maker: build bench_idle_sketch first" >&2; exit 1; }

work=$(mktemp -d /tmp/sorv-big-library-XXXXXX)
app=
jack_pid=
cleanup() {
  if [ -n "$app" ]; then kill -KILL "$app" 2>/dev/null || true; wait "$app" 2>/dev/null || true; fi
  if [ -n "$jack_pid" ]; then kill "$jack_pid" 2>/dev/null || true; wait "$jack_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

. "$top/bench/app/jack_server.sh"

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)]; else print "-" }'; }
has_event() { grep -q "  $2  " "$1" 2>/dev/null; }
# The process's memory in MB: "<VmRSS> <VmHWM> <Pss>" ("- - -" once it is gone).
memory_of() {
  local pid=$1 rss hwm pss
  rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
  hwm=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
  pss=$(awk '/^Pss:/ { print $2 }' "/proc/$pid/smaps_rollup" 2>/dev/null || true)
  [ -n "$rss" ] && [ -n "$hwm" ] && [ -n "$pss" ] || { echo "- - -"; return; }
  echo "$((rss / 1024)) $((hwm / 1024)) $((pss / 1024))"
}
# The app's folders under ROOT (a fresh HOME, settings and family folder) over the library DOCS.
environment() {
  local root=$1 docs=$2
  mkdir -p "$root/home" "$root/run" "$root/config" "$root/data"
  chmod 700 "$root/run"
  echo "HOME=$root/home XDG_CONFIG_HOME=$root/config XDG_DATA_HOME=$root/data SORV_DOCUMENTS_DIR=$docs XDG_RUNTIME_DIR=$root/run QT_QPA_PLATFORM=offscreen"
}

# The sketch every library copies.
template="$work/template"
env $(environment "$work/maker" "$template") "$maker" sorv 2 >/dev/null
sketch=$(ls -d "$template"/Sorv/*/ | head -1)
meta_bytes=$(stat -c %s "$sketch/meta.json")
echo "machine: $(nproc) cores, $(uptime)"
echo "sketch: meta.json $((meta_bytes / 1024)) KB, tape $(( $(stat -c %s "$sketch/tape.f32") >> 20 )) MB, render $(( $(du -b "$sketch"/*.wav | cut -f1) >> 20 )) MB"

# A library of N copies: the description with an id (and folder) of its own (as-copied: the one
# description, linked), the audio hard-linked.
make_library() {
  local n=$1 docs="$work/lib$1"
  rm -rf "$docs"
  mkdir -p "$docs/Sorv"
  python3 - "$sketch" "$docs/Sorv" "$n" "$copies" <<'EOF'
import os, sys, uuid
src, root, n, copies = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
meta = open(os.path.join(src, "meta.json")).read()
own = os.path.basename(os.path.normpath(src))
audio = [f for f in os.listdir(src) if f == "tape.f32" or f.endswith(".wav")]
for _ in range(n):
    new = str(uuid.uuid4()).upper()
    folder = os.path.join(root, new)
    os.mkdir(folder)
    if copies == "as-copied":
        os.link(os.path.join(src, "meta.json"), os.path.join(folder, "meta.json"))
    else:
        with open(os.path.join(folder, "meta.json"), "w") as out:
            out.write(meta.replace(own, new))
    for f in audio:
        os.link(os.path.join(src, f), os.path.join(folder, f))
EOF
}
mkdir -p "$work/lib0"

# One launch over the library of N sketches, made afresh unless KIND is "again" ("quit": SIGTERM
# during the load); sets window, list, family (bytes), quit (seconds; "-" for what never came), and
# at_list and settled (memory_of at the full list and SETTLE seconds later).
launch() {
  local n=$1 round=$2 root="$work/run-$1-$2"
  rm -rf "$root"
  local log="$root/log"
  mkdir -p "$root"
  [ "$round" = again ] || [ "$n" = 0 ] || make_library "$n"
  local start; start=$(now)
  env $(environment "$root" "$work/lib$n") "$sorv" >"$log" 2>&1 &
  app=$!
  window=- list=- family=- quit=- at_list="- - -" settled="- - -"
  local deadline=$(( $(date +%s) + give_up ))
  if [ "$round" = quit ]; then
    # Asked 0.3 s after the app has said it started (its signal handlers are in by then).
    while ! has_event "$log" app.start && kill -0 "$app" 2>/dev/null; do sleep 0.01; done
    sleep 0.3
    local asked; asked=$(now)
    kill -TERM "$app"
    while kill -0 "$app" 2>/dev/null && [ "$(date +%s)" -lt "$deadline" ]; do sleep 0.01; done
    kill -0 "$app" 2>/dev/null || quit=$(since "$asked")
    kill -KILL "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    app=
    return
  fi
  while [ "$(date +%s)" -lt "$deadline" ] && kill -0 "$app" 2>/dev/null; do
    if has_event "$log" app.window; then
      window=$(since "$start")
      family=$(du -sb "$root/data/pellimar-family" 2>/dev/null | cut -f1 || echo 0)
      break
    fi
    sleep 0.01
  done
  while [ "$window" != - ] && [ "$(date +%s)" -lt "$deadline" ] && kill -0 "$app" 2>/dev/null; do
    if has_event "$log" store.loaded; then
      list=$(since "$start")
      break
    fi
    # A build without the line loads its list before the window.
    if ! has_event "$log" store.load.start; then
      list=$window
      break
    fi
    sleep 0.01
  done
  if [ "$list" != - ]; then
    at_list=$(memory_of "$app")
    sleep "$settle"
    settled=$(memory_of "$app")
  fi
  kill -KILL "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  app=
  rm -rf "$root/data"
}

declare -A windows lists quits rss_list hwm_list pss_list rss_settled pss_settled
for round in $(seq 1 "$rounds"); do
  for n in 0 $sizes; do
    for kind in first again; do
      [ "$n" != 0 ] || [ "$kind" = first ] || continue
      launch "$n" "$kind"
      printf 'round %s: %5s sketches, %-5s launch: → window %6s s, → full list %6s s, family folder at the window %s bytes\n' \
        "$round" "$n" "$kind" "$window" "$list" "$family"
      read -r rss hwm pss <<<"$at_list"
      read -r rss_after _ pss_after <<<"$settled"
      printf 'round %s: %5s sketches, %-5s launch: memory at the full list RSS %s MB (peak %s MB, Pss %s MB), %s s later RSS %s MB (Pss %s MB)\n' \
        "$round" "$n" "$kind" "$rss" "$hwm" "$pss" "$settle" "$rss_after" "$pss_after"
      windows[$n-$kind]+="$window "
      lists[$n-$kind]+="$list "
      rss_list[$n-$kind]+="$rss "
      hwm_list[$n-$kind]+="$hwm "
      pss_list[$n-$kind]+="$pss "
      rss_settled[$n-$kind]+="$rss_after "
      pss_settled[$n-$kind]+="$pss_after "
    done
  done
  [ "$quit_rounds" != 0 ] || continue
  for n in $sizes; do
    launch "$n" quit
    printf 'round %s: %5s sketches: SIGTERM 0.3 s into a first launch → exit %s s\n' "$round" "$n" "$quit"
    quits[$n]+="$quit "
  done
done
median_of() { tr ' ' '\n' <<<"$1" | grep -v '^-\?$' | median; }
printf 'big_library_0_window: %s s\n' "$(median_of "${windows[0-first]}")"
printf 'big_library_0_full_list: %s s\n' "$(median_of "${lists[0-first]}")"
# The memory lines of one library (KEY "N-kind") under NAME.
print_memory() {
  local name=$1 key=$2
  printf '%s_rss_full_list: %s MB\n' "$name" "$(median_of "${rss_list[$key]}")"
  printf '%s_peak_rss: %s MB\n' "$name" "$(median_of "${hwm_list[$key]}")"
  printf '%s_pss_full_list: %s MB\n' "$name" "$(median_of "${pss_list[$key]}")"
  printf '%s_rss_settled: %s MB\n' "$name" "$(median_of "${rss_settled[$key]}")"
  printf '%s_pss_settled: %s MB\n' "$name" "$(median_of "${pss_settled[$key]}")"
}
print_memory big_library_0 0-first
empty_rss=$(median_of "${rss_settled[0-first]}")
for n in $sizes; do
  for kind in first again; do
    printf 'big_library_%s_%s_window: %s s\n' "$n" "$kind" "$(median_of "${windows[$n-$kind]}")"
    printf 'big_library_%s_%s_full_list: %s s\n' "$n" "$kind" "$(median_of "${lists[$n-$kind]}")"
    print_memory "big_library_${n}_${kind}" "$n-$kind"
    settled_rss=$(median_of "${rss_settled[$n-$kind]}")
    over=-
    [ "$settled_rss" = - ] || [ "$empty_rss" = - ] || over=$((settled_rss - empty_rss))
    printf 'big_library_%s_%s_rss_settled_over_empty: %s MB\n' "$n" "$kind" "$over"
  done
  [ "$quit_rounds" = 0 ] || printf 'big_library_%s_quit_during_load: %s s\n' "$n" "$(median_of "${quits[$n]}")"
done
rm -rf "$work"/lib* "$work"/run-*
echo "machine after: $(uptime)"

#!/usr/bin/env bash
# What the app costs while nobody touches it: the real `sorv` in a 1180 × 820 window on an Xvfb
# display of its own (Mesa's llvmpipe, so the app draws with Qt Quick's software scene graph;
# QSG_RHI_BACKEND=opengl in the environment measures OpenGL on llvmpipe instead), on the JACK
# dummy server, left alone for IDLE seconds (10 by default) after SETTLE seconds (4). The CPU time
# of every thread of the process is read from /proc/<pid>/task/*/stat before and after; the figure
# is cores (CPU seconds per second).
# Cases: the recording screen on a new sketch in each vibe with the desktop's animations on,
# then with them off (KDE's animation speed 0: Reduce Motion), the library, a sketch of six takes
# over a 2-minute tape (scene M's size) playing in each vibe, and ("long") that sketch beside the
# same takes over 5 and 30 minutes, each shown and then playing (in LONG_VIBE, sorv by default),
# so a long sketch's cost can be read against the short one's in the same run, and ("loop") the
# 2- and 30-minute sketches playing round a 4-second loop. A sketch is
# measured once the log says its tape is loaded; a playing case presses Space in the focused
# window and fails loudly unless the log then says transport.play. Prints "name: value unit" lines, and the busiest
# threads of each case. The floor: jackd2's own jack_thru (a client that only copies its input to
# its output), measured alongside each case, costs what any client of the server costs while the
# server wakes it every period; the app's JACK process thread is compared with it.
# Goals: still (Reduce Motion, or a vibe without ambient motion) ≤ 0.05 core; a vibe's ambient
# motion ≤ 0.3 core; the library ≤ 0.02 core; playing ≤ 0.6 core; the 30-minute sketch, shown
# or playing, ≤ 1.5 × the 2-minute one.
#   bench/app/idle_cpu.sh [build dir]      (VIBES="calm sorv" to pick vibes; CASES="vibes rm
#                                           library playing long loop" to pick cases; SHOTS=dir keeps a
#                                           screenshot of each case there; FLOOR=0 leaves the
#                                           jack_thru floor out)
# Uses the server named by $JACK_DEFAULT_SERVER, or starts a dummy server of its own.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
sorv="$build/src/app/sorv"
maker="$build/bench/bench_idle_sketch"
idle=${IDLE:-10}
settle=${SETTLE:-4}
vibes=${VIBES:-calm waterfall sorv meadow drive strata wall}
cases=${CASES:-vibes rm library playing long}
long_vibe=${LONG_VIBE:-sorv}
[ -x "$sorv" ] || { echo "no $sorv: build the sorv target first" >&2; exit 1; }
command -v xdotool >/dev/null || { echo "xdotool missing" >&2; exit 1; }

work=$(mktemp -d /tmp/sorv-idle-XXXXXX)
app=
xvfb=
jack_pid=
floor=
cleanup() {
  if [ -n "$app" ]; then kill "$app" 2>/dev/null || true; wait "$app" 2>/dev/null || true; fi
  if [ -n "$floor" ]; then kill "$floor" 2>/dev/null || true; wait "$floor" 2>/dev/null || true; fi
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
  if [ -n "$jack_pid" ]; then kill "$jack_pid" 2>/dev/null || true; wait "$jack_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

. "$top/bench/app/jack_server.sh"
. "$top/bench/app/app_display.sh"

hz=$(getconf CLK_TCK)
# utime + stime of every thread as "tid name ticks" lines.
thread_ticks() {
  local pid=$1 stat rest
  for stat in /proc/"$pid"/task/*/stat; do
    # The name sits in parentheses and may hold spaces; the fields after it are fixed.
    read -r stat_line <"$stat" 2>/dev/null || continue
    local tid=${stat_line%% *}
    local name=${stat_line#*(}; name=${name%)*}
    rest=${stat_line##*) }
    set -- $rest
    echo "$tid ${name// /_} $(( ${12} + ${13} ))"
  done
}
# Waits until the log holds the event; fails after 30 s.
wait_event() {
  local file=$1 event=$2 deadline=$(( $(date +%s) + 30 ))
  until grep -q "  $event  " "$file" 2>/dev/null; do
    [ "$(date +%s)" -lt "$deadline" ] || { echo "timed out waiting for $event in $file" >&2; return 1; }
    sleep 0.05
  done
}
# The app's visible window as it is now: the app may replace the one it first showed (the id
# found at launch then names no window, and X answers BadWindow). Waits up to 5 s for one.
current_window() {
  local win=""
  for _ in $(seq 1 100); do
    win=$(xdotool search --pid "$app" --onlyvisible --name Sorv 2>/dev/null | tail -1 || true)
    [ -n "$win" ] && break
    sleep 0.05
  done
  [ -n "$win" ] || { echo "no window" >&2; return 1; }
  echo "$win"
}
# Gives the app's window the keyboard and presses Space; fails unless the sketch then plays.
play() {
  local root=$1 win; win=$(current_window)
  # No window manager runs on the display: the focus is set directly, then the key goes to
  # whatever has it (a key sent to a window that lacks the focus is ignored by Qt).
  xdotool windowfocus --sync "$win"
  xdotool key space
  wait_event "$root/log" transport.play || { echo "FAILED: the sketch in $root never played" >&2; return 1; }
}
# Launches the app in `root` and sizes its window; sets $app.
launch() {
  local root=$1
  env $(environment "$root") "$sorv" >"$root/log" 2>&1 &
  app=$!
  wait_event "$root/log" app.window
  local win; win=$(current_window)
  xdotool windowsize "$win" 1180 820 windowmove "$win" 0 0
}
stop_app() {
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  app=
}
# Measures the running app for $idle seconds; prints the case's line and its busiest threads.
measure() {
  local name=$1 root=$2
  sleep "$settle"
  thread_ticks "$app" | sort >"$root/before"
  [ -z "$floor" ] || thread_ticks "$floor" | sort >"$root/floor_before"
  local t0; t0=$(date +%s.%N)
  sleep "$idle"
  thread_ticks "$app" | sort >"$root/after"
  [ -z "$floor" ] || thread_ticks "$floor" | sort >"$root/floor_after"
  local t1; t1=$(date +%s.%N)
  if [ -n "$floor" ]; then
    join "$root/floor_before" "$root/floor_after" | awk -v hz="$hz" -v a="$t0" -v b="$t1" -v name="$name" \
      '{ total += ($5 - $3) } END { printf "idle_cpu_%s_jack_floor: %.3f cores\n", name, total / hz / (b - a) }'
  fi
  join "$root/before" "$root/after" | awk -v hz="$hz" -v s="$(awk -v a="$t0" -v b="$t1" 'BEGIN{print b-a}')" \
    '{ d = ($5 - $3) / hz / s; total += d; if (d >= 0.005) printf "  %-16s %.3f\n", $2, d | "sort -k2 -gr" }
     END { printf "%.4f\n", total > "/dev/stderr" }' 2>"$root/total"
  printf 'idle_cpu_%s: %.3f cores\n' "$name" "$(cat "$root/total")"
  if [ -n "${SHOTS:-}" ]; then
    mkdir -p "$SHOTS"
    ffmpeg -loglevel error -y -f x11grab -video_size 1180x820 -i "$DISPLAY+0,0" -frames:v 1 "$SHOTS/$name.png" </dev/null || true
  fi
}
write_config() {
  local root=$1 vibe=$2
  mkdir -p "$root/config/Sorv"
  printf '[General]\nsorv.vibe=%s\nsorv.lastVibe=%s\nsorv.experimentalMode=true\n' "$vibe" "$vibe" >"$root/config/Sorv/Sorv.ini"
}
reduce_motion() {
  printf '[KDE]\nAnimationDurationFactor=0\n' >"$1/config/kdeglobals"
}

echo "machine: $(nproc) cores, $(uptime)"
if [ "${FLOOR:-1}" = 1 ] && command -v jack_thru >/dev/null; then
  jack_thru >/dev/null 2>&1 &
  floor=$!
fi
n=0
for c in $cases; do
  case $c in
  vibes | rm)
    for vibe in $vibes; do
      n=$((n + 1))
      root="$work/r$n"
      environment "$root" >/dev/null
      write_config "$root" "$vibe"
      suffix=""
      if [ "$c" = rm ]; then reduce_motion "$root"; suffix="_reduce_motion"; fi
      launch "$root"
      measure "recording_${vibe}${suffix}" "$root"
      stop_app
    done
    ;;
  library)
    n=$((n + 1))
    root="$work/r$n"
    environment "$root" >/dev/null
    write_config "$root" calm
    launch "$root"
    sleep 2
    # The top bar's first button: back to the library.
    xdotool mousemove --window "$(current_window)" 30 28 click 1
    measure library "$root"
    stop_app
    ;;
  playing)
    [ -x "$maker" ] || { echo "no $maker: build bench_idle_sketch for the playing case" >&2; continue; }
    for vibe in $vibes; do
      n=$((n + 1))
      root="$work/r$n"
      environment "$root" >/dev/null
      write_config "$root" "$vibe"
      env $(environment "$root") "$maker" "$vibe"
      launch "$root"
      wait_event "$root/log" loadTape.loaded
      play "$root"
      measure "playing_m_${vibe}" "$root"
      stop_app
    done
    ;;
  loop)
    # The 2- and 30-minute sketches playing round a 4-second loop (seconds 1 to 5).
    [ -x "$maker" ] || { echo "no $maker: build bench_idle_sketch for the loop case" >&2; continue; }
    for minutes in 2 30; do
      n=$((n + 1))
      root="$work/r$n"
      environment "$root" >/dev/null
      write_config "$root" "$long_vibe"
      env $(environment "$root") "$maker" "$long_vibe" "$minutes" loop
      launch "$root"
      wait_event "$root/log" loadTape.loaded
      play "$root"
      measure "looping_${minutes}min_${long_vibe}" "$root"
      stop_app
      rm -rf "$root/docs"
    done
    ;;
  long)
    [ -x "$maker" ] || { echo "no $maker: build bench_idle_sketch for the long case" >&2; continue; }
    for minutes in 2 5 30; do
      n=$((n + 1))
      root="$work/r$n"
      environment "$root" >/dev/null
      write_config "$root" "$long_vibe"
      env $(environment "$root") "$maker" "$long_vibe" "$minutes"
      launch "$root"
      wait_event "$root/log" loadTape.loaded
      measure "shown_${minutes}min_${long_vibe}" "$root"
      play "$root"
      measure "playing_${minutes}min_${long_vibe}" "$root"
      stop_app
      rm -rf "$root/docs"
    done
    ;;
  esac
done
echo "machine after: $(uptime)"

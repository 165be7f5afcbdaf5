#!/usr/bin/env bash
# The real-time worst case: the engine at 64-frame periods (or as many as told) on a private JACK
# dummy server, every render callback timed, once with an empty effect chain and once with four LV2
# effects, and the same four effects alone in a bare host (no JACK, none of Sorv's code) paced like
# the period, to tell the plug-ins' own cost from the engine's. Prints
# the callback's median, p99, p99.99 and maximum against the period, the xruns the device reported
# and the xruns the server logged, and, for comparison, what the same server logs over the same
# time with no client at all (a loaded machine misses periods by itself). Meanwhile, in every run, a
# probe (not a client) does a fixed piece of work every period on a SCHED_FIFO thread, timed like a
# callback, and runs a server and a client thread of its own shaped like JACK's (a timer thread
# waking a lower-priority thread through a futex each period), counting its own late cycles and
# clients not finished: the stalls and late wakes the machine causes by itself, beside the server's.
# The server runs with real-time scheduling (SCHED_FIFO) where this user may use it.
#   bench/audio/engine_xruns.sh [build dir] [seconds] [period frames]
# With SORV_XRUNS_TRACE_DIR set (root, tracefs mounted), each run is traced by the kernel
# (scheduler, interrupts, faults) into a private ring buffer that stops just after the first
# callback over half the period. A stalled run's trace is kept in that folder, and the script
# prints how long the timer interrupt handlers took, over the trace and around the stall. A
# handler takes microseconds; handlers of milliseconds on every CPU at once mean the virtual
# machine stopped running, whatever the engine was doing.
# With SORV_XRUNS_CPU_LATENCY_US set (root), the whole run holds the machine's CPU latency limit
# (/dev/cpu_dma_latency) at that many microseconds: at 0 idle CPUs poll instead of halting, so a
# wake-up does not wait for a halted (virtual) CPU to be scheduled again. For comparison only: it
# costs the whole machine power, and the app never asks for it.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
seconds=${2:-60}
frames=${3:-64}
period_us=$(awk -v f="$frames" 'BEGIN { printf "%.0f", 1e6 * f / 48000 }')
effect_uris=(http://drobilla.net/plugins/mda/Ambience http://drobilla.net/plugins/mda/DubDelay
  http://drobilla.net/plugins/mda/Overdrive http://drobilla.net/plugins/mda/ThruZero)
name="sorv-bench-xruns-$$"
log=$(mktemp /tmp/sorv-bench-jackd-XXXXXX.log)
pid=""
realtime=(--no-realtime)
if chrt -f 50 true 2>/dev/null; then realtime=(-R -P 70); fi
stop_server() {
  # SIGTERM: a server stopped this way leaves the machine's table of JACK servers.
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  pid=""
}
trace_dir=${SORV_XRUNS_TRACE_DIR:-}
trace=/sys/kernel/tracing/instances/sorv-xruns-$$
trap 'stop_server; rm -f "$log"; if [ -d "$trace" ]; then echo 0 >"$trace/tracing_on"; rmdir "$trace"; fi' EXIT
start_server() {
  : >"$log"
  JACK_NO_AUDIO_RESERVATION=1 jackd "${realtime[@]}" -n "$name" -d dummy -r 48000 -p "$frames" -C 2 -P 2 >"$log" 2>&1 &
  pid=$!
  for _ in $(seq 1 100); do
    JACK_DEFAULT_SERVER="$name" jack_lsp >/dev/null 2>&1 && break
    sleep 0.1
  done
}
# The server logs a late cycle of its own (alone too) and, with a client, a client that had not
# finished its previous cycle; a late cycle often brings one of those with it.
server_xruns() {
  local late unfinished
  late=$(grep -c 'Process XRun' "$log" || true)
  unfinished=$(grep -c 'was not finished' "$log" || true)
  echo "$(grep -ci xrun "$log" || true) lines: $late late cycles, $unfinished clients not finished"
}

trace_events=(sched:sched_switch sched:sched_wakeup irq:irq_handler_entry irq:irq_handler_exit irq:softirq_entry
  irq:softirq_exit irq_vectors:local_timer_entry irq_vectors:local_timer_exit irq_vectors:call_function_entry
  irq_vectors:call_function_exit irq_vectors:call_function_single_entry irq_vectors:call_function_single_exit
  exceptions:page_fault_user exceptions:page_fault_kernel vmscan:mm_vmscan_direct_reclaim_begin
  vmscan:mm_vmscan_direct_reclaim_end)
arm_trace() {
  [ -n "$trace_dir" ] || return 0
  mkdir -p "$trace_dir" "$trace"
  echo 16384 >"$trace/buffer_size_kb"
  echo mono >"$trace/trace_clock" # the bench's CLOCK_MONOTONIC
  printf '%s\n' "${trace_events[@]}" >"$trace/set_event"
  echo 1 >"$trace/tracing_on"
}
# Keeps the trace, and sums up the timer interrupt handlers over it and, when the run stalled,
# within 100 ms of the stall. Busy CPUs tick together every 4 ms; the stalled CPU's first tick
# inside the stall, against the first tick of the other busy CPUs there, says whether that CPU
# stopped running while the others ran on.
report_trace() { # tag, the bench's output
  [ -n "$trace_dir" ] || return 0
  echo 0 >"$trace/tracing_on"
  local stall at wall stallCpu
  stall=$(sed -n 's/^trace_stopped_after_[a-z_]*: monotonic \([0-9.]*\) s, \([0-9.]*\) us on cpu \([0-9]*\)$/\1 \2 \3/p' <<<"$2")
  read -r at wall stallCpu <<<"${stall:--1 0 -1}"
  cp "$trace/trace" "$trace_dir/$1.trace"
  awk -v at="$at" -v wall="$wall" -v stallCpu="$stallCpu" -v tag="$1" '
    match($0, /\[[0-9]+\]/) {
      cpu = substr($0, RSTART + 1, RLENGTH - 2) + 0; rest = substr($0, RSTART + RLENGTH)
      split(rest, f, " "); t = f[2] + 0
      if (first == 0) first = t
      if (rest ~ /local_timer_entry:/) {
        entry[cpu] = t
        if (t >= at && t <= at + wall / 1e6) {
          if (cpu == stallCpu) { if (!ownTick) ownTick = t }
          else if ($0 !~ /^ *<idle>/ && !otherTick) otherTick = t
        }
      } else if (rest ~ /local_timer_exit:/ && cpu in entry) {
        d = t - entry[cpu]; all++; if (d > 0.001) slow++
        if (entry[cpu] > at - 0.1 && entry[cpu] < at + 0.1) {
          near++; if (d > 0.001) { nearSlow++; cpus[cpu] = 1 } if (d > longest) longest = d
        }
        delete entry[cpu]
      }
      last = t
    }
    END {
      printf "timer_handlers_over_1ms_%s: %d of %d in %.0f s of trace\n", tag, slow, all, last - first
      if (at < 0) exit
      n = 0; for (c in cpus) n++
      printf "timer_handlers_over_1ms_near_stall_%s: %d of %d, on %d cpus, longest %.2f ms\n", tag, nearSlow, near, n, longest * 1000
      if (ownTick && otherTick)
        printf "stalled_cpu_tick_%s: %.0f us after the other busy cpus tick\n", tag, (ownTick - otherTick) * 1e6
      else if (otherTick)
        printf "stalled_cpu_tick_%s: missing, the other busy cpus ticked %.0f us into the stall\n", tag, (otherTick - at) * 1e6
      else
        printf "stalled_cpu_tick_%s: none to compare in the stall\n", tag
    }' "$trace_dir/$1.trace"
  [ -n "$stall" ] || rm "$trace_dir/$1.trace" # only a stalled run's trace is worth its size
  rmdir "$trace"
}

if [ -n "${SORV_XRUNS_CPU_LATENCY_US:-}" ]; then
  # The limit holds while the file stays open: a 32-bit value in the machine's byte order.
  exec 8>/dev/cpu_dma_latency
  python3 -c 'import struct, sys; sys.stdout.buffer.write(struct.pack("=i", int(sys.argv[1])))' \
    "$SORV_XRUNS_CPU_LATENCY_US" >&8
  echo "cpu_latency_limit_us: $SORV_XRUNS_CPU_LATENCY_US"
fi
echo "jackd_scheduling: ${realtime[*]}"
uptime | sed 's/.*load average: /load_average: /'
start_server
arm_trace
"$build/bench/bench_rt_probe" "$seconds" 6 "$period_us" alone | grep -v '^slow_callback_probe_client'
report_trace jackd_alone ""
stop_server
echo "jackd_alone_xruns_${seconds}s: $(server_xruns)"

for effects in "" "--effects"; do
  tag="engine${effects:+_four_effects}"
  probe_out=$(mktemp /tmp/sorv-bench-probe-XXXXXX.txt)
  uptime | sed "s/.*load average: /load_average_$tag: /"
  start_server
  arm_trace
  "$build/bench/bench_rt_probe" "$seconds" 6 "$period_us" "beside_$tag" >"$probe_out" &
  probe=$!
  out=$(env JACK_DEFAULT_SERVER="$name" JACK_NO_AUDIO_RESERVATION=1 ${trace_dir:+SORV_BENCH_TRACE_STOP="$trace/tracing_on"} \
    "$build/bench/bench_engine_xruns" "$seconds" "$frames" $effects)
  wait "$probe" || true
  echo "$out"
  report_trace "$tag" "$out"
  stop_server
  grep -E '^probe_(beside|clients_not|client_cycles)|^callback_(median|p99|max)_probe_(server_late_wake|client_wake)' "$probe_out"
  rm -f "$probe_out"
  echo "jackd_with_${tag}_xruns_${seconds}s: $(server_xruns)"
done

uptime | sed "s/.*load average: /load_average_bare_host: /"
"$build/bench/bench_bare_plugin_host" "$seconds" "$frames" four_effects "${effect_uris[@]}"

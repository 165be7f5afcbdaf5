#!/usr/bin/env bash
# The kill-during-quit check as a soak: the suite's test with many more rounds. Each round a cold
# `sorv --start-recording` records its first take, is asked to quit (SIGTERM) and is killed
# (SIGKILL) at a random moment of the quit; the next launch's load must report the take lost
# exactly when its audio never reached the disk. Prints "name: value unit"; a round that breaks
# this fails the script with the test's words.
#   bench/app/kill_during_quit.sh [build dir]     (RUNS=200, MAX_MS=800 by default: the kill
#                                                  comes 0 to MAX_MS ms after the quit was asked)
# Uses the server named by $JACK_DEFAULT_SERVER, or starts a dummy server of its own.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
tests="$build/tests/app/kill_during_quit_process_test"
runs=${RUNS:-200}
[ -x "$tests" ] || { echo "no $tests: build the kill_during_quit_process_test target first" >&2; exit 1; }

work=$(mktemp -d /tmp/sorv-bench-XXXXXX)
jack_pid=
cleanup() {
  if [ -n "$jack_pid" ]; then kill "$jack_pid" 2>/dev/null || true; wait "$jack_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
. "$top/bench/app/jack_server.sh"

start=$(date +%s)
status=0
out=$(SORV_BINARY_DIR="$build" SORV_KILL_QUIT_RUNS=$runs SORV_KILL_QUIT_MAX_MS=${MAX_MS:-800} "$tests" 2>&1) || status=$?
end=$(date +%s)
killed=$(echo "$out" | sed -n 's/^kills before the quit ended: \([0-9]*\) of .*/\1/p')
reported=$(echo "$out" | sed -n 's/^lost takes reported: \([0-9]*\) of .*/\1/p')
lost=$(echo "$out" | sed -n 's/^lost takes reported: [0-9]* of \([0-9]*\);.*/\1/p')
false_lost=$(echo "$out" | sed -n 's/.*takes reported lost that the disk holds: \([0-9]*\)$/\1/p')
echo "kill_during_quit_runs: $runs runs"
echo "kill_during_quit_kills_before_the_quit_ended: ${killed:-0} runs"
echo "kill_during_quit_takes_not_on_disk: ${lost:-0} runs"
echo "kill_during_quit_lost_takes_reported: ${reported:-0} runs"
echo "kill_during_quit_lost_takes_unreported: $(( ${lost:-0} - ${reported:-0} )) runs"
echo "kill_during_quit_false_lost_reports: ${false_lost:-0} runs"
echo "kill_during_quit_seconds: $((end - start)) s"
if [ "$status" -ne 0 ]; then
  echo "$out" | grep -v '^⏱' | tail -n 60 >&2
  exit "$status"
fi

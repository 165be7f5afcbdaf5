#!/usr/bin/env bash
# The crash-consistency check as a soak: the save-while-killed test of the store with many more
# kills than the suite runs (each kill lands at a random moment of a save, and the relaunch must
# find the description, the tape and its WAV render of one take, a take reported lost only when
# the tape lacks it, and no temporary left in the sketch's folder or the family's). Prints
# "name: value unit"; a run that breaks any of these fails the script with the test's words.
#   bench/store/crash_soak.sh [build dir]     (RUNS=200 by default)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
tests="$build/tests/store/store_tests"
runs=${RUNS:-200}
[ -x "$tests" ] || { echo "no $tests: build the store_tests target first" >&2; exit 1; }
start=$(date +%s)
status=0
out=$(SORV_CRASH_RUNS=$runs "$tests" --gtest_filter='CrashDuringSave.*' 2>&1) || status=$?
end=$(date +%s)
mid=$(echo "$out" | sed -n 's/^kills during a write: \([0-9]*\) of .*/\1/p')
publish=$(echo "$out" | sed -n "s/^kills during a copy into the family's folder: \([0-9]*\) of .*/\1/p")
false_lost=$(echo "$out" | sed -n 's/^takes reported lost that the tape holds: \([0-9]*\);.*/\1/p')
missed_lost=$(echo "$out" | sed -n 's/.*lost takes not reported: \([0-9]*\)$/\1/p')
echo "crash_soak_runs: $runs runs"
echo "crash_soak_kills_mid_write: ${mid:-0} runs"
echo "crash_soak_kills_mid_family_copy: ${publish:-0} runs"
echo "crash_soak_false_lost_reports: ${false_lost:-0} runs"
echo "crash_soak_unreported_lost_takes: ${missed_lost:-0} runs"
echo "crash_soak_seconds: $((end - start)) s"
if [ "$status" -ne 0 ]; then
  echo "$out" | grep -v '^⏱' >&2
  exit "$status"
fi

#!/usr/bin/env bash
# The crash-consistency check as a soak: the save-while-killed test of the store with many more
# kills than the suite runs (each kill lands at a random moment of a save, and the relaunch must
# find the description, the tape and its WAV render of one take). Prints "name: value unit".
#   bench/store/crash_soak.sh [build dir]     (RUNS=200 by default)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
tests="$build/tests/store/sketches_tests"
runs=${RUNS:-200}
[ -x "$tests" ] || { echo "no $tests: build the sketches_tests target first" >&2; exit 1; }
start=$(date +%s)
out=$(SORV_CRASH_RUNS=$runs "$tests" --gtest_filter='CrashDuringSave.*' 2>&1) || { echo "$out" | grep -v '^⏱' >&2; exit 1; }
end=$(date +%s)
mid=$(echo "$out" | sed -n 's/^kills during a write: \([0-9]*\) of .*/\1/p')
echo "crash_soak_runs: $runs runs"
echo "crash_soak_kills_mid_write: ${mid:-0} runs"
echo "crash_soak_seconds: $((end - start)) s"

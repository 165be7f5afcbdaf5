#!/usr/bin/env bash
# A quit while the family's copy runs at idle priority on a busy processor: the suite's test
# (quit_while_copying_process_test) over more rounds. Each round launches the real `sorv` pinned to
# one processor beside two busy threads of normal priority, over three two-minute sketches, and
# sends SIGTERM once a render made again from a tape, or a render's copy into the family folder, is
# under way. Prints the median SIGTERM → exit per case, and the load. Goal: within 1 s. Needs a
# system that lets a process lift its threads out of the idle class (the test is skipped elsewhere).
#   bench/app/quit_while_copying.sh [build dir]   (ROUNDS=5; SORV_DIR=<another build dir> runs that
#                                                   build's sorv, e.g. for a figure before a change)
# Uses the server named by $JACK_DEFAULT_SERVER, or starts a dummy server of its own.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
tests="$build/tests/app/quit_while_copying_process_test"
rounds=${ROUNDS:-5}
[ -x "$tests" ] || { echo "no $tests: build the quit_while_copying_process_test target first" >&2; exit 1; }

work=$(mktemp -d /tmp/sorv-bench-XXXXXX)
jack_pid=
cleanup() {
  if [ -n "$jack_pid" ]; then kill "$jack_pid" 2>/dev/null || true; wait "$jack_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
. "$top/bench/app/jack_server.sh"

echo "machine: $(nproc) cores, $(uptime)"
status=0
out=$(SORV_BINARY_DIR="${SORV_DIR:-$build}" "$tests" --gtest_repeat="$rounds" 2>&1) || status=$?
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)]; else print "-" }'; }
echo "$out" | sed -n 's/: SIGTERM -> exit [0-9]* ms.*//p' | sort -u | while read -r what; do
  ms=$(echo "$out" | grep -F "$what: SIGTERM" | sed -n 's/.*SIGTERM -> exit \([0-9]*\) ms.*/\1/p')
  name=$(echo "$what" | tr -c 'a-z0-9\n' '_')
  printf 'quit_while_copying_%s: median %s ms (rounds: %s)\n' "$name" "$(echo "$ms" | median)" "$(echo $ms)"
done
echo "machine after: $(uptime)"
if [ "$status" -ne 0 ]; then
  echo "$out" | tail -n 60 >&2
  exit "$status"
fi

#!/usr/bin/env bash
# Durability under crashes: the store writer commits chat messages one
# transaction at a time and prints each number once its COMMIT returned; it is
# killed with SIGKILL at a random moment, again and again. After every kill the
# store must hold every number the writer printed, and be sound.
# Informational (not part of make test); exits non-zero when a write was lost.
#
#   bench/crash_writes.sh [build dir with bench/tavizo_store_writer] [kills]
set -uo pipefail

build="${1:-build-bench}"
kills="${2:-200}"
writer="$(realpath "$build/bench/tavizo_store_writer" 2>/dev/null)"
if [[ ! -x "$writer" ]]; then
  echo "crash bench: no writer at $build/bench/tavizo_store_writer" >&2
  exit 0
fi

scratch="$(mktemp -d)"
pid=""
cleanup() {
  [[ -n "$pid" ]] && kill -KILL "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

acknowledged=0
lost_runs=0
for run in $(seq "$kills"); do
  "$writer" write "$scratch/data" >"$scratch/acked" 2>"$scratch/err" &
  pid=$!
  # Somewhere between just started and well into the stream.
  sleep "0.$(printf '%03d' $((RANDOM % 230 + 20)))"
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  pid=""
  if [[ -s "$scratch/err" ]]; then
    echo "run $run: the writer failed: $(cat "$scratch/err")" >&2
    exit 1
  fi
  # The last whole line is the last acknowledged write of this run.
  last="$(grep -E '^[0-9]+$' "$scratch/acked" | tail -n1)"
  [[ -n "$last" ]] && acknowledged="$last"
  if ! found="$("$writer" check "$scratch/data" "$acknowledged")"; then
    echo "run $run: acknowledged up to $acknowledged, the store has: $found" >&2
    lost_runs=$((lost_runs + 1))
  fi
done

read -r highest count sound <<<"$("$writer" check "$scratch/data" "$acknowledged")"
printf "crash bench: %d SIGKILLs, %d writes acknowledged, %d stored (highest %d), integrity %s, runs with a lost write: %d\n" \
  "$kills" "$acknowledged" "$count" "$highest" "$sound" "$lost_runs"
[[ "$lost_runs" -eq 0 ]]

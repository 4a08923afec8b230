#!/usr/bin/env bash
# Start-up time and memory of the desktop app under Xvfb: time from launch to
# the first bootstrap_voxa answer, the resident memory of the app and its web
# processes once the page has settled, and their CPU while idle.
# Informational only; it never fails the build.
#
#   bench/startup.sh [path/to/tavizo] [runs]
set -uo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
binary="$(realpath "${1:-build/tavizo}")"
runs="${2:-5}"
if [[ ! -x "$binary" ]]; then
  echo "startup bench: no binary at $binary" >&2
  exit 0
fi
for tool in Xvfb; do
  command -v "$tool" >/dev/null || { echo "startup bench: $tool missing, skipped" >&2; exit 0; }
done

source "$here/lib/common.sh"
bench_begin
bench_start_display
hz=$(getconf CLK_TCK)

printf "%-5s %12s %14s %14s\n" run "first answer" "RSS settled" "idle CPU 5 s"
for run in $(seq "$runs"); do
  # Each run a fresh user, with a cache of its own (no shared web caches between runs).
  bench_user "$run"
  : >"$scratch/err"
  begin=$(date +%s%N)
  "${user_env[@]}" TAVIZO_STARTUP_TRACE=1 "$binary" 2>"$scratch/err" >/dev/null &
  app_pid=$!
  bench_track "$app_pid"
  answered=""
  for _ in $(seq 300); do
    if grep -q "first bootstrap_voxa" "$scratch/err"; then answered=$(date +%s%N); break; fi
    sleep 0.02
  done
  if [[ -z "$answered" ]]; then
    echo "run $run: no bootstrap_voxa answer within 6 s" >&2
  else
    sleep 3
    rss=$(rss_kib "$app_pid")
    before=$(cpu_ticks "$app_pid")
    sleep 5
    after=$(cpu_ticks "$app_pid")
    awk -v run="$run" -v ns=$((answered - begin)) -v rss="$rss" -v ticks=$((after - before)) -v hz="$hz" \
      'BEGIN { printf "%-5s %9.1f ms %10.1f MiB %12.2f %%\n", run, ns / 1e6, rss / 1024, ticks * 100 / hz / 5 }'
  fi
  bench_stop "$app_pid"
done

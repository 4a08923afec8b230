#!/usr/bin/env bash
# Start-up time and memory of the desktop app under Xvfb: time from launch to
# the first bootstrap_voxa answer, the resident memory of the app and its web
# processes once the page has settled, and their CPU while idle.
# Informational only; it never fails the build.
#
#   bench/startup.sh [path/to/tavizo] [runs]
set -uo pipefail

binary="$(realpath "${1:-build/tavizo}")"
runs="${2:-5}"
if [[ ! -x "$binary" ]]; then
  echo "startup bench: no binary at $binary" >&2
  exit 0
fi
for tool in Xvfb; do
  command -v "$tool" >/dev/null || { echo "startup bench: $tool missing, skipped" >&2; exit 0; }
done

scratch="$(mktemp -d)"
xvfb_pid=""
app_pid=""
cleanup() {
  [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

Xvfb -displayfd 7 -screen 0 1280x1024x24 -nolisten tcp -noreset 7>"$scratch/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s "$scratch/display" ]] && break; sleep 0.05; done
display=":$(head -n1 "$scratch/display")"

descendants() {
  local pid="$1"
  echo "$pid"
  for child in $(ps -o pid= --ppid "$pid" 2>/dev/null); do descendants "$child"; done
}
rss_kib() {
  local total=0
  for pid in $(descendants "$1"); do
    local kib
    kib=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null)
    total=$((total + ${kib:-0}))
  done
  echo "$total"
}
cpu_ticks() {
  local total=0
  for pid in $(descendants "$1"); do
    local t
    t=$(awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null)
    total=$((total + ${t:-0}))
  done
  echo "$total"
}

printf "%-5s %12s %14s %14s\n" run "first answer" "RSS settled" "idle CPU 5 s"
for run in $(seq "$runs"); do
  home="$scratch/user-$run"
  mkdir -p "$home/data" "$home/config" "$home/home"
  : >"$scratch/err"
  begin=$(date +%s%N)
  DISPLAY="$display" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" HOME="$home/home" \
    TAVIZO_STARTUP_TRACE=1 NO_AT_BRIDGE=1 "$binary" 2>"$scratch/err" >/dev/null &
  app_pid=$!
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
    hz=$(getconf CLK_TCK)
    awk -v run="$run" -v ns=$((answered - begin)) -v rss="$rss" -v ticks=$((after - before)) -v hz="$hz" \
      'BEGIN { printf "%-5s %9.1f ms %10.1f MiB %12.2f %%\n", run, ns / 1e6, rss / 1024, ticks * 100 / hz / 5 }'
  fi
  kill "$app_pid" 2>/dev/null
  wait "$app_pid" 2>/dev/null
  app_pid=""
done

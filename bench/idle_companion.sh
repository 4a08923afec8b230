#!/usr/bin/env bash
# Cost of the idle, animating companion in the real 240 x 240 window under
# Xvfb, beside a bare WebKitGTK page that shows one static image, measured in
# the same run: CPU over a minute (percent of one core) and memory (PSS summed
# over the process and its web processes). Targets: at most 2 % of one core
# and at most 1.2 times the bare page's memory. Informational only.
#
#   bench/idle_companion.sh [path/to/tavizo] [path/to/tavizo_bare_page] [seconds]
set -uo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
binary="$(realpath "${1:-build/tavizo}")"
bare="$(realpath "${2:-build-bench/bench/tavizo_bare_page}")"
seconds="${3:-60}"
image="$here/../frontend/public/tavizo-logo.png"
for file in "$binary" "$bare"; do
  [[ -x "$file" ]] || { echo "idle bench: no program at $file, skipped" >&2; exit 0; }
done
for tool in Xvfb sqlite3; do
  command -v "$tool" >/dev/null || { echo "idle bench: $tool missing, skipped" >&2; exit 0; }
done

scratch="$(mktemp -d)"
xvfb_pid=""
pid=""
cleanup() {
  [[ -n "$pid" ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

Xvfb -displayfd 7 -screen 0 1280x1024x24 -nolisten tcp -noreset 7>"$scratch/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s "$scratch/display" ]] && break; sleep 0.05; done
display=":$(head -n1 "$scratch/display")"
mkdir -p "$scratch/data" "$scratch/config" "$scratch/home"
run_env=(env DISPLAY="$display" XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" HOME="$scratch/home"
  NO_AT_BRIDGE=1)

descendants() {
  echo "$1"
  for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do descendants "$child"; done
}
pss_kib() {
  local total=0 kib
  for p in $(descendants "$1"); do
    kib=$(awk '/^Pss:/ {print $2}' "/proc/$p/smaps_rollup" 2>/dev/null)
    total=$((total + ${kib:-0}))
  done
  echo "$total"
}
cpu_ticks() {
  local total=0 t
  for p in $(descendants "$1"); do
    t=$(awk '{print $14 + $15}' "/proc/$p/stat" 2>/dev/null)
    total=$((total + ${t:-0}))
  done
  echo "$total"
}
stop_pid() {
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  pid=""
}

# One start creates the store; onboarding is then marked done, so the second
# start shows the companion itself, idle in compact mode.
"${run_env[@]}" TAVIZO_STARTUP_TRACE=1 "$binary" 2>"$scratch/err" >/dev/null &
pid=$!
for _ in $(seq 400); do grep -q "first bootstrap_voxa" "$scratch/err" && break; sleep 0.05; done
stop_pid
store="$scratch/data/com.tavizo.desktop/kesto.sqlite3"
[[ -f "$store" ]] || { echo "idle bench: the app made no store at $store" >&2; exit 0; }
sqlite3 "$store" "UPDATE settings SET onboarding_completed = 1;" || exit 0

hz=$(getconf CLK_TCK)
measure() { # label, command...
  local label="$1"
  shift
  "${run_env[@]}" "$@" >/dev/null 2>&1 &
  pid=$!
  sleep 12 # start-up, first paint, the page settling
  local before after pss
  before=$(cpu_ticks "$pid")
  sleep "$seconds"
  after=$(cpu_ticks "$pid")
  pss=$(pss_kib "$pid")
  stop_pid
  awk -v l="$label" -v t=$((after - before)) -v hz="$hz" -v s="$seconds" -v pss="$pss" \
    'BEGIN { printf "%-28s %8.2f %% of one core %10.1f MiB PSS\n", l, t * 100 / hz / s, pss / 1024 }'
  echo "$((after - before)) $pss" >>"$scratch/figures"
}

echo "idle cost over ${seconds} s (Xvfb, 240 x 240 window)"
measure "bare page, static image" "$bare" "$image"
measure "idle companion" "$binary"
read -r bare_ticks bare_pss < <(sed -n 1p "$scratch/figures")
read -r app_ticks app_pss < <(sed -n 2p "$scratch/figures")
awk -v a="$app_pss" -v b="$bare_pss" -v t="$app_ticks" -v hz="$hz" -v s="$seconds" \
  'BEGIN { printf "companion: %.2f %% of one core (target <= 2 %%), memory %.2fx the bare page (target <= 1.2x)\n",
           t * 100 / hz / s, (b > 0 ? a / b : 0) }'

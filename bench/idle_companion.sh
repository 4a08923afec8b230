#!/usr/bin/env bash
# Cost of the idle, animating companion in its real window under Xvfb, beside
# a bare WebKitGTK page that shows one static image: CPU over a minute
# (percent of one core) and memory (PSS summed over the process and its web
# processes). A second bare page also runs the click-through poll's round trip
# (three window reads every 70 ms, nothing else): the floor that poll sets on
# this machine. All run side by side and are measured over the same window, so
# a busy machine weighs on them alike. Targets: at most 2 % of one core and at
# most 1.2 times the bare page's memory. Informational only.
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

source "$here/lib/common.sh"
bench_begin
bench_start_display

# One start creates the store; onboarding is then marked done, so the second
# start shows the companion itself, idle in compact mode, with its sounds on.
bench_user app
app_env=("${user_env[@]}")
app_root="$user_root"
"${app_env[@]}" TAVIZO_STARTUP_TRACE=1 "$binary" 2>"$scratch/err" >/dev/null &
pid=$!
bench_track "$pid"
bench_wait_answered "$scratch/err"
bench_stop "$pid"
store="$app_root/data/com.tavizo.desktop/kesto.sqlite3"
[[ -f "$store" ]] || { echo "idle bench: the app made no store at $store" >&2; exit 0; }
sqlite3 "$store" "UPDATE settings SET onboarding_completed = 1;" || exit 0

bench_user bare
"${user_env[@]}" "$bare" "$image" >/dev/null 2>&1 &
bare_pid=$!
bench_track "$bare_pid"
bench_user poll
"${user_env[@]}" "$bare" --poll "$image" >/dev/null 2>&1 &
poll_pid=$!
bench_track "$poll_pid"
"${app_env[@]}" "$binary" >/dev/null 2>&1 &
app_pid=$!
bench_track "$app_pid"
sleep 12 # start-up, first paint, the page settling

hz=$(getconf CLK_TCK)
bare_before=$(cpu_ticks "$bare_pid")
poll_before=$(cpu_ticks "$poll_pid")
app_before=$(cpu_ticks "$app_pid")
sleep "$seconds"
bare_ticks=$(($(cpu_ticks "$bare_pid") - bare_before))
poll_ticks=$(($(cpu_ticks "$poll_pid") - poll_before))
app_ticks=$(($(cpu_ticks "$app_pid") - app_before))
bare_pss=$(pss_kib "$bare_pid")
app_pss=$(pss_kib "$app_pid")

line() { # label ticks pss
  awk -v l="$1" -v t="$2" -v hz="$hz" -v s="$seconds" -v pss="$3" \
    'BEGIN { printf "%-28s %8.2f %% of one core %10.1f MiB PSS\n", l, t * 100 / hz / s, pss / 1024 }'
}
echo "idle cost over ${seconds} s, side by side (Xvfb, load $(cut -d' ' -f1 /proc/loadavg))"
line "bare page, static image" "$bare_ticks" "$bare_pss"
line "bare page + 70 ms poll" "$poll_ticks" "$(pss_kib "$poll_pid")"
line "idle companion" "$app_ticks" "$app_pss"
awk -v a="$app_pss" -v b="$bare_pss" -v t="$app_ticks" -v p="$poll_ticks" -v hz="$hz" -v s="$seconds" \
  'BEGIN { printf "companion: %.2f %% of one core (target <= 2 %%; the poll alone costs %.2f %% here), memory %.2fx the bare page (target <= 1.2x)\n",
           t * 100 / hz / s, p * 100 / hz / s, (b > 0 ? a / b : 0) }'

#!/usr/bin/env bash
# Cost of the companion at rest in its real window under Xvfb, beside a bare
# WebKitGTK page that shows one static image: CPU over the same minute
# (percent of one core: the program with its web processes, plus the X server
# it draws on and the sound server it plays through, each program with servers
# of its own) and memory (PSS summed over the process and its web processes).
# As on a desktop, the programs share a session bus. Measured side by side:
#   - the onboarded companion in its compact window, at rest (nobody at the
#     pointer or the keys since it started), on its second start;
#   - the onboarding screen of a first start, at rest;
#   - the bare page (bench/bare_page.c), the floor of any WebKitGTK window here;
#   - the bare page with eyes that blink as often as the companion's
#     (bench/rest_frames.html): the least a page in such a window spends on
#     the frames the companion must draw at rest, which no work on the page
#     itself can go below.
# The companion's minute holds what it does on its own, as it always does:
# blinks and face flashes with their chirps, and by chance a proactive line
# (looked for every 45 s), a line of idle chatter (every 65 s) or the start of
# an idle motion or show (every 19 s). Each of those alone costs more than the
# target. It starts once its start-up is over: in its first two minutes each
# start of the program has the software GL compile the drawing states it meets
# (half a second to a second of CPU in all, even with the shader cache of the
# earlier run), which a companion that runs all day pays once. A busy machine
# weighs on all of them alike. Targets: the companion at most 1 % of one core
# and at most 4 times the bare page, the onboarding screen at most 2 %; the
# companion's memory at most 1.2 times the bare page's.
# Informational only: it prints its verdict and never fails the build.
#
#   bench/idle_companion.sh [path/to/tavizo] [path/to/tavizo_bare_page] [seconds]
set -uo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
binary="$(realpath "${1:-build/tavizo}")"
bare="$(realpath "${2:-build-bench/bench/tavizo_bare_page}")"
frame_count="$(dirname "$bare")/tavizo_frame_count" # beside the bare page; without it no frames are counted
seconds="${3:-60}"
settle="${TAVIZO_IDLE_SETTLE:-130}" # start-up, the 15 s to rest, and the start's first shader compiles
warm="${TAVIZO_IDLE_WARM:-120}"    # the companion's earlier run, which warms its shader cache
image="$here/../frontend/public/tavizo-logo.png"
blinking="file://$here/rest_frames.html"
source "$here/lib/common.sh"
bench_need "idle bench" "$binary" "$bare" -- Xvfb sqlite3 pulseaudio dbus-run-session
bench_session_bus "$0" "$binary" "$bare" "$seconds"
bench_begin

# The companion: one start creates the store; onboarding is then marked done,
# so the next start shows the companion itself, in compact mode.
bench_new_display app
bench_new_user app
app_env=("${user_env[@]}")
bench_onboard "idle bench" "$binary"
# A companion that has run before: its software GL keeps the shaders it
# compiled in the user's cache, so a long-running one compiles a new drawing
# state once. Without this start the measured minute would pay for the first
# compiles of the compact window (a tenth to a whole point). Two minutes show
# it most of what it shows at rest: blinks, flashes of several faces, the
# glow without a motion, a line in the bubble.
"${app_env[@]}" "$binary" >/dev/null 2>&1 &
pid=$!
bench_track "$pid"
sleep "$warm"
bench_stop "$pid"

bench_new_display onboarding
bench_new_user onboarding
onboarding_env=("${user_env[@]}")

bench_new_display bare
bench_new_user bare
"${user_env[@]}" "$bare" "$image" >/dev/null 2>&1 &
bare_pid=$!
bench_track "$bare_pid"
bench_new_display blinking
bench_new_user blinking
"${user_env[@]}" "$bare" "$blinking" >/dev/null 2>&1 &
blinking_pid=$!
bench_track "$blinking_pid"
"${app_env[@]}" "$binary" >/dev/null 2>&1 &
app_pid=$!
bench_track "$app_pid"
"${onboarding_env[@]}" "$binary" >/dev/null 2>&1 &
onboarding_pid=$!
bench_track "$onboarding_pid"
sleep "$settle"

hz=$(getconf CLK_TCK)
parts() { echo "$(cpu_ticks "$1") $(cpu_ticks "${server_of[$2]}") $(cpu_ticks "${sound_of[$2]}")"; } # pid name
own() { local p; read -ra p <<<"$(parts "$1" "$2")"; echo $((p[0] + p[1] + p[2])); } # pid name
load_before=$(cut -d' ' -f1 /proc/loadavg)
bare_before=$(own "$bare_pid" bare)
blinking_before=$(own "$blinking_pid" blinking)
read -ra app_parts_before <<<"$(parts "$app_pid" app)"
onboarding_before=$(own "$onboarding_pid" onboarding)
counter_pid=""
if [[ -x "$frame_count" ]]; then
  DISPLAY="${display_of[app]}" "$frame_count" "$seconds" >"$scratch/frames" 2>/dev/null &
  counter_pid=$!
fi
sleep "$seconds"
bare_ticks=$(($(own "$bare_pid" bare) - bare_before))
blinking_ticks=$(($(own "$blinking_pid" blinking) - blinking_before))
read -ra app_parts <<<"$(parts "$app_pid" app)"
for i in 0 1 2; do app_parts[i]=$((app_parts[i] - app_parts_before[i])); done
app_ticks=$((app_parts[0] + app_parts[1] + app_parts[2]))
onboarding_ticks=$(($(own "$onboarding_pid" onboarding) - onboarding_before))
load_after=$(cut -d' ' -f1 /proc/loadavg)
frames=""
[[ -n "$counter_pid" ]] && wait "$counter_pid" && frames="$(cat "$scratch/frames")"
bare_pss=$(pss_kib "$bare_pid")
blinking_pss=$(pss_kib "$blinking_pid")
app_pss=$(pss_kib "$app_pid")
onboarding_pss=$(pss_kib "$onboarding_pid")

line() { # label ticks pss
  awk -v l="$1" -v t="$2" -v hz="$hz" -v s="$seconds" -v pss="$3" \
    'BEGIN { printf "  %-34s %7.2f %% of one core %9.1f MiB PSS\n", l, t * 100 / hz / s, pss / 1024 }'
}
echo "idle cost at rest over ${seconds} s, side by side (Xvfb, load ${load_before} -> ${load_after}, $(nproc) cores)"
line "bare page, static image" "$bare_ticks" "$bare_pss"
line "bare page, blinking like it" "$blinking_ticks" "$blinking_pss"
line "companion at rest (compact)" "$app_ticks" "$app_pss"
awk -v p="${app_parts[0]}" -v x="${app_parts[1]}" -v a="${app_parts[2]}" -v hz="$hz" -v s="$seconds" \
  'BEGIN { f = 100 / hz / s; printf "    of which the program %.2f %%, its X server %.2f %%, its sound server %.2f %%\n", p * f, x * f, a * f }'
[[ -n "$frames" ]] && echo "    frames it drew: $frames (its blinks and face flashes alone draw about 20 a minute, a show or an idle motion 24 a second)"
line "onboarding screen at rest" "$onboarding_ticks" "$onboarding_pss"
awk -v a="$app_ticks" -v o="$onboarding_ticks" -v b="$bare_ticks" -v k="$blinking_ticks" -v ap="$app_pss" -v bp="$bare_pss" -v hz="$hz" -v s="$seconds" '
  function pct(t) { return t * 100 / hz / s }
  function verdict(ok) { return ok ? "ok" : "OVER" }
  BEGIN {
    ratio = b > 0 ? a / b : 0
    printf "companion: %.2f %% of one core (target <= 1 %%: %s), %.1fx the bare page (target <= 4x: %s), memory %.2fx (target <= 1.2x: %s)\n",
      pct(a), verdict(pct(a) <= 1), ratio, verdict(b > 0 && ratio <= 4), (bp > 0 ? ap / bp : 0), verdict(bp > 0 && ap <= 1.2 * bp)
    printf "onboarding screen: %.2f %% of one core (target <= 2 %%: %s)\n", pct(o), verdict(pct(o) <= 2)
    if (k > 0) printf "the blinks alone on the bare page: %.1fx the static page; the companion is %.1fx that\n", k / (b > 0 ? b : 1), a / k
  }'

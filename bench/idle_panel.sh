#!/usr/bin/env bash
# Cost of the open panel at rest, beside the compact window at rest and a
# bare page, over the same minute: CPU in percent of one core (the program
# with its web processes, plus the X server, the compositor and the sound
# server it draws and plays through, each program with servers of its own).
#   - the onboarded companion with its panel open (a double click on the
#     character, then nobody at the pointer or the keys);
#   - the onboarded companion in its compact window, at rest;
#   - the bare page (bench/bare_page.c) showing one static image.
# Both companions blink and flash faces on their own as always; with the panel
# open each of those frames must cost what the face change needs, not a
# redraw of the panel with its blur and shadow. Each companion runs once
# before (two minutes) so its software GL has the drawing states it meets in
# its shader cache, and the minute starts once the start's first compiles
# are over. Target: the open panel at most 2 times the compact window.
# The CPU a frame costs follows the window's area (the view is composited
# whole at each frame: WebKit's damage-limited compositing leaves a
# transparent view's newly opened panel blank, see src/desktop/webview.cpp),
# so a frame of the open panel costs several compact frames; the panel holds
# its cost down by drawing no more frames than the figure's own changes.
# Under load (see the load printed) the compositor draws fewer frames than
# asked, so compare figures of runs at a similar load.
# Informational only: it prints its verdict and never fails the build.
#
#   bench/idle_panel.sh [path/to/tavizo] [path/to/tavizo_bare_page] [seconds]
set -uo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
binary="$(realpath "${1:-build/tavizo}")"
bare="$(realpath "${2:-build-bench/bench/tavizo_bare_page}")"
frame_count="$(dirname "$bare")/tavizo_frame_count"
seconds="${3:-60}"
settle="${TAVIZO_IDLE_SETTLE:-130}" # start-up, the 15 s to rest, the first shader compiles
warm="${TAVIZO_IDLE_WARM:-120}"    # the earlier run that warms each companion's shader cache
image="$here/../frontend/public/tavizo-logo.png"
source "$here/lib/common.sh"
bench_need "panel bench" "$binary" "$bare" -- Xvfb xcompmgr xdotool sqlite3 pulseaudio dbus-run-session
bench_session_bus "$0" "$binary" "$bare" "$seconds"
bench_begin

# An onboarded companion, on an X server with its compositor and a sound
# server of its own: sets ${env_of[name]}.
declare -A env_of
onboarded_user() { # name
  bench_new_display "$1" compositor
  bench_new_user "$1"
  env_of[$1]="$(printf '%q ' "${user_env[@]}")"
  bench_onboard "panel bench" "$binary"
}
run_as() { # name program args... (in the background; sets $!)
  local name="$1"
  shift
  eval "${env_of[$name]}" '"$@"' '>/dev/null 2>&1 &'
}

onboarded_user panel
onboarded_user compact
run_as panel "$binary"
warm_panel=$!
bench_track "$warm_panel"
run_as compact "$binary"
warm_compact=$!
bench_track "$warm_compact"
sleep "$warm"
bench_stop "$warm_panel"
bench_stop "$warm_compact"

bench_new_display bare compositor
bench_new_user bare
"${user_env[@]}" "$bare" "$image" >/dev/null 2>&1 &
bare_pid=$!
bench_track "$bare_pid"
run_as panel "$binary"
panel_pid=$!
bench_track "$panel_pid"
run_as compact "$binary"
compact_pid=$!
bench_track "$compact_pid"

# The panel: a double click on the character (top centre of the compact
# window), then the pointer leaves the window. The expanded window is taller.
on_panel() { DISPLAY="${display_of[panel]}" xdotool "$@" 2>/dev/null; }
window_of_panel() { on_panel search --onlyvisible --name '^Tavizo$' | head -n1; }
opened=0
compact_height=""
for _ in $(seq 40); do
  sleep 1
  win="$(window_of_panel)"
  [[ -n "$win" ]] || continue
  read -r w h < <(on_panel getwindowgeometry "$win" | awk -F'[ x]+' '/Geometry/ { print $3, $4 }')
  [[ -n "${h:-}" ]] || continue
  compact_height="${compact_height:-$h}"
  if ((h > compact_height + 100)); then opened=1; break; fi
  on_panel mousemove --window "$win" $((w / 2)) 96 click --repeat 2 --delay 90 1
  sleep 2
  on_panel mousemove 1270 1010
done
((opened)) || echo "panel bench: the panel did not open; its figure is the compact window's" >&2
sleep "$settle"

hz=$(getconf CLK_TCK)
own() { bench_own_ticks "$@"; } # pid name
count_frames() { # name
  [[ -x "$frame_count" ]] && DISPLAY="${display_of[$1]}" "$frame_count" "$seconds" >"$scratch/frames-$1" 2>/dev/null &
}
load_before=$(cut -d' ' -f1 /proc/loadavg)
bare_before=$(own "$bare_pid" bare)
panel_before=$(own "$panel_pid" panel)
compact_before=$(own "$compact_pid" compact)
count_frames panel
count_frames compact
sleep "$seconds"
bare_ticks=$(($(own "$bare_pid" bare) - bare_before))
panel_ticks=$(($(own "$panel_pid" panel) - panel_before))
compact_ticks=$(($(own "$compact_pid" compact) - compact_before))
load_after=$(cut -d' ' -f1 /proc/loadavg)
sleep 1
frames() { # name ticks: the frames drawn and the CPU each cost on average
  [[ -s "$scratch/frames-$1" ]] || return 0
  awk -v n="$(cat "$scratch/frames-$1")" -v t="$2" -v hz="$hz" \
    'BEGIN { printf " (%d frames, %.0f ms of CPU a frame)", n, (n > 0 ? t * 1000 / hz / n : 0) }'
}

line() { # label ticks
  awk -v l="$1" -v t="$2" -v hz="$hz" -v s="$seconds" 'BEGIN { printf "  %-32s %7.2f %% of one core", l, t * 100 / hz / s }'
}
echo "open panel at rest over ${seconds} s, side by side (Xvfb + xcompmgr, load ${load_before} -> ${load_after}, $(nproc) cores)"
echo "$(line "bare page, static image" "$bare_ticks")"
echo "$(line "companion at rest (compact)" "$compact_ticks")$(frames compact "$compact_ticks")"
echo "$(line "companion at rest, panel open" "$panel_ticks")$(frames panel "$panel_ticks")"
awk -v p="$panel_ticks" -v c="$compact_ticks" -v opened="$opened" 'BEGIN {
  ratio = c > 0 ? p / c : 0
  printf "open panel: %.1fx the compact window at rest (target <= 2x: %s)\n", ratio, (opened && c > 0 && ratio <= 2) ? "ok" : "OVER"
}'

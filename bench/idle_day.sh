#!/usr/bin/env bash
# The companion left alone for a stretch of its day (15 minutes by default),
# beside three bare WebKitGTK pages of the same kind (bench/bare_page.c) in the
# same run, each program with an X server and a sound server of its own:
#   - the bare page with one still image;
#   - the same with two eyes that blink every 4.8 s (bench/rest_frames.html);
#   - the same, and a 5 s transform-only motion every 45 s (?motion).
# Left alone the companion blinks, flashes faces, says a line now and then,
# and once 85 s have passed without input starts an idle motion or a show
# every minute or so; the references show what such frames cost here.
# Printed each minute: CPU (percent of one core: the program with its web
# processes, its X server and its sound server), frames drawn on its display
# and PSS of each; then the mean, median and worst minute, the CPU per frame
# and the memory at the end, and how much the companion's web process grew
# over the last 10 minutes. Targets (informational, never failing the
# build): CPU per frame at most 1.5x the moving page's, median minute at
# most 1.5x the blinking page's, mean at most 3.5 % of one core, PSS at most
# 1.3x the still page's, the web process growing by at most 5 MiB over the
# last 10 minutes.
#
#   bench/idle_day.sh [path/to/tavizo] [path/to/tavizo_bare_page] [minutes]
#   (TAVIZO_DAY_MINUTES sets the minutes too; a short run says less)
set -uo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
binary="$(realpath "${1:-build/tavizo}")"
bare="$(realpath "${2:-build-bench/bench/tavizo_bare_page}")"
frame_count="$(dirname "$bare")/tavizo_frame_count"
minutes="${3:-${TAVIZO_DAY_MINUTES:-15}}"
settle="${TAVIZO_DAY_SETTLE:-30}" # start-up and the first shader compiles
image="$here/../frontend/public/tavizo-logo.png"
blinking="file://$here/rest_frames.html"
moving="file://$here/rest_frames.html?motion"
source "$here/lib/common.sh"
bench_need "idle day bench" "$binary" "$bare" "$frame_count" -- Xvfb sqlite3 pulseaudio dbus-run-session
bench_session_bus "$0" "$binary" "$bare" "$minutes"
bench_begin

names=(app still blink motion)
declare -A pid_of

# The companion: a first start makes the store, onboarding is marked done, and
# the measured start shows the companion itself in its compact window.
bench_new_display app
bench_new_user app
app_env=("${user_env[@]}")
bench_onboard "idle day bench" "$binary"

start_bare() { # name page
  bench_new_display "$1"
  bench_new_user "$1"
  "${user_env[@]}" "$bare" "$2" >/dev/null 2>&1 &
  pid_of[$1]=$!
  bench_track "${pid_of[$1]}"
}
start_bare still "$image"
start_bare blink "$blinking"
start_bare motion "$moving"
"${app_env[@]}" "$binary" >/dev/null 2>&1 &
pid_of[app]=$!
bench_track "${pid_of[app]}"
sleep "$settle"

own() { bench_own_ticks "${pid_of[$1]}" "$1"; }
# The web process below a program (its anonymous memory is what grows).
web_of() {
  local p
  for p in $(descendants "$1"); do
    [[ "$(cat "/proc/$p/comm" 2>/dev/null)" == WebKitWebProces* ]] && { echo "$p"; return; }
  done
}
# CPU ticks of every thread of a program's processes and its servers, by
# process and thread name ("WebKitWebProces/CompositingRunL 123"): where its
# frames' time goes.
thread_ticks() { # name
  local p t
  for p in $(descendants "${pid_of[$1]}") "${server_of[$1]}" "${sound_of[$1]}"; do
    for t in /proc/"$p"/task/*; do
      [[ -r "$t/stat" ]] || continue
      awk -v proc="$(cat "/proc/$p/comm" 2>/dev/null)" -v thread="$(cat "$t/comm" 2>/dev/null)" \
        '{ sub(/^.*\) /, ""); printf "%s/%s %d\n", proc, thread, $12 + $13 }' "$t/stat"
    done
  done | awk '{ n = $NF; $NF = ""; sub(/ $/, ""); sum[$0] += n } END { for (k in sum) print k "\t" sum[k] }' | sort
}
anon_kib() { awk '/^Pss_Anon:/ {print $2}' "/proc/$1/smaps_rollup" 2>/dev/null || echo 0; }

hz=$(getconf CLK_TCK)
load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
log="$scratch/minutes"
printf "%-6s" "minute" >"$scratch/header"
for n in "${names[@]}"; do printf " | %-8s %6s %6s %7s" "$n" "cpu%" "frames" "PSS MiB" >>"$scratch/header"; done
printf " | %s\n" "app web anon MiB" >>"$scratch/header"
echo "idle day: the companion alone for $minutes minutes beside three bare pages (Xvfb, $(nproc) cores, load $load_before)"
cat "$scratch/header"
declare -A before
for n in "${names[@]}"; do before[$n]=$(own "$n"); done
for n in app motion; do thread_ticks "$n" >"$scratch/threads-before-$n"; done
for ((m = 1; m <= minutes; m++)); do
  counters=()
  for n in "${names[@]}"; do
    DISPLAY="${display_of[$n]}" "$frame_count" 60 >"$scratch/frames-$n" 2>/dev/null &
    counters+=($!)
  done
  sleep 60
  for c in "${counters[@]}"; do wait "$c"; done
  row="$m"
  printf "%-6s" "$m"
  for n in "${names[@]}"; do
    now=$(own "$n")
    ticks=$((now - before[$n]))
    before[$n]=$now
    frames=$(cat "$scratch/frames-$n" 2>/dev/null)
    pss=$(pss_kib "${pid_of[$n]}")
    row+=" $ticks ${frames:-0} $pss"
    awk -v n="$n" -v t="$ticks" -v f="${frames:-0}" -v p="$pss" -v hz="$hz" \
      'BEGIN { printf " | %-8s %6.2f %6d %7.1f", n, t * 100 / hz / 60, f, p / 1024 }'
  done
  web=$(web_of "${pid_of[app]}")
  anon=$([[ -n "$web" ]] && anon_kib "$web" || echo 0)
  row+=" $anon"
  awk -v a="$anon" 'BEGIN { printf " | %.1f\n", a / 1024 }'
  echo "$row" >>"$log"
done
load_after="$(cut -d' ' -f1-3 /proc/loadavg)"
for n in app motion; do thread_ticks "$n" >"$scratch/threads-after-$n"; done

# Where each program's memory is at the end, process by process (the program
# itself, its web and network processes): PSS, its anonymous part (the
# process's own memory; the rest is its share of libraries and fonts, which
# moves with every WebKit program on the machine) and the main arena of the C library's heap.
where_memory() { # name
  local p role heap
  for p in $(descendants "${pid_of[$1]}"); do
    case "$(cat "/proc/$p/comm" 2>/dev/null)" in
      WebKitWebProces*) role=web ;;
      WebKitNetworkPr*) role=network ;;
      *) [[ "$p" == "${pid_of[$1]}" ]] && role=program || continue ;;
    esac
    heap=$(awk '/^[0-9a-f]+-[0-9a-f]+ / { h = ($6 == "[heap]") } /^Pss:/ && h { k += $2 } END { print k + 0 }' \
      "/proc/$p/smaps" 2>/dev/null)
    awk -v n="$1" -v r="$role" -v heap="${heap:-0}" '
      /^Pss:/ { pss = $2 } /^Pss_Anon:/ { anon = $2 }
      END { printf "  %-8s %-8s PSS %6.1f MiB  anonymous %6.1f MiB  main heap %6.1f MiB\n", n, r, pss / 1024, anon / 1024, heap / 1024 }' \
      "/proc/$p/smaps_rollup" 2>/dev/null
  done
}

# Columns of the log: minute, then ticks frames pss for app still blink
# motion, then the app's web process anonymous PSS.
awk -v hz="$hz" -v load="$load_after" '
  function pct(t) { return t * 100 / hz / 60 }
  function median(a, n,   i, j, t, b) {
    for (i = 1; i <= n; i++) b[i] = a[i]
    for (i = 2; i <= n; i++) for (j = i; j > 1 && b[j - 1] > b[j]; j--) { t = b[j]; b[j] = b[j - 1]; b[j - 1] = t }
    return n % 2 ? b[(n + 1) / 2] : (b[n / 2] + b[n / 2 + 1]) / 2
  }
  {
    rows++
    for (k = 0; k < 4; k++) {
      c = 2 + 3 * k
      cpu[k, rows] = pct($c); ticks[k] += $c; frames[k] += $(c + 1); pss[k] = $(c + 2)
      if (pct($c) > worst[k]) worst[k] = pct($c)
    }
    anon[rows] = $14
  }
  END {
    if (rows == 0) exit
    split("companion|still page|blinking page|moving page", label, "|")
    printf "over %d minutes (load at the end %s):\n", rows, load
    for (k = 0; k < 4; k++) {
      for (i = 1; i <= rows; i++) col[i] = cpu[k, i]
      mean[k] = ticks[k] * 100 / hz / (60 * rows); med[k] = median(col, rows)
      perframe[k] = frames[k] > 0 ? ticks[k] * 1000 / hz / frames[k] : 0
      printf "  %-14s mean %6.2f %%  median %6.2f %%  worst %6.2f %%  frames %6d  CPU/frame %6.1f ms  PSS at the end %6.1f MiB\n",
        label[k + 1], mean[k], med[k], worst[k], frames[k], perframe[k], pss[k] / 1024
    }
    first = rows > 10 ? rows - 10 : 1
    growth = (anon[rows] - anon[first]) / 1024
    printf "  companion web process: anonymous PSS %.1f -> %.1f MiB over minutes %d..%d (%+.1f MiB)\n", anon[first] / 1024, anon[rows] / 1024, first, rows, growth
    v = "ok"; x = "OVER"
    printf "targets: CPU/frame %.2fx the moving page (<= 1.5x: %s); median %.2fx the blinking page (<= 1.5x: %s); mean %.2f %% (<= 3.5 %%: %s); PSS %.2fx the still page (<= 1.3x: %s); web process growth %+.1f MiB (<= 5: %s)\n",
      (perframe[3] > 0 ? perframe[0] / perframe[3] : 0), (perframe[3] > 0 && perframe[0] <= 1.5 * perframe[3] ? v : x),
      (med[2] > 0 ? med[0] / med[2] : 0), (med[0] <= 1.5 * med[2] ? v : x),
      mean[0], (mean[0] <= 3.5 ? v : x),
      (pss[1] > 0 ? pss[0] / pss[1] : 0), (pss[0] <= 1.3 * pss[1] ? v : x),
      growth, (growth <= 5 ? v : x)
  }' "$log"

# Where the frames' time went, for the companion and for the moving page: each
# thread's share of the program's CPU over the run and its CPU per frame drawn
# (threads that came and went count from 0).
threads_report() { # name label frames-column
  local frames
  frames=$(awk -v c="$3" '{ f += $c } END { print f + 0 }' "$log")
  echo "$2 threads (share of its CPU, ms per frame of its $frames frames):"
  awk -F'\t' -v hz="$hz" -v frames="$frames" '
    NR == FNR { before[$1] = $2; next }
    { d = $2 - before[$1]; if (d > 0) { used[$1] = d; total += d } }
    END {
      for (k in used)
        printf "%d\t  %-44s %5.1f %%  %6.2f ms\n", used[k], k, used[k] * 100 / total, (frames > 0 ? used[k] * 1000 / hz / frames : 0)
    }' "$scratch/threads-before-$1" "$scratch/threads-after-$1" | sort -rn | head -12 | cut -f2-
}
threads_report app companion 3
threads_report motion "moving page" 12

echo "memory at the end, by process:"
for n in app still; do where_memory "$n"; done

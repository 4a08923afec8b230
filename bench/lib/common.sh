# Shared by the benchmark scripts that start the desktop app under Xvfb:
# a scratch folder cleaned up at exit with every process started here, an X
# server, fresh users, and CPU and memory summed over a process tree.
#
#   source "$(dirname "$0")/lib/common.sh"
#   bench_begin
#   bench_start_display             # sets $display
#   bench_user NAME                 # sets the array $user_env (env ... for that user)
#   "${user_env[@]}" program & bench_track $!

bench_pids=()
scratch=""
display=""

bench_cleanup() {
  local p
  for p in "${bench_pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${bench_pids[@]}"; do wait "$p" 2>/dev/null; done
  [[ -n "$scratch" ]] && rm -rf "$scratch"
}

bench_begin() {
  scratch="$(mktemp -d)"
  trap bench_cleanup EXIT
}

# Stopped at exit (or by bench_stop).
bench_track() {
  bench_pids+=("$1")
}

bench_stop() {
  local p="$1" kept=() q
  kill "$p" 2>/dev/null
  wait "$p" 2>/dev/null
  for q in "${bench_pids[@]}"; do [[ "$q" == "$p" ]] || kept+=("$q"); done
  bench_pids=("${kept[@]+"${kept[@]}"}")
}

# Starts one more X server (a script may run several) and sets $display to it.
bench_start_display() {
  local file
  file="$(mktemp "$scratch/display.XXXXXX")"
  Xvfb -displayfd 7 -screen 0 1280x1024x24 -nolisten tcp -noreset 7>"$file" 2>/dev/null &
  bench_track $!
  for _ in $(seq 100); do [[ -s "$file" ]] && break; sleep 0.05; done
  display=":$(head -n1 "$file")"
}

# A sound server of its own, as on a desktop: PulseAudio with one null sink,
# suspended while nothing plays. Without one, every sound the program makes
# probes for a device (ALSA, then JACK, which forks a bus launcher) at a cost
# no user sees. Sets $sound_pid and $sound_env (what the program needs to
# reach it).
bench_start_sound() { # name
  local runtime="$scratch/sound-$1" _
  mkdir -p "$runtime"
  HOME="$runtime" XDG_RUNTIME_DIR="$runtime" PULSE_RUNTIME_PATH="$runtime" \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
    -L "module-native-protocol-unix socket=$runtime/native auth-anonymous=1" \
    -L "module-null-sink sink_name=speakers rate=48000" -L module-suspend-on-idle >/dev/null 2>&1 &
  sound_pid=$!
  bench_track "$sound_pid"
  for _ in $(seq 200); do [[ -S "$runtime/native" ]] && break; sleep 0.05; done
  sound_env="PULSE_SERVER=unix:$runtime/native"
}

# A fresh user: data, configuration, cache and home of its own on $display.
bench_user() {
  local root="$scratch/user-$1"
  mkdir -p "$root/data" "$root/config" "$root/cache" "$root/home"
  user_root="$root"
  user_env=(env DISPLAY="$display" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config"
    XDG_CACHE_HOME="$root/cache" HOME="$root/home" NO_AT_BRIDGE=1)
}

descendants() {
  local child
  echo "$1"
  for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do descendants "$child"; done
}

# Sums an awk program's number from one /proc file of each process in a tree
# (a process gone meanwhile counts 0): tree_sum PID FILE PROGRAM.
tree_sum() {
  local total=0 n p
  for p in $(descendants "$1"); do
    n=$(awk "$3" "/proc/$p/$2" 2>/dev/null)
    total=$((total + ${n:-0}))
  done
  echo "$total"
}

# User and system CPU ticks of a process and everything below it.
cpu_ticks() { tree_sum "$1" stat '{print $14 + $15}'; }

# Summed over the tree, in KiB: resident memory, and the proportional share (PSS).
rss_kib() { tree_sum "$1" status '/^VmRSS:/ {print $2}'; }
pss_kib() { tree_sum "$1" smaps_rollup '/^Pss:/ {print $2}'; }

# Waits (up to 20 s) for the app's start-up trace to report the first answer.
bench_wait_answered() { # stderr file
  local _
  for _ in $(seq 400); do grep -q "first bootstrap_voxa" "$1" && return 0; sleep 0.05; done
  return 1
}

# Shared by the benchmark scripts that start the desktop app under Xvfb:
# what they need, a session bus, a scratch folder cleaned up at exit with
# every process started here, X servers (with a compositor when asked) and
# sound servers a program, fresh and onboarded users, and CPU and memory
# summed over a process tree.
#
#   source "$(dirname "$0")/lib/common.sh"
#   bench_need LABEL PROGRAM... -- TOOL...   # skips the benchmark without them
#   bench_session_bus "$0" ARGS...          # the rest runs inside a session bus
#   bench_begin
#   bench_new_display NAME [compositor]      # sets $display, ${server_of[NAME]}, ...
#   bench_new_user NAME                      # sets the array $user_env (env ... for that user)
#   bench_onboard LABEL BINARY               # that user's companion, onboarded
#   "${user_env[@]}" program & bench_track $!
#   bench_own_ticks PID NAME                 # CPU of a program and its own servers

bench_pids=()
scratch=""
display=""
# By the name given to bench_new_display: its X server's pid, its display,
# its sound server's pid and its compositor's pid (when it has one).
declare -A server_of display_of sound_of compositor_of

# Skips the benchmark (a note, exit 0) unless every program (a path) and every
# tool (a command, after --) is there: bench_need LABEL PROGRAM... -- TOOL...
bench_need() {
  local label="$1" item tools=0
  shift
  for item in "$@"; do
    if [[ "$item" == -- ]]; then
      tools=1
    elif ((tools)); then
      command -v "$item" >/dev/null || { echo "$label: $item missing, skipped" >&2; exit 0; }
    else
      [[ -x "$item" ]] || { echo "$label: no program at $item, skipped" >&2; exit 0; }
    fi
  done
}

# Runs the script again inside a session bus of its own, as on a desktop:
# without one the web process starts a bus launcher of its own (a fork of the
# whole process) the first time it looks for one. The bus daemons' own notes
# are left out of the report. Returns only inside the bus.
bench_session_bus() { # script args...
  [[ -n "${TAVIZO_IDLE_BUS:-}" ]] && return 0
  TAVIZO_IDLE_BUS=1 dbus-run-session -- bash "$@" 2>&1 | grep -v -e '^dbus-daemon\[' -e '^SpiRegistry daemon'
  exit "${PIPESTATUS[0]}"
}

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

# One X server and one sound server a program, and with "compositor" an
# xcompmgr on that X server, so what each program makes them do is its own.
bench_new_display() { # name [compositor]
  bench_start_display
  server_of[$1]="${bench_pids[-1]}"
  display_of[$1]="$display"
  if [[ "${2:-}" == compositor ]]; then
    DISPLAY="$display" xcompmgr -n >/dev/null 2>&1 &
    compositor_of[$1]=$!
    bench_track $!
  fi
  bench_start_sound "$1"
  sound_of[$1]="$sound_pid"
}

# A fresh user (bench_user) on the display just started, reaching its sound
# server.
bench_new_user() { # name
  bench_user "$1"
  user_env+=("$sound_env")
}

# Makes the current user ($user_env, $user_root) a companion that is
# onboarded: one start creates the store, then onboarding is marked done, so
# the next start shows the companion itself in its compact window. Skips the
# benchmark when the start made no store.
bench_onboard() { # label binary
  local pid store
  "${user_env[@]}" TAVIZO_STARTUP_TRACE=1 "$2" 2>"$user_root/startup.err" >/dev/null &
  pid=$!
  bench_track "$pid"
  bench_wait_answered "$user_root/startup.err"
  bench_stop "$pid"
  store="$user_root/data/com.tavizo.desktop/kesto.sqlite3"
  [[ -f "$store" ]] || { echo "$1: the app made no store at $store" >&2; exit 0; }
  sqlite3 "$store" "UPDATE settings SET onboarding_completed = 1;" || exit 0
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

# CPU ticks of a program and of the servers it has of its own (the X server,
# the compositor and the sound server bench_new_display started under NAME).
bench_own_ticks() { # pid name
  local total
  total=$(($(cpu_ticks "$1") + $(cpu_ticks "${server_of[$2]}") + $(cpu_ticks "${sound_of[$2]}")))
  [[ -n "${compositor_of[$2]:-}" ]] && total=$((total + $(cpu_ticks "${compositor_of[$2]}")))
  echo "$total"
}

#!/usr/bin/env bash
# Runs the fuzz targets of a fuzz build.
#   fuzz/run.sh check BUILD_DIR   each target over its seed corpus plus FUZZ_RUNS new inputs
#                                 (default 4000); nothing is written to the repository
#   fuzz/run.sh fuzz BUILD_DIR    each target for FUZZ_SECONDS (default 60) or, when set,
#                                 FUZZ_RUNS inputs, growing BUILD_DIR/corpus/NAME
# FUZZ_TARGETS picks targets by name (default: every fuzz_* in BUILD_DIR/fuzz);
# FUZZ_JOBS runs that many fuzzing processes a target (fuzz mode, default 1).
# Failing inputs go to BUILD_DIR/fuzz-artifacts/.
set -uo pipefail

mode="${1:?mode: check or fuzz}"
build="${2:?build directory}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"

symbolizer=$(command -v llvm-symbolizer-19 || ls /usr/lib/llvm-19/bin/llvm-symbolizer 2>/dev/null || true)
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:symbolize=1${symbolizer:+:external_symbolizer_path=$symbolizer}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

targets=()
if [[ -n "${FUZZ_TARGETS:-}" ]]; then
  read -r -a targets <<<"$FUZZ_TARGETS"
else
  for exe in "$build"/fuzz/fuzz_*; do [[ -x "$exe" ]] && targets+=("$(basename "$exe" | sed 's/^fuzz_//')"); done
fi

passed=0
failed=0
for name in "${targets[@]}"; do
  exe="$build/fuzz/fuzz_$name"
  seeds="$here/corpus/$name"
  if [[ ! -x "$exe" ]]; then
    echo "FAIL $name: no $exe"
    failed=$((failed + 1))
    continue
  fi
  flags=(-timeout=10 -rss_limit_mb=2048 -max_len=8192 -print_final_stats=1 "-artifact_prefix=$artifacts/$name-")
  case "$name" in
    bridge_message | command_args) flags+=("-dict=$here/json.dict") ;;
    backup_*) flags+=("-dict=$here/backup.dict") ;;
    *) [[ -f "$here/$name.dict" ]] && flags+=("-dict=$here/$name.dict") ;;
  esac
  log="$artifacts/$name.log"
  began=$(date +%s)
  if [[ "$mode" == check ]]; then
    # New inputs go to a scratch directory, the seeds are only read.
    scratch=$(mktemp -d)
    "$exe" "${flags[@]}" -seed=1 -runs="${FUZZ_RUNS:-4000}" "$scratch" "$seeds" >"$log" 2>&1
    status=$?
    rm -rf "$scratch"
  else
    corpus="$build/corpus/$name"
    mkdir -p "$corpus"
    if [[ -n "${FUZZ_RUNS:-}" ]]; then flags+=(-runs="$FUZZ_RUNS"); else flags+=(-max_total_time="${FUZZ_SECONDS:-60}"); fi
    jobs="${FUZZ_JOBS:-1}"
    if ((jobs > 1)); then
      # Each job writes its own log (fuzz-N.log) in the working directory.
      rm -rf "$artifacts/$name-jobs" && mkdir -p "$artifacts/$name-jobs"
      (cd "$artifacts/$name-jobs" && "$exe" "${flags[@]}" -jobs="$jobs" -workers="$jobs" "$corpus" "$seeds") >"$log" 2>&1
    else
      "$exe" "${flags[@]}" "$corpus" "$seeds" >"$log" 2>&1
    fi
    status=$?
  fi
  runs=$(grep -ho 'stat::number_of_executed_units: *[0-9]*' "$log" "$artifacts/$name-jobs"/fuzz-*.log 2>/dev/null | awk '{s += $2} END {print s + 0}')
  if ((status == 0)); then
    passed=$((passed + 1))
    echo "ok   $name ($runs inputs, $(($(date +%s) - began)) s)"
  else
    failed=$((failed + 1))
    echo "FAIL $name (exit $status; log $log)"
    grep -E 'ERROR|check failed|SUMMARY|runtime error|Test unit written' "$log" | head -20 | sed 's/^/     /'
  fi
done
echo "fuzz: $passed passed, $failed failed"
((failed == 0))

#!/usr/bin/env bash
# The house style (.clang-format) over every C and C++ file git tracks.
#   scripts/format-all.sh          rewrites the files that drift from it
#   scripts/format-all.sh --check  changes nothing; lists what drifts, exits 1 if any
# One clang-format version is pinned (CLANG_FORMAT, installed by
# scripts/install-deps): versions lay out the same file differently, so a
# check with another one would fail on code formatted by this one.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
clang_format="${CLANG_FORMAT:-clang-format-19}"
jobs="${JOBS:-$(nproc)}"

if ! command -v "$clang_format" >/dev/null 2>&1; then
  echo "format: $clang_format is not installed (scripts/install-deps installs it)" >&2
  exit 2
fi

mode="${1:-}"
case "$mode" in
  "") git ls-files -z '*.cpp' '*.hpp' '*.c' '*.h' | xargs -0 -r -P "$jobs" -n 32 "$clang_format" -i ;;
  --check)
    # The files whose formatted text differs, one a line: the first finding
    # of each names it. A batch's names leave in one write, so parallel
    # batches do not mix their lines.
    drift="$(git ls-files -z '*.cpp' '*.hpp' '*.c' '*.h' |
      xargs -0 -r -P "$jobs" -n 32 sh -c \
        '"$0" --dry-run -Werror --ferror-limit=1 "$@" 2>&1 |
           sed -n "s/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p"' \
        "$clang_format" | sort -u)"
    if [[ -n "$drift" ]]; then
      echo "$drift"
      echo "format-check: $(wc -l <<<"$drift") file(s) differ from .clang-format; scripts/format-all.sh rewrites them" >&2
      exit 1
    fi
    echo "format-check: every C and C++ file follows .clang-format"
    ;;
  *)
    echo "usage: scripts/format-all.sh [--check]" >&2
    exit 2
    ;;
esac

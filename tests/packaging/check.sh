#!/usr/bin/env bash
# What a user meets installing the app: `make install` into a prefix (a folder
# name with a space, as home folders may have) and into a DESTDIR staging
# tree, `make uninstall` after each, and the Debian package. Checks the layout
# file by file, the menu entry's absolute Exec, the AppStream metainfo, the
# package's declared dependencies, its hardening and lintian's verdict.
set -euo pipefail
build="$(cd "${1:?usage: check.sh BUILD_DIR}" && pwd)"
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
scratch="$(mktemp -d)"
# The build's record of a real `make install` survives the check's own installs.
record="$build/installed_files.txt"
[[ -e "$record" ]] && cp -p "$record" "$scratch/record"
restore() {
  if [[ -e "$scratch/record" ]]; then cp -p "$scratch/record" "$record"; else rm -f "$record"; fi
  rm -rf "$scratch"
}
trap restore EXIT
fail() { echo "packaging: $*" >&2; exit 1; }
# The Makefile's own rules; the app is built already (`make test-packaging` built it).
mk() { make --no-print-directory -s -C "$repo" -o installable BUILD="$build" "$@"; }
files_under() { (cd "$1" && find . \( -type f -o -type l \) -printf '%P\n' | sort); }
entry_exec() { sed -n 's/^Exec=//p' "$1"; }

version="$(sed -n 's/^  "version": "\(.*\)",$/\1/p' "$repo/config/tavizo.conf.json")"
[[ -n "$version" ]] || fail "no version in the configuration"
icons="share/icons/hicolor/32x32/apps/com.tavizo.desktop.png
share/icons/hicolor/128x128/apps/com.tavizo.desktop.png
share/icons/hicolor/128x128@2/apps/com.tavizo.desktop.png"
expected_install="$(printf '%s\n' bin/tavizo lib/tavizo/webext/libtavizo-bridge.so share/applications/com.tavizo.desktop.desktop $icons \
  share/metainfo/com.tavizo.desktop.metainfo.xml share/man/man1/tavizo.1.gz | sort)"

# The installed tree under root: its files (besides others' files, when
# named, one a line), what each of them must be, and the menu entry's Exec.
check_tree() { # root exec [others]
  local root="$1" exec="$2" others="${3:-}" got entry warnings
  got="$(files_under "$root" | grep -vxF -f <(printf '%s\n' "$others") || true)"
  [[ "$got" == "$expected_install" ]] || fail "install under $root laid out:"$'\n'"$got"$'\n'"expected:"$'\n'"$expected_install"
  [[ -x "$root/bin/tavizo" ]] || fail "the installed program is not executable"
  entry="$root/share/applications/com.tavizo.desktop.desktop"
  desktop-file-validate "$entry" || fail "desktop-file-validate rejects the menu entry"
  # The menu entry names the program where it ends up, never a staging tree.
  [[ "$(entry_exec "$entry")" == "$exec" ]] || fail "Exec is '$(entry_exec "$entry")', expected '$exec'"
  grep -q '256 x 256' <<<"$(file "$root/share/icons/hicolor/128x128@2/apps/com.tavizo.desktop.png")" \
    || fail "the @2 icon is not 256 x 256"
  local metainfo="$root/share/metainfo/com.tavizo.desktop.metainfo.xml"
  appstreamcli validate --no-net --pedantic "$metainfo" >/dev/null \
    || fail "appstreamcli rejects the metainfo:"$'\n'"$(appstreamcli validate --no-net --pedantic "$metainfo")"
  grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo's newest release is not $version"
  grep -q '<launchable type="desktop-id">com.tavizo.desktop.desktop</launchable>' "$metainfo" \
    || fail "the metainfo does not name the menu entry"
  gzip -t "$root/share/man/man1/tavizo.1.gz" || fail "the manual page is not gzip"
  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 "$root/share/man/man1/tavizo.1.gz" 2>&1 >/dev/null)"
  [[ -z "$warnings" ]] || fail "the manual page has warnings:"$'\n'"$warnings"
}

# 1. Into a prefix of its own, as `make install PREFIX=...` does, beside a
#    file of another program in a shared folder. A package built in between
#    must not change what `make uninstall` removes.
prefix="$scratch/home of rani/.local"
foreign=share/icons/hicolor/128x128@2/apps/other.png
mkdir -p "$prefix/$(dirname "$foreign")" && touch "$prefix/$foreign"
mk install PREFIX="$prefix" >/dev/null
check_tree "$prefix" "\"$prefix/bin/tavizo\"" "$foreign"
rm -f "$build"/tavizo_*.deb
out="$(cd "$build" && cpack -G DEB 2>&1)" || fail "cpack failed:"$'\n'"$out"
mk uninstall >/dev/null
left="$(files_under "$prefix")"
[[ "$left" == "$foreign" ]] || fail "make uninstall left or took:"$'\n'"$left"
if mk uninstall >/dev/null 2>&1; then fail "a second make uninstall found something to remove"; fi

# 2. Staged with DESTDIR for the final prefix /usr/local: the entry names
#    /usr/local/bin/tavizo, and `make uninstall` clears the staging tree.
stage="$scratch/stage"
mk install PREFIX=/usr/local DESTDIR="$stage" >/dev/null
check_tree "$stage/usr/local" /usr/local/bin/tavizo
mk uninstall >/dev/null
[[ -z "$(files_under "$stage")" ]] || fail "make uninstall left in the staging tree:"$'\n'"$(files_under "$stage")"

# 3. The Debian package.
deb="$(ls "$build"/tavizo_*_*.deb)"
[[ "$(basename "$deb")" == "tavizo_${version}_amd64.deb" ]] || fail "the package is $(basename "$deb")"
listing="$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sed 's|^\./usr/||' | sort)"
expected_deb="$(printf '%s\n' $expected_install share/doc/tavizo/changelog.gz share/doc/tavizo/copyright | sort)"
[[ "$listing" == "$expected_deb" ]] || fail "the package holds:"$'\n'"$listing"$'\n'"expected:"$'\n'"$expected_deb"
unpacked="$scratch/deb"
dpkg-deb -x "$deb" "$unpacked"
check_tree "$unpacked/usr" /usr/bin/tavizo $'share/doc/tavizo/changelog.gz\nshare/doc/tavizo/copyright'

[[ "$(dpkg-deb -f "$deb" Version)" == "$version" ]] || fail "the package version is not the app's"
depends="$(dpkg-deb -f "$deb" Depends)"
# The libraries it links, found by dpkg-shlibdeps, and the GStreamer plugins
# the web engine loads for speech and recording.
for dep in libwebkit2gtk-4.1-0 libsqlite3-0 gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-libav; do
  grep -qE "(^|, )$dep( |,|$)" <<<"$depends" || fail "the package does not depend on $dep: $depends"
done

# Hardened as Debian expects: read-only relocations bound at start, a
# position-independent program, stack canaries and checked functions.
program="$unpacked/usr/bin/tavizo"
segments="$(readelf -lW "$program")" dynamic="$(readelf -dW "$program")" symbols="$(readelf --dyn-syms -W "$program")"
grep -q GNU_RELRO <<<"$segments" || fail "the program has no RELRO segment"
grep -qE 'BIND_NOW|FLAGS_1.*NOW' <<<"$dynamic" || fail "the program is not bound at start (no BIND_NOW)"
grep -qE 'FLAGS_1.*PIE' <<<"$dynamic" || fail "the program is not position-independent"
grep -q ' __stack_chk_fail@' <<<"$symbols" || fail "the program has no stack protector"
grep -qE ' __[a-z]+_chk@' <<<"$symbols" || fail "the program uses no checked (fortified) functions"

# lintian: no error, no warning, and no hardening note of any level.
report="$(lintian --tag-display-limit 0 --display-info "$deb" 2>&1 || true)"
bad="$(grep -E '^(E|W): |hardening-' <<<"$report" || true)"
[[ -z "$bad" ]] || fail "lintian reports:"$'\n'"$bad"
echo "packaging: install, uninstall, menu entry, metainfo, manual page and package checked"

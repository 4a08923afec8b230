#!/usr/bin/env bash
# Installs into a scratch DESTDIR and builds the Debian package, then checks that
# both lay out exactly the app, its desktop entry and its icons.
set -euo pipefail
build="${1:?usage: check.sh BUILD_DIR}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "packaging: $*" >&2; exit 1; }

icons="share/icons/hicolor/32x32/apps/com.tavizo.desktop.png
share/icons/hicolor/128x128/apps/com.tavizo.desktop.png
share/icons/hicolor/128x128@2/apps/com.tavizo.desktop.png"
expected_install="$(printf '%s\n' bin/tavizo share/applications/com.tavizo.desktop.desktop $icons | sort)"

DESTDIR="$scratch/dest" cmake --install "$build" --prefix /opt/tz >/dev/null
got="$(cd "$scratch/dest/opt/tz" && find . -type f -printf '%P\n' | sort)"
[[ "$got" == "$expected_install" ]] || fail "make install laid out:"$'\n'"$got"$'\n'"expected:"$'\n'"$expected_install"
[[ -x "$scratch/dest/opt/tz/bin/tavizo" ]] || fail "the installed program is not executable"
desktop-file-validate "$scratch/dest/opt/tz/share/applications/com.tavizo.desktop.desktop"
file "$scratch/dest/opt/tz/share/icons/hicolor/128x128@2/apps/com.tavizo.desktop.png" | grep -q '256 x 256' \
  || fail "the @2 icon is not 256 x 256"

(cd "$build" && rm -f tavizo_*.deb && cpack -G DEB >/dev/null)
deb="$(ls "$build"/tavizo_*_*.deb)"
listing="$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sed 's|^\./usr/||' | sort)"
expected_deb="$(printf '%s\n' $expected_install share/doc/tavizo/changelog.gz share/doc/tavizo/copyright | sort)"
[[ "$listing" == "$expected_deb" ]] || fail "the package holds:"$'\n'"$listing"$'\n'"expected:"$'\n'"$expected_deb"
dpkg-deb -f "$deb" Version | grep -qx '0.1.10' || fail "the package version is not the app's"
dpkg-deb -f "$deb" Depends | grep -q 'libwebkit2gtk-4.1-0' || fail "the package does not declare its libraries"
errors="$(lintian --no-tag-display-limit "$deb" 2>/dev/null | grep '^E:' || true)"
[[ -z "$errors" ]] || fail "lintian reports errors:"$'\n'"$errors"
echo "packaging: install layout, desktop entry and package checked"

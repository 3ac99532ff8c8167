#!/usr/bin/env bash
# The Debian package that "cpack -G DEB" makes in the build folder: zorvane_VERSION_ARCH.deb,
# package zorvane of section utils, its dependencies found from the libraries its programs link
# (Qt's among them), a description, the three programs under /usr/bin, the copyright file with
# the licence and the changelog under /usr/share/doc/zorvane; lintian reports no error on it.
# Usage: package.sh BUILD_DIR
set -u
build=$1
out=$(mktemp -d "${TMPDIR:-/tmp}/zvpackage.XXXXXX") || exit 1
trap 'rm -rf "$out"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

(cd "$build" && cpack -G DEB -B "$out") >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log"; echo "FAIL: cpack"; exit 1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$out/zorvane_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { echo "FAIL: no $(basename "$deb"); cpack made: $(ls "$out")"; exit 1; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = zorvane ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)'"
[ "$(field Section)" = utils ] || fail "Section is '$(field Section)'"
field Depends | grep -q 'libqt6widgets6' || fail "Depends holds no Qt library: '$(field Depends)'"
[ "$(field Description | wc -l)" -gt 2 ] || fail "the description has no long part: $(field Description)"

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for file in ./usr/bin/zorvane ./usr/bin/zorvane-run ./usr/bin/zorvane-tags \
            ./usr/share/doc/zorvane/copyright ./usr/share/doc/zorvane/changelog.gz; do
  echo "$contents" | grep -qxF "$file" || fail "the package holds no $file"
done
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/zorvane/copyright | grep -qx 'License: GPL-3.0-or-later' ||
  fail "the copyright file does not give the licence"

lintian --tag-display-limit 0 "$deb" >"$out/lintian.txt" 2>&1
grep '^E:' "$out/lintian.txt" && fail "lintian reports errors"
cat "$out/lintian.txt"

[ "$failures" -eq 0 ] || exit 1
echo "$(basename "$deb"): fields, files and licence as expected, no lintian error"

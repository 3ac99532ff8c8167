#!/usr/bin/env bash
# The Debian package that "cpack -G DEB" makes in the build folder: zorvane_VERSION_ARCH.deb,
# package zorvane of section utils, its dependencies found from the libraries its programs link
# (Qt's among them), a description, the three programs under /usr/bin, each with its manual
# page, the copyright file with the licence and the changelog under /usr/share/doc/zorvane.
# Each program is built hardened as Debian builds packages: position-independent, with a stack
# protector, relocations read-only after start and bound at start, and (where a call has a
# buffer of known size) fortified functions. lintian reports no error and no warning on it, and
# no hardening tag even among its notes (-I). A sanitizer build, whose calls the sanitizers
# check in place of the fortified functions, is not held to those.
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
            ./usr/share/man/man1/zorvane.1.gz ./usr/share/man/man1/zorvane-run.1.gz \
            ./usr/share/man/man1/zorvane-tags.1.gz \
            ./usr/share/doc/zorvane/copyright ./usr/share/doc/zorvane/changelog.gz; do
  echo "$contents" | grep -qxF "$file" || fail "the package holds no $file"
done

sanitized=$(sed -n 's/^ZV_SANITIZE:BOOL=//p' "$build/CMakeCache.txt")
tree=$out/tree
dpkg-deb -x "$deb" "$tree"
for program in zorvane zorvane-run zorvane-tags; do
  elf=$tree/usr/bin/$program
  readelf -hW "$elf" | grep -q 'Type: *DYN' && readelf -dW "$elf" | grep -q 'FLAGS_1.*PIE' ||
    fail "$program is not position-independent"
  readelf -lW "$elf" | grep -q GNU_RELRO || fail "$program has no read-only relocations (relro)"
  readelf -dW "$elf" | grep -qE '\(FLAGS\).*BIND_NOW' || fail "$program does not bind its symbols at start (now)"
  imports=$(readelf --dyn-syms -W "$elf" | awk '$7 == "UND" {print $8}')
  echo "$imports" | grep -q '^__stack_chk_fail@' || fail "$program has no stack protector"
  # zorvane-tags makes no call with a buffer of known size, so it has nothing to fortify.
  [ "$program" = zorvane-tags ] || [ "$sanitized" = ON ] || echo "$imports" | grep -qE '^__[a-z]+_chk@' ||
    fail "$program uses no fortified function"
  readelf -SW "$elf" | grep -qE ' \.(symtab|debug_info) ' && fail "$program is not stripped"
done
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/zorvane/copyright | grep -qx 'License: GPL-3.0-or-later' ||
  fail "the copyright file does not give the licence"

lintian -I --tag-display-limit 0 "$deb" >"$out/lintian.txt" 2>&1
grep -E '^(E|W):' "$out/lintian.txt" && fail "lintian reports errors or warnings"
hardening=$(grep -E '^.: zorvane: hardening-' "$out/lintian.txt")
[ "$sanitized" = ON ] && hardening=$(echo "$hardening" | grep -v ' hardening-no-fortify-functions ')
[ -z "$hardening" ] || { echo "$hardening"; fail "lintian finds the programs not hardened"; }
cat "$out/lintian.txt"

[ "$failures" -eq 0 ] || exit 1
echo "$(basename "$deb"): fields, files, manual pages, licence and hardening as expected, no lintian error or warning"

#!/usr/bin/env bash
# Runs one test executable with a private runtime folder, data folder and home of its own,
# removed afterwards, so no test sees another's settings or the user's.
set -u
root=$(mktemp -d "${TMPDIR:-/tmp}/zvtest.XXXXXX") || exit 1
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/runtime" "$root/data" "$root/home" "$root/config"
chmod 0700 "$root/runtime"
export XDG_RUNTIME_DIR="$root/runtime" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" HOME="$root/home"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
# In the sanitizer build, the leak check at exit can misread the thread-local block of a library
# loaded at run time (the JPEG library that QImage loads) when the block starts 16 bytes past a
# page boundary: it reads a bogus range and crashes. Where the block lands depends on every
# allocation before it, so any test that writes a JPEG could meet it by chance. The leak check
# leaves such blocks alone; leaks anywhere else are still reported. Options given in
# ASAN_OPTIONS come after this one and win.
export ASAN_OPTIONS="intercept_tls_get_addr=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
"$@"

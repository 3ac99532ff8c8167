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
"$@"

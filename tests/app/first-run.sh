#!/usr/bin/env bash
# Starts the program with a fresh data folder and checks that it creates
# <XDG_DATA_HOME>/Quendrel/prefs.rsd holding exactly the table prefs, with no index.
# Usage: first-run.sh PROGRAM
set -u
program=$1
root=$(mktemp -d "${TMPDIR:-/tmp}/zvfirstrun.XXXXXX") || exit 1
mkdir -p "$root/runtime" "$root/data" "$root/home" "$root/config"
chmod 0700 "$root/runtime"
export XDG_RUNTIME_DIR="$root/runtime" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" HOME="$root/home"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
"$program" >"$root/out.txt" 2>&1 &
pid=$!
cleanup() { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$root"; }
trap cleanup EXIT
file="$root/data/Quendrel/prefs.rsd"
expected="CREATE TABLE prefs ( Name TEXT, Value TEXT);"
schema=""
for _ in $(seq 1 200); do
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "the program ended early:"; cat "$root/out.txt"; exit 1
  fi
  if [ -s "$file" ]; then
    schema=$(sqlite3 "$file" .schema 2>&1)
    [ "$schema" = "$expected" ] && { echo "prefs.rsd created with: $schema"; exit 0; }
  fi
  sleep 0.1
done
echo "expected the schema '$expected' in $file, found: '${schema}'"
ls -la "$root/data" "$root/data/Quendrel" 2>&1
exit 1

#!/usr/bin/env bash
# Starts the real program in a private X server and checks that its first window
# (titled "Quendrel") appears. Usage: window.sh PROGRAM BUILD_DIR
set -u
program=$1
build=$2
if [ -z "${ZV_INSIDE_XVFB:-}" ]; then
  export ZV_INSIDE_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
unset QT_QPA_PLATFORM
root=$(mktemp -d "${TMPDIR:-/tmp}/zvsmoke.XXXXXX") || exit 1
mkdir -p "$root/runtime" "$root/data" "$root/home" "$root/config"
chmod 0700 "$root/runtime"
export XDG_RUNTIME_DIR="$root/runtime" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" HOME="$root/home"
"$program" >"$root/out.txt" 2>&1 &
pid=$!
cleanup() { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$root"; }
trap cleanup EXIT
for _ in $(seq 1 300); do
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "the program ended before its window appeared:"; cat "$root/out.txt"; exit 1
  fi
  if xwininfo -root -tree 2>/dev/null | grep -q '"Quendrel"'; then
    echo "window \"Quendrel\" appeared"
    if command -v xwd >/dev/null 2>&1; then
      xwd -root -silent >"$build/smoke-window.xwd" 2>/dev/null || true
    fi
    exit 0
  fi
  sleep 0.1
done
echo "no window titled \"Quendrel\" within 30 s:"; cat "$root/out.txt"
exit 1

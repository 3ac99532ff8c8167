# Sourced by the smoke tests that run the real program in a private X server:
#   in_x_server WxH SCRIPT ARGS...  runs the script again inside a private X server with a
#                                   screen of that size, unless it runs in one already
#   xdrive ...                      the driver of windows, pointer and keys (xdrive.py)
#   private_world DIR               gives the program a world of its own below DIR: its data,
#                                   home, configuration and runtime folders, and no session bus
#   wait_main PID                   waits up to 15 s until the one viewable "Quendrel" window is
#                                   the main window (neither the agreement, 541 x 417, nor the
#                                   splash, 480 x 320) and prints its id; fails when the
#                                   program PID ends first or no such window comes
#   scratch_root NAME               makes $root, a fresh temporary folder with NAME in its name,
#                                   removed when the script exits, after the program started last
#                                   (its id in $pid, empty for none) is ended
#   start_program                   starts $program with its output in $root/out.txt; its id in $pid
#   stop MESSAGE                    fails the test at once: the message, then the program's output

smoke_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

in_x_server() {
  local screen=$1
  shift
  if [ -z "${ZV_INSIDE_XVFB:-}" ]; then
    export ZV_INSIDE_XVFB=1
    # -noreset: by default the server resets itself whenever its last client leaves, and a
    # program that connects during that reset finds no display and aborts.
    exec xvfb-run -a -s "-noreset -screen 0 ${screen}x24" "$@"
  fi
  unset QT_QPA_PLATFORM
}

xdrive() { /usr/bin/python3 "$smoke_dir/xdrive.py" "$@"; }

private_world() {
  export XDG_DATA_HOME="$1/data" HOME="$1/home" XDG_CONFIG_HOME="$1/config" XDG_RUNTIME_DIR="$1/runtime"
  # No session bus, as in CI: the accessibility bridge would otherwise have libdbus start one
  # (dbus-launch), whose failed start leaks a buffer that AddressSanitizer reports at exit, and
  # on a desktop it would talk to the user's own bus.
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$1/runtime/no-bus"
  mkdir -p "$XDG_DATA_HOME" "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
  chmod 0700 "$XDG_RUNTIME_DIR"
}

wait_main() {
  local list
  for _ in $(seq 1 150); do
    kill -0 "$1" 2>/dev/null || { echo "the program ended while waiting for the main window" >&2; return 1; }
    list=$(xdrive windows Quendrel)
    if [ "$(echo "$list" | grep -c .)" = 1 ] && ! echo "$list" | grep -qE ' (541 417|480 320)$'; then
      echo "$list" | awk '{print $1}'
      return 0
    fi
    sleep 0.1
  done
  echo "no main window; saw: $(xdrive windows Quendrel | tr '\n' ';')" >&2
  return 1
}

scratch_root() {
  root=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX") || exit 1
  pid=""
  trap end_scratch_root EXIT
}

end_scratch_root() {
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  fi
  rm -rf "$root"
}

start_program() { "$program" >"$root/out.txt" 2>&1 & pid=$!; }

stop() {
  echo "FAIL: $*" >&2
  [ -f "$root/out.txt" ] && cat "$root/out.txt" >&2
  exit 1
}

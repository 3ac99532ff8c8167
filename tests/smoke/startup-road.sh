#!/usr/bin/env bash
# The real program's road from start to main window and back, in a private X server:
#  1. fresh data folder: the agreement window (541 x 417, titled "Quendrel") comes alone; Next
#     does nothing until the box is ticked; ticking and Next store UserAgreement2=True and show
#     the splash (480 x 320), then the main window; moved and resized, and closed, the main
#     window ends the program with exit code 0 and writes no setting but its own place and size;
#  2. second start: the splash at once, then the main window, where it was closed;
#  3. fresh data folder, Cancel: exit code 0, nothing stored;
#  4. fresh data folder, the agreement's close box: exit code 0, nothing stored;
#  5. a damaged "prefs.rsd": kept as "prefs.rsd.damaged", the agreement asked once and
#     remembered in a fresh store, so the next start shows the splash at once.
# Screenshots of the agreement and the main window (also in German and French) are left in the
# build folder.
# Usage: startup-road.sh PROGRAM BUILD_DIR
set -u
program=$1
build=$2
. "$(dirname "$0")/x-session.sh"
in_x_server 1280x1024 "$0" "$@"

scratch_root zvroad

# A private data folder; "fresh" empties it.
use_data() {
  private_world "$root/$1"
  prefs="$XDG_DATA_HOME/Quendrel/prefs.rsd"
}

# The viewable "Quendrel" windows, one "ID WIDTH HEIGHT" line each.
windows() { xdrive windows Quendrel; }

# Waits up to $2 tenths of a second until exactly one "Quendrel" window of size $1 (WxH) is
# viewable and no other; prints its id.
wait_alone() {
  local size=$1 tries=$2 list
  for _ in $(seq 1 "$tries"); do
    kill -0 "$pid" 2>/dev/null || stop "the program ended while waiting for the $size window"
    list=$(windows)
    if [ "$(echo "$list" | grep -c .)" = 1 ] && [ "$(echo "$list" | awk '{print $2 "x" $3}')" = "$size" ]; then
      echo "$list" | awk '{print $1}'
      return 0
    fi
    sleep 0.1
  done
  stop "expected only a $size window titled Quendrel, saw: $(windows | tr '\n' ';')"
}

# Waits for the program to end; fails unless its exit code is 0.
expect_exit_0() {
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && stop "$1: the program is still running"
  wait "$pid"
  local rc=$?
  pid=""
  [ "$rc" = 0 ] || stop "$1: exit code $rc"
}

setting() { sqlite3 "$prefs" "SELECT Value FROM prefs WHERE Name = '$1';" 2>/dev/null; }

# The agreement window's controls, at their design positions.
next_x=470; next_y=382; cancel_x=70; cancel_y=382; box_x=28; box_y=346

# ---- 1. first start: agreement, Next, splash, main window, close ----
use_data first
start_program
agreement=$(wait_alone 541x417 300) || exit 1
xdrive shot "$build/smoke-agreement.png"
xdrive click "$agreement" $next_x $next_y
sleep 1
[ -z "$(setting UserAgreement2)" ] || stop "Next stored the agreement before the box was ticked"
wait_alone 541x417 10 >/dev/null || exit 1
xdrive click "$agreement" $box_x $box_y
sleep 0.3
xdrive click "$agreement" $next_x $next_y
wait_alone 480x320 50 >/dev/null || exit 1
[ "$(setting UserAgreement2)" = True ] || stop "UserAgreement2 is '$(setting UserAgreement2)', expected True"
main=$(wait_main "$pid") || stop "no main window"
sleep 0.5
xdrive shot "$build/smoke-main.png"
xdrive move "$main" 60 50 1000 700
for _ in $(seq 1 50); do [ "$(xdrive place "$main")" = "60 50 1000 700" ] && break; sleep 0.1; done
[ "$(xdrive place "$main")" = "60 50 1000 700" ] || stop "the main window did not move: $(xdrive place "$main")"
# The settings but the main window's own geometry, which its closing stores.
others() { sqlite3 "$prefs" "SELECT Name, Value FROM prefs WHERE Name NOT LIKE 'QuendrelFRMMAIN%' ORDER BY Name;"; }
before=$(others)
xdrive close "$main"
expect_exit_0 "closing the main window"
[ "$(others)" = "$before" ] || stop "closing the main window wrote settings other than its geometry"
for key in left top width height max; do
  [ -n "$(setting "QuendrelFRMMAIN$key")" ] || stop "closing the main window stored no $key"
done
echo "first start: agreement, splash, main window, exit 0"

# ---- 2. second start: splash at once, then the main window ----
start_program
wait_alone 480x320 300 >/dev/null || exit 1
main=$(wait_main "$pid") || stop "no main window"
[ "$(xdrive place "$main")" = "60 50 1000 700" ] || stop "the main window came back at $(xdrive place "$main")"
xdrive close "$main"
expect_exit_0 "closing the main window on the second start"
echo "second start: splash, main window where it was closed, exit 0"

# ---- 3. Cancel ----
use_data cancel
start_program
agreement=$(wait_alone 541x417 300) || exit 1
xdrive click "$agreement" $cancel_x $cancel_y
expect_exit_0 "Cancel"
[ -z "$(setting UserAgreement2)" ] || stop "Cancel stored the agreement"
echo "Cancel: exit 0, nothing stored"

# ---- 4. the agreement's close box ----
use_data closebox
start_program
agreement=$(wait_alone 541x417 300) || exit 1
xdrive close "$agreement"
expect_exit_0 "closing the agreement window"
[ -z "$(setting UserAgreement2)" ] || stop "closing the agreement stored it"
echo "close box: exit 0, nothing stored"

# ---- 5. a damaged settings file: kept under a new name, the agreement asked once ----
use_data damaged
mkdir -p "$(dirname "$prefs")"
yes 'not a settings store' | head -c 8192 > "$prefs"
cp "$prefs" "$root/damaged.bytes"
start_program
agreement=$(wait_alone 541x417 300) || exit 1
cmp -s "$prefs.damaged" "$root/damaged.bytes" || stop "the damaged settings file was not kept as prefs.rsd.damaged"
xdrive click "$agreement" $box_x $box_y
sleep 0.3
xdrive click "$agreement" $next_x $next_y
wait_alone 480x320 50 >/dev/null || exit 1
[ "$(setting UserAgreement2)" = True ] || stop "the fresh store holds UserAgreement2 '$(setting UserAgreement2)'"
main=$(wait_main "$pid") || stop "no main window"
xdrive close "$main"
expect_exit_0 "closing the main window after the damaged store"
start_program
wait_alone 480x320 300 >/dev/null || exit 1
main=$(wait_main "$pid") || stop "no main window"
xdrive close "$main"
expect_exit_0 "closing the main window on the start after the damaged store"
echo "damaged settings file: set aside, agreement once, remembered"

# ---- 6. the main window in German and French at its default size, left as screenshots ----
for code in de fr; do
  use_data "lang-$code"
  mkdir -p "$(dirname "$prefs")"
  case $code in
    de) language="German - Deutsch" ;;
    fr) language="French - Français" ;;
  esac
  sqlite3 "$prefs" "CREATE TABLE prefs ( Name TEXT, Value TEXT);
    INSERT INTO prefs VALUES ('UserAgreement2', 'True'), ('Language', '$language');"
  start_program
  main=$(wait_main "$pid") || stop "no main window"
  sleep 0.5
  xdrive shot "$build/smoke-main-$code.png"
  xdrive close "$main"
  expect_exit_0 "closing the main window in $language"
done
echo "main window in German and French: screenshots left in the build folder"

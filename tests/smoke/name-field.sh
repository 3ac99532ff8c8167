#!/usr/bin/env bash
# The Simple tab's name field in the real program, driven by real key events in a private X
# server, with automatic testing on:
#  1. three files added by the open dialog, preset 01 chosen, "Day" typed; s pressed and held,
#     Ctrl+R, then the keys let go (R, Ctrl, s): the files are renamed to the "Days" the field
#     shows, not to "Day";
#  2. "Mont" typed; h down, Ctrl down, R down, h up, R up, Ctrl up: renamed to "Month";
#  3. the name copied and pasted after itself by the field's context menu: Ctrl+R renames to
#     "MonthMonth";
#  4. a letter typed (previewed, so Rename is on), the whole name deleted by the context menu:
#     Ctrl+R and Return do nothing; a new name typed then renames to it;
#  5. "Pic" typed, the files cleared, ten files added by the open dialog: they are previewed at
#     once, numbered 01 to 10, and Ctrl+R renames them so.
# Without "Delete originals" a Rename makes renamed copies beside the files, so the files each
# step adds show what it renamed to. Screenshots are left in the build folder.
# Usage: name-field.sh PROGRAM BUILD_DIR
set -u
program=$1
build=$2
. "$(dirname "$0")/x-session.sh"
in_x_server 1280x1024 "$0" "$@"

scratch_root zvname
# A step that went wrong is counted, and the steps after it still run.
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

private_world "$root"
files="$root/files"
mkdir -p "$XDG_DATA_HOME/Quendrel" "$files/ten"
touch "$files/a.txt" "$files/b.txt" "$files/c.txt"
for i in 0 1 2 3 4 5 6 7 8 9; do touch "$files/ten/f$i.txt"; done
# The agreement taken, and the open dialog starting in the folder of the three files.
sqlite3 "$XDG_DATA_HOME/Quendrel/prefs.rsd" "CREATE TABLE prefs ( Name TEXT, Value TEXT);
  INSERT INTO prefs VALUES ('UserAgreement2', 'True'), ('lastFolder', '$files');"

# The number of viewable windows titled $1.
count() { xdrive windows "$1" | grep -c .; }
# Waits up to 10 s until the number of windows titled $1 is $2 (or, with "+", at least $2).
wait_count() {
  local n
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || stop "the program ended while waiting for '$1' windows"
    n=$(count "$1")
    if [ "$n" = "$2" ] || { [ "${3:-}" = + ] && [ "$n" -ge "$2" ]; }; then
      return 0
    fi
    sleep 0.1
  done
  stop "expected $2 window(s) titled '$1', saw $(count "$1")"
}
# The files a step makes are those of $1 that were not there at the last snapshot.
snapshot() { ls "$1" >"$root/snapshot.txt"; }
expect_new() {
  local made
  made=$(ls "$1" | comm -13 "$root/snapshot.txt" - | tr '\n' ' ')
  [ "$made" = "$3" ] || fail "$2: the files made are '$made', expected '$3'"
}

start_program
main=$(wait_main "$pid") || stop "no main window"
# Input into the main window. Its controls at their places in the window at its first size:
# @FIELD the name field (a click also takes the keyboard back, which without a window manager
# a closed dialog hands to nobody), @MENU a right click on it, @PRESETS the preset chooser and
# @CLEAR the tool item "Clear Files". ^K is Ctrl+K, the K held a moment as a hand holds it.
send() {
  local steps=() step
  for step in "$@"; do
    case $step in
      @FIELD) steps+=(@541,393) ;;
      @MENU) steps+=(@541,393,3 '~0.5') ;;
      @PRESETS) steps+=(@400,359) ;;
      @CLEAR) steps+=(@285,52) ;;
      ^?) steps+=(+Control_L "${step:1}" '~0.2' "-${step:1}" -Control_L) ;;
      *) steps+=("$step") ;;
    esac
  done
  xdrive input "$main" "${steps[@]}"
}

# ---- 1. s held over Ctrl+R ----
send @FIELD ^n
wait_count Open 1
send '="a.txt" "b.txt" "c.txt"' Return
wait_count Open 0
send @PRESETS ^a "=Change name" @FIELD =Day '~1'
snapshot "$files"
send +s '~0.5' +Control_L +r '~0.5' -r -Control_L -s '~1'
expect_new "$files" "s held over Ctrl+R" "Days1.txt Days2.txt Days3.txt "
xdrive shot "$build/smoke-namefield-days.png"

# ---- 2. h up between R down and R up ----
send ^a =Mont '~1'
snapshot "$files"
send +h '~0.5' +Control_L +r '~0.5' -h -r -Control_L '~1'
expect_new "$files" "h up between R down and R up" "Month1.txt Month2.txt Month3.txt "

# ---- 3. Paste by the context menu ----
# With nothing selected, the menu's last two items enabled are Select All and Paste. The menu
# is worked by arrows and Return alone, keys that edit nothing when they come up in the field.
send ^a ^c End @MENU Up Up Return '~1'
snapshot "$files"
send ^r '~1'
expect_new "$files" "a name pasted by the context menu" "MonthMonth1.txt MonthMonth2.txt MonthMonth3.txt "

# ---- 4. Delete by the context menu ----
# With the whole name selected, Delete is the menu's last item enabled.
send =x '~1' ^a @MENU Up Return '~0.5'
snapshot "$files"
send ^r Return '~1'
expect_new "$files" "Ctrl+R and Return after the name was deleted by the context menu" ""
xdrive shot "$build/smoke-namefield-deleted.png"
send =Year '~1' ^r '~1'
expect_new "$files" "a name typed into the emptied field" "Year1.txt Year2.txt Year3.txt "

# ---- 5. Ten files added by the open dialog after the files were cleared ----
send ^a =Pic '~0.5' @CLEAR
wait_count Quendrel 2 +
send Return
wait_count Quendrel 1
send @FIELD ^n
wait_count Open 1
send =ten Return '~0.5' '="f0.txt" "f1.txt" "f2.txt" "f3.txt" "f4.txt" "f5.txt" "f6.txt" "f7.txt" "f8.txt" "f9.txt"' Return
wait_count Open 0
sleep 1
xdrive shot "$build/smoke-namefield-added.png"
snapshot "$files/ten"
send @FIELD ^r '~1'
expect_new "$files/ten" "ten files added by the open dialog" \
  "Pic01.txt Pic02.txt Pic03.txt Pic04.txt Pic05.txt Pic06.txt Pic07.txt Pic08.txt Pic09.txt Pic10.txt "

xdrive close "$main"
for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if [ "$failures" -gt 0 ]; then
  cat "$root/out.txt" >&2
  exit 1
fi
echo "name field: renames follow the name shown, by keys in any order, paste and delete; an add by dialog previews"

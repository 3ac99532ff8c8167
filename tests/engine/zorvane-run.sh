#!/usr/bin/env bash
# zorvane-run over a folder made here: Test of an MP3 tagged by mutagen and plain files gives
# the expected rows and summary and changes nothing on disk; --rename stops after a Test with
# an error row; a bad command line and an unreadable file exit with 2.
# Usage: zorvane-run.sh TOOL   (run by tests/run-test.sh, which gives it a data folder of its own)
set -u
tool=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/zvrun.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
files="$work/files"
mkdir -p "$files/Album.2012"
printf 'a' >"$files/a.txt"
printf 'b' >"$files/b.txt"
/usr/bin/python3 "$(dirname "$0")/tagged-mp3.py" "$files/track_03.mp3"
case $? in
  0) ;;
  77) echo "python3-mutagen is not installed"; exit 77 ;;
  *) echo "the tagged MP3 could not be made"; exit 1 ;;
esac

failures=0
check() { # NAME EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then
    echo "FAIL $1"; echo "--- expected"; printf '%s\n' "$2"; echo "--- actual"; printf '%s\n' "$3"
    failures=$((failures + 1))
  else
    echo "ok   $1"
  fi
}
snapshot() { (cd "$files" && find . -print0 | sort -z | xargs -0 sha1sum 2>/dev/null; find . -type d | sort); }

cat >"$work/music.act" <<ACT
Clear Name
Audio tags > Format: [Artist].[Album].[Track Number].[Title] > Position: 0
FILE=$files/track_03.mp3
FILE=$files/Album.2012
SAVEIN=True
ACT
before=$(snapshot)
out=$("$tool" "$work/music.act" --test 2>"$work/err.txt"); code=$?
check "music: exit code" 0 "$code"
# A folder has no audio tags: its name is the template's dots and zeros, which the name rule
# refuses.
check "music: rows" "$(printf 'ok\tAC-DC.Back in Black.03.Hells Bells.mp3\nerror\tError: File names cannot begin with a period or be longer than 255 characters. - %s/..00.' "$files")" \
      "$(printf '%s\n' "$out" | head -n 2)"
check "music: summary" "Complete - Success: 1 - Errors: 1 - Test: True" "$(printf '%s\n' "$out" | tail -n 1 | sed 's/ - Time: .*//')"
check "music: nothing changed on disk" "$before" "$(snapshot)"

grep -v '^FILE=.*Album' "$work/music.act" >"$work/solo.act"
out=$("$tool" "$work/solo.act" --rename 2>/dev/null); code=$?
check "solo: a Test without errors goes on to the renaming run" 0 "$code"
check "solo: the renaming run's summary" "Test: False" "$(printf '%s\n' "$out" | tail -n 1 | grep -o 'Test: False')"

cat >"$work/twice.act" <<ACT
Change Name > same
FILE=$files/a.txt
FILE=$files/b.txt
FILE=$files/missing.txt
SAVEIN=True
ACT
out=$("$tool" "$work/twice.act" --rename 2>/dev/null); code=$?
check "twice: --rename stops after a Test with errors" 1 "$code"
check "twice: rows of that Test" "$(printf 'ok\tsame.txt\nerror\tError: Another file has already been renamed with this name, try adding numbers - %s/same.txt\nerror\tError: File does not exist\nComplete - Success: 1 - Errors: 2 - Test: True' "$files")" \
      "$(printf '%s\n' "$out" | sed 's/ - Time: .*//')"
check "twice: nothing changed on disk" "$before" "$(snapshot)"

"$tool" "$work/twice.act" >/dev/null 2>&1; check "no mode" 2 "$?"
"$tool" "$work/twice.act" --preview >/dev/null 2>&1; check "unknown mode" 2 "$?"
"$tool" "$work/none.act" --test >/dev/null 2>&1; check "unreadable file" 2 "$?"
"$tool" "$files" --test >/dev/null 2>&1; check "a folder for a file" 2 "$?"

[ "$failures" -eq 0 ]

#!/usr/bin/env bash
# zorvane-run over a folder made here: Test of an MP3 tagged by mutagen and plain files gives
# the expected rows (each with its item's path and its target or error) and summary and changes
# nothing on disk, and exits 1 where a row failed; --rename carries out a run after a
# clean Test (a "/" from a tag becomes "-") and stops after a Test with an error row, and gives
# no item a name its Test did not show;
# --rename-now carries out at once, copying beside or renaming in place, and never replaces a
# file; an item listed inside a folder renamed before it gets the same error row in the Test and
# in the renaming run; a job file whose name begins with "-" or is not UTF-8 is run; paths of the
# file that are not text are left out and counted on standard error; as a
# user who may not write into the chosen folder, every item is a write-failure row and the
# write-permission message comes once; a move whose source cannot be removed is an ok row, and
# standard error names the source line by line, every one of a folder of 600; a bad command
# line and an unreadable file exit with 2.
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
check "music: exit code, a row failed" 1 "$code"
# A folder has no audio tags: its name is the template's dots and zeros, which the name rule
# refuses.
check "music: rows" "$(printf 'ok\t%s/track_03.mp3\t%s/AC-DC.Back in Black.03.Hells Bells.mp3\nerror\t%s/Album.2012\tError: File names cannot begin with a period or be longer than 255 characters. - %s/..00.' "$files" "$files" "$files" "$files")" \
      "$(printf '%s\n' "$out" | head -n 2)"
check "music: summary" "Complete - Success: 1 - Errors: 1 - Test: True" "$(printf '%s\n' "$out" | tail -n 1 | sed 's/ - Time: .*//')"
check "music: nothing changed on disk" "$before" "$(snapshot)"

grep -v '^FILE=.*Album' "$work/music.act" >"$work/solo.act"
out=$("$tool" "$work/solo.act" --rename 2>/dev/null); code=$?
check "solo: a Test without errors goes on to the renaming run" 0 "$code"
check "solo: the renaming run's rows" "$(printf 'ok\t%s/track_03.mp3\t%s/AC-DC.Back in Black.03.Hells Bells.mp3\nComplete - Success: 1 - Errors: 0 - Test: False' "$files" "$files")" \
      "$(printf '%s\n' "$out" | sed 's/ - Time: .*//')"
check "solo: the copy beside the source" "$(sha1sum <"$files/track_03.mp3")" \
      "$(sha1sum <"$files/AC-DC.Back in Black.03.Hells Bells.mp3" 2>&1)"
rm -f "$files/AC-DC.Back in Black.03.Hells Bells.mp3"
check "solo: the source kept" "$before" "$(snapshot)"

cat >"$work/twice.act" <<ACT
Change Name > same
FILE=$files/a.txt
FILE=$files/b.txt
FILE=$files/missing.txt
SAVEIN=True
ACT
out=$("$tool" "$work/twice.act" --rename 2>/dev/null); code=$?
check "twice: --rename stops after a Test with errors" 1 "$code"
check "twice: rows of that Test" "$(printf 'ok\t%s/a.txt\t%s/same.txt\nerror\t%s/b.txt\tError: Another file has already been renamed with this name, try adding numbers - %s/same.txt\nerror\t%s/missing.txt\tError: File does not exist\nComplete - Success: 1 - Errors: 2 - Test: True' "$files" "$files" "$files" "$files" "$files")" \
      "$(printf '%s\n' "$out" | sed 's/ - Time: .*//')"
check "twice: nothing changed on disk" "$before" "$(snapshot)"

out=$("$tool" "$work/twice.act" --rename-now 2>/dev/null); code=$?
check "twice now: the run reaches its end, rows failed" 1 "$code"
check "twice now: rows" "$(printf 'ok\t%s/a.txt\t%s/same.txt\nerror\t%s/b.txt\tError: File already exists - %s/same.txt\nerror\t%s/missing.txt\tError: File does not exist\nComplete - Success: 1 - Errors: 2 - Test: False' "$files" "$files" "$files" "$files" "$files")" \
      "$(printf '%s\n' "$out" | sed 's/ - Time: .*//')"
check "twice now: the first item copied, nothing replaced" "a a b" \
      "$(cat "$files/same.txt") $(cat "$files/a.txt") $(cat "$files/b.txt")"
rm -f "$files/same.txt"

cat >"$work/inplace.act" <<ACT
Add prefix > new-
FILE=$files/a.txt
FILE=$files/Album.2012
SAVEIN=True
DELORIG=True
ACT
out=$("$tool" "$work/inplace.act" --rename-now 2>/dev/null); code=$?
check "in place: rows" "$(printf 'ok\t%s/a.txt\t%s/new-a.txt\nok\t%s/Album.2012\t%s/new-Album.2012\nComplete - Success: 2 - Errors: 0 - Test: False' "$files" "$files" "$files" "$files")" \
      "$(printf '%s\n' "$out" | sed 's/ - Time: .*//')"
check "in place: renamed" "a yes no" \
      "$(cat "$files/new-a.txt") $([ -d "$files/new-Album.2012" ] && echo yes) $([ -e "$files/a.txt" ] && echo yes || echo no)"
mv "$files/new-a.txt" "$files/a.txt" && mv "$files/new-Album.2012" "$files/Album.2012"
check "in place: back as before" "$before" "$(snapshot)"

# A folder renamed early in the run takes the item listed inside it along: the Test gives that
# item its error row, and no number, so --rename stops there; renamed at once, the run gives it
# the same row and the item after it the number its Test showed.
shifted="$work/shifted"
mkdir -p "$shifted/Album"
printf 'a' >"$shifted/Album/a.txt"; printf 'z' >"$shifted/z.txt"
cat >"$work/shifted.act" <<ACT
Add numbers > Start: 1 > Pad: 1 > Increment: 1 > Position: 0
FILE=$shifted/Album
FILE=$shifted/Album/a.txt
FILE=$shifted/z.txt
SAVEIN=True
DELORIG=True
ACT
shiftedRows() { printf 'ok\t%s/Album\t%s/1Album\nerror\t%s/Album/a.txt\tError: Renamed or moved with an item listed before it - %s/Album/a.txt\nok\t%s/z.txt\t%s/2z.txt\nComplete - Success: 2 - Errors: 1 - Test: %s' \
  "$shifted" "$shifted" "$shifted" "$shifted" "$shifted" "$shifted" "$1"; }
out=$("$tool" "$work/shifted.act" --rename 2>/dev/null); code=$?
check "shifted: --rename stops after the Test's error row" 1 "$code"
check "shifted: the Test's rows" "$(shiftedRows True)" "$(printf '%s\n' "$out" | sed 's/ - Time: .*//')"
out=$("$tool" "$work/shifted.act" --rename-now 2>/dev/null); code=$?
check "shifted now: the run reaches its end, a row failed" 1 "$code"
check "shifted now: the rows of the Test" "$(shiftedRows False)" "$(printf '%s\n' "$out" | sed 's/ - Time: .*//')"
check "shifted now: the folder and the file after it renamed" "1Album 1Album/a.txt 2z.txt" \
      "$(cd "$shifted" && find . -mindepth 1 -printf '%P\n' | sort | tr '\n' ' ' | sed 's/ $//')"

# A job file whose name begins with "-" follows "--", and one whose name is not UTF-8 is read.
cp "$work/solo.act" "$work/-solo.act"; cp "$work/solo.act" "$work/solo"$'\xff'".act"
for job in "-solo.act" "solo"$'\xff'".act"; do
  out=$(cd "$work" && "$tool" --test -- "$job" 2>"$work/err.txt"); code=$?
  check "job file $job: its Test" "0 ok	$files/track_03.mp3	$files/AC-DC.Back in Black.03.Hells Bells.mp3" "$code $(printf '%s\n' "$out" | head -n 1)"
done

# Paths in bytes that are not text: "bad\xff.txt" beside a sibling really named "bad\uFFFD.txt",
# and "harmless.txt" cut from the rest of its path by a NUL. Each line gives an error row that
# names it (its bytes escaped as zorvane-tags escapes them), the count goes to standard error,
# the run renames nothing, and it exits 1 for the failed rows.
odd="$work/odd"
mkdir -p "$odd"
for name in $'bad\xff.txt' $'bad\xef\xbf\xbd.txt' harmless.txt important; do printf '%s' "$name" >"$odd/$name"; done
oddsnap() { (cd "$odd" && find . -print0 | sort -z | xargs -0 sha1sum 2>/dev/null; find . | sort); }
oddbefore=$(oddsnap)
{ printf 'Add prefix > new-\n'; printf 'FILE=%s/bad\xff.txt\n' "$odd"
  printf 'FILE=%s/harmless.txt\0/../important\n' "$odd"; printf 'SAVEIN=True\nDELORIG=True\n'; } >"$work/odd.act"
out=$("$tool" "$work/odd.act" --rename-now 2>"$work/err.txt"); code=$?
check "not text: the run reaches its end, rows failed" 1 "$code"
check "not text: a row for each line" "$(printf 'error\t%s/bad\\udcff.txt\tError: Non-UTF-8 Name Left Out\nerror\t%s/harmless.txt\\u0000/../important\tError: Non-UTF-8 Name Left Out\nComplete - Success: 0 - Errors: 0 - Test: False' "$odd" "$odd")" \
      "$(printf '%s\n' "$out" | sed 's/ - Time: .*//')"
check "not text: told on standard error" 1 \
      "$(grep -cxF 'Paths left out (not valid UTF-8 or holding a NUL character): 2' "$work/err.txt")"
check "not text: nothing renamed" "$oddbefore" "$(oddsnap)"

# As "nobody" when run as root (CI), where permission bits stop nothing.
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  shared=$(mktemp -d "${TMPDIR:-/tmp}/zvshared.XXXXXX") || exit 1
  trap 'rm -rf "$work" "$shared"' EXIT
  mkdir -p "$shared/items" "$shared/locked" "$shared/data" "$shared/home" "$shared/runtime"
  printf 'one' >"$shared/items/one.txt"; printf 'two' >"$shared/items/two.txt"
  chmod 0755 "$shared" "$shared/items"; chmod 0555 "$shared/locked"
  chmod 0644 "$shared/items/one.txt" "$shared/items/two.txt"
  chown nobody "$shared/data" "$shared/home" "$shared/runtime"; chmod 0700 "$shared/runtime"
  cat >"$shared/locked.act" <<ACT
Add suffix > -copy
FILE=$shared/items/one.txt
FILE=$shared/items/two.txt
SAVEIN=False
DELORIG=True
NEWFOLDER=$shared/locked
ACT
  chmod 0644 "$shared/locked.act"
  out=$(XDG_DATA_HOME="$shared/data" HOME="$shared/home" XDG_CONFIG_HOME="$shared/home" XDG_RUNTIME_DIR="$shared/runtime" \
        setpriv --reuid=nobody --regid=nogroup --clear-groups "$tool" "$shared/locked.act" --rename-now 2>"$work/err.txt"); code=$?
  check "locked: the run reaches its end, rows failed" 1 "$code"
  check "locked: one write-failure row per item" "$(printf 'error\t%s/items/one.txt\tWrite Error: %s/locked/one-copy.txt\nerror\t%s/items/two.txt\tWrite Error: %s/locked/two-copy.txt\nComplete - Success: 0 - Errors: 2 - Test: False' "$shared" "$shared" "$shared" "$shared")" \
        "$(printf '%s\n' "$out" | sed 's/ - Time: .*//')"
  check "locked: the write-permission message once" 1 "$(grep -c 'There was an error writing the new files to your disk.  You may not have permission' "$work/err.txt")"
  check "locked: the sources kept, nothing written" "one two 0" \
        "$(cat "$shared/items/one.txt") $(cat "$shared/items/two.txt") $(ls -A "$shared/locked" | wc -l)"
fi

# A move whose source cannot be removed (its folder is read-only to whoever runs the move, as
# "nobody" where the suite runs as root): its row is ok, for the copy is whole, the source stays,
# and standard error has the run's end message and each line of its list, the source with its
# reason.
if [ "$(id -u)" -ne 0 ] || command -v setpriv >/dev/null; then
  kept=$(mktemp -d "${TMPDIR:-/tmp}/zvkept.XXXXXX") || exit 1
  trap 'chmod -R u+w "$kept" 2>/dev/null; rm -rf "$work" "${shared:-}" "$kept"' EXIT
  mkdir -p "$kept/items" "$kept/out" "$kept/data" "$kept/home" "$kept/runtime"
  printf 'photo' >"$kept/items/photo.jpg"
  chmod 0755 "$kept" "$kept/items"; chmod 0644 "$kept/items/photo.jpg"; chmod 0700 "$kept/runtime"
  run_as=(env XDG_DATA_HOME="$kept/data" HOME="$kept/home" XDG_CONFIG_HOME="$kept/home" XDG_RUNTIME_DIR="$kept/runtime")
  if [ "$(id -u)" -eq 0 ]; then
    chown nobody "$kept/out" "$kept/data" "$kept/home" "$kept/runtime"
    run_as+=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  fi
  chmod 0555 "$kept/items"
  cat >"$kept/move.act" <<ACT
Add suffix > -moved
FILE=$kept/items/photo.jpg
SAVEIN=False
DELORIG=True
NEWFOLDER=$kept/out
ACT
  chmod 0644 "$kept/move.act"
  out=$("${run_as[@]}" "$tool" "$kept/move.act" --rename-now 2>"$work/err.txt"); code=$?
  check "kept source: the run reaches its end" 0 "$code"
  check "kept source: an ok row" "$(printf 'ok\t%s/items/photo.jpg\t%s/out/photo-moved.jpg\nComplete - Success: 1 - Errors: 0 - Test: False' "$kept" "$kept")" \
        "$(printf '%s\n' "$out" | sed 's/ - Time: .*//')"
  check "kept source: the message and its list on standard error" \
        "$(printf 'These originals of moved items were copied but could not be removed. The copies are complete; the originals stay where they are.\n%s/items/photo.jpg: It could not be removed (Permission denied)' "$kept")" \
        "$(cat "$work/err.txt")"
  check "kept source: the source and its copy" "photo photo" "$(cat "$kept/items/photo.jpg") $(cat "$kept/out/photo-moved.jpg")"

  # A folder of 600 files moved out of it, none of which can be removed: standard error names
  # every one, past the 500 that the window's dialog names, and the folder, which holds them.
  chmod 0755 "$kept/items"
  mkdir "$kept/items/album"
  for i in $(seq -w 1 600); do printf 'p' >"$kept/items/album/p$i.jpg"; done
  chmod 0555 "$kept/items/album" "$kept/items"
  cat >"$kept/album.act" <<ACT
Add suffix > -moved
FILE=$kept/items/album
SAVEIN=False
DELORIG=True
NEWFOLDER=$kept/out
ACT
  chmod 0644 "$kept/album.act"
  "${run_as[@]}" "$tool" "$kept/album.act" --rename-now >/dev/null 2>"$work/err.txt"
  expected=$(printf 'These originals of moved items were copied but could not be removed. The copies are complete; the originals stay where they are.\n'
             for i in $(seq -w 1 600); do printf '%s/items/album/p%s.jpg: It could not be removed (Permission denied)\n' "$kept" "$i"; done
             printf '%s/items/album: It holds files or folders that could not be removed' "$kept")
  check "kept folder: every source named, and its folder" "$expected" "$(cat "$work/err.txt")"
fi

"$tool" "$work/twice.act" >/dev/null 2>&1; check "no mode" 2 "$?"
"$tool" "$work/twice.act" --preview >/dev/null 2>&1; check "unknown mode" 2 "$?"
"$tool" "$work/none.act" --test >/dev/null 2>"$work/err.txt"; check "unreadable file" 2 "$?"
check "unreadable file: why" "zorvane-run: cannot read $work/none.act: No such file or directory" "$(cat "$work/err.txt")"
"$tool" "$files" --test >/dev/null 2>&1; check "a folder for a file" 2 "$?"

[ "$failures" -eq 0 ]

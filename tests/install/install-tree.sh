#!/usr/bin/env bash
# The program installed as a packager installs it, then moved, then run:
#  1. cmake --install into a temporary folder (DESTDIR, prefix /usr): the three programs and
#     nothing else in bin, stripped, each with its manual page in section 1, the resources as
#     the source holds them (the icons gone to the icon theme), and a desktop entry, AppStream
#     data and icons that all carry one id;
#  2. desktop-file-validate says nothing of the entry, and appstreamcli validate (no network,
#     strict: a note fails it too) accepts the AppStream data. The entry starts the program
#     with the files it is given (%F), under Utility and FileTools, with a generic name and a
#     comment in every language of the shipped language file; the AppStream data launches the
#     entry, gives the project's version and licence and its developer, and says that the
#     program never overwrites a file with the narrow case on FAT through FUSE that the README
#     names; each icon is as large as its folder says, from 16 to 256 pixels;
#  3. the tree moved to another folder: its zorvane-run Tests a filter-set file from there,
#     with no build folder at hand;
#  4. the moved program in a private X server, started with three files and a folder on its
#     command line: its main window is titled with the entry's name and carries the entry's
#     WM class and the icon of the moved tree's theme (the only one it can find); a preset and
#     a name typed preview the items given (Rename only follows a preview), and Ctrl+R renames
#     them.
# Usage: install-tree.sh BUILD_DIR SOURCE_DIR
set -u
build=$1
source=$2
. "$source/tests/smoke/x-session.sh"
in_x_server 1280x1024 "$0" "$@"

scratch_root zvinstall
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# ---- 1. the install ----
stage=$root/stage
DESTDIR=$stage cmake --install "$build" --prefix /usr >"$root/install.log" 2>&1 ||
  stop "cmake --install failed: $(cat "$root/install.log")"
tree=$stage/usr
[ "$(ls "$stage")" = usr ] || fail "installed outside the prefix: $(ls "$stage")"
[ "$(ls "$tree" | tr '\n' ' ')" = "bin share " ] || fail "the prefix holds $(ls "$tree" | tr '\n' ' ')"
[ "$(ls "$tree/bin" | tr '\n' ' ')" = "zorvane zorvane-run zorvane-tags " ] ||
  fail "bin holds $(ls "$tree/bin" | tr '\n' ' ')"
for program in "$tree"/bin/*; do
  name=$(basename "$program")
  readelf -SW "$program" | grep -qE ' \.(symtab|debug_info) ' && fail "bin/$name is not stripped"
  page=$tree/share/man/man1/$name.1.gz
  if [ ! -f "$page" ]; then
    fail "bin/$name has no manual page share/man/man1/$name.1.gz"
  else
    head=$(gzip -dc "$page" | grep -m1 '^\.TH ')
    gzip -dc "$page" | sed 's/\\-/-/g' | grep -A1 -x '\.SH NAME' | grep -q "^$name - " &&
      [ "$(echo "$head" | awk '{print $3}')" = 1 ] || fail "the manual page of $name is not its page in section 1"
  fi
done
diff -r --exclude=icons "$source/resources" "$tree/share/zorvane" >"$root/diff.txt" ||
  fail "share/zorvane differs from the resources: $(head -5 "$root/diff.txt")"

entries=$(cd "$tree/share/applications" && ls)
[ "$(echo "$entries" | grep -c '\.desktop$')" = 1 ] || stop "expected one desktop entry, found: $entries"
id=${entries%.desktop}
desktop=$tree/share/applications/$id.desktop
metainfo=$tree/share/metainfo/$id.metainfo.xml
[ -f "$metainfo" ] || fail "no share/metainfo/$id.metainfo.xml"

# ---- 2. what the desktop reads ----
out=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$out" ] || fail "desktop-file-validate: $out"
out=$(appstreamcli validate --no-net --strict "$metainfo" 2>&1) || fail "appstreamcli validate: $out"

# The value of a key of the entry ("GenericName[de]" too).
key() { sed -n "s/^$(printf '%s' "$1" | sed 's/[][]/\\&/g')=//p" "$desktop" | head -n 1; }
[ "$(key Exec)" = "zorvane %F" ] || fail "Exec is '$(key Exec)', expected 'zorvane %F'"
[ "$(key Categories)" = "Utility;FileTools;" ] || fail "Categories is '$(key Categories)'"
[ "$(key Icon)" = "$id" ] || fail "Icon is '$(key Icon)', expected '$id'"
for lang in $(sed -n 's/^<LANGUAGE_GROUP xml:lang="\([^"]*\)">.*/\1/p' "$tree/share/zorvane/Localization.txt"); do
  suffix="[$lang]"
  [ "$lang" = en ] && suffix=""
  for k in GenericName Comment; do
    [ -n "$(key "$k$suffix")" ] || fail "the desktop entry has no $k$suffix"
  done
done

grep -qF "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "the AppStream data does not launch $id.desktop"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
grep -qE "<release version=\"$version\" date=\"[0-9]{4}-[0-9]{2}-[0-9]{2}\"" "$metainfo" ||
  fail "the AppStream data has no release $version"
grep -qF "<project_license>GPL-3.0-or-later</project_license>" "$metainfo" ||
  fail "the AppStream data does not give the licence"
grep -qE "<developer_name>[^<]+</developer_name>" "$metainfo" || fail "the AppStream data names no developer"
# The promise and its one exception, as the README words them.
grep -qF "never overwrites an existing file" "$metainfo" || fail "the AppStream data does not say it never overwrites a file"
grep -qF "exFAT or FAT through FUSE" "$metainfo" || fail "the AppStream data does not name the exception on FAT through FUSE"
grep -qF "(exFAT or FAT through FUSE, many network shares)" "$source/README.md" ||
  fail "the README no longer names the exception on FAT through FUSE as the AppStream data does"

# A PNG's width and height are the big-endian words at bytes 16 and 20.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{print (($1 * 256 + $2) * 256 + $3) * 256 + $4 "x" (($5 * 256 + $6) * 256 + $7) * 256 + $8}'; }
sizes=""
for icon in "$tree"/share/icons/hicolor/*/apps/*; do
  folder=$(basename "$(dirname "$(dirname "$icon")")")
  [ "$(basename "$icon")" = "$id.png" ] || fail "icon $icon is not named $id.png"
  [ "$(png_size "$icon")" = "$folder" ] || fail "the icon in $folder is $(png_size "$icon")"
  sizes="$sizes ${folder%%x*}"
done
sizes=$(echo $sizes | tr ' ' '\n' | sort -n | tr '\n' ' ')
case $sizes in
  "16 "*" 256 ") ;;
  *) fail "icon sizes $sizes: expected 16 to 256" ;;
esac

# ---- 3. the tree moved, its zorvane-run from there ----
moved=$root/elsewhere/zorvane
mkdir -p "$root/elsewhere"
mv "$tree" "$moved"
desktop=$moved/share/applications/$id.desktop
private_world "$root/world"
files=$root/files
mkdir -p "$files"
printf 'a' >"$files/a.txt"
printf 'b' >"$files/b.txt"
printf 'Make upper case\nFILE=%s\nFILE=%s\nSAVEIN=True\n' "$files/a.txt" "$files/b.txt" >"$root/upper.act"
out=$("$moved/bin/zorvane-run" "$root/upper.act" --test 2>"$root/run-err.txt")
code=$?
[ "$code" = 0 ] || fail "the moved zorvane-run exited with $code: $(cat "$root/run-err.txt")"
expected=$(printf 'ok\t%s/a.txt\t%s/A.txt\nok\t%s/b.txt\t%s/B.txt\nComplete - Success: 2 - Errors: 0 - Test: True' "$files" "$files" "$files" "$files")
[ "$(printf '%s\n' "$out" | sed 's/ - Time: .*//')" = "$expected" ] || fail "the moved zorvane-run printed: $out"

# ---- 4. the moved program with items given, in a private X server ----
private_world "$root/world2"
given=$root/given
mkdir -p "$given/folder"
touch "$given/one.txt" "$given/two.txt" "$given/three.txt" "$given/folder/four.txt" "$given/folder/five.txt"
mkdir -p "$XDG_DATA_HOME/Quendrel"
sqlite3 "$XDG_DATA_HOME/Quendrel/prefs.rsd" "CREATE TABLE prefs ( Name TEXT, Value TEXT);
  INSERT INTO prefs VALUES ('UserAgreement2', 'True');"
# The system's folders as the program sees them hold the icon theme's index and no icon of the
# program's, so the icon it shows can only come from the moved tree.
mkdir -p "$root/system/icons/hicolor"
cp /usr/share/icons/hicolor/index.theme "$root/system/icons/hicolor/" || stop "no hicolor icon theme installed"
(cd "$given" && XDG_DATA_DIRS=$root/system exec "$moved/bin/zorvane" one.txt "$given/two.txt" three.txt folder) \
  >"$root/out.txt" 2>&1 &
pid=$!
main=$(wait_main "$pid") || stop "no main window"

title=$(xprop -id "$main" _NET_WM_NAME | sed -n 's/.* = "\(.*\)"$/\1/p')
[ "$title" = "$(key Name)" ] || fail "the window is titled '$title', the entry names '$(key Name)'"
class=$(xprop -id "$main" WM_CLASS | sed -n 's/.*", "\(.*\)"$/\1/p')
[ "$class" = "$(key StartupWMClass)" ] || fail "the window's class is '$class', the entry's StartupWMClass '$(key StartupWMClass)'"
xprop -id "$main" _NET_WM_ICON | grep -q 'Icon (' || fail "the window carries no icon"

# The Simple tab's preset chooser and name field at their places in the window at its first
# size; Ctrl+R renames, which it does only after a preview of what the list holds.
xdrive input "$main" @400,359 +Control_L a -Control_L "=Change name" @541,393 =Pic '~1.5' +Control_L r '~0.2' -r -Control_L '~1.5'
made=$(cd "$given" && ls Pic* folder/Pic* 2>/dev/null | tr '\n' ' ')
[ "$made" = "Pic1.txt Pic2.txt Pic3.txt folder/Pic4.txt folder/Pic5.txt " ] ||
  fail "the items given were renamed to '$made', expected Pic1 to Pic3 beside them and Pic4 and Pic5 in folder"
xdrive shot "$build/install-given.png"
xdrive close "$main"
for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done

if [ "$failures" -gt 0 ]; then
  cat "$root/out.txt" >&2
  exit 1
fi
echo "installed, validated, moved: zorvane-run and the program with items given work from the moved tree"

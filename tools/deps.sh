#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Zorvane need,
# only when one of them is missing. Run as root, or as a user who may use sudo.
set -eu
build_pkgs="g++ cmake ninja-build ccache qt6-base-dev libboost-context-dev libcurl4-openssl-dev libsqlite3-dev qtkeychain-qt6-dev qt6-translations-l10n libhunspell-dev libacl1-dev"
# Spelling dictionaries of the shipped languages, which the text areas' spell checking loads;
# the icon theme whose folders an installed program's icons join.
run_pkgs="hunspell-en-us hunspell-de-de hunspell-fr hunspell-es hicolor-icon-theme"
# What makes the Debian package (cpack's DEB generator asks dpkg-shlibdeps and file for the
# dependencies).
package_pkgs="dpkg-dev file"
# The install's tests check the desktop entry, the AppStream data and the package with the
# validators a distribution runs.
test_pkgs="xvfb xauth x11-utils x11-apps tinyproxy python3 libimage-exiftool-perl python3-mutagen clang sqlite3 python3-xlib openssl btrfs-progs e2fsprogs dosfstools fuse3 fusefat exfat-fuse exfatprogs bindfs python3-fusepy xfsprogs $package_pkgs desktop-file-utils appstream lintian"
bench_pkgs="exiv2 rename mmv strace linux-perf"
want="$build_pkgs $run_pkgs"
case "${1:-run}" in
  package) want="$build_pkgs $run_pkgs $package_pkgs" ;;
  test) want="$build_pkgs $run_pkgs $test_pkgs" ;;
  bench) want="$build_pkgs $run_pkgs $test_pkgs $bench_pkgs" ;;
esac
missing=""
for p in $want; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing

#!/bin/sh
# Makes the Debian package from the build in BUILD_DIR with CPack, then
# checks its control fields (the dependencies found by dpkg-shlibdeps
# among them), unpacks it with dpkg-deb -x and starts the programs it holds.
# Usage: package.sh BUILD_DIR
set -eu
. "$(dirname "$0")/viewer-window.sh"

build=$1
id=io.github.photoviewer.PhotoViewer
need cpack cmake
need dpkg-deb dpkg
need dpkg-shlibdeps dpkg-dev
need file file   # CPack finds the programs to give dpkg-shlibdeps with it

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/log" 2>&1 ||
    { cat "$work/log"; fail "cpack"; }
set -- "$work"/out/*.deb
[ $# -eq 1 ] && [ -f "$1" ] || fail "cpack made no single .deb: $*"
deb=$1

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = photoviewer ] || fail "Package is '$(field Package)'"
[ "$(field Section)" = graphics ] || fail "Section is '$(field Section)'"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is '$(field Architecture)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
for library in libwxgtk3.2 libc6; do
    field Depends | grep -q "$library" || fail "Depends lacks $library: $(field Depends)"
done

dpkg-deb -x "$deb" "$work/x"
for file in usr/bin/photoviewer usr/bin/photoviewer-catalogue \
    usr/share/applications/$id.desktop usr/share/metainfo/$id.metainfo.xml \
    usr/share/icons/hicolor/scalable/apps/$id.svg usr/share/man/man1/photoviewer.1 \
    usr/share/doc/photoviewer/copyright; do
    [ -f "$work/x/$file" ] || fail "the package lacks /$file"
done

version=$(env -u DISPLAY "$work/x/usr/bin/photoviewer-catalogue" --version) ||
    fail "the packaged photoviewer-catalogue does not run"
[ "$version" = "photoviewer-catalogue $(field Version)" ] ||
    fail "the packaged photoviewer-catalogue says '$version', the package is $(field Version)"
mkdir "$work/run"
class=$(viewer_window_class "$work/x/usr/bin/photoviewer" "$work/run")
echo "$(basename "$deb"): Depends: $(field Depends); the viewer opened its window ($class)"

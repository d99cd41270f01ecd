#!/bin/sh
# Installs the build in BUILD_DIR into a temporary DESTDIR, under a prefix
# of its own, and checks the tree: every file in its place and nothing
# else, each data file accepted by its validator, the names that refer to
# one another in agreement, and the desktop entry's StartupWMClass equal to
# the class of the installed viewer's window.
# Usage: install.sh BUILD_DIR
set -eu
. "$(dirname "$0")/viewer-window.sh"

build=$1
id=io.github.photoviewer.PhotoViewer
prefix=/opt/photoviewer-test
need desktop-file-validate desktop-file-utils
need appstreamcli appstream
need mandoc mandoc

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
DESTDIR="$work/root" cmake --install "$build" --prefix "$prefix" >"$work/log" 2>&1 ||
    { cat "$work/log"; fail "cmake --install"; }
top=$work/root$prefix

# Exactly these files, all under the prefix.
expected=$work/expected
{
    echo "$prefix/bin/photoviewer"
    echo "$prefix/bin/photoviewer-catalogue"
    echo "$prefix/share/applications/$id.desktop"
    echo "$prefix/share/metainfo/$id.metainfo.xml"
    echo "$prefix/share/icons/hicolor/scalable/apps/$id.svg"
    for size in 16 24 32 48 64 128 256; do
        echo "$prefix/share/icons/hicolor/${size}x$size/apps/$id.png"
    done
    echo "$prefix/share/man/man1/photoviewer.1"
    echo "$prefix/share/man/man1/photoviewer-catalogue.1"
    echo "$prefix/share/doc/photoviewer/LICENSE"
    echo "$prefix/share/doc/photoviewer/copyright"
} | sort >"$expected"
(cd "$work/root" && find . ! -type d | sed 's/^\.//' | sort) >"$work/found"
diff -u "$expected" "$work/found" || fail "the installed files differ from the list above (- missing, + extra)"

for program in photoviewer photoviewer-catalogue; do
    [ -x "$top/bin/$program" ] || fail "$program is not executable"
done

# Each PNG is a PNG of the size its folder names.
for size in 16 24 32 48 64 128 256; do
    png=$top/share/icons/hicolor/${size}x$size/apps/$id.png
    header=$(od -An -tu1 -N24 "$png" | tr -s ' \n' '  ')
    want=" 137 80 78 71 13 10 26 10 0 0 0 13 73 72 68 82 0 0 $((size / 256)) $((size % 256)) 0 0 $((size / 256)) $((size % 256)) "
    [ "$header" = "$want" ] || fail "$png is not a ${size}x$size PNG"
done
grep -q '<svg ' "$top/share/icons/hicolor/scalable/apps/$id.svg" || fail "the scalable icon is no SVG"

desktop=$top/share/applications/$id.desktop
out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate: $out"
appstreamcli validate --no-net "$top/share/metainfo/$id.metainfo.xml" >"$work/log" 2>&1 ||
    { cat "$work/log"; fail "appstreamcli validate"; }
for page in photoviewer photoviewer-catalogue; do
    out=$(mandoc -Tlint "$top/share/man/man1/$page.1" 2>&1) || fail "mandoc -Tlint $page.1: $out"
    [ -z "$out" ] || fail "mandoc -Tlint $page.1: $out"
done

# The names that tie the files together.
key() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(key Icon)" = "$id" ] || fail "the desktop entry's Icon is not $id"
[ -x "$top/bin/$(key Exec | cut -d' ' -f1)" ] || fail "the desktop entry's Exec is not an installed program"
metainfo=$top/share/metainfo/$id.metainfo.xml
grep -q "<id>$id</id>" "$metainfo" || fail "the metainfo id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not launch $id.desktop"

class=$(viewer_window_class "$top/bin/photoviewer" "$work")
[ "$(key StartupWMClass)" = "$class" ] ||
    fail "StartupWMClass is '$(key StartupWMClass)' but the window's class is '$class'"
echo "installed tree under $prefix is complete and valid; window class $class"

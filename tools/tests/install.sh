#!/bin/sh
# Installs the build in BUILD_DIR into a temporary DESTDIR, under a prefix
# of its own, and checks the tree: every file in its place and nothing
# else, each data file accepted by its validator, the names that refer to
# one another in agreement, the desktop entry's StartupWMClass equal to
# the class of the installed viewer's window, and the MIME type of
# catalogues given to files named photos.xml, with the viewer's entry as
# the program that opens them.
# Usage: install.sh BUILD_DIR
set -eu
. "$(dirname "$0")/viewer-window.sh"

build=$1
id=io.github.photoviewer.PhotoViewer
prefix=/opt/photoviewer-test
need desktop-file-validate desktop-file-utils
need appstreamcli appstream
need mandoc mandoc
need update-mime-database shared-mime-info
need update-desktop-database desktop-file-utils
need xdg-mime xdg-utils
need gio libglib2.0-bin   # xdg-mime asks GIO, as the file managers do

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
    echo "$prefix/bin/photoviewer-open"
    echo "$prefix/libexec/photoviewer/photoviewer-decode"
    echo "$prefix/share/mime/packages/$id.xml"
    echo "$prefix/share/applications/$id.desktop"
    echo "$prefix/share/metainfo/$id.metainfo.xml"
    echo "$prefix/share/icons/hicolor/scalable/apps/$id.svg"
    for size in 16 24 32 48 64 128 256; do
        echo "$prefix/share/icons/hicolor/${size}x$size/apps/$id.png"
    done
    echo "$prefix/share/man/man1/photoviewer.1.gz"
    echo "$prefix/share/man/man1/photoviewer-catalogue.1.gz"
    echo "$prefix/share/man/man1/photoviewer-open.1.gz"
    echo "$prefix/share/man/fr/man1/photoviewer.1.gz"
    echo "$prefix/share/man/fr/man1/photoviewer-catalogue.1.gz"
    echo "$prefix/share/man/fr/man1/photoviewer-open.1.gz"
    echo "$prefix/share/doc/photoviewer/LICENSE"
    echo "$prefix/share/doc/photoviewer/changelog.gz"
    echo "$prefix/share/doc/photoviewer/copyright"
} | sort >"$expected"
(cd "$work/root" && find . ! -type d | sed 's/^\.//' | sort) >"$work/found"
diff -u "$expected" "$work/found" || fail "the installed files differ from the list above (- missing, + extra)"

for program in photoviewer photoviewer-catalogue photoviewer-open; do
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
for page in man1/photoviewer man1/photoviewer-catalogue man1/photoviewer-open \
    fr/man1/photoviewer fr/man1/photoviewer-catalogue fr/man1/photoviewer-open; do
    out=$(mandoc -Tlint "$top/share/man/$page.1.gz" 2>&1) || fail "mandoc -Tlint $page.1.gz: $out"
    [ -z "$out" ] || fail "mandoc -Tlint $page.1.gz: $out"
done
# The maker's page says how to get a lost text back from a numbered backup,
# in both languages.
zcat "$top/share/man/man1/photoviewer-catalogue.1.gz" | grep -q 'RECOVERING A LOST TEXT' ||
    fail "photoviewer-catalogue(1) does not say how to recover a lost text"
zcat "$top/share/man/fr/man1/photoviewer-catalogue.1.gz" | grep -q 'RETROUVER UN TEXTE PERDU' ||
    fail "the French photoviewer-catalogue(1) does not say how to recover a lost text"

# Compressed as Debian wants: gzip at its best (extra flags 2), with no
# file name (flags 0) and no time stamp inside, so that a page or the
# changelog always makes the same bytes.
for gz in "$top"/share/man/man1/*.gz "$top"/share/man/fr/man1/*.gz "$top/share/doc/photoviewer/changelog.gz"; do
    header=$(od -An -tu1 -N10 "$gz" | tr -s ' \n' '  ')
    [ "$header" = " 31 139 8 0 0 0 0 0 2 3 " ] || fail "$gz is not made by gzip -9n: header$header"
    gzip -t "$gz" || fail "$gz is damaged"
done
# One version everywhere: the changelog's latest entry, the metainfo's
# latest release and what the programs say.
version=$(env -u DISPLAY "$top/bin/photoviewer-catalogue" --version | sed 's/^photoviewer-catalogue //')
[ "$(env -u DISPLAY "$top/bin/photoviewer-open" --version)" = "photoviewer-open $version" ] ||
    fail "photoviewer-open is not version $version"
zcat "$top/share/doc/photoviewer/changelog.gz" | head -1 | grep -q "^photoviewer ($version) " ||
    fail "the changelog's latest entry is not version $version: $(zcat "$top/share/doc/photoviewer/changelog.gz" | head -1)"
grep -q "<release version=\"$version\"" "$top/share/metainfo/$id.metainfo.xml" ||
    fail "the metainfo's releases lack version $version"

# The names that tie the files together.
key() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(key Icon)" = "$id" ] || fail "the desktop entry's Icon is not $id"
[ -x "$top/bin/$(key Exec | cut -d' ' -f1)" ] || fail "the desktop entry's Exec is not an installed program"
metainfo=$top/share/metainfo/$id.metainfo.xml
grep -q "<id>$id</id>" "$metainfo" || fail "the metainfo id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not launch $id.desktop"

# The MIME type of catalogues: the package file makes a database without a
# complaint, and in it the exact name photos.xml, and only it, is a
# catalogue, a kind of XML.
type=application/x-photoviewer-catalogue
xdg=$work/xdg
mkdir -p "$xdg/mime" "$xdg/applications" "$work/home" "$work/config"
cp -r "$top/share/mime/packages" "$xdg/mime/"
cp "$desktop" "$xdg/applications/"
XDG_DATA_DIRS="$xdg:/usr/share" update-mime-database "$xdg/mime" >"$work/log" 2>&1 ||
    { cat "$work/log"; fail "update-mime-database"; }
[ ! -s "$work/log" ] || { cat "$work/log"; fail "update-mime-database complains about $id.xml"; }
grep -qx "[0-9]*:$type:photos.xml:cs" "$xdg/mime/globs2" || fail "no case-sensitive glob photos.xml for $type"
grep -qx "$type application/xml" "$xdg/mime/subclasses" || fail "$type is not a kind of application/xml"
XDG_DATA_DIRS="$xdg:/usr/share" update-desktop-database "$xdg/applications" >/dev/null 2>&1 ||
    fail "update-desktop-database"
in_desktop() {
    env XDG_DATA_DIRS="$xdg:/usr/share" XDG_DATA_HOME="$work/home" XDG_CONFIG_HOME="$work/config" \
        XDG_CONFIG_DIRS="$work/config" XDG_CURRENT_DESKTOP=GNOME GIO_USE_VFS=local "$@"
}
mkdir "$work/files"
for case in "photos.xml $type" "other.xml application/xml" "PHOTOS.XML application/xml" \
    "photos.xml.xml application/xml"; do
    name=${case% *}
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<photos/>\n' >"$work/files/$name"
    got=$(in_desktop xdg-mime query filetype "$work/files/$name")
    [ "$got" = "${case#* }" ] || fail "xdg-mime: $name is '$got', not '${case#* }'"
done
grep -qx "MimeType=$type;" "$desktop" || fail "the desktop entry does not declare $type"
grep -q "<mediatype>$type</mediatype>" "$metainfo" || fail "the metainfo does not provide $type"
got=$(in_desktop xdg-mime query default "$type")
[ "$got" = "$id.desktop" ] || fail "the program for $type is '$got', not $id.desktop"
[ "$(key Exec)" = "photoviewer-open %f" ] || fail "the desktop entry does not give the launcher the file: $(key Exec)"

class=$(viewer_window_class "$top/bin/photoviewer" "$work")
[ "$(key StartupWMClass)" = "$class" ] ||
    fail "StartupWMClass is '$(key StartupWMClass)' but the window's class is '$class'"
echo "installed tree under $prefix is complete and valid; window class $class; photos.xml is $type, opened by $id.desktop"

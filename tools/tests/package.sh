#!/bin/sh
# Makes the Debian package from the build in BUILD_DIR with CPack, then
# checks its control fields (the dependencies found by dpkg-shlibdeps
# among them), unpacks it with dpkg-deb -x and starts the programs it holds,
# and has lintian find neither an error nor a warning in it. The package is
# made as a person with a name and an address, given as Debian's tools take
# them (DEBFULLNAME, DEBEMAIL): the project has none of its own, so whoever
# makes the package is its maintainer and signs its changelog.
# Usage: package.sh BUILD_DIR
set -eu
. "$(dirname "$0")/viewer-window.sh"

build=$1
id=io.github.photoviewer.PhotoViewer
need cpack cmake
need dpkg-deb dpkg
need dpkg-shlibdeps dpkg-dev
need file file   # CPack finds the programs to give dpkg-shlibdeps with it
need lintian lintian

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Who the package names, for each way a person can be given: DEBFULLNAME
# before NAME, DEBEMAIL before EMAIL, an address written "Name <address>",
# and the local account when nothing is. The .invalid domain is reserved
# for names that are no real address.
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
printf 'include(%s/cmake/packager.cmake)\nphotoviewer_packager(who)\nmessage("${who}")\n' \
    "$source_dir" >"$work/who.cmake"
who() { env -u DEBFULLNAME -u DEBEMAIL -u NAME -u EMAIL "$@" cmake -P "$work/who.cmake" 2>&1; }
for case in "A Martin <a@photoviewer.invalid>|DEBFULLNAME=A Martin|DEBEMAIL=a@photoviewer.invalid" \
    "B Martin <b@photoviewer.invalid>|DEBEMAIL=B Martin <b@photoviewer.invalid>" \
    "C Martin <c@photoviewer.invalid>|DEBFULLNAME=C Martin|DEBEMAIL=other <c@photoviewer.invalid>" \
    "D Martin <d@photoviewer.invalid>|NAME=D Martin|EMAIL=d@photoviewer.invalid" \
    "E Martin <e@photoviewer.invalid>|DEBFULLNAME=E Martin|NAME=other|DEBEMAIL=e@photoviewer.invalid|EMAIL=o@photoviewer.invalid"; do
    want=${case%%|*}
    IFS='|'
    # The assignments of the case, one word each.
    set -- ${case#*|}
    unset IFS
    got=$(who "$@")
    [ "$got" = "$want" ] || fail "packager for $*: '$got', not '$want'"
done
got=$(who)
case "$got" in
    *" <$(id -un)@"?*">") ;;
    *) fail "packager from the local account: '$got', not 'Name <$(id -un)@host>'" ;;
esac

packager_name="photoviewer package test"
packager_mail=package-test@photoviewer.invalid
DEBFULLNAME=$packager_name DEBEMAIL=$packager_mail \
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
[ "$(field Maintainer)" = "$packager_name <$packager_mail>" ] ||
    fail "Maintainer is '$(field Maintainer)', not the person who made the package"
[ -z "$(field Homepage)" ] || fail "the package names a homepage the project does not have: $(field Homepage)"
for library in libwxgtk3.2 libc6 libjxl libraw; do
    field Depends | grep -q "$library" || fail "Depends lacks $library: $(field Depends)"
done
# The format libraries the picture readers link: found by dpkg-shlibdeps too.
for library in libheif1 libwebp7 libwebpdemux2; do
    field Depends | grep -q "$library" || fail "Depends lacks $library: $(field Depends)"
done

dpkg-deb -x "$deb" "$work/x"
for file in usr/bin/photoviewer usr/bin/photoviewer-catalogue usr/bin/photoviewer-open \
    usr/share/applications/$id.desktop usr/share/metainfo/$id.metainfo.xml \
    usr/share/icons/hicolor/scalable/apps/$id.svg usr/share/man/man1/photoviewer.1.gz \
    usr/share/man/man1/photoviewer-open.1.gz usr/share/man/man1/photoviewer-catalogue.1.gz \
    usr/share/man/fr/man1/photoviewer.1.gz usr/share/man/fr/man1/photoviewer-catalogue.1.gz \
    usr/share/man/fr/man1/photoviewer-open.1.gz usr/share/mime/packages/$id.xml \
    usr/share/doc/photoviewer/copyright usr/share/doc/photoviewer/changelog.gz; do
    [ -f "$work/x/$file" ] || fail "the package lacks /$file"
done

version=$(env -u DISPLAY "$work/x/usr/bin/photoviewer-catalogue" --version) ||
    fail "the packaged photoviewer-catalogue does not run"
[ "$version" = "photoviewer-catalogue $(field Version)" ] ||
    fail "the packaged photoviewer-catalogue says '$version', the package is $(field Version)"
[ "$(env -u DISPLAY "$work/x/usr/bin/photoviewer-open" --version)" = "photoviewer-open $(field Version)" ] ||
    fail "the packaged photoviewer-open does not say version $(field Version)"
trailer=$(zcat "$work/x/usr/share/doc/photoviewer/changelog.gz" | sed -n 's/^ -- \(.*>\)  .*/\1/p' | head -1)
[ "$trailer" = "$packager_name <$packager_mail>" ] ||
    fail "the changelog is signed '$trailer', not by the person who made the package"
# Nothing in the package that stands for an address or a place that is not
# there.
if grep -rIl -e 'example\.\(org\|com\|net\)' -e 'github\.com/photoviewer' "$work/x"; then
    fail "the files above hold a placeholder"
fi

# lintian: nothing at warning level or above. Its informations are shown.
lintian --fail-on error,warning --display-level '>=info' "$deb" >"$work/lintian" 2>&1 ||
    { cat "$work/lintian"; fail "lintian"; }
if grep -E '^[EW]: ' "$work/lintian"; then
    fail "lintian reports the errors or warnings above"
fi
grep -E '^[IP]: ' "$work/lintian" >&2 || true

mkdir "$work/run"
class=$(viewer_window_class "$work/x/usr/bin/photoviewer" "$work/run")
echo "$(basename "$deb"): Depends: $(field Depends); lintian: no error, no warning; the viewer opened its window ($class)"

#!/bin/sh
# Installs the build in BUILD_DIR into a temporary DESTDIR and runs the
# installed launcher as a desktop does:
# - with a catalogue, its folder, or a file: URL of it: the viewer installed
#   beside the launcher runs in that folder (its /proc/PID/exe and cwd);
# - with what it cannot open: a message box, the French reason on standard
#   error, exit 1 and no viewer;
# - with nothing: the folder chooser, found by its French title; Escape
#   starts nothing, a folder without catalogue is refused and the chooser
#   comes back, a folder typed in starts the viewer there.
# Usage: launcher.sh BUILD_DIR
set -eu
. "$(dirname "$0")/viewer-window.sh"

build=$1
prefix=/opt/photoviewer-test
need xdotool xdotool
[ -n "${DISPLAY:-}" ] || fail "no DISPLAY: run the tests under xvfb-run"

work=$(mktemp -d)
pids=
cleanup() {
    # On a failure, what the last program started said.
    [ $? -eq 0 ] || [ ! -s "$work/err" ] || { echo "its standard error:"; cat "$work/err"; } >&2
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
DESTDIR="$work/root" cmake --install "$build" --prefix "$prefix" >"$work/log" 2>&1 ||
    { cat "$work/log"; fail "cmake --install"; }
work=$(cd "$work" && pwd -P)
launcher=$work/root$prefix/bin/photoviewer-open
viewer=$work/root$prefix/bin/photoviewer
class=$(sed -n 's/^StartupWMClass=//p' "$work/root$prefix/share/applications/io.github.photoviewer.PhotoViewer.desktop")

# The chooser's GTK must not write into the real home or reach for D-Bus.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export GSETTINGS_BACKEND=memory
mkdir -p "$HOME"

catalogue() {
    mkdir -p "$1"
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<photos/>\n' >"$1/photos.xml"
}
# A folder name as real ones are, with a space and an accent.
album="$work/Mes photos été"
catalogue "$album"
catalogue "$work/album"
mkdir "$work/empty"
echo '<notes/>' >"$album/notes.xml"

# viewer_runs_in PID FOLDER: the process PID shows the viewer's window, is
# the installed viewer, and runs in FOLDER; then it is closed.
viewer_runs_in() {
    window_of "$1" "Visualisation de photos" >/dev/null
    [ "$(readlink "/proc/$1/exe")" = "$viewer" ] ||
        fail "the window is not the installed viewer's but $(readlink "/proc/$1/exe")'s: $(cat "$work/err")"
    [ "$(readlink "/proc/$1/cwd")" = "$2" ] ||
        fail "the viewer runs in '$(readlink "/proc/$1/cwd")', not in '$2'"
    kill "$1"
    ended "$1"
}

# Each way a desktop names the catalogue. The startup notification id the
# desktop passes is still there for the viewer's window.
uri="file://$(printf '%s' "$work" | sed 's/ /%20/g')/Mes%20photos%20%C3%A9t%C3%A9/photos.xml"
for argument in "$album/photos.xml" "$album" "$album/" "$uri"; do
    DESKTOP_STARTUP_ID=launcher-test "$launcher" "$argument" 2>"$work/err" &
    pid=$!
    pids="$pids $pid"
    window_of "$pid" "Visualisation de photos" >/dev/null
    tr '\0' '\n' <"/proc/$pid/environ" | grep -qx 'DESKTOP_STARTUP_ID=launcher-test' ||
        fail "the viewer started for $argument lost the desktop's startup id"
    viewer_runs_in "$pid" "$album"
done
# A catalogue named from its own folder.
(cd "$album" && exec "$launcher" photos.xml 2>"$work/err") &
pid=$!
pids="$pids $pid"
viewer_runs_in "$pid" "$album"

# refused ARGUMENT REASON: the launcher shows a message box, says REASON on
# standard error, ends with status 1 when the box is closed, and never
# becomes the viewer.
refused() {
    "$launcher" "$1" 2>"$work/err" &
    pid=$!
    pids="$pids $pid"
    box=$(window_of "$pid" "Visualisation de photos")
    [ "$(readlink "/proc/$pid/exe")" = "$launcher" ] || fail "$1: the viewer started"
    xdotool windowfocus --sync "$box" key Return
    ended "$pid"
    [ "$status" -eq 1 ] || fail "$1: exit status $status, not 1"
    grep -qF "photoviewer-open: $2" "$work/err" || fail "$1: the reason is not '$2' but: $(cat "$work/err")"
}
refused "$work/gone/photos.xml" "Le fichier ou dossier « $work/gone/photos.xml » n'existe pas."
refused "$album/notes.xml" "« $album/notes.xml » n'est pas un catalogue : le visualiseur ne lit que les fichiers nommés photos.xml."
refused "$work/empty" "Le dossier « $work/empty » ne contient pas de catalogue photos.xml."
refused "file://elsewhere$album/photos.xml" "« file://elsewhere$album/photos.xml » n'est pas un fichier de cet ordinateur."
refused "file://$album/photos%00.xml" "« file://$album/photos%00.xml » ne peut désigner aucun fichier : cette adresse est mal écrite."

# The menu: the chooser, a window of the viewer's class so that the desktop
# counts it as the entry's. Escape starts nothing.
title="Choisir le dossier des photos"
"$launcher" 2>"$work/err" &
pid=$!
pids="$pids $pid"
chooser=$(window_of "$pid" "$title")
got=$(xprop -id "$chooser" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p')
[ "$got" = "$class" ] || fail "the chooser's class is '$got', the desktop entry's StartupWMClass '$class'"
xdotool windowfocus --sync "$chooser" key Escape
ended "$pid"
[ "$status" -eq 0 ] || fail "the chooser cancelled: exit status $status, not 0"

# A folder without a catalogue is refused and the chooser asks again; the
# folder typed in then is where the viewer runs.
"$launcher" 2>"$work/err" &
pid=$!
pids="$pids $pid"
chooser=$(window_of "$pid" "$title")
xdotool windowfocus --sync "$chooser" type --delay 20 "$work/empty"
xdotool key Return
box=$(window_of "$pid" "Visualisation de photos")
[ "$(readlink "/proc/$pid/exe")" = "$launcher" ] || fail "the viewer started in a folder without catalogue"
xdotool windowfocus --sync "$box" key Return
chooser=$(window_of "$pid" "$title")
xdotool windowfocus --sync "$chooser" type --delay 20 "$work/album"
xdotool key Return
viewer_runs_in "$pid" "$work/album"
grep -qF "Le dossier « $work/empty » ne contient pas de catalogue photos.xml." "$work/err" ||
    fail "the chooser's refusal is not on standard error: $(cat "$work/err")"

echo "the launcher started the installed viewer in the catalogue's folder for a path, a folder and a file: URL; refused 4 arguments; its chooser '$title' (class $class) cancelled and chose"

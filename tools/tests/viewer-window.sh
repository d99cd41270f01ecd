# Shell functions shared by the install and package tests (sourced).

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# need COMMAND PACKAGE: the test cannot run without COMMAND.
need() {
    command -v "$1" >/dev/null 2>&1 || fail "$1 not found: install the Debian package $2"
}

# viewer_window_class VIEWER WORKDIR: starts VIEWER in WORKDIR (on an empty
# catalogue, so that no message box comes first) on $DISPLAY and prints the
# class part of the WM_CLASS of its main window, found by its title and its
# process id (other tests may show the same title meanwhile).
viewer_window_class() {
    [ -n "${DISPLAY:-}" ] || fail "no DISPLAY: run the tests under xvfb-run"
    need xwininfo x11-utils
    need xprop x11-utils
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<photos/>\n' >"$2/photos.xml"
    (cd "$2" && exec "$1") &
    viewer=$!
    class=
    tries=0
    # Wait for the window: a bound on the wait only, not a speed check.
    while [ -z "$class" ] && [ $tries -lt 600 ] && kill -0 $viewer 2>/dev/null; do
        for window in $(xwininfo -root -tree | sed -n 's/^ *\(0x[0-9a-f]*\) "Visualisation de photos":.*/\1/p'); do
            if xprop -id "$window" _NET_WM_PID | grep -q "= $viewer\$"; then
                class=$(xprop -id "$window" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p')
            fi
        done
        [ -n "$class" ] || sleep 0.1
        tries=$((tries + 1))
    done
    kill $viewer 2>/dev/null || true
    wait $viewer 2>/dev/null || true
    [ -n "$class" ] || fail "$1 showed no window 'Visualisation de photos' with a WM_CLASS"
    echo "$class"
}

# window_of PID TITLE: waits for a shown (mapped) window titled TITLE that
# belongs to the process PID and prints its id; fails when the process ends
# first or when no such window comes. A window that was hidden, such as a
# dialog already answered, does not count.
window_of() {
    [ -n "${DISPLAY:-}" ] || fail "no DISPLAY: run the tests under xvfb-run"
    need xwininfo x11-utils
    need xprop x11-utils
    tries=0
    # A bound on the wait only, not a speed check.
    while [ $tries -lt 600 ] && kill -0 "$1" 2>/dev/null; do
        for window in $(xwininfo -root -tree | sed -n "s/^ *\(0x[0-9a-f]*\) \"$2\":.*/\1/p"); do
            if xprop -id "$window" _NET_WM_PID | grep -q "= $1\$" &&
                xwininfo -id "$window" | grep -q 'Map State: IsViewable'; then
                echo "$window"
                return 0
            fi
        done
        sleep 0.1
        tries=$((tries + 1))
    done
    kill -0 "$1" 2>/dev/null || fail "process $1 ended before it showed a window '$2'"
    fail "process $1 showed no window '$2' within a minute"
}

# ended PID: waits for the process PID, a child of this shell (so not to be
# called in a subshell), to end and sets `status` to its exit status; fails
# when it is still running after a minute.
ended() {
    tries=0
    while [ $tries -lt 600 ] && kill -0 "$1" 2>/dev/null; do
        sleep 0.1
        tries=$((tries + 1))
    done
    kill -0 "$1" 2>/dev/null && { kill "$1"; fail "process $1 is still running"; }
    status=0
    wait "$1" || status=$?
}

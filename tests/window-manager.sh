#!/bin/sh
# One start of the viewer on the sample catalogue under a real window
# manager (openbox), on an X server of its own: the viewer writes nothing on
# standard error. Without a window manager the framework shows a frame at
# once; with one it first waits for the manager's border sizes, a path the
# other tests never take.
set -eu
viewer=$1
source_dir=$2
. "$source_dir/tools/tests/viewer-window.sh"
need openbox openbox
need xvfb-run xvfb
need xdotool xdotool

# On a display of its own: a window manager would change the other tests'.
if [ -z "${WINDOW_MANAGER_DISPLAY:-}" ]; then
    # -noreset: the server stays up between the clients started one after the
    # other (a reset can refuse the next one).
    WINDOW_MANAGER_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" sh "$0" "$@"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$source_dir"/examples/* "$work"/
openbox >"$work/openbox.log" 2>&1 &
wm=$!
trap 'kill $wm 2>/dev/null || true; rm -rf "$work"' EXIT
# The manager is up once it names itself on the root window.
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    [ $tries -lt 600 ] || fail "openbox did not start: $(cat "$work/openbox.log")"
    sleep 0.1
    tries=$((tries + 1))
done

(cd "$work" && exec "$viewer" 2>"$work/err") &
pid=$!
frame=$(window_of "$pid" "Visualisation de photos")
# The frame may be mapped before it takes keys (a slow start, a sanitizer
# build): Alt-X again until it ends, a few seconds apart.
presses=0
while kill -0 "$pid" 2>/dev/null && [ $presses -lt 10 ]; do
    xdotool windowfocus --sync "$frame" key alt+x 2>/dev/null || true
    presses=$((presses + 1))
    waited=0
    while [ $waited -lt 50 ] && kill -0 "$pid" 2>/dev/null; do
        sleep 0.1
        waited=$((waited + 1))
    done
done
ended "$pid"
[ "$status" -eq 0 ] || fail "the viewer ended with status $status"
[ ! -s "$work/err" ] || fail "the viewer wrote on standard error under openbox: $(cat "$work/err")"
echo "started and quit under openbox, nothing on standard error"

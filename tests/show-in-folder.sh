#!/bin/sh
# "Afficher dans le dossier" as the program runs it: on a private session
# bus, the ShowItems call that the bus carries (read by dbus-monitor; no file
# manager answers, so the folder is then opened); the folder given to
# xdg-open (a stand-in on the PATH that records it); and neither there.
#   show-in-folder.sh CHECK    (CHECK: the show_in_folder_check program)
set -eu
check=$1
fail() { echo "FAIL: $*"; exit 1; }
for p in dbus-run-session dbus-monitor gdbus; do
    command -v "$p" >/dev/null 2>&1 || fail "$p not found: install dbus-daemon, dbus-bin and libglib2.0-bin"
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/été à Ré" "$work/bin"
photo="$work/été à Ré/plage d'août.jpg"
echo x >"$photo"
# A stand-in for xdg-open that writes down its arguments.
cat >"$work/bin/xdg-open" <<EOS
#!/bin/sh
printf '%s\n' "\$@" >"$work/opened"
EOS
chmod +x "$work/bin/xdg-open"

# On a bus: the call carries ShowItems(as, s) with the file's URI.
cat >"$work/on-bus.sh" <<EOS
#!/bin/sh
dbus-monitor "interface=org.freedesktop.FileManager1" >"$work/monitor" 2>&1 &
monitor=\$!
sleep 1
PATH="$work/bin:\$PATH" "$check" "$photo" >"$work/result"
sleep 1
kill \$monitor
EOS
dbus-run-session -- sh "$work/on-bus.sh" 2>/dev/null
[ "$(cat "$work/result")" = folderOnly ] || fail "on a bus without a file manager: $(cat "$work/result")"
grep -q "member=ShowItems" "$work/monitor" || fail "no ShowItems call on the bus: $(cat "$work/monitor")"
uri="file://$(printf '%s' "$work" | sed 's/ /%20/g')/%C3%A9t%C3%A9%20%C3%A0%20R%C3%A9/plage%20d%27ao%C3%BBt.jpg"
call=$(grep -A4 "member=ShowItems" "$work/monitor" | tr -s ' \n' '  ')
case "$call" in
*"array [ string \"$uri\" ] string \"\""*) ;;
*) fail "ShowItems was not called with ([$uri], ''): $call" ;;
esac
[ "$(cat "$work/opened")" = "$work/été à Ré" ] || fail "xdg-open was given: $(cat "$work/opened")"

# Neither program on the PATH: nothing to show it with, and nothing run.
mkdir "$work/empty-path"
result=$(DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus DISPLAY= PATH=$work/empty-path "$check" "$photo")
[ "$result" = noOpener ] || fail "with neither program: $result"
echo "show in folder: ok"

#!/bin/sh
# Runs a command on the X display given in DISPLAY under a window manager, as an operator's
# desktop has one: with-window-manager.sh <window manager> <command> [arguments]
wm=$1
shift
"$wm" >/dev/null 2>&1 &
wm_pid=$!
# The window manager has taken the display once it owns the screen's selection.
tries=0
while [ $tries -lt 50 ] && ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window; do
    sleep 0.1
    tries=$((tries + 1))
done
# and has settled in (openbox reads its configuration after it has taken the screen).
sleep 0.5
"$@"
status=$?
kill "$wm_pid" 2>/dev/null
wait "$wm_pid" 2>/dev/null
exit $status

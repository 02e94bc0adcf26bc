#!/usr/bin/env bash
# The real program as an operator meets it: scripts/run.sh --simulate on a virtual X display,
# clicked with xdotool through connect, the About window, next, previous, set clock, erase (answered
# Ja) and exit.
# The simulated instrument writes every call it gets to a trace file, which is checked against
# the bytes the instrument must receive; a screenshot after connecting is kept.
#   scripts/check-desktop.sh [screenshot.png]
set -euo pipefail
. "$(dirname "$0")/lib.sh"

ensure_packages "${BUILD_PACKAGES[@]}" xvfb xauth x11-utils xdotool imagemagick
build_preset default

work=$(mktemp -d)
shot=${1:-$work/connected.png}
display=:$((90 + RANDOM % 100))
cleanup() {
    [ -n "${program:-}" ] && kill "$program" 2>/dev/null || true
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done 2>/dev/null || true
sleep 0.5

export LACKPROV_SIM_TRACE="$work/trace"
export XDG_RUNTIME_DIR="$work"
"$ROOT/scripts/run.sh" --simulate >"$work/program.log" 2>&1 &
program=$!

window=$(timeout 30 xdotool search --sync --onlyvisible --name "Läckage & provtryckningsaggregat")
eval "$(xdotool getwindowgeometry --shell "$window")" # X, Y of the window's client area

# Waits until the trace holds a line matching the pattern (bounded).
wait_for() {
    for _ in $(seq 100); do
        grep -q -- "$1" "$LACKPROV_SIM_TRACE" 2>/dev/null && return 0
        sleep 0.1
    done
    echo "check-desktop: the instrument never saw: $1" >&2
    cat "$LACKPROV_SIM_TRACE" >&2 || true
    return 1
}
# Clicks the middle of a control, given by its place and size in the form (pixels).
click() {
    xdotool mousemove $((X + $1 + $3 / 2)) $((Y + $2 + $4 / 2)) click 1
}
# Waits until the trace holds at least n lines matching the pattern (bounded).
wait_count() {
    for _ in $(seq 100); do
        [ "$(grep -c -- "$1" "$LACKPROV_SIM_TRACE" || true)" -ge "$2" ] && return 0
        sleep 0.1
    done
    echo "check-desktop: the instrument saw fewer than $2 of: $1" >&2
    return 1
}

click 528 200 129 25 # Anslut instrument
wait_for 'FT_Read(32) -> 0'
sleep 0.5
import -window root -crop "674x566+$X+$Y" +repage "$shot"

# "Om Läckageprovning" from the context menu of the window's background: O picks the one entry
# that has it for its mnemonic.
xdotool mousemove $((X + 470)) $((Y + 420)) click 3
sleep 0.5
xdotool key o
about=$(timeout 10 xdotool search --sync --onlyvisible --name "^Om Läckageprovning$" | head -n1) || {
    echo "check-desktop: the context menu did not open Om Läckageprovning" >&2
    exit 1
}
xdotool windowfocus --sync "$about" key --window "$about" Escape 2>/dev/null || xdotool key Escape
for _ in $(seq 50); do
    xdotool search --onlyvisible --name "^Om Läckageprovning$" >/dev/null 2>&1 || break
    sleep 0.1
done

click 304 296 160 25 # Nästa mätning
wait_count 'FT_Read(32) -> 0' 2
click 24 296 160 27 # Föregående mätning
wait_count 'FT_Read(32) -> 0' 3
click 528 240 129 41 # Ställ tid och datum
wait_for 'FT_Write("T", 1) -> 0'
wait_for 'FT_Read(4) -> 0 "OK\\r\\n"'

click 528 336 129 41 # Radera lagrade mätvärden
box=$(timeout 10 xdotool search --sync --onlyvisible --name "Radera mätvärden")
sleep 0.3
# The question opens on Nej; Tab moves to Ja.
xdotool windowfocus --sync "$box" key --window "$box" Tab key --window "$box" space 2>/dev/null ||
    xdotool key Tab space
wait_for 'FT_Write("Z", 1) -> 0'

click 8 496 65 25 # Avsluta
for _ in $(seq 50); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$program" 2>/dev/null; then
    echo "check-desktop: the program did not end after Avsluta" >&2
    exit 1
fi
wait "$program"
program=

# The order of what the instrument received, commands only.
got=$(sed -n 's/^FT_Write("\([^"]*\)", [0-9]*) -> 0$/\1/p; s/^FT_Close() -> 0$/close/p' \
    "$LACKPROV_SIM_TRACE" | sed 's/^[0-9]\{4\}-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]\\r\\n$/<date line>/' |
    paste -sd' ')
expected='X 1 <date line> 2 <date line> 1 T <date line> Z Q close'
if [ "$got" != "$expected" ]; then
    echo "check-desktop: the instrument received: $got" >&2
    echo "check-desktop: expected:                $expected" >&2
    exit 1
fi
colours=$(convert "$shot" -format '%k' info:)
if [ "$colours" -lt 10 ]; then
    echo "check-desktop: the screenshot after connecting is blank" >&2
    exit 1
fi
echo "check-desktop: connect, About, next, previous, set clock, erase (Ja) and exit reached the instrument as expected"

#!/bin/bash
# arrows-in-jog-speed.sh PROGRAM
# Do the arrow keys typed into the "selected JogSpeed" field of the Jog/Setup
# page jog the machine? Its own Xvfb (1600x1000) and openbox, a fresh
# profile, the first-start boxes answered, the simulated machine;
# then a pointer click into the field and Up, Up, Down (xdotool keydown/keyup).
# Exit 0: no jog (the program's log has no "Hotkey_JogStart" after the click).
# Exit 1: a key jogged (or the set-up failed; the last line says which).
# KEEP=1 keeps the folder, with after.png (the screen after the keys).
set -u
PROG=${1:?usage: arrows-in-jog-speed.sh PATH-TO-dodizor2}
PROG=$(cd "$(dirname "$PROG")" && pwd)/$(basename "$PROG")
[ -x "$PROG" ] || { echo "not executable: $PROG"; exit 1; }
for t in Xvfb openbox xdotool; do command -v $t >/dev/null || { echo "SETUP FAILED: $t not found"; exit 1; }; done

W=$(mktemp -d -t arrows-in-jog-speed.XXXXXX)
LOG="$W/data/dodizor2/log.txt"
XPID=; OBPID=; PPID_=
cleanup() {
    [ -n "$PPID_" ] && kill -TERM $PPID_ 2>/dev/null && { for i in $(seq 50); do kill -0 $PPID_ 2>/dev/null || break; sleep 0.1; done; kill -KILL $PPID_ 2>/dev/null; }
    [ -n "$OBPID" ] && kill $OBPID 2>/dev/null
    [ -n "$XPID" ] && kill $XPID 2>/dev/null
    wait 2>/dev/null
    if [ -n "${KEEP:-}" ]; then echo "kept: $W"; else rm -rf "$W"; fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM
fail() { echo "SETUP FAILED: $*"; echo "--- last log lines:"; tail -15 "$LOG" 2>/dev/null; exit 1; }

# display: the X server picks a free number itself
exec 3>"$W/display"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp >"$W/xvfb.log" 2>&1 &
XPID=$!
exec 3>&-
for i in $(seq 100); do [ -s "$W/display" ] && break; sleep 0.1; done
[ -s "$W/display" ] || fail "Xvfb did not start"
export DISPLAY=:$(head -1 "$W/display")
openbox >"$W/openbox.log" 2>&1 &
OBPID=$!
sleep 1
echo "display $DISPLAY, work folder $W"

mkdir -p "$W/home" "$W/config" "$W/data" "$W/cache" "$W/runtime" "$W/nc"; chmod 700 "$W/runtime"
LOG="$W/data/dodizor2/log.txt"
printf '%%\nG21 G90 G54\nG0 Z10\nG0 X0 Y0\nG1 Z-1 F300\nG1 X300 F600\nG1 Y200\nG1 X0\nG0 Z10\nM30\n%%\n' >"$W/nc/long.nc"

RUN=(env -i PATH=/usr/bin:/bin HOME="$W/home" XDG_CONFIG_HOME="$W/config" XDG_DATA_HOME="$W/data"
     XDG_CACHE_HOME="$W/cache" XDG_RUNTIME_DIR="$W/runtime" DISPLAY="$DISPLAY" LIBGL_ALWAYS_SOFTWARE=1 LANG=C.UTF-8 "$PROG")
if [ "$(id -u)" = 0 ] && command -v unshare >/dev/null; then
    # unshare and sh exec: the PID below is the program's
    unshare -n sh -c 'ip link set lo up 2>/dev/null; exec "$@"' sh "${RUN[@]}" >"$W/prog.out" 2>"$W/prog.err" &
    echo "running as root: program in its own network namespace"
else
    "${RUN[@]}" >"$W/prog.out" 2>"$W/prog.err" &
fi
PPID_=$!

waitwin() { local i; for i in $(seq $(( ${2:-30} * 5 ))); do local w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1); [ -n "$w" ] && { echo $w; return 0; }; kill -0 $PPID_ 2>/dev/null || return 1; sleep 0.2; done; return 1; }
gone() { local i; for i in $(seq $(( ${2:-10} * 5 ))); do xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0; sleep 0.2; done; return 1; }
answer() { # answer TITLE KEY: activate the box and press KEY
    local w; w=$(waitwin "$1" ${3:-40}) || return 1
    sleep 0.5; xdotool windowactivate --sync $w 2>/dev/null; sleep 0.3; xdotool key "$2"; gone "$1" 10
}
lines() { [ -f "$LOG" ] && wc -l <"$LOG" || echo 0; }
since() { tail -n +$(( $1 + 1 )) "$LOG"; }
waitlog() { local i; for i in $(seq $(( ${3:-10} * 5 ))); do since $1 | grep -q "$2" && return 0; sleep 0.2; done; return 1; }
clk() { xdotool mousemove $1 $2; sleep 0.2; xdotool click 1; }

# first start: language, machine set, two notices, controller hardware (Cancel = simulated machine)
answer 'Dodizor2 translation' Return || fail "no language box"
answer 'Predefined parameters' Return || fail "no 'Predefined parameters' box"
answer 'Important information' Return 60 || fail "no 'Important information' notice"
answer 'Additional hint' Return 10 || true
h=$(waitwin 'Select Controller Hardware' 30) || fail "no 'Select Controller Hardware' box"
sleep 0.5
eval $(xdotool getwindowgeometry --shell $h)
clk $((X + WIDTH - 153)) $((Y + HEIGHT - 43))      # Cancel
gone 'Select Controller Hardware' 10 || fail "'Select Controller Hardware' did not close"
m=$(waitwin 'Dodizor2' 20) || fail "no main window"
waitlog 0 'start-up complete' 30 || fail "start-up did not complete"
sleep 1

# Jog/Setup page, a click into "selected JogSpeed" (265,861 in the 1600x1000 layout), Up, Up, Down
clk 143 67; sleep 1.5
n=$(lines)
clk 265 861; sleep 1
for k in Up Up Down; do xdotool keydown $k; sleep 0.3; xdotool keyup $k; sleep 1; done
import -window root "$W/after.png" 2>/dev/null
echo "--- log after the click:"
since $n | grep -E 'key filter: dispatch|Hotkey_Jog' | head -20
if since $n | grep -q 'Hotkey_JogStart'; then echo "RESULT: arrow keys typed into the jog speed field JOGGED"; exit 1; fi
echo "RESULT: the arrow keys stayed in the field, no jog"; exit 0

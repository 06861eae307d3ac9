#!/bin/sh
# The running game with its own message box up (a script error in the first scene) is asked to terminate: the box
# closes with its Cancel answer, the game shuts down as after a close (exit status 0, not killed by the signal), and
# the box's process does not outlive it. With "missing-entry" the first scene is missing, which queues three boxes
# (each file that failed, then the scene): the one request ends them all, not only the box on screen, and the game
# ends as one that could not start (exit status 1).
# Run under an X server: XvfbWindowManager.sh sh THIS VELLGAME DATA WORK [missing-entry]
set -e
game=$1 data=$2 work=$3 mode=${4:-}
. "$(dirname "$0")/GameCopy.sh"
if [ "$mode" = missing-entry ]; then
    sed -i 's:<Entry>.*</Entry>:<Entry>scenes/no_such_scene/</Entry>:' "$work/game/properties/config.xml"
else
    echo '[no_such_command 1 2 3]' >> "$work/game/$entry/init.scr"
fi

"$game" -changedir="$work/game" 2>"$work/stderr" &
pid=$!
fail() {
    echo "$1" >&2
    cat "$work/stderr" >&2
    kill -KILL $pid 2>/dev/null || true
    exit 1
}
# The box is up once the game has started its process and said the error on stderr, or, for the missing scene,
# once the box's window is on the screen.
box_shown() {
    if [ "$mode" = missing-entry ]; then
        xwininfo -root -tree 2>/dev/null | grep -q '"Error loading"'
    else
        grep -q 'no_such_command' "$work/stderr"
    fi
}
box=
tries=0
until [ -n "$box" ] && box_shown; do
    box=$(cat /proc/$pid/task/*/children 2>/dev/null || true)
    tries=$((tries + 1))
    [ $tries -le 600 ] || fail "no message box came up"
    kill -0 $pid 2>/dev/null || fail "the game ended before its box came up"
    sleep 0.1
done
sleep 0.5  # waiting for a click
kill -TERM $pid
tries=0
while kill -0 $pid 2>/dev/null && [ "$(cut -d' ' -f3 /proc/$pid/stat 2>/dev/null)" != Z ]; do
    tries=$((tries + 1))
    [ $tries -le 200 ] || fail "the game is still running 20 s after the termination request"
    sleep 0.1
done
status=0
wait $pid || status=$?
want=0
[ "$mode" = missing-entry ] && want=1
[ $status -eq $want ] || fail "the game ended with status $status, not $want by shutting down"
for helper in $box; do
    if [ -e /proc/$helper ] && [ "$(cut -d' ' -f3 /proc/$helper/stat 2>/dev/null)" != Z ]; then
        fail "the box's process $helper outlived the game"
    fi
done
echo "the box closed and the game shut down"

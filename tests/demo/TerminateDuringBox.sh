#!/bin/sh
# The running game with its own message box up (a script error in the first scene) is asked to terminate: the box
# closes with its Cancel answer, the game shuts down as after a close (exit status 0, not killed by the signal), and
# the box's process does not outlive it. Run under an X server: XvfbWindowManager.sh sh THIS VELLGAME DATA WORK
set -e
game=$1 data=$2 work=$3
. "$(dirname "$0")/GameCopy.sh"
echo '[no_such_command 1 2 3]' >> "$work/game/$entry/init.scr"

"$game" -changedir="$work/game" 2>"$work/stderr" &
pid=$!
fail() {
    echo "$1" >&2
    cat "$work/stderr" >&2
    kill -KILL $pid 2>/dev/null || true
    exit 1
}
# The box is up once the game has started its process and said the error on stderr.
box=
tries=0
until [ -n "$box" ] && grep -q 'no_such_command' "$work/stderr"; do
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
[ $status -eq 0 ] || fail "the game ended with status $status, not by shutting down"
for helper in $box; do
    if [ -e /proc/$helper ] && [ "$(cut -d' ' -f3 /proc/$helper/stat 2>/dev/null)" != Z ]; then
        fail "the box's process $helper outlived the game"
    fi
done
echo "the box closed and the game shut down"

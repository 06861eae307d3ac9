#!/bin/sh
# Runs a program under a virtual X server of its own, optionally with a window manager (openbox): a managed window is
# reparented, resized and sent focus and expose events when it is made or switched to full screen, which the bare
# server never does. The server picks a free display itself and names it once it accepts clients, so servers started
# side by side never collide and nothing sleeps on a guess; the waits are long enough for a heavily loaded machine.
# Usage: WithXvfb.sh [--wm] [--server-args "XVFB OPTIONS"] PROGRAM [ARGS...]
set -e
wm=0
server_args=
if [ "$1" = "--wm" ]; then wm=1; shift; fi
if [ "$1" = "--server-args" ]; then server_args=$2; shift 2; fi
dir=$(mktemp -d)
xvfb=
manager=
cleanup() {
    [ -n "$manager" ] && kill "$manager" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

# Polls CONDITION every 50 ms for up to a minute.
wait_for() {
    what=$1; shift
    tries=0
    until "$@"; do
        tries=$((tries + 1))
        if [ $tries -gt 1200 ]; then echo "WithXvfb: $what" >&2; cat "$dir/log" >&2; exit 1; fi
        if [ -n "$xvfb" ] && ! kill -0 "$xvfb" 2>/dev/null; then echo "WithXvfb: the X server ended" >&2; cat "$dir/log" >&2; exit 1; fi
        sleep 0.05
    done
}
display_named() { grep -q '^[0-9]' "$dir/display" 2>/dev/null; }
wm_named() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# Without -noreset the server resets when its last client leaves, and a program that closes its display and opens
# it again (one test after another in the same process) can arrive in the middle of the reset and be refused.
# shellcheck disable=SC2086 # the server's options are words
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset $server_args 3>"$dir/display" >"$dir/log" 2>&1 &
xvfb=$!
wait_for "the X server named no display" display_named
DISPLAY=:$(head -n 1 "$dir/display")
# The server's process, for tests of a server that stops answering (they stop and continue it themselves).
VELL_XVFB_PID=$xvfb
export DISPLAY VELL_XVFB_PID SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
# The X, D-Bus and Mesa client libraries leave allocations the leak checker cannot trace; leaks of the programs are
# checked by the same tests on the dummy driver.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
if [ $wm -eq 1 ]; then
    openbox --sm-disable >/dev/null 2>&1 &
    manager=$!
    # The window manager is up once it names its check window on the root window.
    wait_for "the window manager did not start" wm_named
fi
status=0
"$@" || status=$?
exit $status

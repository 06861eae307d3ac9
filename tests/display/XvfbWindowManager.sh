#!/bin/sh
# Runs a test program on SDL's X11 driver under a virtual X server with a window manager (openbox): a managed window
# is reparented, resized and sent focus and expose events when it is made or switched to full screen, which the bare
# server never does. Usage: XvfbWindowManager.sh PROGRAM [ARGS...]
set -e
if [ "$1" != "--inside" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" sh "$0" --inside "$@"
fi
shift
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
# The X, D-Bus and Mesa client libraries leave allocations the leak checker cannot trace; leaks of the programs are
# checked by the same tests on the dummy driver.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
trap 'kill $wm 2>/dev/null' EXIT
# The window manager is up once it names its check window on the root window.
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    tries=$((tries + 1))
    if [ $tries -gt 100 ]; then echo "the window manager did not start" >&2; exit 1; fi
    sleep 0.05
done
"$@"

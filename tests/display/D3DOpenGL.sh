#!/bin/sh
# Runs a 3-D check on SDL's OpenGL renderer under a virtual X server (Mesa). With --demo, the display demo's 3-D frame
# is compared with its software frame, and the run fails unless the OpenGL renderer drew it.
set -e
export SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=opengl
# Under the sanitizers the X, D-Bus and Mesa client libraries leave allocations that the leak checker cannot trace
# (no frame pointers); leaks of this program are checked by the same tests on the dummy driver.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
if [ "$1" = "--demo" ]; then
    result=$(xvfb-run -a "$2" --headless --3d "$3" --compare-software 30)
    echo "$result"
    echo "$result" | grep -q '3-D renderer "opengl"'
else
    exec xvfb-run -a "$@"
fi

#!/bin/sh
# Runs a 3-D check on SDL's OpenGL renderer under a virtual X server (Mesa). With --demo, the display demo's 3-D frame
# is compared with its software frame, and the run fails unless the OpenGL renderer drew it.
set -e
export SDL_RENDER_DRIVER=opengl
xvfb="$(dirname "$0")/WithXvfb.sh"
if [ "$1" = "--demo" ]; then
    result=$(sh "$xvfb" "$2" --headless --3d "$3" --compare-software 30)
    echo "$result"
    echo "$result" | grep -q '3-D renderer "opengl"'
else
    exec sh "$xvfb" "$@"
fi

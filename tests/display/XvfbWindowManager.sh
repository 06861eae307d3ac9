#!/bin/sh
# Runs a test program on SDL's X11 driver under a virtual X server with a window manager.
# Usage: XvfbWindowManager.sh PROGRAM [ARGS...]
exec sh "$(dirname "$0")/WithXvfb.sh" --wm "$@"

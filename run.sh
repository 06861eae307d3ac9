#!/usr/bin/env bash
# Installs what is missing, builds in Release only what the game needs, and starts it.
#   ./run.sh [--jobs N] [GAME OPTIONS...]   N parallel build jobs (default: VELL_JOBS, else every core)
set -euo pipefail
cd "$(dirname "$0")"
jobs=${VELL_JOBS:-$(nproc)}
if [ "${1:-}" = "--jobs" ] || [ "${1:-}" = "-j" ]; then
  [ $# -ge 2 ] || { echo "usage: $0 [--jobs N] [GAME OPTIONS...]" >&2; exit 2; }
  jobs=$2
  shift 2
fi
case "$jobs" in
  ''|*[!0-9]*|0) echo "run.sh: the number of jobs must be a positive number, not '$jobs'" >&2; exit 2 ;;
esac
scripts/install-deps
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
# The game runs on the demo game in data/ once it is there; until then the engine's widget demo does. Only that
# program is built here (the music modules come with the game); ./test.sh builds everything.
if [ -f data/properties/config.xml ]; then
  cmake --build build -j "$jobs" --target vellgame
  exec build/game/vellgame -changedir="$PWD/data" "$@"
fi
cmake --build build -j "$jobs" --target widgets_demo
exec build/examples/widgets_demo "$@"

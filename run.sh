#!/usr/bin/env bash
# Installs what is missing, builds in Release and starts the program.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)" >/dev/null
# The game runs on the demo game in data/ once it is there; until then the engine's widget demo does.
if [ -f data/properties/config.xml ]; then
  exec build/game/vellgame -changedir="$PWD/data" "$@"
fi
exec build/examples/widgets_demo "$@"

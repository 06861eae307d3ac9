#!/usr/bin/env bash
# Installs what is missing, builds in Release and starts the program.
# Until the game exists, the most complete program is the archive tool: it packs a small sample folder into an
# archive and shows what the file layer reads back from it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)" >/dev/null
mkdir -p build/run
build/tools/paktool build tests/data/pak build/run/main.pak
build/tools/paktool list build/run/main.pak
build/tools/paktool print build/run/main.pak 'README.TXT'
# Until the game exists, the engine's application demo is what runs.
exec build/examples/app_demo "$@"

#!/usr/bin/env bash
# Builds the blit benchmark in Release and runs it; it ends with the table of rates and ratios.
#   bench/run-gfx.sh [extra Google Benchmark flags]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)" --target bench_blit
exec build/bench/bench_blit --benchmark_min_time=0.3 "$@"

#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest.
#   ./test.sh          Release build in build/
#   ./test.sh --asan   Debug build (at -O1) with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/
#   ./test.sh --fuzz   builds the libFuzzer targets with clang in build-fuzz/ and runs each over its corpus
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps
jobs=${VELL_JOBS:-$(nproc)}
mode=${1:-release}
case "$mode" in
  release|--release)
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build -j "$jobs"
    ctest --test-dir build -j "$jobs" --output-on-failure --timeout 300
    ;;
  --asan)
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELL_SANITIZE=ON -DVELL_BENCH=OFF >/dev/null
    cmake --build build-asan -j "$jobs"
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --test-dir build-asan -j "$jobs" --output-on-failure --timeout 600
    ;;
  --fuzz)
    CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DVELL_FUZZ=ON -DVELL_TESTS=OFF -DVELL_BENCH=OFF >/dev/null
    cmake --build build-fuzz -j "$jobs"
    scripts/run-fuzz build-fuzz "${FUZZ_SECONDS:-240}"
    ;;
  *) echo "usage: $0 [--asan|--fuzz]" >&2; exit 2 ;;
esac

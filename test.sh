#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest.
#   ./test.sh          Release build in build/, every test file compiled on its own (the check that each includes
#                      what it uses) and the libraries' files in batches of 32, then every test
#   ./test.sh --asan   clang build with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/: the libraries
#                      at -O1 and instrumented for the fuzzer too, their files compiled on their own (the same check
#                      for them), the test files in batches; every test
#   ./test.sh --fuzz   the libFuzzer targets of that same build, each run over its corpus
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps
jobs=${VELL_JOBS:-$(nproc)}
# Every test is a process of its own, and a start-up (loading the program, and under the sanitizers their set-up and
# the leak check at exit) waits on the system as much as it computes: two tests a core keep the cores busy.
test_jobs=$((jobs * 2))
mode=${1:-release}
sanitizer_build() {
  # Line tables are all a sanitizer's report needs, and cost far less to build and link than full debug information.
  CC=clang-14 CXX=clang++-14 cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELL_SANITIZE=ON \
    -DVELL_FUZZ=ON -DVELL_UNITY_TESTS=ON -DVELL_UNITY_LIBS=OFF -DVELL_BENCH=OFF \
    -DCMAKE_C_FLAGS_DEBUG=-gline-tables-only -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only >/dev/null
  cmake --build build-asan -j "$jobs" "$@"
}
case "$mode" in
  release|--release)
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELL_UNITY_LIBS=ON -DVELL_UNITY_BATCH_SIZE=32 >/dev/null
    cmake --build build -j "$jobs"
    ctest --test-dir build -j "$test_jobs" --output-on-failure --timeout 300
    ;;
  --asan)
    sanitizer_build
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --test-dir build-asan -j "$test_jobs" --output-on-failure --timeout 600
    ;;
  --fuzz)
    sanitizer_build --target fuzz_targets
    scripts/run-fuzz build-asan "${FUZZ_SECONDS:-240}"
    ;;
  *) echo "usage: $0 [--asan|--fuzz]" >&2; exit 2 ;;
esac

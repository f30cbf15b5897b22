#!/usr/bin/env bash
# Builds the program and every test with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/ (apart from the g++ build) and runs the
# tests there. Any sanitizer report ends the process that made it, so the test fails.
# Leak checks stay on: the window tests on Qt's offscreen platform leak nothing
# that LeakSanitizer reports, so no suppression is needed.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/install-clang-deps.sh
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DONDOLIN_SANITIZE=ON -DONDOLIN_BUILD_BENCH=OFF
cmake --build build-asan -j"$(nproc)"

export UBSAN_OPTIONS=print_stacktrace=1
export ASAN_OPTIONS=detect_stack_use_after_return=1:strict_string_checks=1
cd build-asan
ctest --output-on-failure -j"$(nproc)"

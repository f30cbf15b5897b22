#!/usr/bin/env bash
# Builds the core layers for Windows with mingw-w64 and runs its tests under Wine,
# headless, in a Wine prefix made afresh for this run (see windows/CMakeLists.txt),
# with the Linux build's test servers.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh cmake g++-mingw-w64-x86-64-posix googletest rapidjson-dev wine wine64 locales

# The Linux build's catalogue service and certificates, which the Windows tests start
# under Wine, in the folder that scripts/test-linux.sh builds in.
linux_build=build
cmake -S . -B "$linux_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DONDOLIN_WERROR=ON
cmake --build "$linux_build" -j"$(nproc)" --target ondolin-catalogue demo-catalogue fault-certs

build=build-windows
cmake -S windows -B "$build" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DONDOLIN_WERROR=ON -DONDOLIN_LINUX_BUILD_DIR="$PWD/$linux_build"
cmake --build "$build" -j"$(nproc)"

export WINEPREFIX="$PWD/$build/wineprefix"
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
# One Wine server and one set of Wine's own services for the whole run, started
# with their output away from the tests: a service that a test's first program
# started would hold that test's output open until the server ends.
wineserver --persistent </dev/null >/dev/null 2>&1
trap 'wineserver --kill 2>/dev/null || true' EXIT
# Wine's first start makes the prefix and is slow; it is kept out of the tests' time.
# Its chatter (such as the missing 32-bit half) is shown only when it fails.
"$build/wine-run" wineboot --init >"$build/wineboot.log" 2>&1 || { cat "$build/wineboot.log"; exit 1; }
cd "$build"
ctest --output-on-failure -j"$(nproc)"

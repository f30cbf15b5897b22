#!/usr/bin/env bash
# Builds the whole program for Windows with mingw-w64, against the libraries that
# scripts/build-windows-deps.sh makes from Debian's sources (the first run builds
# them, later runs find them in the cache), with the ffmpeg.exe and ffprobe.exe of
# scripts/build-windows-ffmpeg.sh (cached the same way) for the recorder's tests, and
# runs the Windows tests under Wine, headless, in a Wine prefix made afresh for this
# run, against the Linux build's catalogue service and test servers.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh cmake g++-mingw-w64-x86-64-posix googletest rapidjson-dev wine wine64 \
  locales
prefix=$(./scripts/build-windows-deps.sh | tail -n 1)
# ffmpeg.exe and ffprobe.exe for the recorder's runs under Wine.
ffmpeg=$(./scripts/build-windows-ffmpeg.sh | tail -n 1)

# The Linux build's catalogue service, its certificates and demo data, and the
# fault server's certificates, which the Windows tests start and read.
linux_build=build
[ -f "$linux_build/CMakeCache.txt" ] ||
  cmake -S . -B "$linux_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DONDOLIN_WERROR=ON
cmake --build "$linux_build" -j"$(nproc)" --target ondolin-catalogue demo-catalogue fault-certs \
  stranger-certs

build=build-windows
cmake -S . -B "$build" --toolchain "$PWD/cmake/mingw-w64-x86_64.cmake" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DONDOLIN_WERROR=ON -DONDOLIN_LINUX_BUILD_DIR="$PWD/$linux_build" \
  -DONDOLIN_WINDOWS_TOOLS_DIR="$ffmpeg/bin"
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

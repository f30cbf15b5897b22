#!/usr/bin/env bash
# Builds the whole program for Windows with mingw-w64 (scripts/configure-windows.sh),
# and runs the Windows tests under Wine, headless, in a Wine prefix made afresh for
# this run, against the Linux build's catalogue service and test servers, with the
# ffmpeg.exe and ffprobe.exe of scripts/build-windows-ffmpeg.sh (cached as the
# libraries are) for the recorder's runs. The tests see the build's default
# catalogue host.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh wine wine64 locales
ffmpeg=$(./scripts/build-windows-ffmpeg.sh | tail -n 1)

# The Linux build's catalogue service, its certificates and demo data, the fault
# server's certificates and the recorder tests' streams, which the Windows tests
# start and read.
linux_build=build
[ -f "$linux_build/CMakeCache.txt" ] ||
  cmake -S . -B "$linux_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DONDOLIN_WERROR=ON
cmake --build "$linux_build" -j"$(nproc)" --target ondolin-catalogue demo-catalogue fault-certs \
  stranger-certs test-streams

build=build-windows
ONDOLIN_CATALOGUE_HOST='' ./scripts/configure-windows.sh -DONDOLIN_LINUX_BUILD_DIR="$PWD/$linux_build" \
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
# Under load Wine now and then stalls a test program after its last test has passed,
# on its way out (seen twice in three runs of the suite on two busy cores, never in
# 34 starts of the same program alone): a test that runs out of time is run once
# more, so that only a stall that comes back fails the run.
ctest --output-on-failure -j"$(nproc)" --repeat after-timeout:2

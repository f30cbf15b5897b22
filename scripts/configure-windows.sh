#!/usr/bin/env bash
# Configures the Windows build (build-windows/) with mingw-w64 against the libraries
# that scripts/build-windows-deps.sh makes from Debian's sources (the first run
# builds them, later runs find them in the cache). Arguments go to CMake.
# ONDOLIN_CATALOGUE_HOST, when set, is the catalogue host as for scripts/package.sh;
# otherwise the build's default.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh cmake g++-mingw-w64-x86-64-posix googletest rapidjson-dev icoutils
prefix=$(./scripts/build-windows-deps.sh | tail -n 1)
# The libraries of a new key live in a new prefix: what the configuration found in
# the old one (Qt's packages, curl) is found again.
cache=build-windows/CMakeCache.txt
if [ -f "$cache" ] && [ "$(sed -n 's/^CMAKE_PREFIX_PATH:[A-Z]*=//p' "$cache")" != "$prefix" ]; then
  rm "$cache"
fi
host_option=(-UONDOLIN_CATALOGUE_HOST)
[ -n "${ONDOLIN_CATALOGUE_HOST:-}" ] && host_option=("-DONDOLIN_CATALOGUE_HOST=$ONDOLIN_CATALOGUE_HOST")
cmake -S . -B build-windows --toolchain "$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DONDOLIN_WERROR=ON \
  "${host_option[@]}" "$@"

#!/usr/bin/env bash
# Makes the Debian package: a Release build in build-package/ and, there,
# ondolin_VERSION_ARCH.deb (CPack). ONDOLIN_CATALOGUE_HOST, when set, is the
# catalogue host (name[:port]) the packaged program uses without cataloguehost.txt;
# otherwise the build's default, the demo service's.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
build=build-package

# Debian's hardening and optimisation flags, given each time: CMake reads them from
# the environment only when it first configures the folder.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxx_flags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
linker_flags=$(dpkg-buildflags --get LDFLAGS)
host_option=(-UONDOLIN_CATALOGUE_HOST)
[ -n "${ONDOLIN_CATALOGUE_HOST:-}" ] && host_option=("-DONDOLIN_CATALOGUE_HOST=$ONDOLIN_CATALOGUE_HOST")

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DONDOLIN_BUILD_TESTS=OFF -DONDOLIN_BUILD_BENCH=OFF "${host_option[@]}" \
  "-DCMAKE_CXX_FLAGS=$cxx_flags" "-DCMAKE_EXE_LINKER_FLAGS=$linker_flags"
cmake --build "$build" -j"$(nproc)"
rm -f "$build"/ondolin_*.deb
(cd "$build" && cpack -G DEB)
ls "$build"/ondolin_*.deb

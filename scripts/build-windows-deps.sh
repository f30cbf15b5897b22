#!/usr/bin/env bash
# Builds the libraries Ondolin needs for 64-bit Windows (PCRE2, libcurl and Qt's
# Core, Gui and Widgets) with mingw-w64, from the sources of this machine's own
# Debian packages, into a prefix in the user's cache. The prefix is named by a key
# of the source versions, the compiler and this script, so a second run finds it
# and returns at once. The last line printed is the prefix:
#   prefix=$(scripts/build-windows-deps.sh | tail -n 1)
# Other work on the machine comes first when it is run under nice -n 19 ionice -c3.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
toolchain=$repo/cmake/mingw-w64-x86_64.cmake

"$repo/scripts/install-deps.sh" dpkg-dev ccache ninja-build g++-mingw-w64-x86-64-posix \
  libz-mingw-w64-dev

# The host's Qt tools (moc, rcc, uic) build the Windows Qt, so its sources must be
# of the very version of qt6-base-dev; curl and PCRE2 follow the host's as well.
versions=$(dpkg-query -W -f='${source:Package} ${source:Version}\n' qt6-base-dev libcurl4-openssl-dev libpcre2-dev)
declare -A wanted
while read -r package version; do wanted[$package]=$version; done <<<"$versions"
key=$( { cat "$0" "$toolchain"; echo "$versions"
  dpkg-query -W -f='${Version}\n' g++-mingw-w64-x86-64-posix libz-mingw-w64-dev; } | sha256sum | cut -c1-16)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/ondolin
prefix=$cache/windows-deps-$key
work=$prefix.work
# One build of a key at a time: a second caller waits for the first and finds its prefix.
mkdir -p "$cache"
exec 9>"$prefix.lock"
flock 9
if [ -e "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi
mkdir -p "$work"

# Each step logs to a file of its own, shown when it fails, and is marked done, so
# that a run broken off goes on where it stopped.
log=
trap '[ $? -eq 0 ] || [ -z "$log" ] || { tail -n 40 "$log"; echo "Failed; the whole log: $log" >&2; }' EXIT
step() {
  local name=$1 start=$SECONDS
  shift
  if [ -e "$work/$name.done" ]; then echo "$name: done in an earlier run"; return; fi
  log=$work/$name.log
  "$@" >"$log" 2>&1
  log=
  touch "$work/$name.done"
  echo "$name: $((SECONDS - start)) s"
}

# apt with a configuration of its own: the system's archives of this release as
# source entries, lists and downloads in the work folder; the system's apt stays as it is.
apt_options=(-o Dir::Etc::sourcelist=/dev/null -o Dir::Etc::sourceparts="$work/apt/sources"
  -o Dir::State::Lists="$work/apt/lists" -o Dir::Cache="$work/apt/cache")
write_source_entries() {
  local release file
  release=$(. /etc/os-release && echo "$VERSION_CODENAME")
  mkdir -p "$work/apt/sources" "$work/apt/lists/partial" "$work/apt/cache/archives/partial"
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*; do
    [ -f "$file" ] || continue
    case $file in
      # deb822: the stanzas of deb entries for this release (bookworm, bookworm-updates...).
      *.sources) awk -v release="$release" '
        function flush() { if (deb && ours) { sub(/Types:[^\n]*/, "Types: deb-src", stanza); print stanza } stanza = ""; deb = ours = 0 }
        /^[[:space:]]*$/ { flush(); next }
        { stanza = stanza $0 "\n" }
        $1 == "Types:" { for (i = 2; i <= NF; i++) if ($i == "deb") deb = 1 }
        $1 == "Suites:" { for (i = 2; i <= NF; i++) if ($i ~ "^" release "(-|$)") ours = 1 }
        END { flush() }' "$file" >"$work/apt/sources/${file##*/}" ;;
      # One line an entry: "deb [options] URI suite components".
      *.list) sed -nE "s/^deb((\s+\[[^]]*\])?\s+\S+\s+$release(-\S+)?\s)/deb-src\1/p" "$file" \
        >"$work/apt/sources/${file##*/}" ;;
    esac
  done
}

# The version this machine has; where the archive no longer serves that one's
# source, the newest the release still has.
fetch_source() {
  local package=$1 version
  for version in "${wanted[$package]}" $(apt-cache "${apt_options[@]}" showsrc --only-source "$package" |
      sed -n 's/^Version: //p' | sort -rV); do
    if apt-get "${apt_options[@]}" source -q "$package=$version"; then
      echo "$package $version" >>"$prefix/source-versions.txt"
      return
    fi
  done
  return 1
}

fetch_sources() {
  write_source_entries
  apt-get "${apt_options[@]}" update -q
  rm -rf "$work/src" "$prefix/source-versions.txt"
  mkdir -p "$work/src" "$prefix"
  cd "$work/src"
  for package in pcre2 curl qt6-base; do fetch_source "$package"; done
}

# ccache keys on paths below its base folder relative to the build folder, so a new
# key's build (a new folder) still finds the earlier one's objects; the sloppiness
# lets it cache Qt's precompiled headers.
export CCACHE_BASEDIR=$cache CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
cmake_build() {
  local name=$1
  shift
  cmake -S "$(echo "$work/src/$name"-*/)" -B "$work/build-$name" -G Ninja --toolchain "$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=ON \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache "$@"
  cmake --build "$work/build-$name" -j2
  cmake --install "$work/build-$name"
}

build_pcre2() {
  cmake_build pcre2 -DBUILD_STATIC_LIBS=OFF -DPCRE2_BUILD_PCRE2_8=ON -DPCRE2_SUPPORT_JIT=ON \
    -DPCRE2_SUPPORT_UNICODE=ON -DPCRE2_BUILD_PCRE2GREP=OFF -DPCRE2_BUILD_TESTS=OFF
}

# HTTP and HTTPS only, TLS by Windows' own Schannel (and its certificate store);
# ENABLE_UNICODE makes curl read the file names it is given as UTF-8.
build_curl() {
  cmake_build curl -DHTTP_ONLY=ON -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DENABLE_IPV6=ON \
    -DENABLE_UNICODE=ON -DCURL_ZLIB=ON -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBPSL=OFF \
    -DUSE_LIBIDN2=OFF -DUSE_NGHTTP2=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF \
    -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF
}

# Core, Gui, Widgets and Test (the window's tests use QTest), the windows,
# offscreen and minimal platforms and the windowsvista style. Accessibility stays
# (screen readers reach the window through UI Automation). Every other module is
# off. OpenGL is off through INPUT_opengl, which also turns off the dynamic OpenGL
# that the windows platform otherwise keeps (FEATURE_opengl=OFF alone leaves it
# half on and the platform does not compile); widgets draw with GDI. Direct2D 1.1
# is off, which leaves out the direct2d platform (a second build of the windows
# one); Direct2D itself stays, since Qt 6.4 builds its DirectWrite font engine only
# with it and the windows platform needs that engine.
# Debian's source lacks 3rdparty/wintab (tablets) and zlib comes from mingw's zlib1.dll.
build_qtbase() {
  cmake_build qt6-base -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake" \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DINPUT_opengl=no -DFEATURE_vulkan=OFF \
    -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_printsupport=OFF -DFEATURE_dbus=OFF \
    -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_direct2d1_1=OFF -DFEATURE_tabletevent=OFF \
    -DFEATURE_jpeg=OFF -DFEATURE_zstd=OFF -DFEATURE_system_zlib=ON \
    -DFEATURE_androiddeployqt=OFF -DFEATURE_windeployqt=OFF
}

# The compiler's and zlib's DLLs beside the libraries', so that the prefix's bin/ is
# all a program built against it needs on its path.
copy_runtime() {
  cp -u /usr/x86_64-w64-mingw32/lib/{zlib1,libwinpthread-1}.dll \
    "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)" \
    "$(x86_64-w64-mingw32-g++-posix -print-file-name=libgcc_s_seh-1.dll)" "$prefix/bin/"
}

start=$SECONDS
step sources fetch_sources
step pcre2 build_pcre2
step curl build_curl
step qtbase build_qtbase
step runtime copy_runtime
touch "$prefix/.complete"
rm -rf "$work"
echo "total: $((SECONDS - start)) s; versions: $(paste -sd ' ' "$prefix/source-versions.txt")"
echo "$prefix"

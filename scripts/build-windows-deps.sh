#!/usr/bin/env bash
# Builds the libraries Ondolin needs for 64-bit Windows (PCRE2, libcurl and Qt's
# Core, Gui and Widgets) with mingw-w64, from the sources of this machine's own
# Debian packages, into a prefix in the user's cache (scripts/lib/cached-build.sh:
# the prefix is named by a key of what decides the build, so a second run finds it
# and returns at once). The last line printed is the prefix:
#   prefix=$(scripts/build-windows-deps.sh | tail -n 1)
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
source "$repo/scripts/lib/cached-build.sh"
source "$repo/scripts/lib/debian-source.sh"

fetch_sources() {
  rm -rf "$work/src"
  mkdir -p "$work/src"
  cd "$work/src"
  fetch_debian_sources "$work/apt" "pcre2=${wanted[pcre2]}" "curl=${wanted[curl]}" \
    "qt6-base=${wanted[qt6-base]}" >"$prefix/source-versions.txt"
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
  cmake --build "$work/build-$name" -j"$jobs"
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
# Of Gui and Widgets, what no window of ours shows is off too: the graphics view,
# the file, font, colour and date pickers, the rich text formats, PDF, and the
# image formats but PNG, ICO and XPM (the windows platform's cursors). FreeType
# stays for the offscreen platform, the system tray for a balloon.
build_qtbase() {
  cmake_build qt6-base -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake" \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DINPUT_opengl=no -DFEATURE_vulkan=OFF \
    -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_printsupport=OFF -DFEATURE_dbus=OFF \
    -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_direct2d1_1=OFF -DFEATURE_tabletevent=OFF \
    -DFEATURE_jpeg=OFF -DFEATURE_zstd=OFF -DFEATURE_system_zlib=ON \
    -DFEATURE_androiddeployqt=OFF -DFEATURE_windeployqt=OFF \
    -DFEATURE_graphicsview=OFF -DFEATURE_graphicseffect=OFF -DFEATURE_filedialog=OFF \
    -DFEATURE_fontdialog=OFF -DFEATURE_colordialog=OFF -DFEATURE_fontcombobox=OFF \
    -DFEATURE_calendarwidget=OFF -DFEATURE_datetimeedit=OFF -DFEATURE_mdiarea=OFF \
    -DFEATURE_wizard=OFF -DFEATURE_dial=OFF -DFEATURE_lcdnumber=OFF -DFEATURE_undoview=OFF \
    -DFEATURE_undogroup=OFF -DFEATURE_splashscreen=OFF -DFEATURE_keysequenceedit=OFF \
    -DFEATURE_columnview=OFF -DFEATURE_syntaxhighlighter=OFF -DFEATURE_textodfwriter=OFF \
    -DFEATURE_textmarkdownreader=OFF -DFEATURE_textmarkdownwriter=OFF -DFEATURE_pdf=OFF \
    -DFEATURE_movie=OFF -DFEATURE_gif=OFF -DFEATURE_imageformat_bmp=OFF \
    -DFEATURE_imageformat_ppm=OFF -DFEATURE_imageformat_xbm=OFF \
    -DFEATURE_sessionmanager=OFF
}

# The compiler's and zlib's DLLs beside the libraries', so that the prefix's bin/ is
# all a program built against it needs on its path.
copy_runtime() {
  cp -u /usr/x86_64-w64-mingw32/lib/{zlib1,libwinpthread-1}.dll \
    "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)" \
    "$(x86_64-w64-mingw32-g++-posix -print-file-name=libgcc_s_seh-1.dll)" "$prefix/bin/"
}

key=$( { cat "$toolchain"; echo "$versions"
  dpkg-query -W -f='${Version}\n' g++-mingw-w64-x86-64-posix libz-mingw-w64-dev; } | cache_key)
open_cached_build windows-deps "$key"
step sources fetch_sources
step pcre2 build_pcre2
step curl build_curl
step qtbase build_qtbase
step runtime copy_runtime
close_cached_build

#!/usr/bin/env bash
# Builds ffmpeg.exe and ffprobe.exe for 64-bit Windows with mingw-w64 from the source
# of this machine's own Debian ffmpeg, for the recorder's tests under Wine. Only what
# a recording of the demo service takes is in: the HLS playlist and its MPEG-TS
# segments over HTTP or HTTPS (Schannel), AES-128 segments (the crypto protocol),
# the AAC copied into an .m4a, the progress pipe, and ffprobe reading the .m4a back.
# The prefix lives in the user's cache as the libraries' does
# (scripts/lib/cached-build.sh), so a second run returns at once. The last line
# printed is the prefix:
#   prefix=$(scripts/build-windows-ffmpeg.sh | tail -n 1)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)

"$repo/scripts/install-deps.sh" dpkg-dev ccache gcc-mingw-w64-x86-64-posix

version=$(dpkg-query -W -f='${source:Version}' ffmpeg)
source "$repo/scripts/lib/cached-build.sh"
source "$repo/scripts/lib/debian-source.sh"

fetch_source() {
  rm -rf "$work/src"
  mkdir -p "$work/src"
  cd "$work/src"
  fetch_debian_sources "$work/apt" "ffmpeg=$version" >"$prefix/source-versions.txt"
}

# Static programs with Windows' own threads and TLS, nothing found by itself on the
# build machine, no assembly (speed does not matter for a test's short clips).
configure_ffmpeg() {
  rm -rf "$work/build"
  mkdir -p "$work/build"
  cd "$work/build"
  "$(echo "$work"/src/ffmpeg-*/)configure" --prefix="$prefix" \
    --enable-cross-compile --target-os=mingw32 --arch=x86_64 \
    --cross-prefix=x86_64-w64-mingw32- --cc="ccache x86_64-w64-mingw32-gcc-posix" \
    --pkg-config=false --extra-ldflags=-static --enable-static --disable-shared \
    --disable-autodetect --enable-w32threads --enable-schannel \
    --disable-x86asm --disable-debug --disable-doc --disable-ffplay \
    --disable-avdevice --disable-swscale --disable-postproc \
    --disable-everything \
    --enable-protocol=file,pipe,tcp,http,tls,https,crypto \
    --enable-demuxer=hls,mpegts,aac,mov \
    --enable-muxer=ipod,mp4 \
    --enable-parser=aac \
    --enable-decoder=aac \
    --enable-bsf=aac_adtstoasc
}

make_ffmpeg() {
  make -C "$work/build" -j"$jobs"
  make -C "$work/build" install
}

export CCACHE_BASEDIR=$cache
key=$( { echo "$version"; dpkg-query -W -f='${Version}\n' gcc-mingw-w64-x86-64-posix; } | cache_key)
open_cached_build windows-ffmpeg "$key"
step source fetch_source
step configure configure_ffmpeg
step build make_ffmpeg
close_cached_build

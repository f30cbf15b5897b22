#!/usr/bin/env bash
# Builds ffmpeg.exe and ffprobe.exe for 64-bit Windows with mingw-w64 from the source
# of this machine's own Debian ffmpeg, for the recorder's tests under Wine. Only what
# a recording of the demo service takes is in: the HLS playlist and its MPEG-TS
# segments over HTTP or HTTPS (Schannel), the AAC copied into an .m4a, the progress
# pipe, and ffprobe reading the .m4a back. The prefix lives in the user's cache,
# named by a key of the source version, the compiler and the scripts that build it,
# so a second run returns at once. The last line printed is the prefix:
#   prefix=$(scripts/build-windows-ffmpeg.sh | tail -n 1)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)

"$repo/scripts/install-deps.sh" dpkg-dev ccache gcc-mingw-w64-x86-64-posix

version=$(dpkg-query -W -f='${source:Version}' ffmpeg)
key=$( { cat "$0" "$repo/scripts/debian-source.sh"; echo "$version"
  dpkg-query -W -f='${Version}\n' gcc-mingw-w64-x86-64-posix; } | sha256sum | cut -c1-16)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/ondolin
prefix=$cache/windows-ffmpeg-$key
work=$prefix.work
# One build of a key at a time: a second caller waits for the first and finds its prefix.
mkdir -p "$cache"
exec 9>"$prefix.lock"
flock 9
if [ -e "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi
rm -rf "$work"
mkdir -p "$work/src" "$work/build" "$prefix"

log=
trap '[ $? -eq 0 ] || [ -z "$log" ] || { tail -n 40 "$log"; echo "Failed; the whole log: $log" >&2; }' EXIT
step() {
  local name=$1 start=$SECONDS
  shift
  log=$work/$name.log
  "$@" >"$log" 2>&1
  log=
  echo "$name: $((SECONDS - start)) s"
}

fetch_source() {
  cd "$work/src"
  "$repo/scripts/debian-source.sh" "$work/apt" "ffmpeg=$version" >"$prefix/source-versions.txt"
}

# Static programs with Windows' own threads and TLS, nothing found by itself on the
# build machine, no assembly (speed does not matter for a test's short clips).
configure_ffmpeg() {
  cd "$work/build"
  "$(echo "$work"/src/ffmpeg-*/)configure" --prefix="$prefix" \
    --enable-cross-compile --target-os=mingw32 --arch=x86_64 \
    --cross-prefix=x86_64-w64-mingw32- --cc="ccache x86_64-w64-mingw32-gcc-posix" \
    --pkg-config=false --extra-ldflags=-static --enable-static --disable-shared \
    --disable-autodetect --enable-w32threads --enable-schannel \
    --disable-x86asm --disable-debug --disable-doc --disable-ffplay \
    --disable-avdevice --disable-swscale --disable-postproc \
    --disable-everything \
    --enable-protocol=file,pipe,tcp,http,tls,https \
    --enable-demuxer=hls,mpegts,aac,mov \
    --enable-muxer=ipod,mp4 \
    --enable-parser=aac \
    --enable-decoder=aac \
    --enable-bsf=aac_adtstoasc
}

make_ffmpeg() {
  make -C "$work/build" -j2
  make -C "$work/build" install
}

export CCACHE_BASEDIR=$cache
start=$SECONDS
step source fetch_source
step configure configure_ffmpeg
step build make_ffmpeg
touch "$prefix/.complete"
rm -rf "$work"
echo "total: $((SECONDS - start)) s; version: $(cat "$prefix/source-versions.txt")"
echo "$prefix"

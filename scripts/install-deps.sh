#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Ondolin needs.
# Safe to run again: apt-get skips what is already there. Packages named as
# arguments are installed too (the clang and Windows scripts use that).
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev libgl-dev
  libcurl4-openssl-dev libssl-dev openssl ca-certificates
  rapidjson-dev libpcre2-dev libcpp-httplib-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  ffmpeg
  vlc-bin vlc-plugin-base libvlc5 libvlc-dev
  python3 python3-podcastparser python3-feedparser
  fonts-noto-cjk fonts-wine
  xvfb xauth
  librsvg2-bin help2man
  dbus-daemon playerctl
)
packages+=("$@")

missing_packages() {
  missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
}
missing_packages
[ ${#missing[@]} -eq 0 ] && exit 0
# The test command's steps may install side by side, and apt takes one at a time:
# each waits its turn, then installs what is still missing.
exec 8>"${TMPDIR:-/tmp}/ondolin-install-deps.lock"
flock 8
missing_packages
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"

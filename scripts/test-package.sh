#!/usr/bin/env bash
# The Debian package: makes it (scripts/package.sh), has lintian, the desktop entry's
# and the metadata's validators check it, then unpacks it into an empty folder and
# runs the unpacked programs from the desktop entry's command line against the demo
# service, in a home of their own: the settings come from the settings folder, a
# recording lands in the audio folder, and nothing reaches back into the build.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
./scripts/install-deps.sh lintian desktop-file-utils appstream file man-db
./scripts/package.sh
build="$repo/build-package"
deb=$(ls "$build"/ondolin_*.deb)

work=$(mktemp -d)
service=
program=
cleanup() {
  for process in $program $service; do kill "$process" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# Polls for up to 30 s.
wait_for() {
  for _ in $(seq 300); do eval "$1" 2>/dev/null && return 0; sleep 0.1; done
  return 1
}

echo "== lintian"
lintian --fail-on error --tag-display-limit 0 "$deb"

root="$work/unpacked"
dpkg-deb -x "$deb" "$root"
echo "== desktop entry and metadata"
desktop="$root/usr/share/applications/org.ondolin.Ondolin.desktop"
desktop-file-validate "$desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.ondolin.Ondolin.metainfo.xml"

echo "== nothing points into the build"
for binary in "$root"/usr/bin/*; do
  file "$binary" | grep -q "ELF 64-bit.*, stripped" || fail "$binary is no stripped program"
  ! readelf -d "$binary" | grep -qE "RPATH|RUNPATH" || fail "$binary has a library path"
done
! grep -rlF "$repo" "$root" || fail "these files name the source or build folder"

echo "== the unpacked recorder's help is its manual page's"
"$root/usr/bin/ondolin-record" --help >"$work/help.txt"
zcat "$root/usr/share/man/man1/ondolin-record.1.gz" | man --no-hyphenation -l - 2>/dev/null | tr -s ' \n' ' ' >"$work/man.txt"
while read -r word; do
  grep -qF -- "$word" "$work/man.txt" || fail "the manual page lacks '$word' of --help"
done < <(tr -s ' \n' '\n' <"$work/help.txt" | grep -E '^(--|[A-Z]{4,})' | sort -u)

echo "== the launcher's folders, against the demo service"
# The demo catalogue on free ports that the service takes itself: its documents
# name the streams' port.
"$build/src/service/ondolin-catalogue" --port 0 --stream-port 0 \
  --data "$build/demo-catalogue" --request-log "$work/requests.log" >"$work/service.log" 2>&1 &
service=$!
wait_for 'grep -q "^listening on" "$work/service.log"' ||
  fail "the demo service did not start: $(cat "$work/service.log")"
port=$(sed -n 's|^listening on https://localhost:\([0-9]*\).*|\1|p' "$work/service.log")

export HOME="$work/home" SSL_CERT_FILE="$build/certs/ca.pem" QT_QPA_PLATFORM=offscreen
unset XDG_CONFIG_HOME XDG_DATA_HOME
export XDG_RUNTIME_DIR="$work/runtime" PULSE_SERVER="unix:$work/no-sound-server"
mkdir -p "$HOME/.config/ondolin" "$XDG_RUNTIME_DIR" "$work/elsewhere"
chmod 700 "$XDG_RUNTIME_DIR"
settings="$HOME/.config/ondolin" audio="$HOME/Music/Ondolin"
echo "localhost:$port" >"$settings/cataloguehost.txt"
printf '^Short Test Clips$\n' >"$settings/keys.txt"  # one series of short episodes
cd "$work/elsewhere"

# The window, started as the desktop entry starts it: the start-up search takes the
# settings folder's keyword to its host and opens the one series it finds.
read -r -a command <<<"$(sed -n 's/^Exec=//p' "$desktop")"
"$root/usr/bin/${command[0]}" "${command[@]:1}" >"$work/window.log" 2>&1 &
program=$!
wait_for 'grep -q "series" "$work/requests.log"' ||
  fail "the window did not search with the settings folder's keys.txt: $(cat "$work/window.log")"
[ -d "$audio" ] || fail "the window did not make $audio"
kill "$program"
wait "$program" 2>/dev/null || true
program=

# The recorder, as its systemd unit runs it (with systemd's $$ as a plain $, and
# without the inhibitor where there is no logind): keys.txt's last episode into the
# audio folder.
unit="$root/usr/lib/systemd/user/ondolin-record.service"
INHIBIT=$(sed -n 's/^Environment="INHIBIT=\(.*\)"$/\1/p' "$unit")
export INHIBIT
script=$(sed -n "s/^ExecStart=\/bin\/sh -c '\(.*\)'$/\1/p" "$unit" | sed "s/\\$\\$/\$/g; s|/usr/bin/|$root/usr/bin/|g")
[ -n "$INHIBIT" ] && [ -n "$script" ] || fail "the unit's command line is not as expected"
sh -c "$script" || fail "the recorder failed"
ls "$audio"/*.m4a >/dev/null 2>&1 || fail "no recording in $audio"

# The recordings' feed, written by the unpacked recorder with the picture of its
# own data folder.
"$root/usr/bin/ondolin-record" feed --user-folders --base-url http://192.0.2.1/radio/ ||
  fail "the feed was not written"
cmp -s "$audio/feed.png" "$root/usr/share/ondolin/feed.png" ||
  fail "the feed's picture is not the package's"
[ "$(grep -c '<enclosure url="http://192.0.2.1/radio/' "$audio/feed.xml")" = 1 ] ||
  fail "the feed does not list the one recording: $(cat "$audio/feed.xml")"
[ -z "$(ls -A "$work/elsewhere")" ] || fail "something was written where the programs started"
echo "the package passed"

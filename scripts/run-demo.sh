#!/usr/bin/env bash
# Installs what is needed, builds, and opens Ondolin in demo/ against the demo
# catalogue service, which runs as long as the program does (unless it already ran
# before). demo/keys.txt's first keyword matches one series, so the program opens it
# and plays its last episode at start-up; recordings land in demo/.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
"$repo/scripts/install-deps.sh"
cmake -S "$repo" -B "$repo/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$repo/build" -j"$(nproc)"

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: set DISPLAY (or run under xvfb-run) to open the window." >&2
  exit 1
fi
# Trust the demo service's own certificate authority.
export SSL_CERT_FILE="$repo/build/certs/ca.pem"
cd "$repo/demo"
"$repo/scripts/with-demo-service.sh" "$repo/build" "$repo/build/ondolin"

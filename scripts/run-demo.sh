#!/usr/bin/env bash
# Installs what is needed, builds, starts the demo catalogue service (unless it
# already runs) and opens Ondolin against it in the current folder.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
"$repo/scripts/install-deps.sh"
cmake -S "$repo" -B "$repo/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$repo/build" -j"$(nproc)"

port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
if ! port_open 8443; then
  log="$repo/build/ondolin-catalogue.log"
  nohup "$repo/build/src/service/ondolin-catalogue" >"$log" 2>&1 &
  for _ in $(seq 50); do
    grep -q "^listening on" "$log" 2>/dev/null && break
    sleep 0.1
  done
  grep -q "^listening on" "$log" || { cat "$log" >&2; exit 1; }
  echo "demo catalogue service started (log: $log)"
fi

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: set DISPLAY (or run under xvfb-run) to open the window." >&2
  exit 1
fi
# Trust the demo service's own certificate authority.
export SSL_CERT_FILE="$repo/build/certs/ca.pem"
exec "$repo/build/ondolin"

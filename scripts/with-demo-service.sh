#!/usr/bin/env bash
# Runs a command while the demo catalogue service of the build folder listens:
#   with-demo-service.sh BUILD_DIR COMMAND [ARGUMENT...]
# Starts the service unless something already listens on its port, and stops the
# service it started when the command ends, however it ends; a service that was
# already running is left alone. ONDOLIN_DEMO_PORT and ONDOLIN_DEMO_STREAM_PORT
# choose the ports (8443 and 8480).
set -euo pipefail
build=$1
shift
port=${ONDOLIN_DEMO_PORT:-8443}
stream_port=${ONDOLIN_DEMO_STREAM_PORT:-8480}

port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
if ! port_open "$port"; then
  log="$build/ondolin-catalogue.log"
  "$build/src/service/ondolin-catalogue" --port "$port" --stream-port "$stream_port" >"$log" 2>&1 &
  service=$!
  trap 'kill "$service" 2>/dev/null; wait "$service" 2>/dev/null || true' EXIT
  for _ in $(seq 300); do
    grep -q "^listening on" "$log" 2>/dev/null && break
    kill -0 "$service" 2>/dev/null || break
    sleep 0.1
  done
  grep -q "^listening on" "$log" || {
    echo "the demo catalogue service did not start:" >&2
    cat "$log" >&2
    exit 1
  }
  echo "demo catalogue service started (log: $log)"
fi
"$@"

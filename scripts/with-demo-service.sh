#!/usr/bin/env bash
# Runs a command while the demo catalogue service of the build folder listens:
#   with-demo-service.sh BUILD_DIR COMMAND [ARGUMENT...]
# Starts the service unless something already listens on its port, and stops the
# service it started when the command ends, however it ends; a service that was
# already running is left alone. ONDOLIN_DEMO_PORT and ONDOLIN_DEMO_STREAM_PORT
# choose the ports (8443 and 8480); 0 has the service take a free port, and the
# command finds the ports it took in those two variables.
set -euo pipefail
build=$1
shift
export ONDOLIN_DEMO_PORT=${ONDOLIN_DEMO_PORT:-8443}
export ONDOLIN_DEMO_STREAM_PORT=${ONDOLIN_DEMO_STREAM_PORT:-8480}

port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
if [ "$ONDOLIN_DEMO_PORT" = 0 ] || ! port_open "$ONDOLIN_DEMO_PORT"; then
  # A log of this start's own, there before the service: a log shared between
  # starts still held the last start's "listening" line until the service's own
  # redirection emptied it, and the wait below took that line for this start's.
  log=$(mktemp "$build/ondolin-catalogue.XXXXXX.log")
  "$build/src/service/ondolin-catalogue" --port "$ONDOLIN_DEMO_PORT" \
    --stream-port "$ONDOLIN_DEMO_STREAM_PORT" >"$log" 2>&1 &
  service=$!
  trap 'kill "$service" 2>/dev/null || true; wait "$service" 2>/dev/null || true; rm -f "$log"' EXIT
  for _ in $(seq 300); do
    grep -q "^listening on" "$log" && break
    kill -0 "$service" 2>/dev/null || break
    sleep 0.1
  done
  listening=$(grep -m 1 "^listening on" "$log") || {
    if kill -0 "$service" 2>/dev/null; then
      ended="it did not listen within 30 s"
    else
      status=0
      wait "$service" || status=$?
      if [ "$status" -gt 128 ]; then
        ended="it was ended by signal $((status - 128)) (SIG$(kill -l "$status"))"
      else
        ended="it exited with status $status"
      fi
    fi
    echo "the demo catalogue service did not start: $ended; its output:" >&2
    cat "$log" >&2
    exit 1
  }
  # "listening on https://localhost:PORT (streams on http://127.0.0.1:PORT)"
  ONDOLIN_DEMO_PORT=$(sed -n 's|^listening on https://[^ ]*:\([0-9]*\).*|\1|p' <<<"$listening")
  ONDOLIN_DEMO_STREAM_PORT=$(sed -n 's|.*streams on http://[^ ]*:\([0-9]*\).*|\1|p' <<<"$listening")
  echo "demo catalogue service started on port $ONDOLIN_DEMO_PORT (log: $log)"
fi
"$@"

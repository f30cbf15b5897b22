#!/usr/bin/env bash
# scripts/with-demo-service.sh stops the service it started when the command ends
# (normally, with a failure, or killed), and leaves alone one that already ran.
#   with_demo_service_test.sh REPO BUILD_DIR
set -uo pipefail
repo=$1
build=$2
script="$repo/scripts/with-demo-service.sh"
work=$(mktemp -d)
own_service=
cleanup() {
  [ -n "$own_service" ] && kill "$own_service" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}
port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
export ONDOLIN_DEMO_PORT=$(free_port) ONDOLIN_DEMO_STREAM_PORT=$(free_port)
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Waits up to 5 s for the port to close; the service may take a moment to go.
closes() {
  for _ in $(seq 50); do port_open "$1" || return 0; sleep 0.1; done
  return 1
}

check_stopped_after() {
  local what=$1 expected_status=$2
  shift 2
  "$@" >"$work/out" 2>&1
  local status=$?
  [ "$status" -eq "$expected_status" ] || fail "$what: status $status, not $expected_status: $(cat "$work/out")"
  closes "$ONDOLIN_DEMO_PORT" || fail "$what: the service still listens"
}

port_check="(exec 3<>/dev/tcp/127.0.0.1/$ONDOLIN_DEMO_PORT)"
check_stopped_after "command ends" 0 "$script" "$build" bash -c "$port_check"
check_stopped_after "command fails" 3 "$script" "$build" bash -c "$port_check && exit 3"

# The script is told to end while the command runs: the service stops too, at the
# latest when the command ends.
"$script" "$build" bash -c "$port_check && touch '$work/running' && sleep 2" \
  >"$work/killed.out" 2>&1 &
runner=$!
for _ in $(seq 100); do [ -e "$work/running" ] && break; sleep 0.1; done
[ -e "$work/running" ] || fail "killed: the command never ran: $(cat "$work/killed.out")"
kill -TERM "$runner"
wait "$runner"
closes "$ONDOLIN_DEMO_PORT" || fail "killed: the service still listens"

# A service that already runs is used and left running.
"$build/src/service/ondolin-catalogue" --port "$ONDOLIN_DEMO_PORT" \
  --stream-port "$ONDOLIN_DEMO_STREAM_PORT" >"$work/own.log" 2>&1 &
own_service=$!
for _ in $(seq 50); do grep -q "^listening on" "$work/own.log" && break; sleep 0.1; done
"$script" "$build" true >/dev/null 2>&1 || fail "already running: the script failed"
kill -0 "$own_service" 2>/dev/null && port_open "$ONDOLIN_DEMO_PORT" ||
  fail "already running: the service that ran before was stopped"

[ "$failures" -eq 0 ] && echo "all cases passed"
exit $((failures > 0))

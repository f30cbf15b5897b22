#!/usr/bin/env bash
# scripts/with-demo-service.sh stops the service it started when the command ends
# (normally, with a failure, or killed), leaves alone one that already ran, and
# says how a service that ended before it listened ended.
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

port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
# Free ports that the service takes itself, so that nothing else can take them
# between their choice and the service's start.
export ONDOLIN_DEMO_PORT=0 ONDOLIN_DEMO_STREAM_PORT=0
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Waits up to 5 s for the port to close; the service may take a moment to go.
closes() {
  for _ in $(seq 50); do port_open "$1" || return 0; sleep 0.1; done
  return 1
}

# The command the script runs: notes the port it was given in $work/port, then
# connects to it.
port_check='echo "$ONDOLIN_DEMO_PORT" >"$0" && (exec 3<>"/dev/tcp/127.0.0.1/$ONDOLIN_DEMO_PORT")'

check_stopped_after() {
  local what=$1 expected_status=$2 command=$3
  rm -f "$work/port"
  "$script" "$build" bash -c "$command" "$work/port" >"$work/out" 2>&1
  local status=$?
  [ "$status" -eq "$expected_status" ] || fail "$what: status $status, not $expected_status: $(cat "$work/out")"
  [ -s "$work/port" ] || { fail "$what: the command was not given the port"; return; }
  closes "$(cat "$work/port")" || fail "$what: the service still listens"
}

check_stopped_after "command ends" 0 "$port_check"
check_stopped_after "command fails" 3 "$port_check && exit 3"

# The script is told to end while the command runs: the service stops too.
rm -f "$work/port"
"$script" "$build" bash -c "$port_check && touch '$work/running' && sleep 2" "$work/port" \
  >"$work/killed.out" 2>&1 &
runner=$!
for _ in $(seq 100); do [ -e "$work/running" ] && break; sleep 0.1; done
if [ -e "$work/running" ]; then
  kill -TERM "$runner"
  wait "$runner"
  closes "$(cat "$work/port")" || fail "killed: the service still listens"
else
  fail "killed: the command never ran: $(cat "$work/killed.out")"
fi

# A service that already runs is used and left running.
"$build/src/service/ondolin-catalogue" --port 0 --stream-port 0 >"$work/own.log" 2>&1 &
own_service=$!
for _ in $(seq 300); do
  grep -q "^listening on" "$work/own.log" && break
  kill -0 "$own_service" 2>/dev/null || break
  sleep 0.1
done
own_port=$(sed -n 's|^listening on https://localhost:\([0-9]*\).*|\1|p' "$work/own.log")
own_stream_port=$(sed -n 's|.*streams on http://127.0.0.1:\([0-9]*\).*|\1|p' "$work/own.log")
if [ -z "$own_port" ] || [ -z "$own_stream_port" ]; then
  fail "already running: the test's own service did not start: $(cat "$work/own.log")"
else
  ONDOLIN_DEMO_PORT=$own_port "$script" "$build" bash -c "$port_check" "$work/port" \
    >"$work/out" 2>&1 || fail "already running: the script failed: $(cat "$work/out")"
  ! grep -q "service started" "$work/out" || fail "already running: the script started another"
  kill -0 "$own_service" 2>/dev/null && port_open "$own_port" ||
    fail "already running: the service that ran before was stopped"

  # A service that ends before it listens (its stream port taken by the one that
  # runs) fails the script, which says how it ended and shows what it wrote.
  ONDOLIN_DEMO_STREAM_PORT=$own_stream_port "$script" "$build" true >"$work/out" 2>&1
  status=$?
  [ "$status" -eq 1 ] && grep -q "did not start: it exited with status 3" "$work/out" &&
    grep -q "cannot listen on stream port $own_stream_port" "$work/out" ||
    fail "stream port taken: status $status: $(cat "$work/out")"
fi

# The same for a service ended by a signal before it listens, here a stand-in that
# ends itself.
fake="$work/fake-build"
mkdir -p "$fake/src/service"
printf '#!/bin/sh\necho starting\nkill -TERM $$\n' >"$fake/src/service/ondolin-catalogue"
chmod +x "$fake/src/service/ondolin-catalogue"
"$script" "$fake" true >"$work/out" 2>&1
status=$?
[ "$status" -eq 1 ] && grep -q "did not start: it was ended by signal 15 (SIGTERM)" "$work/out" &&
  grep -q "^starting$" "$work/out" || fail "ended by a signal: status $status: $(cat "$work/out")"
left=$(find "$fake" -maxdepth 1 -name "*.log")
[ -z "$left" ] || fail "ended by a signal: its log was left behind: $left"

[ "$failures" -eq 0 ] && echo "all cases passed"
exit $((failures > 0))

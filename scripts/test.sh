#!/usr/bin/env bash
# Every test, as CI runs them: each generated file's rule alone, the Linux build and
# its tests, the Debian package, the same tests under ASan and UBSan, the Windows
# build and its installer under Wine, and a short run of every fuzz target. Each
# step installs what it needs first, and is named before it runs and timed after.
set -euo pipefail
cd "$(dirname "$0")/.."

start=$SECONDS
run_step() {
  local step_start=$SECONDS
  echo "=== $1: started at $(date +%T), $(nproc) cores"
  "./scripts/$1.sh" "${@:2}"
  echo "=== $1: passed in $((SECONDS - step_start)) s"
}

./scripts/install-deps.sh
# From nothing, the Windows libraries and ffmpeg take longest of all. They build from
# the start, below the other steps' work (each takes only the cores the others
# leave idle), and the Windows step waits for them.
# Each runs in a session of its own, so that it ends with the command whichever way
# that ends (a later run goes on where it stopped). The kernel weighs a session's
# processes as one group, apart from their nice values, so the group is niced too.
background=()
for build in build-windows-deps build-windows-ffmpeg; do
  setsid bash -c 'echo 19 >/proc/self/autogroup 2>/dev/null || true; exec "$@"' \
    bash "./scripts/$build.sh" >/dev/null &
  background+=($!)
done
trap 'for group in "${background[@]}"; do kill -- "-$group" 2>/dev/null || true; done' EXIT
run_step test-build-rules
run_step test-linux
run_step test-package
run_step test-sanitized
run_step test-windows
run_step test-installer
run_step fuzz --short
echo "=== every step passed in $((SECONDS - start)) s"

#!/usr/bin/env bash
# Builds each file that a rule of ours generates (icons, manual pages, certificates,
# the demo data...) alone, from a fresh configuration, running only that rule and
# the rules it names as its inputs, so that a rule leaning on one it does not name
# (writing into a folder that another rule happens to make first) fails here,
# whatever order a parallel build would pick. The Makefiles are the generator the
# other scripts use (Ninja makes every output's folder by itself).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every rule runs in the same folder, since the Makefiles name it by its full path;
# a pristine copy puts it back as it was before each one.
base=$work/build
cmake -S "$repo" -B "$base" -DCMAKE_BUILD_TYPE=Release -DONDOLIN_BUILD_BENCH=OFF >/dev/null
# The programs that a rule runs (help2man runs the recorder) are built first:
# compiling them does not touch the rules' folders.
make -C "$base" -j"$(nproc)" ondolin-record >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
[ ! -e "$base/packaging" ] || { echo "building the recorder made packaging/ already" >&2; exit 1; }
cp -a "$base" "$work/pristine"

# A rule of ours is one that announces itself in blue, as CMake's Makefiles do for
# custom commands; its target is the line before, as "OUTPUT: INPUT".
cd "$work/pristine"
mapfile -t rules < <(find . -name build.make -printf '%P\n' | sort | while read -r makefile; do
  grep -B1 -e 'cmake_echo_color.*--blue' "$makefile" | sed -n 's/^\([^[:space:]#]*\): .*/\1/p' |
    grep -v 'CMakeFiles/' | sort -u | sed "s|^|$makefile |"
done)
[ ${#rules[@]} -gt 0 ] || { echo "the build lists no generated files" >&2; exit 1; }

failed=0
for rule in "${rules[@]}"; do
  read -r makefile output <<<"$rule"
  [ -e "$work/pristine/$output" ] && continue  # made with the recorder, by its own rule
  rm -rf "$base"
  cp -a "$work/pristine" "$base"
  if make -C "$base" -f "$makefile" "$output" >"$work/log" 2>&1; then
    echo "built alone: $output"
  else
    echo "FAILED alone: $output" >&2
    tail -n 5 "$work/log" >&2
    failed=1
  fi
done
exit $failed

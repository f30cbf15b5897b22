#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ (apart from the g++ build)
# and runs each for a while, one a core side by side, so that each has its whole
# time on a core of its own. Any crash, sanitizer report, hang or broken promise
# (see fuzz/fuzz_checks.h) fails the run; the input that caused it is kept in
# build-fuzz/findings/.
#
#   scripts/fuzz.sh --short            30 seconds per target (what CI runs)
#   scripts/fuzz.sh SECONDS [TARGET..] SECONDS per target, all targets or those named
#
# New inputs the fuzzer finds go to build-fuzz/corpus/TARGET; the seeds in
# fuzz/corpus/TARGET are only read.
set -euo pipefail
cd "$(dirname "$0")/.."

case "${1:-}" in
  --short) seconds=30 ;;
  '' | *[!0-9]*)
    echo "usage: $0 --short | SECONDS [TARGET...]" >&2
    exit 2
    ;;
  *) seconds=$1 ;;
esac
shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(document_cursor_fuzzer corner_search_fuzzer
  episode_list_fuzzer broadcast_seconds_fuzzer keyword_pattern_fuzzer local_files_fuzzer
  recorder_outputs_fuzzer media_playlist_fuzzer)

./scripts/install-clang-deps.sh
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DONDOLIN_FUZZ=ON -DONDOLIN_BUILD_TESTS=OFF -DONDOLIN_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]}"

export UBSAN_OPTIONS=print_stacktrace=1
# The local files target writes three files for every input: in memory that runs
# tens of times faster than on disk.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
fuzz_target() {
  local target=$1 work="build-fuzz/corpus/$1" findings="build-fuzz/findings" log="build-fuzz/$1.log"
  local dictionary=() runs
  mkdir -p "$work" "$findings"
  case "$target" in
    document_cursor_fuzzer | corner_search_fuzzer | episode_list_fuzzer)
      dictionary=(-dict=fuzz/catalogue.dict) ;;
    media_playlist_fuzzer) dictionary=(-dict=fuzz/playlist.dict) ;;
  esac
  if "build-fuzz/fuzz/$target" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/$target-" "${dictionary[@]}" \
    "$work" "fuzz/corpus/$target" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "$target: $runs runs in ${seconds} s, nothing found"
  else
    echo "$target: FAILED (log: $log)" >&2
    grep -A40 -m1 -E '^==[0-9]+==|runtime error|ERROR: libFuzzer|is not valid UTF-8' "$log" >&2 || tail -40 "$log" >&2
    return 1
  fi
}

declare -A running=()  # pid -> target
failed=()
finish_one() {
  local pid status=0
  wait -n -p pid "${!running[@]}" || status=$?
  [ "$status" -eq 0 ] || failed+=("${running[$pid]}")
  unset "running[$pid]"
}
for target in "${targets[@]}"; do
  [ ${#running[@]} -lt "$(nproc)" ] || finish_one
  fuzz_target "$target" &
  running[$!]=$target
done
while [ ${#running[@]} -gt 0 ]; do finish_one; done
echo "fuzz: $((${#targets[@]} - ${#failed[@]})) passed, ${#failed[@]} failed"
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]}" >&2
  exit 1
fi

# Sourced by the scripts that build something once into the user's cache: the
# build's prefix named by a key of what decides its output, one build of a key at a
# time, and steps that log to files of their own and are marked done, so that a run
# broken off goes on where it stopped. The build runs below other work on the
# machine (nice, idle I/O) with every core, so that neither the machine's load nor
# its size changes the key.

jobs=$(nproc)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/ondolin
renice -n 19 -p $$ >/dev/null
ionice -c3 -p $$ 2>/dev/null || true

# The key hashes what the caller writes to standard input (source versions, the
# compiler's version, a toolchain file) and the text of every function defined so
# far, as bash keeps it: the build's options and steps, without their comments.
cache_key() {
  { cat; declare -f; } | sha256sum | cut -c1-16
}

# Opens the cached build NAME-KEY: sets prefix and work, waits for another
# run building the same key, and ends the script printing the prefix when a run
# has already completed it.
open_cached_build() {
  prefix=$cache/$1-$2
  work=$prefix.work
  mkdir -p "$cache"
  exec 9>"$prefix.lock"
  flock 9
  if [ -e "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
  fi
  mkdir -p "$work" "$prefix"
  build_start=$SECONDS
  step_log=
  trap '[ $? -eq 0 ] || [ -z "$step_log" ] || { tail -n 40 "$step_log" >&2; echo "Failed; the whole log: $step_log" >&2; }' EXIT
}

# step NAME COMMAND...: runs the command once per build, its output in NAME.log. What
# a build says of its steps goes to standard error, where a caller that reads the
# prefix from standard output still shows it.
step() {
  local name=$1 start=$SECONDS
  shift
  if [ -e "$work/$name.done" ]; then echo "${prefix##*/} $name: done in an earlier run" >&2; return; fi
  echo "${prefix##*/} $name: started at $(date +%T)" >&2
  step_log=$work/$name.log
  "$@" >"$step_log" 2>&1
  step_log=
  touch "$work/$name.done"
  echo "${prefix##*/} $name: $((SECONDS - start)) s" >&2
}

# Marks the build complete and prints its time and the versions fetched, and last,
# on standard output, the prefix.
close_cached_build() {
  touch "$prefix/.complete"
  rm -rf "$work"
  echo "${prefix##*/}: $((SECONDS - build_start)) s with $jobs jobs;" \
    "$(paste -sd ' ' "$prefix/source-versions.txt")" >&2
  echo "$prefix"
}

#!/usr/bin/env bash
# Fetches the source packages of this machine's own Debian release into the current
# folder, with an apt configuration of its own (its own sources list holding deb-src
# entries for the system's archives of this release, its own lists and downloads in
# APT_FOLDER), leaving the system's apt as it is. Each PACKAGE=VERSION is fetched at
# that version, or, where the archive no longer serves its source, at the newest the
# release still has. Prints "package version" for each, as fetched.
#   scripts/debian-source.sh APT_FOLDER PACKAGE=VERSION...
# scripts/build-windows-deps.sh holds the same steps; it should call this script the
# next time its cache is rebuilt anyway (an edit there changes its cache's key).
set -euo pipefail
apt_folder=$1
shift

apt_options=(-o Dir::Etc::sourcelist=/dev/null -o Dir::Etc::sourceparts="$apt_folder/sources"
  -o Dir::State::Lists="$apt_folder/lists" -o Dir::Cache="$apt_folder/cache")

write_source_entries() {
  local release file
  release=$(. /etc/os-release && echo "$VERSION_CODENAME")
  mkdir -p "$apt_folder/sources" "$apt_folder/lists/partial" "$apt_folder/cache/archives/partial"
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*; do
    [ -f "$file" ] || continue
    case $file in
      # deb822: the stanzas of deb entries for this release (bookworm, bookworm-updates...).
      *.sources) awk -v release="$release" '
        function flush() { if (deb && ours) { sub(/Types:[^\n]*/, "Types: deb-src", stanza); print stanza } stanza = ""; deb = ours = 0 }
        /^[[:space:]]*$/ { flush(); next }
        { stanza = stanza $0 "\n" }
        $1 == "Types:" { for (i = 2; i <= NF; i++) if ($i == "deb") deb = 1 }
        $1 == "Suites:" { for (i = 2; i <= NF; i++) if ($i ~ "^" release "(-|$)") ours = 1 }
        END { flush() }' "$file" >"$apt_folder/sources/${file##*/}" ;;
      # One line an entry: "deb [options] URI suite components".
      *.list) sed -nE "s/^deb((\s+\[[^]]*\])?\s+\S+\s+$release(-\S+)?\s)/deb-src\1/p" "$file" \
        >"$apt_folder/sources/${file##*/}" ;;
    esac
  done
}

fetch_source() {
  local package=$1 wanted=$2 version
  for version in "$wanted" $(apt-cache "${apt_options[@]}" showsrc --only-source "$package" |
      sed -n 's/^Version: //p' | sort -rV); do
    if apt-get "${apt_options[@]}" source -q "$package=$version" >&2; then
      echo "$package $version"
      return
    fi
  done
  echo "No source of $package in this release's archives" >&2
  return 1
}

write_source_entries
apt-get "${apt_options[@]}" update -q >&2
for wanted in "$@"; do fetch_source "${wanted%%=*}" "${wanted#*=}"; done

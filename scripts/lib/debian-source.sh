# Sourced by the scripts that build from the sources of this machine's own Debian
# packages. fetch_debian_sources APT_FOLDER PACKAGE=VERSION... fetches each package's
# source into the current folder, at that version or, where the archive no longer
# serves that one's source, at the newest the release still has, and prints
# "package version" for each as fetched. It uses an apt configuration of its own
# (deb-src entries for the system's archives of this release, lists and downloads
# in APT_FOLDER), leaving the system's apt as it is.

fetch_debian_sources() {
  local apt_folder=$1 wanted
  shift
  local apt_options=(-o Dir::Etc::sourcelist=/dev/null -o Dir::Etc::sourceparts="$apt_folder/sources"
    -o Dir::State::Lists="$apt_folder/lists" -o Dir::Cache="$apt_folder/cache")
  write_debian_source_entries "$apt_folder/sources"
  mkdir -p "$apt_folder/lists/partial" "$apt_folder/cache/archives/partial"
  apt-get "${apt_options[@]}" update -q >&2
  for wanted in "$@"; do fetch_debian_source "${wanted%%=*}" "${wanted#*=}"; done
}

# The system's deb entries of this release, as deb-src entries in FOLDER.
write_debian_source_entries() {
  local folder=$1 release file
  release=$(. /etc/os-release && echo "$VERSION_CODENAME")
  mkdir -p "$folder"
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
        END { flush() }' "$file" >"$folder/${file##*/}" ;;
      # One line an entry: "deb [options] URI suite components".
      *.list) sed -nE "s/^deb((\s+\[[^]]*\])?\s+\S+\s+$release(-\S+)?\s)/deb-src\1/p" "$file" \
        >"$folder/${file##*/}" ;;
    esac
  done
}

# Uses the caller's apt_options.
fetch_debian_source() {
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

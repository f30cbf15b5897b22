#!/usr/bin/env bash
# Makes the Windows installer, build-windows/ondolin-VERSION-setup.exe, with NSIS
# (packaging/windows/ondolin.nsi) from the Windows build: the two programs, every DLL
# they and Qt's Windows platform and style plugins load that Windows itself does not
# have (found by walking their imports), the licences and the README, gathered in
# build-windows/installer/. ONDOLIN_CATALOGUE_HOST as for scripts/package.sh.
# Prints the installer's path last.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh nsis librsvg2-bin
./scripts/configure-windows.sh >/dev/null
build=build-windows
cmake --build "$build" -j"$(nproc)" --target ondolin ondolin-record feed-picture >/dev/null

triplet=x86_64-w64-mingw32
prefix=$(sed -n 's/^CMAKE_PREFIX_PATH:[A-Z]*=//p' "$build/CMakeCache.txt")
version=$(cat "$build/version.txt")
work="$build/installer"
stage="$work/Ondolin"
rm -rf "$work"
mkdir -p "$stage/platforms" "$stage/styles" "$stage/licences"

cp "$build/ondolin.exe" "$build/ondolin-record.exe" "$build/feed.png" "$stage/"
cp "$prefix/plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$prefix"/plugins/styles/*.dll "$stage/styles/"
# Qt finds its plugins beside the program, not in the prefix it was built for.
printf '[Paths]\r\nPlugins = .\r\n' >"$stage/qt.conf"

# The DLLs: the libraries' prefix first, then the compiler's own.
dll_folders=("$prefix/bin" "$(dirname "$($triplet-g++-posix -print-file-name=libstdc++-6.dll)")"
  "/usr/$triplet/lib")
find_dll() {
  local folder found
  for folder in "${dll_folders[@]}"; do
    found=$(find "$folder" -maxdepth 1 -iname "$1" -print -quit)
    [ -n "$found" ] && { echo "$found"; return; }
  done
  return 0
}
declare -A seen
system_dlls=()
queue=("$stage"/*.exe "$stage"/platforms/*.dll "$stage"/styles/*.dll)
while [ ${#queue[@]} -gt 0 ]; do
  file=${queue[0]}
  queue=("${queue[@]:1}")
  while read -r name; do
    [ -n "${seen[${name,,}]:-}" ] && continue
    seen[${name,,}]=1
    dll=$(find_dll "$name")
    if [ -n "$dll" ]; then
      cp "$dll" "$stage/"
      queue+=("$stage/$(basename "$dll")")
    else
      system_dlls+=("$name")
    fi
  done < <($triplet-objdump -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p')
done
echo "left to Windows: ${system_dlls[*]}" >&2
find "$stage" -name '*.exe' -o -name '*.dll' | xargs $triplet-strip --strip-unneeded

# The licences of the program and of what it carries.
cp README.md "$stage/"
cp LICENSE "$stage/LICENSE.txt"
licences=(
  "Qt.txt:/usr/share/doc/libqt6core6/copyright"
  "LGPL-3.txt:/usr/share/common-licenses/LGPL-3"
  "GPL-3.txt:/usr/share/common-licenses/GPL-3"
  "curl.txt:/usr/share/doc/libcurl4/copyright"
  "PCRE2.txt:/usr/share/doc/libpcre2-8-0/copyright"
  "zlib.txt:/usr/share/doc/libz-mingw-w64/copyright"
  "GCC-runtime.txt:/usr/share/doc/gcc-mingw-w64-base/copyright"
  "winpthreads.txt:/usr/share/doc/mingw-w64-common/copyright"
)
for licence in "${licences[@]}"; do
  cp "${licence#*:}" "$stage/licences/${licence%%:*}"
done

# What the uninstaller removes: exactly what was installed, deepest first.
(cd "$stage" && find . -mindepth 1 -depth) | while read -r path; do
  path=${path#./}
  if [ -d "$stage/$path" ]; then
    echo "RMDir \"\$INSTDIR\\${path//\//\\}\""
  else
    echo "Delete \"\$INSTDIR\\${path//\//\\}\""
  fi
done >"$work/uninstall-files.nsh"

setup="$build/ondolin-$version-setup.exe"
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSTAGE="$PWD/$stage" \
  -DUNINSTALL_LIST="$PWD/$work/uninstall-files.nsh" -DICON="$PWD/$build/ondolin.ico" \
  -DOUTFILE="$PWD/$setup" packaging/windows/ondolin.nsi >&2
echo "$setup"

#!/usr/bin/env bash
# Makes the Windows installer (scripts/package-windows.sh) and tests it under Wine
# (tests/windows/installer_windows_test.cpp), on a virtual X display, in a Wine
# prefix made afresh for the run: the silent install, the Start-menu entry and the
# program it starts against the demo catalogue, the daily task, the uninstaller.
# Runs after scripts/test-windows.sh, whose builds it uses. Arguments go to the test
# program (--gtest_repeat=5, --gtest_filter=...).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh wine wine64 xvfb xauth
./scripts/package-windows.sh >/dev/null
build=build-windows
cmake --build "$build" -j"$(nproc)" --target ondolin_windows_installer_tests japanese_locale

export ONDOLIN_WINEPREFIX="$PWD/$build/installer-wineprefix"
rm -rf "$ONDOLIN_WINEPREFIX"
mkdir -p "$ONDOLIN_WINEPREFIX"
export ONDOLIN_KEEP_DISPLAY=1
# The program runs with Qt's Windows platform, as on Windows, so Wine needs a display.
xvfb-run -a -s "-screen 0 1280x800x24" sh -c '
  runner=$1; shift
  "$runner" wineboot --init >"$ONDOLIN_WINEPREFIX.log" 2>&1 || { cat "$ONDOLIN_WINEPREFIX.log"; exit 1; }
  # In a new Wine prefix the first task made is lost: one is made and removed first.
  printf "%s" "<?xml version=\"1.0\"?><Task xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\"><Actions><Exec><Command>none</Command></Exec></Actions></Task>" >"$ONDOLIN_WINEPREFIX.task.xml"
  "$runner" schtasks /Create /F /TN first /XML "Z:$ONDOLIN_WINEPREFIX.task.xml" >/dev/null 2>&1 || true
  "$runner" schtasks /Delete /F /TN first >/dev/null 2>&1 || true
  status=0
  "$runner" "$@" || status=$?
  WINEPREFIX=$ONDOLIN_WINEPREFIX wineserver --kill
  exit $status' sh "$build/wine-run" "$build/bin/ondolin_windows_installer_tests.exe" "$@"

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
  # Wine'"'"'s services start afresh on the prefix made: as wineboot leaves them, COM
  # waits for its RPC service in vain and the Task Scheduler loses what it is given.
  WINEPREFIX=$ONDOLIN_WINEPREFIX wineserver --kill
  status=0
  "$runner" "$@" || status=$?
  WINEPREFIX=$ONDOLIN_WINEPREFIX wineserver --kill
  exit $status' sh "$build/wine-run" "$build/bin/ondolin_windows_installer_tests.exe" "$@"

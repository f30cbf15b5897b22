#!/usr/bin/env bash
# Every test, as CI runs them: the Linux build and its tests, the Debian package,
# the same tests under ASan and UBSan, the Windows build and its installer under Wine, and a
# short run of every fuzz target. Each step installs what it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/test-linux.sh
./scripts/test-package.sh
./scripts/test-sanitized.sh
./scripts/test-windows.sh
./scripts/test-installer.sh
./scripts/fuzz.sh --short

#!/usr/bin/env bash
# What the sanitized tests and the fuzz targets need on top of the usual build:
# clang, its sanitizer and libFuzzer runtimes, and llvm-symbolizer for readable
# sanitizer reports.
set -euo pipefail
exec "$(dirname "$0")/install-deps.sh" clang libclang-rt-14-dev llvm

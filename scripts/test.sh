#!/usr/bin/env bash
# Builds the optimised and the sanitizer presets and runs every test of both under ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
for preset in release asan; do
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done

#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (also under AddressSanitizer/UBSan with --asan).
set -euo pipefail
cd "$(dirname "$0")/.."
preset=default
[ "${CI:-}" = "true" ] && preset=ci
[ "${1:-}" = "--asan" ] && preset=asan
scripts/install-deps.sh --tests
scripts/build.sh "$preset"
export QT_QPA_PLATFORM=offscreen
ctest --preset "$preset" -j "$(nproc)"

#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. With --asan the tests are built with AddressSanitizer and
# UndefinedBehaviorSanitizer (in build-asan/).
set -euo pipefail
cd "$(dirname "$0")/.."
preset=default
[ "${CI:-}" = "true" ] && preset=ci
if [ "${1:-}" = "--asan" ]; then
  preset=asan
  # Leaks inside the system's font and GL libraries are not ours to fix.
  export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
fi
scripts/install-deps.sh --tests
scripts/build.sh "$preset"
export QT_QPA_PLATFORM=offscreen
ctest --preset "$preset" -j "$(nproc)"

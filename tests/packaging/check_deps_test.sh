#!/usr/bin/env bash
# Usage: check_deps_test.sh CHECK_DEPS BUILD_DIR
# The dependency check passes on this configured build with the real install list, and fails, naming the CMake
# package file and its Debian package, when a package the build needs is left out of the list: libqt6opengl6-dev,
# which qt6-base-dev only recommends and Qt Charts' CMake package needs.
set -uo pipefail
check="$1"
build="$2"
for tool in dpkg-query apt-cache; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (not a Debian system): skipped"; exit 77; }
done

output="$("$check" "$build" 2>&1)"
status=$?
echo "$output"
[ $status -eq 0 ] || { echo "FAILED: the check fails with the full install list"; exit 1; }

output="$(VELENTOR_DEPS_WITHOUT=libqt6opengl6-dev "$check" "$build" 2>&1)"
status=$?
echo "$output"
[ $status -eq 1 ] || { echo "FAILED: without libqt6opengl6-dev the check exits $status, not 1"; exit 1; }
echo "$output" | grep -q 'Qt6OpenGLConfig.cmake.*libqt6opengl6-dev' ||
  { echo "FAILED: the check does not name Qt6OpenGLConfig.cmake and libqt6opengl6-dev"; exit 1; }
echo "$output" | grep -c '^MISSING:' | grep -qx 1 ||
  { echo "FAILED: the check names more than the one missing package's file"; exit 1; }

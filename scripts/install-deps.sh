#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the program need; with --tests also what only the tests use
# (LibreOffice, to open the exported workbooks; poppler-utils, to read the reports back; clang with its libFuzzer and
# sanitizer runtimes, for scripts/fuzz.sh; the desktop-file and AppStream validators). Safe to run again.
# With --list (before --tests) it only prints the package names, one a line: scripts/check-deps.sh reads them.
set -euo pipefail

list=false
if [ "${1:-}" = "--list" ]; then
  list=true
  shift
fi

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev libqt6opengl6-dev qt6-charts-dev qt6-translations-l10n qtkeychain-qt6-dev libgl-dev
  libsqlcipher-dev sqlcipher sqlite3
  libxlsxwriter-dev
  libpoppler-qt6-dev
  mdbtools-dev mdbtools
  libgtest-dev zlib1g-dev
  xvfb xauth fonts-dejavu-core
  dpkg-dev file
)
if [ "${1:-}" = "--tests" ]; then
  packages+=(libreoffice-calc-nogui poppler-utils clang-14 libclang-rt-14-dev desktop-file-utils appstream)
fi
if $list; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "All build dependencies are installed."
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Run as root or install sudo." >&2; exit 1; }
  sudo_cmd=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Builds the Debian package velentor_<version>_amd64.deb in the project folder: installs what is missing, builds
# the programs in build-package/ (no tests, no benchmarks) and packs them with CPack, the dependencies computed
# from the binaries. Install it with: sudo apt install ./velentor_<version>_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset package >/dev/null
cmake --build --preset package -j "$(nproc)"
rm -f build-package/velentor_*.deb
(cd build-package && cpack -G DEB)
for deb in build-package/velentor_*.deb; do
  mv -f "$deb" .
  echo "Built ./$(basename "$deb")"
done

#!/usr/bin/env bash
# Installs what is missing, builds, creates the demo database in demo/ when there is none, and starts the program
# there. The demo password is "demo" unless VELENTOR_DB_PASSWORD says otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh default velentor velentor-db
export VELENTOR_DB_PASSWORD="${VELENTOR_DB_PASSWORD:-demo}"
mkdir -p demo
if [ ! -f demo/DB_Velentor.mdb ]; then
  build/tools/velentor-db/velentor-db demo demo/DB_Velentor.mdb
  echo "Created the demo database demo/DB_Velentor.mdb."
fi
cd demo
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: starting under Xvfb (xvfb-run). Set DISPLAY to see the window."
  exec xvfb-run -a -s "-screen 0 1600x900x24" ../build/src/app/velentor
fi
exec ../build/src/app/velentor

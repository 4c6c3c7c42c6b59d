#!/usr/bin/env bash
# Usage: validate.sh TOOL ARGS... - runs a validator and fails on any error or warning it prints (some only hint
# and still exit 0). Exits 77 (skipped) when the tool is not installed.
set -uo pipefail
command -v "$1" >/dev/null || { echo "$1 is not installed: skipped"; exit 77; }
output="$("$@" 2>&1)"
status=$?
[ -n "$output" ] && echo "$output"
if [ $status -ne 0 ] || echo "$output" | grep -qiE '(^|[: ])(error|warning)[: ]'; then
  echo "FAILED: $*"
  exit 1
fi

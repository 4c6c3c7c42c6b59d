#!/bin/sh
# Builds the benchmark in its own Release build directory and runs it; arguments go to velentor-bench
# (--runs N, --only start,connect,filter,chart,zerofill,backup,memory,report,csv,access,form,reminders,labsheet,
# --stress-scale S,
# --data DIR).
# Item access converts the lifetime Access file (VELENTOR_BENCH_ACCESS_FILE and _PASSWORD name another).
# The generated databases are cached under <build dir>/bench-data and reused.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELENTOR_BENCH_BUILD:-$root/build-bench}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELENTOR_TESTS=OFF >/dev/null
cmake --build "$build" -j"${JOBS:-2}" --target velentor-bench
export QT_QPA_PLATFORM=offscreen VELENTOR_NO_KEYRING=1 VELENTOR_NO_OPEN=1
exec "$build/bench/velentor-bench" "$@"

#!/usr/bin/env bash
# Builds everything from nothing in a fresh folder (plug-in, tools, tests, benchmarks) and runs every
# test. The editor tests draw real components, so the suite runs under a virtual X display when the
# machine has none.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BRELVANIX_TEST_BUILD_DIR:-build-tests}
jobs=$(nproc)

rm -rf "$build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j"$jobs"

run=(ctest --test-dir "$build" --output-on-failure -j"$jobs")
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 1600x1000x24" "${run[@]}"
else
    "${run[@]}"
fi

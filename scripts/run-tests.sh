#!/usr/bin/env bash
# Builds everything from nothing in a fresh folder (plug-in, tools, tests, benchmarks) and runs every
# test. The editor tests draw real components, so the suite runs under a virtual X display when the
# machine has none. Then the same for the Windows build under Wine (build-windows/, where only the
# cross-built libraries are kept from an earlier run).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BRELVANIX_TEST_BUILD_DIR:-build-tests}
jobs=$(nproc)

rm -rf "$build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
# Building the LV2 bundle loads the plug-in once to describe it, and a plug-in instance installs the
# factory presets; keep that out of the real user's folders too.
scratch_home=$(mktemp -d)
trap 'rm -rf "$scratch_home"' EXIT
HOME="$scratch_home" XDG_CONFIG_HOME="$scratch_home/.config" cmake --build "$build" -j"$jobs"

run=(ctest --test-dir "$build" --output-on-failure -j"$jobs")
# The on-screen tests need a display: without one they fail rather than skip (a skip would read as
# a pass), and a virtual one is started when there is none.
export BRELVANIX_REQUIRE_DISPLAY=1
if [ -z "${DISPLAY:-}" ]; then
    command -v xvfb-run >/dev/null || { echo "no display and no xvfb-run: run scripts/setup-debian.sh" >&2; exit 1; }
    run=(xvfb-run -a -s "-screen 0 1600x1000x24" "${run[@]}")
fi
"${run[@]}"

./scripts/build-windows.sh --tests
BRELVANIX_LINUX_BUILD_DIR="$build" ./scripts/test-windows.sh

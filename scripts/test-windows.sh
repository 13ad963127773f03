#!/usr/bin/env bash
# Runs the tests of the Windows build (made by `scripts/build-windows.sh --tests`) under Wine,
# through ctest, in a Wine prefix of their own inside the build folder. BRELVANIX_LINUX_BUILD_DIR
# names the Linux build whose render tool the Windows one is compared with (default build-tests).
set -euo pipefail
cd "$(dirname "$0")/.."

# The on-screen tests need a display: without one they fail rather than skip (a skip would read as
# a pass). With none, the whole run goes on a virtual one, so that Wine's desktop (below) is made
# on the display the tests' windows go to.
export BRELVANIX_REQUIRE_DISPLAY=1
if [ -z "${DISPLAY:-}" ]; then
    command -v xvfb-run >/dev/null || { echo "no display and no xvfb-run: run scripts/setup-debian.sh" >&2; exit 1; }
    exec xvfb-run -a -s "-screen 0 1600x1000x24" bash "$0" "$@"
fi

out=${BRELVANIX_WINDOWS_BUILD_DIR:-build-windows}
out=$(cd "$out" && pwd)
tree=$out/cmake
jobs=${BRELVANIX_JOBS:-$(nproc)}
[ -f "$tree/CTestTestfile.cmake" ] || { echo "no Windows test build in $tree: run scripts/build-windows.sh --tests" >&2; exit 1; }

export WINEPREFIX=$out/wine-prefix
export WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and Wine would offer to install them. No menu
# builder either: the installer's Start-menu entry must not become one in this machine's menus.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export BRELVANIX_TESTS_OWN_WINEPREFIX=1
linux_build=${BRELVANIX_LINUX_BUILD_DIR:-build-tests}
if [ -d "$linux_build" ]; then
    export BRELVANIX_LINUX_BUILD_DIR=$(cd "$linux_build" && pwd)
fi
# Always a fresh prefix: what an earlier run left in its application-data folder is gone.
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"

# A new prefix is made by wineboot, whose work (services, registering Wine's DLLs) goes on in the
# background for seconds after the first program has returned: tests started then run on a machine
# busy with it, and the first ones were slow enough to fail. So the prefix is made first and Wine
# left to finish with it (until its server has gone), and only then are the tests started.
# A Wine server started from inside ctest (with the first test) keeps ctest's output open through
# Wine's services, and ctest never returns: start it here, with the prefix, and end it at the end.
echo "Making a Wine prefix in $WINEPREFIX..."
(wineboot -i && wineserver -w && wineserver -p && wine cmd /c exit) </dev/null >"$out/wine-start.log" 2>&1 ||
    { tail -20 "$out/wine-start.log"; exit 1; }
trap 'wineserver -k 2>/dev/null || true' EXIT

# Wine's desktop, kept for the whole run. Without it the first window of every test program (JUCE
# makes a hidden one) starts a desktop process of its own, which inherits the test's output and
# holds it open for a second after the program has ended: ctest waited that second for each of
# some 400 test programs.
(setsid wine explorer.exe /desktop </dev/null >"$out/wine-desktop.log" 2>&1 &)

ctest --test-dir "$tree" --output-on-failure -j"$jobs"

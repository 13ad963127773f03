#!/usr/bin/env bash
# Builds the test suite with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/ and runs
# it, then the concurrency suite (tests/concurrency) with ThreadSanitizer in build-tsan/. Any
# sanitizer report ends the test program that made it with a non-zero status, so the run fails.
# The plug-in, the VST 3 bundle the host test loads, the tools and the tests are all built with the
# same flags; the benchmarks are left out.
#
#   ./scripts/run-sanitizer-tests.sh            both builds
#   ./scripts/run-sanitizer-tests.sh address    AddressSanitizer and UndefinedBehaviorSanitizer only
#   ./scripts/run-sanitizer-tests.sh thread     ThreadSanitizer only
#
# BRELVANIX_STRESS_SECONDS sets how long each concurrency scenario runs (5 s here).
set -euo pipefail
cd "$(dirname "$0")/.."

which=${1:-all}
case "$which" in
    all | address | thread) ;;
    *) echo "usage: $0 [address|thread]" >&2; exit 2 ;;
esac

jobs=$(nproc)

# Building the LV2 bundle loads the plug-in once, and every instance installs the factory presets:
# keep both out of the real user's folders (the test processes make their own fresh homes as well).
scratch_home=$(mktemp -d)
trap 'rm -rf "$scratch_home"' EXIT
export HOME="$scratch_home" XDG_CONFIG_HOME="$scratch_home/.config"

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
export BRELVANIX_STRESS_SECONDS=${BRELVANIX_STRESS_SECONDS:-5}

# As in run-tests.sh: the on-screen tests fail without a display, and a virtual one is started.
export BRELVANIX_REQUIRE_DISPLAY=1
run_tests() {
    local run=(ctest --test-dir "$1" --output-on-failure -j"$jobs")
    if [ -z "${DISPLAY:-}" ]; then
        command -v xvfb-run >/dev/null || { echo "no display and no xvfb-run: run scripts/setup-debian.sh" >&2; return 1; }
        run=(xvfb-run -a -s "-screen 0 1600x1000x24" "${run[@]}")
    fi
    "${run[@]}"
}

# Optimised lightly (-O1): the instrumented code still runs fast enough, and it compiles in half the
# time -O3 takes. NDEBUG as in the Release build, so JUCE's assertions are off in both.
configure=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -DNDEBUG"
           -DBRELVANIX_BUILD_BENCH=OFF)

if [ "$which" != thread ]; then
    cmake -S . -B build-asan "${configure[@]}" -DBRELVANIX_SANITIZE=address,undefined
    cmake --build build-asan -j"$jobs"
    run_tests build-asan
fi

if [ "$which" != address ]; then
    cmake -S . -B build-tsan "${configure[@]}" -DBRELVANIX_SANITIZE=thread -DBRELVANIX_BUILD_TOOLS=OFF
    cmake --build build-tsan -j"$jobs" --target brelvanix_concurrency_tests
    run_tests build-tsan
fi

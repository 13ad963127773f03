#!/usr/bin/env bash
# Fuzz campaign: builds the libFuzzer targets with clang-14 under AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz/ (JUCE and the shared code included), writes the seeds
# from the factory bank to fuzz/corpus/seeds/<target>/, then runs every target for SECONDS, all
# side by side. Inputs that reach new code are added to fuzz/corpus/<target>/, which is then cut
# down to the inputs that still add coverage. An input that breaks a check or trips a sanitizer is
# saved in build-fuzz/findings/<target>/ and the script fails: commit it with its fix under
# fuzz/corpus/regressions/<target>/. The test suite replays all of these folders.
#   scripts/fuzz.sh SECONDS           a campaign: the corpus grows
#   scripts/fuzz.sh --check SECONDS   the same run from the corpus, for CI: new inputs go to a scratch
#                                     folder and the corpus is left as it is
set -euo pipefail
cd "$(dirname "$0")/.."

check=0
if [ "${1:-}" = --check ]; then
    check=1
    shift
fi
seconds=${1:?usage: scripts/fuzz.sh [--check] SECONDS}
build=${BRELVANIX_FUZZ_BUILD_DIR:-build-fuzz}
build_type=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ $check = 1 ]; then
    # Its own folder, built with the flags libFuzzer's documentation recommends: they compile in
    # far less time than -O2 with full debug information, and reports still name file and line.
    build=${BRELVANIX_FUZZ_BUILD_DIR:-build-fuzz-check}
    build_type+=("-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG"
                 "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG")
fi
jobs=${BRELVANIX_FUZZ_BUILD_JOBS:-$(nproc)}
# An input that takes longer than this many seconds is a finding (raise it on a machine that others
# load heavily: a stalled machine stops every target at once).
timeout=${BRELVANIX_FUZZ_TIMEOUT:-10}
targets=(staterestore presetload factoryinstall render usersettings midiload standalonesettings userpattern
         controllerbindings clapstate)
# The targets whose seeds the seed program writes from the factory bank; the others' seeds are
# committed files.
generated_seeds=(staterestore presetload factoryinstall render)

flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

cmake -S . -B "$build" -G Ninja "${build_type[@]}" \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 "${launcher[@]}" \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DBRELVANIX_BUILD_FUZZ=ON -DBRELVANIX_BUILD_TESTS=OFF -DBRELVANIX_BUILD_BENCH=OFF -DBRELVANIX_BUILD_TOOLS=OFF

# The targets write preset files: keep them, and JUCE's other files, out of the real user's folders.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch" XDG_CONFIG_HOME="$scratch/.config" TMPDIR="$scratch"

cmake --build "$build" -j"$jobs" --target brelvanix_fuzz_seed_corpus "${targets[@]/#/brelvanix_fuzz_}"

corpus=fuzz/corpus
"$build/brelvanix_fuzz_seed_corpus" "${generated_seeds[@]/#/$corpus/seeds/}"
# The XML targets' words: the markup, and every parameter identifier as the table names it.
{ cat fuzz/xml.dict; "$build/brelvanix_fuzz_seed_corpus" --parameter-words; } >"$build/xml.dict"

mkdir -p "$build/logs"
for target in "${targets[@]}"; do
    rm -rf "$build/findings/$target"
    mkdir -p "$build/findings/$target" "$corpus/$target" "$corpus/regressions/$target"
    # New inputs go to the first folder; the seeds and the regression inputs are only read.
    folders=("$corpus/$target")
    if [ $check = 1 ]; then
        folders=("$build/check-corpus/$target" "$corpus/$target")
        rm -rf "${folders[0]}"
        mkdir -p "${folders[0]}"
    fi
    # The XML targets get the markup's words; a render session is worth as much as it is long (its
    # renderer caps the samples), so its inputs may use the whole length from the start.
    extra=()
    case "$target" in
        render) extra=(-len_control=0) ;;
        midiload) ;;
        *) extra=(-dict="$build/xml.dict") ;;
    esac
    "$build/brelvanix_fuzz_$target" -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=2048 -max_len=8192 \
        -print_final_stats=1 "${extra[@]}" -artifact_prefix="$build/findings/$target/" \
        "${folders[@]}" "$corpus/seeds/$target" "$corpus/regressions/$target" \
        >"$build/logs/$target.log" 2>&1 &
done

status=0
for job in $(jobs -p); do
    wait "$job" || status=1
done

# Keep only the inputs that add coverage beyond the seeds, named by their content.
merge() {
    local target=$1 work="$build/merge/$1"
    rm -rf "$work"
    mkdir -p "$work/kept" "$work/all"
    cp "$corpus/seeds/$target"/* "$work/kept/"
    cp "$corpus/$target"/* "$work/all/" 2>/dev/null || true
    "$build/brelvanix_fuzz_$target" -merge=1 -timeout="$timeout" -rss_limit_mb=2048 \
        "$work/kept" "$work/all" >"$build/logs/$target-merge.log" 2>&1 || return 1
    rm -f "$work/kept"/seed-*
    find "$corpus/$target" -type f -delete
    cp "$work/kept"/* "$corpus/$target/" 2>/dev/null || true
}
if [ $check = 0 ]; then
    for target in "${targets[@]}"; do
        merge "$target" &
    done
    for job in $(jobs -p); do
        wait "$job" || status=1
    done
fi

for target in "${targets[@]}"; do
    echo "== $target"
    grep -E "^#[0-9]+.*(DONE|pulse)|stat::number_of_executed_units|stat::peak_rss_mb|ERROR|check failed" \
        "$build/logs/$target.log" | tail -4 || true
    ls "$build/findings/$target"
    if [ -n "$(ls -A "$build/findings/$target")" ]; then
        status=1
    fi
done

exit $status

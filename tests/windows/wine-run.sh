#!/usr/bin/env bash
# Runs one Windows program under Wine for ctest (the cross build's emulator). Now and then, with
# many test programs starting at once, Wine ends a program before it has run at all: status
# non-zero within moments, not one byte of output, where the same program passes every other time
# (seen twice in some 2,700 test programs, never in 700 started by hand side by side). Such a start,
# and only such a one, is said on stderr and made once more; a program that ran (it wrote
# anything, or took its time) keeps its status.
#   wine-run.sh PROGRAM [ARGUMENTS...]
set -u
output=$(mktemp)
trap 'rm -f "$output"' EXIT
for attempt in 1 2; do
    start=$(date +%s%N)
    wine "$@" >"$output" 2>&1
    status=$?
    elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
    if [ "$status" = 0 ] || [ -s "$output" ] || [ "$elapsed_ms" -ge 1000 ] || [ "$attempt" = 2 ]; then
        cat "$output"
        exit "$status"
    fi
    echo "wine-run.sh: Wine ended $1 after $elapsed_ms ms with status $status and no output; starting it once more" >&2
done

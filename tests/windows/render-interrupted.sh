#!/usr/bin/env bash
# The Windows render tool, under Wine, interrupted by Ctrl-C in the middle of an hour-long render:
# its temporary file is closed and removed, the file it would have replaced keeps its contents, and
# the tool ends as Windows ends a program on Ctrl-C (STATUS_CONTROL_C_EXIT, 0xC000013A, whose low
# byte, 58, is the status Wine hands back). Wine turns the SIGINT sent to the program into the
# console's Ctrl-C event.
#   render-interrupted.sh WINDOWS_RENDER_EXE
set -euo pipefail
windows_render=${1:?usage: render-interrupted.sh WINDOWS_RENDER_EXE}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
folder=$scratch/Müsik
mkdir -p "$folder"
target=$folder/long.wav

fail=0
check() { # description command...
    local what=$1; shift
    if "$@"; then echo "ok   $what"; else echo "FAIL $what"; fail=1; fi
}

printf 'an older render' >"$target"
# The sequencer keeps the hour sounding, so that its render takes its time (a silent hour renders
# in moments).
wine "$windows_render" --sequencer --length 3600 --rate 22050 --quiet --out "Z:$target" >"$scratch/out.txt" 2>&1 &
pid=$!

# Until the tool has begun writing its temporary file (the bound only guards against a hang).
part=""
deadline=$((SECONDS + 60))
while [ -z "$part" ] && [ $SECONDS -lt $deadline ] && kill -0 "$pid" 2>/dev/null; do
    part=$(find "$folder" -name '*.part' -size +0 | head -n 1)
    [ -n "$part" ] || sleep 0.05
done
check "the tool began its temporary file" test -n "$part"
kill -INT "$pid" 2>/dev/null || true
status=0
wait "$pid" || status=$?

check "it ended as on Ctrl-C (status $status)" test "$status" = 58
check "the file it would have replaced is as it was" test "$(cat "$target")" = "an older render"
check "the temporary file is gone" test "$(ls -A "$folder")" = long.wav
[ "$fail" = 0 ] || { ls -la "$folder"; cat "$scratch/out.txt"; }
exit $fail

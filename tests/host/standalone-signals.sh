#!/usr/bin/env bash
# The Standalone app, started with a fresh home folder on a virtual display, gets SIGTERM (as from a
# session manager or `kill`) or SIGINT (Ctrl-C): it must quit through its message loop with status 0,
# having written its settings file with the instrument's state, the audio setup and the window
# position, which it stores only while quitting.
#   standalone-signals.sh STANDALONE_BINARY
set -euo pipefail
app=${1:?usage: standalone-signals.sh STANDALONE_BINARY}
[ -x "$app" ] || { echo "$app is not an executable"; exit 1; }

if [ -z "${DISPLAY:-}" ]; then
    command -v xvfb-run >/dev/null || { echo "no display and no xvfb-run (package xvfb)"; exit 1; }
    exec xvfb-run -a -s "-screen 0 1600x1000x24" bash "$0" "$@"
fi

# Waits until process $1 catches signal number $2 (its handler is installed), at most 30 s.
wait_until_caught() {
    local deadline=$((SECONDS + 30)) mask
    while :; do
        mask=$(awk '/^SigCgt:/ { print $2 }' "/proc/$1/status" 2>/dev/null || true)
        [ -n "$mask" ] && (( (0x$mask >> ($2 - 1)) & 1 )) && return 0
        kill -0 "$1" 2>/dev/null || { echo "the app ended before it was ready"; return 1; }
        [ $SECONDS -lt $deadline ] || { echo "the app did not install its handler for signal $2 within 30 s"; return 1; }
        sleep 0.1
    done
}

fail=0
for signal in TERM INT; do
    home=$(mktemp -d)
    HOME="$home" XDG_CONFIG_HOME="$home/.config" JACK_NO_START_SERVER=1 "$app" >"$home/app.log" 2>&1 &
    pid=$!
    # JUCE itself catches SIGINT from the start (and then quits without storing the instrument's
    # state); the instrument's handlers for both signals come together, so SIGTERM tells when.
    if ! wait_until_caught "$pid" "$(kill -l TERM)"; then
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        fail=1
        rm -rf "$home"
        continue
    fi

    kill "-$signal" "$pid"
    # Quitting takes well under a second; a hung app is ended after 30 s and counts as a failure.
    deadline=$((SECONDS + 30))
    while kill -0 "$pid" 2>/dev/null && [ $SECONDS -lt $deadline ]; do sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null && echo "SIG$signal: the app was still running after 30 s"
    set +e
    wait "$pid"
    status=$?
    set -e

    settings="$home/.config/Brelvanix.settings"
    missing=()
    for key in filterState audioSetup windowX; do
        grep -q "<VALUE name=\"$key\"" "$settings" 2>/dev/null || missing+=("$key")
    done
    if [ "$status" -ne 0 ] || [ ${#missing[@]} -ne 0 ]; then
        echo "SIG$signal: exit status $status; missing from $settings: ${missing[*]:-nothing}"
        tail -n 20 "$home/app.log"
        fail=1
    else
        echo "SIG$signal: exit status 0, settings written (instrument state, audio setup, window position)"
    fi
    rm -rf "$home"
done
exit "$fail"

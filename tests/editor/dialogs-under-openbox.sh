#!/usr/bin/env bash
# Runs the editor tests that open dialogs once more under a real window manager: a virtual display
# of its own with Openbox on it, as on every Linux desktop. There a new window gets the keyboard only
# through the window manager, which is where dialogs used to drop the keys typed into them.
#   dialogs-under-openbox.sh EDITOR_TEST_BINARY
set -euo pipefail
tests=${1:?usage: dialogs-under-openbox.sh EDITOR_TEST_BINARY}
[ -x "$tests" ] || { echo "$tests is not an executable"; exit 1; }
for tool in Xvfb openbox xdotool; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup-debian.sh installs it)"; exit 1; }
done

scratch=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$scratch"
}
trap cleanup EXIT

# Waits until the file has content: it ends as soon as there is some, and gives up only after a
# bound far beyond what a start ever takes (120 s, as the tests' own waits for an event).
wait_for_file() {
    local deadline=$((SECONDS + 120))
    until [ -s "$1" ]; do
        [ $SECONDS -lt $deadline ] || { echo "$2 did not start within 120 s"; return 1; }
        sleep 0.05
    done
}

# The server picks a free display number and writes it to the file once it takes connections.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
pids+=($!)
wait_for_file "$scratch/display" Xvfb || { cat "$scratch/xvfb.log"; exit 1; }
export DISPLAY=":$(head -n 1 "$scratch/display")"

# Openbox with its stock settings (no user's configuration), ready once it runs its startup command.
mkdir -p "$scratch/config"
XDG_CONFIG_HOME="$scratch/config" openbox --sm-disable --startup "sh -c 'echo up > $scratch/wm'" \
    >"$scratch/openbox.log" 2>&1 &
pids+=($!)
wait_for_file "$scratch/wm" Openbox || { cat "$scratch/openbox.log"; exit 1; }

echo "Openbox runs on display $DISPLAY"
# Twice over: where the focus is won or lost by a race, one lucky round proves nothing.
"$tests" --gtest_filter="*Dialog*" --gtest_repeat=2

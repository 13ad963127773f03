#!/usr/bin/env bash
# The Standalone app started over settings files that JUCE's own reader would never finish reading
# (its XML parser loops for ever on a processing instruction followed by text), or that are not
# settings files at all, the audio setup's XML inside the settings' XML included. Each time the app's
# window must appear and the damaged file is set aside as "Brelvanix.settings.damaged", the message
# saying so appears once, and not at the next start over the settings the app wrote when it quit
# (on SIGTERM, with status 0).
#   standalone-damaged-settings.sh STANDALONE_BINARY
set -euo pipefail
app=${1:?usage: standalone-damaged-settings.sh STANDALONE_BINARY}
[ -x "$app" ] || { echo "$app is not an executable"; exit 1; }

if [ -z "${DISPLAY:-}" ]; then
    command -v xvfb-run >/dev/null || { echo "no display and no xvfb-run (package xvfb)"; exit 1; }
    exec xvfb-run -a -s "-screen 0 1600x1000x24" bash "$0" "$@"
fi
command -v xwininfo >/dev/null || { echo "no xwininfo (package x11-utils)"; exit 1; }

# Waits until a window titled $2 is on the display while process $1 runs, at most $3 seconds.
wait_for_window() {
    local deadline=$((SECONDS + $3))
    while ! xwininfo -root -tree 2>/dev/null | grep -qF "\"$2\": "; do
        kill -0 "$1" 2>/dev/null || { echo "the app ended before its window \"$2\" appeared"; return 1; }
        [ $SECONDS -lt $deadline ] || { echo "no window \"$2\" within $3 s"; return 1; }
        sleep 0.2
    done
}

# Waits until process $1 catches SIGTERM (the instrument's handler is installed), at most 60 s.
wait_until_caught() {
    local deadline=$((SECONDS + 60)) mask
    while :; do
        mask=$(awk '/^SigCgt:/ { print $2 }' "/proc/$1/status" 2>/dev/null || true)
        [ -n "$mask" ] && (( (0x$mask >> ($(kill -l TERM) - 1)) & 1 )) && return 0
        kill -0 "$1" 2>/dev/null || { echo "the app ended before it was ready"; return 1; }
        [ $SECONDS -lt $deadline ] || { echo "the app did not catch SIGTERM within 60 s"; return 1; }
        sleep 0.1
    done
}

# Starts the app in home $1; $2 is "warned" when the message about a set-aside file must appear,
# else "quiet". Quits it with SIGTERM and checks its status and the settings it wrote.
run_app() {
    local home=$1 expect=$2 pid status settings="$1/.config/Brelvanix.settings"
    HOME="$home" XDG_CONFIG_HOME="$home/.config" JACK_NO_START_SERVER=1 "$app" >"$home/app.log" 2>&1 &
    pid=$!
    local ok=0
    wait_for_window "$pid" Brelvanix 60 && wait_until_caught "$pid" || ok=1
    if [ $ok = 0 ] && [ "$expect" = warned ]; then
        wait_for_window "$pid" "Brelvanix settings" 30 || ok=1
    fi
    if [ $ok = 0 ] && [ "$expect" = quiet ] && xwininfo -root -tree | grep -qF '"Brelvanix settings": '; then
        echo "a message about the settings file appeared, with nothing set aside"
        ok=1
    fi
    kill -TERM "$pid" 2>/dev/null || true
    local deadline=$((SECONDS + 30))
    while kill -0 "$pid" 2>/dev/null && [ $SECONDS -lt $deadline ]; do sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null && { echo "the app was still running 30 s after SIGTERM"; ok=1; }
    set +e
    wait "$pid"
    status=$?
    set -e
    [ "$status" -eq 0 ] || { echo "exit status $status"; ok=1; }
    grep -q '<VALUE name="audioSetup"' "$settings" 2>/dev/null || { echo "no audio setup in the settings written"; ok=1; }
    if grep -qF '<?p?>' "$settings" 2>/dev/null; then
        echo "the settings written still hold the processing instruction"
        ok=1
    fi
    [ $ok = 0 ] || tail -n 20 "$home/app.log"
    return $ok
}

fail=0
check() {
    local label=$1 contents=$2 expect=$3 home
    home=$(mktemp -d)
    mkdir -p "$home/.config"
    printf '%b' "$contents" >"$home/.config/Brelvanix.settings"
    cp "$home/.config/Brelvanix.settings" "$home/original"
    if ! run_app "$home" "$expect"; then
        echo "$label: FAILED"
        fail=1
    elif [ "$expect" = warned ] && ! cmp -s "$home/original" "$home/.config/Brelvanix.settings.damaged"; then
        echo "$label: FAILED, the damaged file was not set aside as Brelvanix.settings.damaged"
        fail=1
    elif [ "$expect" = warned ] && ! run_app "$home" quiet; then
        echo "$label: FAILED at the second start"
        fail=1
    else
        echo "$label: the window appeared; $( [ "$expect" = warned ] && echo "the file was set aside, with a message once" || echo "the file was kept")"
    fi
    rm -rf "$home"
}

# 31 bytes on which JUCE 7.0.5's parser spins for ever.
check "processing instruction and text" '<PROPERTIES><?p?>x</PROPERTIES>' warned
check "not UTF-8" '<PROPERTIES><VALUE name="a" val="\xff"/></PROPERTIES>' warned
check "JUCE's binary format" '\x00\x00\x00\x00\x00\x00\x00\x00' warned
check "a control byte before the root" '\x01<PROPERTIES/>' warned
# The audio setup is XML inside the XML, kept either as a child element or as text in the value.
check "audio setup element" '<PROPERTIES><VALUE name="audioSetup"><DEVICESETUP><?p?>x</DEVICESETUP></VALUE></PROPERTIES>' warned
check "audio setup text" '<PROPERTIES><VALUE name="audioSetup" val="&lt;DEVICESETUP&gt;&lt;?p?&gt;x&lt;/DEVICESETUP&gt;"/></PROPERTIES>' warned
# As JUCE writes the file: read as it is.
check "a settings file as the app writes it" '<?xml version="1.0" encoding="UTF-8"?>\n\n<PROPERTIES>\n  <VALUE name="windowX" val="100"/>\n  <VALUE name="windowY" val="80"/>\n</PROPERTIES>\n' quiet
check "audio setup text that is not XML" '<PROPERTIES><VALUE name="audioSetup" val="&lt;DEVICESETUP&gt;&lt;?p?&gt;x"/></PROPERTIES>' warned
exit "$fail"

#!/usr/bin/env bash
# The Windows Standalone app, under Wine on the (virtual) X display, opens its window titled
# "Brelvanix" and keeps running until it is ended. The settings file an earlier version left in
# %APPDATA%\Brelvanix is moved beside the presets, into %APPDATA%\Ostrevane Works\Brelvanix, and
# read there. A key of the on-screen keyboard, pressed and released with the mouse, is painted down
# and up again by itself, where Wine gives JUCE no vertical blank to paint on.
#   standalone-window.sh STANDALONE_EXE
set -euo pipefail
app=${1:?usage: standalone-window.sh STANDALONE_EXE}
[ -n "${DISPLAY:-}" ] || { echo "needs a display (scripts/test-windows.sh runs the tests under Xvfb)"; exit 1; }
command -v xdotool >/dev/null || { echo "needs xdotool (scripts/setup-debian.sh installs it)"; exit 1; }
command -v xwd >/dev/null || { echo "needs xwd (scripts/setup-debian.sh installs it)"; exit 1; }

log=$(mktemp)
trap 'rm -f "$log" "$log.settings"' EXIT

appdata=$WINEPREFIX/drive_c/users/$(ls "$WINEPREFIX/drive_c/users" | grep -v -x Public | head -n 1)/AppData/Roaming
earlier=$appdata/Brelvanix/Brelvanix.settings
current="$appdata/Ostrevane Works/Brelvanix/Brelvanix.settings"
rm -rf "$appdata/Brelvanix" "$current" "$current.damaged"
mkdir -p "$appdata/Brelvanix"
# As JUCE writes a settings file (the app sets aside any other as damaged).
printf '<?xml version="1.0" encoding="UTF-8"?>\r\n\r\n<PROPERTIES>\r\n  <VALUE name="shouldMuteInput" val="1"/>\r\n</PROPERTIES>\r\n' \
    >"$earlier"
cp "$earlier" "$log.settings"
wine "$app" >"$log" 2>&1 &
pid=$!

found=""
deadline=$((SECONDS + 90))
while [ -z "$found" ] && [ $SECONDS -lt $deadline ] && kill -0 "$pid" 2>/dev/null; do
    found=$(xdotool search --onlyvisible --name '^Brelvanix$' 2>/dev/null | head -n 1 || true)
    [ -n "$found" ] || sleep 0.2
done

status=0
if [ -z "$found" ]; then
    echo "no window named Brelvanix appeared within 90 s"; cat "$log"; status=1
else
    echo "window $found: $(xdotool getwindowgeometry "$found" | tr '\n' ' ')"
    kill -0 "$pid" 2>/dev/null || { echo "the app ended after showing its window"; status=1; }

    # A white key of the keyboard along the window's bottom edge, and the strip around it.
    eval "$(xdotool getwindowgeometry --shell "$found")"
    key_x=300 key_y=$((HEIGHT - 40))
    strip() { xwd -id "$found" -silent >"$log.xwd" && /usr/bin/python3 "$(dirname "$0")/window-region.py" "$log.xwd" 250 $((HEIGHT - 70)) 100 70; }
    # The pointer over the key first: the keyboard marks the key under it.
    xdotool mousemove --window "$found" $key_x $key_y
    sleep 2
    up=$(strip)
    xdotool mousedown 1
    sleep 1
    down=$(strip)
    xdotool mouseup 1
    sleep 1
    released=$(strip)
    rm -f "$log.xwd"
    if [ "$up" != "$down" ] && [ "$released" = "$up" ]; then
        echo "the pressed key was painted down, and up again once released"
    else
        echo "the key was not painted by itself (up $up, down $down, released $released)"
        status=1
    fi
fi
if cmp -s "$log.settings" "$current" && [ ! -e "$appdata/Brelvanix" ] && [ ! -e "$current.damaged" ]; then
    echo "the earlier settings file was moved to $current and kept"
else
    echo "the earlier settings file was not moved to $current and kept:"
    ls -laR "$appdata/Brelvanix" "$appdata/Ostrevane Works/Brelvanix" 2>&1 | head -30
    status=1
fi

wine taskkill /f /im Brelvanix.exe >/dev/null 2>&1 || true
for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -KILL "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
exit $status

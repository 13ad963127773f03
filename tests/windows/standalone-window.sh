#!/usr/bin/env bash
# The Windows Standalone app, under Wine on the (virtual) X display, opens its window titled
# "Brelvanix" and keeps running until it is ended.
#   standalone-window.sh STANDALONE_EXE
set -euo pipefail
app=${1:?usage: standalone-window.sh STANDALONE_EXE}
[ -n "${DISPLAY:-}" ] || { echo "needs a display (scripts/test-windows.sh runs the tests under Xvfb)"; exit 1; }
command -v xdotool >/dev/null || { echo "needs xdotool (scripts/setup-debian.sh installs it)"; exit 1; }

log=$(mktemp)
trap 'rm -f "$log"' EXIT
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
fi

wine taskkill /f /im Brelvanix.exe >/dev/null 2>&1 || true
for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -KILL "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
exit $status

#!/usr/bin/env bash
# The installer, in a fresh Wine prefix: /S installs the bundle into Common Files\VST3, the apps into
# Program Files\Ostrevane Works\Brelvanix with a Start-menu entry, and registers the uninstaller in
# the list of programs; the installed render tool runs; the uninstaller's /S removes all of it and
# leaves the user's presets.
#   installer.sh SETUP_EXE BUILD_FOLDER
set -euo pipefail
setup=${1:?usage: installer.sh SETUP_EXE BUILD_FOLDER}
build=${2:?usage: installer.sh SETUP_EXE BUILD_FOLDER}

export WINEPREFIX
WINEPREFIX=$(mktemp -d "$build/installer-prefix.XXXXXX")
trap 'wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
# The fresh prefix made and finished with before anything is timed (see scripts/test-windows.sh),
# then a server of its own, started with nothing of ctest's open.
(wineboot -i && wineserver -w && wineserver -p && wine cmd /c exit) </dev/null >/dev/null 2>&1

c=$WINEPREFIX/drive_c
user=$(ls "$c/users" | grep -v -x Public | head -n 1)
presets="$c/users/$user/AppData/Roaming/Ostrevane Works/Brelvanix/Presets"
bundle="$c/Program Files/Common Files/VST3/Brelvanix.vst3"
clap="$c/Program Files/Common Files/CLAP/Brelvanix.clap"
apps="$c/Program Files/Ostrevane Works/Brelvanix"
shortcut="$c/ProgramData/Microsoft/Windows/Start Menu/Programs/Brelvanix.lnk"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Brelvanix'

fail=0
check() { # description command...
    local what=$1; shift
    if "$@"; then echo "ok   $what"; else echo "FAIL $what"; fail=1; fi
}
registered() { wine reg query "$key" /v "$1" /reg:64 2>/dev/null | tr -d '\r' | grep -q "$2"; }

mkdir -p "$presets/Mine"
echo '<Brelvanix/>' >"$presets/Mine/Kept.bxpreset"

timeout 120 wine "$setup" /S
check "the module is installed" cmp -s "$bundle/Contents/x86_64-win/Brelvanix.vst3" "$build/Brelvanix.vst3/Contents/x86_64-win/Brelvanix.vst3"
check "the CLAP plug-in is installed" cmp -s "$clap" "$build/Brelvanix.clap"
check "the Standalone is installed" cmp -s "$apps/Brelvanix.exe" "$build/Brelvanix.exe"
check "the render tool is installed" cmp -s "$apps/brelvanix-render.exe" "$build/brelvanix-render.exe"
check "the uninstaller is installed" test -f "$apps/Uninstall.exe"
check "the Start menu has Brelvanix" test -f "$shortcut"
check "the list of programs has Brelvanix" registered DisplayName Brelvanix
check "... by Ostrevane Works" registered Publisher "Ostrevane Works"
check "... at version 0.2.0" registered DisplayVersion 0.2.0
check "... with a silent uninstall" registered QuietUninstallString "Uninstall.exe\" /S"
check "the installed render tool runs" bash -c 'timeout 60 wine "C:\\Program Files\\Ostrevane Works\\Brelvanix\\brelvanix-render.exe" --list-patterns | grep -q .'

# The uninstaller copies itself away and returns at once; wait for its work, at most 120 s.
timeout 60 wine "C:\\Program Files\\Ostrevane Works\\Brelvanix\\Uninstall.exe" /S
for _ in $(seq 600); do
    { [ -e "$apps" ] || [ -e "$bundle" ] || [ -e "$clap" ] || registered DisplayName Brelvanix; } || break
    sleep 0.2
done
check "the bundle is gone" test ! -e "$bundle"
check "the CLAP plug-in and its folder are gone" test ! -e "$(dirname "$clap")"
check "the apps and their folder are gone" test ! -e "$c/Program Files/Ostrevane Works"
check "the Start-menu entry is gone" test ! -e "$shortcut"
check "the list of programs has no Brelvanix" bash -c "! wine reg query '$key' /reg:64 >/dev/null 2>&1"
check "the user's preset is kept" test -f "$presets/Mine/Kept.bxpreset"
exit $fail

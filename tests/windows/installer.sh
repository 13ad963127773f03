#!/usr/bin/env bash
# The installer, in a fresh Wine prefix: /S installs the bundle into Common Files\VST3, the apps into
# Program Files\Ostrevane Works\Brelvanix with a Start-menu entry and the licence, and registers the
# uninstaller in the list of programs; the installed render tool runs; while the Standalone runs,
# neither the installer nor the uninstaller changes anything (and says so by its status); the
# registered silent uninstall removes all of it before it returns, and leaves the user's presets.
# A VST 3 host (the host tests' program) finds the installed bundle in Common Files\VST3, plays a note
# and shows the editor.
#   installer.sh SETUP_EXE BUILD_FOLDER HOST_TESTS_EXE   (needs a display: windows are opened)
set -euo pipefail
setup=${1:?usage: installer.sh SETUP_EXE BUILD_FOLDER}
build=${2:?usage: installer.sh SETUP_EXE BUILD_FOLDER HOST_TESTS_EXE}
host_tests=${3:?usage: installer.sh SETUP_EXE BUILD_FOLDER HOST_TESTS_EXE}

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
registered_as() { wine reg query "$key" /v "$1" /reg:64 2>/dev/null | tr -d '\r' | grep -q -F -- "REG_SZ    $2"; }

mkdir -p "$presets/Mine"
echo '<Brelvanix/>' >"$presets/Mine/Kept.bxpreset"

timeout 120 wine "$setup" /S
check "the module is installed" cmp -s "$bundle/Contents/x86_64-win/Brelvanix.vst3" "$build/Brelvanix.vst3/Contents/x86_64-win/Brelvanix.vst3"
check "the CLAP plug-in is installed" cmp -s "$clap" "$build/Brelvanix.clap"
check "the Standalone is installed" cmp -s "$apps/Brelvanix.exe" "$build/Brelvanix.exe"
check "the render tool is installed" cmp -s "$apps/brelvanix-render.exe" "$build/brelvanix-render.exe"
check "the licence is installed" cmp -s "$apps/License.txt" "$build/License.txt"
check "the uninstaller is installed" test -f "$apps/Uninstall.exe"
check "the Start menu has Brelvanix" test -f "$shortcut"
check "the list of programs has Brelvanix" registered DisplayName Brelvanix
check "... by Ostrevane Works" registered Publisher "Ostrevane Works"
check "... at version 0.2.0" registered DisplayVersion 0.2.0
windows_apps='C:\Program Files\Ostrevane Works\Brelvanix'
check "... with a silent uninstall that runs in place" \
    registered_as QuietUninstallString "\"$windows_apps\\Uninstall.exe\" /S _?=$windows_apps"
# The registered silent uninstall, as a script on Windows runs it (Wine would quote "_?=...", which
# the uninstaller then no longer finds).
quiet=$(wine reg query "$key" /v QuietUninstallString /reg:64 2>/dev/null | tr -d '\r' | sed -n 's/^.*REG_SZ    //p')
printf '@echo off\r\n%s\r\nexit /b %%errorlevel%%\r\n' "$quiet" >"$c/uninstall-brelvanix.bat"
uninstall_quietly() { timeout 120 wine cmd /c 'C:\uninstall-brelvanix.bat'; }
check "the installed render tool runs" bash -c 'timeout 60 wine "C:\\Program Files\\Ostrevane Works\\Brelvanix\\brelvanix-render.exe" --list-patterns | grep -q .'

check "the installer keeps the user's preset" test -f "$presets/Mine/Kept.bxpreset"

# The host program empties the instrument's application-data folder first (in a prefix of its own,
# as this one is): the user's preset is written again after it, for the uninstaller to keep.
installed_module='C:\Program Files\Common Files\VST3\Brelvanix.vst3\Contents\x86_64-win\Brelvanix.vst3'
BRELVANIX_TESTS_OWN_WINEPREFIX=1 BRELVANIX_INSTALLED_VST3=$installed_module \
    timeout 120 wine "$host_tests" --gtest_filter='InstalledBundle.*' >"$WINEPREFIX/host.txt" 2>&1 || true
check "a host finds the installed bundle, plays a note and shows its editor" grep -q -F '[  PASSED  ] 1 test' "$WINEPREFIX/host.txt"
grep -q -F '[  PASSED  ] 1 test' "$WINEPREFIX/host.txt" || cat "$WINEPREFIX/host.txt"
mkdir -p "$presets/Mine"
echo '<Brelvanix/>' >"$presets/Mine/Kept.bxpreset"

# While the Standalone runs, Windows holds its file: the installer and the uninstaller refuse (NSIS's
# status 2, silent) and change nothing.
marker="$bundle/Contents/kept-while-running"
touch "$marker"
wine "$apps/Brelvanix.exe" >/dev/null 2>&1 &
standalone=$!
for _ in $(seq 450); do
    xdotool search --onlyvisible --name '^Brelvanix$' >/dev/null 2>&1 && break
    sleep 0.2
done
check "the installed Standalone runs" xdotool search --onlyvisible --name '^Brelvanix$'
status=0; timeout 120 wine "$setup" /S || status=$?
check "the installer refuses while it runs (status $status)" test "$status" = 2
check "... and leaves the installation as it was" test -e "$marker"
status=0; uninstall_quietly || status=$?
check "the uninstaller refuses while it runs (status $status)" test "$status" = 2
check "... and leaves the installation as it was" bash -c "[ -e '$marker' ] && [ -e '$apps/Brelvanix.exe' ] && [ -e '$apps/Uninstall.exe' ]"
wine taskkill /f /im Brelvanix.exe >/dev/null 2>&1 || true
for _ in $(seq 300); do kill -0 "$standalone" 2>/dev/null || break; sleep 0.1; done
kill -KILL "$standalone" 2>/dev/null || true
wait "$standalone" 2>/dev/null || true
rm -f "$marker"

# The registered silent uninstall returns once it has removed everything; only the uninstaller's own
# file (and so its folder) goes a moment later, removed by a copy of it once it has ended.
status=0; uninstall_quietly || status=$?
check "the silent uninstall succeeds (status $status)" test "$status" = 0
check "when it returns, the bundle is gone" test ! -e "$bundle"
check "... the CLAP plug-in and its folder" test ! -e "$(dirname "$clap")"
check "... the apps" bash -c "[ ! -e '$apps/Brelvanix.exe' ] && [ ! -e '$apps/brelvanix-render.exe' ] && [ ! -e '$apps/License.txt' ]"
check "... the Start-menu entry" test ! -e "$shortcut"
check "... and the entry in the list of programs" bash -c "! wine reg query '$key' /reg:64 >/dev/null 2>&1"
for _ in $(seq 150); do [ -e "$apps" ] || break; sleep 0.2; done
check "the bundle is gone" test ! -e "$bundle"
check "the CLAP plug-in and its folder are gone" test ! -e "$(dirname "$clap")"
check "the apps and their folder are gone" test ! -e "$c/Program Files/Ostrevane Works"
check "the Start-menu entry is gone" test ! -e "$shortcut"
check "the list of programs has no Brelvanix" bash -c "! wine reg query '$key' /reg:64 >/dev/null 2>&1"
check "the user's preset is kept" test -f "$presets/Mine/Kept.bxpreset"
exit $fail

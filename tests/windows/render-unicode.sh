#!/usr/bin/env bash
# The Windows render tool, under Wine, for a user whose name is not ASCII (C:\users\jürgen) and
# with names that are not ASCII anywhere on the command line: a WAV into a folder of such a name,
# a relative --out from such a folder, a MIDI file, a factory preset (kept in that user's folder)
# and a user preset of such names, and --all-presets into such a folder. Each render is compared
# with the Linux build's render of the same; what the tool prints names the paths as given.
#   render-unicode.sh WINDOWS_RENDER_EXE   (the Linux build: $BRELVANIX_LINUX_BUILD_DIR)
set -euo pipefail
windows_render=${1:?usage: render-unicode.sh WINDOWS_RENDER_EXE}
linux_render=${BRELVANIX_LINUX_BUILD_DIR:-}/tools/render/brelvanix-render
if [ -z "${BRELVANIX_LINUX_BUILD_DIR:-}" ] || [ ! -x "$linux_render" ]; then
    echo "no Linux build to compare with (BRELVANIX_LINUX_BUILD_DIR, as scripts/run-tests.sh sets it)"
    exit 77
fi
here=$(cd "$(dirname "$0")" && pwd)

scratch=$(mktemp -d)
export WINEPREFIX
WINEPREFIX=$(mktemp -d "$(dirname "$windows_render")/unicode-prefix.XXXXXX")
trap 'wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX" "$scratch"' EXIT

# Wine 8.0 names the prefix's account after the Unix user: USER (it does not read WINEUSERNAME,
# which it only sets for the programs it runs).
user=jürgen
export USER=$user LOGNAME=$user
# A fresh prefix of its own, made and finished with first, then a server of its own (see
# scripts/test-windows.sh).
(wineboot -i && wineserver -w && wineserver -p && wine cmd /c exit) </dev/null >/dev/null 2>&1
c=$WINEPREFIX/drive_c
home_windows="C:\\users\\$user"
home_unix=$c/users/$user
[ -d "$home_unix" ] || { echo "Wine made no account named $user: $(ls "$c/users" | tr '\n' ' ')"; exit 1; }

linux_home=$scratch/linux-home
mkdir -p "$linux_home"
linux() { HOME="$linux_home" XDG_CONFIG_HOME="$linux_home/.config" timeout 120 "$linux_render" --quiet "$@"; }
# A failed Windows render is reported by the checks of what it should have written.
windows() { timeout 120 wine "$windows_render" --quiet "$@" || echo "     brelvanix-render.exe ended with status $?"; }

fail=0
check() { # description command...
    local what=$1; shift
    if "$@"; then echo "ok   $what"; else echo "FAIL $what"; fail=1; fi
}
says() { # text file: the file holds the text (UTF-8, byte for byte)
    grep -q -F -- "$1" "$2" || { echo "     expected: $1"; echo "     got:"; sed 's/^/       /' "$2"; return 1; }
}
pairs=()

folder=Müsik
mkdir -p "$home_unix/$folder" "$scratch/$folder"
windows_folder="$home_windows\\$folder"

# The demo into a folder whose name is not ASCII, under a file name that is not either.
windows --out "$windows_folder\\ü.wav" >"$scratch/out.txt"
linux --out "$scratch/$folder/ü.wav"
check "the demo is written into $windows_folder" test -s "$home_unix/$folder/ü.wav"
check "... and said so with the path as given" says "wrote $windows_folder\\ü.wav (" "$scratch/out.txt"
pairs+=("$scratch/$folder/ü.wav" "$home_unix/$folder/ü.wav")

# A relative --out, in the user's own folder.
(cd "$home_unix" && windows --out demo.wav)
check "a relative --out lands in $home_windows" test -s "$home_unix/demo.wav"
pairs+=("$scratch/$folder/ü.wav" "$home_unix/demo.wav")

# A MIDI file of such a name.
/usr/bin/python3 "$here/write-midi.py" "$home_unix/$folder/lïne.mid"
cp "$home_unix/$folder/lïne.mid" "$scratch/$folder/lïne.mid"
windows --out "$windows_folder\\lïne.wav" "$windows_folder\\lïne.mid"
linux --out "$scratch/$folder/lïne.wav" "$scratch/$folder/lïne.mid"
check "the MIDI file lïne.mid is rendered" test -s "$home_unix/$folder/lïne.wav"
pairs+=("$scratch/$folder/lïne.wav" "$home_unix/$folder/lïne.wav")

# A factory preset, which lives in the user's application-data folder.
windows --preset "Factory/Bass/Knock Acid" --out "$windows_folder\\knock.wav"
linux --preset "Factory/Bass/Knock Acid" --out "$scratch/$folder/knock.wav"
check "a factory preset in $home_windows's folder is rendered" test -s "$home_unix/$folder/knock.wav"
pairs+=("$scratch/$folder/knock.wav" "$home_unix/$folder/knock.wav")

# A user preset of such a name in a folder of such a name: a factory preset's sound under another
# name, listed and rendered by that name.
windows_presets="$home_unix/AppData/Roaming/Ostrevane Works/Brelvanix/Presets"
linux_presets="$linux_home/.config/Ostrevane Works/Brelvanix/Presets"
for presets in "$windows_presets" "$linux_presets"; do
    mkdir -p "$presets/Klänge"
    cp "$presets/Factory/Leads/Screamer.bxpreset" "$presets/Klänge/Säge ü.bxpreset"
done
timeout 120 wine "$windows_render" --list-presets >"$scratch/presets.txt"
check "the user preset is listed as Klänge/Säge ü" says "Klänge/Säge ü" "$scratch/presets.txt"
windows --preset "Klänge/Säge ü" --out "$windows_folder\\säge.wav"
linux --preset "Klänge/Säge ü" --out "$scratch/$folder/säge.wav"
check "the user preset Klänge/Säge ü is rendered" test -s "$home_unix/$folder/säge.wav"
pairs+=("$scratch/$folder/säge.wav" "$home_unix/$folder/säge.wav")

# Every factory preset into a new folder of such a name.
batch="Alle Klänge"
windows --length 2 --all-presets "$windows_folder\\$batch"
linux --length 2 --all-presets "$scratch/$folder/$batch"
count=$(ls "$scratch/$folder/$batch" | wc -l)
check "--all-presets wrote the $count files the Linux build wrote" \
    diff <(ls "$scratch/$folder/$batch") <(ls "$home_unix/$folder/$batch")
check "... at least 20 of them" test "$count" -ge 20
for file in "$scratch/$folder/$batch"/*.wav; do
    pairs+=("$file" "$home_unix/$folder/$batch/$(basename "$file")")
done

# A refusal names the path as given.
status=0
timeout 120 wine "$windows_render" --quiet --out "$home_windows\\Nirgendwo\\ü.wav" 2>"$scratch/err.txt" || status=$?
check "a missing folder is refused (status 1)" test "$status" = 1
check "... naming it as given" says "the folder $home_windows\\Nirgendwo does not exist" "$scratch/err.txt"
# The same on a console (a terminal here, which Wine's console shows in UTF-8), which is written
# in UTF-16.
LANG=C.UTF-8 script -qec "timeout 120 wine '$windows_render' --quiet --out '$windows_folder\\Nirgendwo\\ü.wav'" \
    /dev/null >"$scratch/console.txt" 2>&1 || true
check "... on a console too" says "the folder $windows_folder\\Nirgendwo does not exist" "$scratch/console.txt"

check "every render matches the Linux one" /usr/bin/python3 "$here/compare-wavs.py" "${pairs[@]}"
exit $fail

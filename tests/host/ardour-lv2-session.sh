#!/usr/bin/env bash
# A headless Ardour session (Debian's ardour, ardour7-lua on the dummy backend) puts the built LV2 on
# a MIDI track; Ardour must find all 56 parameters with the ranges and defaults of the instrument,
# for example Cutoff 20 Hz to 20 kHz at 420 Hz and Delay Sync Time's 12 named values at index 6.
#   ardour-lv2-session.sh BUNDLE_DIR
set -euo pipefail
bundle=${1:?usage: ardour-lv2-session.sh BUNDLE_DIR}
here=$(cd "$(dirname "$0")" && pwd)
command -v ardour7-lua >/dev/null || { echo "ardour7-lua is missing (package ardour)"; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/lv2"
ln -s "$(cd "$bundle" && pwd)" "$scratch/lv2/Brelvanix.lv2"
export HOME="$scratch" XDG_CONFIG_HOME="$scratch/.config" XDG_CACHE_HOME="$scratch/.cache"
export LV2_PATH="$scratch/lv2:/usr/lib/lv2" BRELVANIX_SESSION_DIR="$scratch/session"

set +e
report=$(timeout 60 ardour7-lua "$here/ardour-lv2-session.lua" 2>&1)
status=$?
set -e
prefix=property-https://ostrevane.works/plugins/brelvanix:
properties=$(grep -c "^property $prefix" <<<"$report" || true)

fail=0
[ "$status" -eq 0 ] || { echo "ardour7-lua exited with $status"; fail=1; }
grep -qx "plugin Brelvanix" <<<"$report" || { echo "Ardour did not load the instrument"; fail=1; }
[ "$properties" -eq 56 ] || { echo "Ardour lists $properties of the 56 parameters"; fail=1; }
# name, minimum, maximum, default as Ardour reads them
for expected in "cutoff 20 20000 420" "delayDivision 0 11 6" "octave 0 4 2" "glideTime 5 2000 60" \
                "legato 0 1 1" "distMode 0 7 0" "output -24 6 0" "lfoWave 0 5 1"; do
    grep -qx "property $prefix$expected" <<<"$report" || { echo "Ardour does not read: $expected"; fail=1; }
done
if [ "$fail" -ne 0 ]; then
    echo "$report" | tail -n 80
    exit 1
fi
echo "Ardour 7 (headless session, dummy backend) loads the LV2 on a MIDI track with its $properties parameters"

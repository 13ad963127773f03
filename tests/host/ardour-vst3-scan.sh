#!/usr/bin/env bash
# Ardour's VST 3 scanner (Debian's ardour package) loads the built VST 3 bundle on its own, outside
# any JUCE code, and must read the instrument's classes, buses, category, version and identifier.
#   ardour-vst3-scan.sh BUNDLE_DIR
set -euo pipefail
bundle=${1:?usage: ardour-vst3-scan.sh BUNDLE_DIR}
scanner_dir=/usr/lib/ardour7
scanner="$scanner_dir/ardour-vst3-scanner"
[ -x "$scanner" ] || { echo "$scanner is missing (package ardour)"; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch" XDG_CONFIG_HOME="$scratch/.config" XDG_CACHE_HOME="$scratch/.cache"

set +e
report=$(LD_LIBRARY_PATH="$scanner_dir" timeout 60 "$scanner" -f -v "$(cd "$bundle" && pwd)" 2>&1)
status=$?
set -e
if [ "$status" -ne 0 ]; then
    echo "ardour-vst3-scanner exited with $status:"
    echo "$report"
    exit 1
fi

fail=0
expect() {
    if ! grep -qF -- "$1" <<<"$report"; then
        echo "the scanner did not report: $1"
        fail=1
    fi
}
expect "FactoryInfo: 'Ostrevane Works' '' ''"
expect "Class count: 2"
expect "Class: 0 'Brelvanix' 'Audio Module Class'"
expect "Skipping non-effect class: Component Controller Class"
expect "media: kAudio dir: kInput type: kMain n_busses: 0"
expect "media: kAudio dir: kOutput type: kMain n_busses: 1"
expect "media: kEvent dir: kInput type: kMain n_busses: 1"
expect "media: kEvent dir: kOutput type: kMain n_busses: 0"
expect "Found Plugin: Brelvanix"
expect 'uid="ABCDEF019182FAEB4F73776B42766E78" name="Brelvanix" vendor="Ostrevane Works" category="Instrument|Synth" version="0.2.0" sdk-version="VST 3.8.0"'
expect 'n_inputs="0" n_outputs="2" n_aux_inputs="0" n_aux_outputs="0" n_midi_inputs="1" n_midi_outputs="0"'
if [ "$fail" -ne 0 ]; then
    echo "$report"
    exit 1
fi
echo "ardour-vst3-scanner: 2 classes, Instrument|Synth, stereo output bus, one MIDI input, version 0.2.0, uid ABCDEF019182FAEB4F73776B42766E78"

#!/usr/bin/env bash
# lv2info and lv2ls (Debian's lilv-utils) find the built LV2 bundle on LV2_PATH and read its
# description: the instrument's class, its maintainer, its ports, its required features.
#   lv2info.sh BUNDLE_DIR
set -euo pipefail
bundle=${1:?usage: lv2info.sh BUNDLE_DIR}
uri=https://ostrevane.works/plugins/brelvanix

# The built bundle comes first; a copy installed for the user stays out of sight.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
ln -s "$(cd "$bundle" && pwd)" "$scratch/Brelvanix.lv2"
# /usr/lib/lv2 holds the LV2 schema bundles (lv2-dev), which lilv needs to know the plug-in classes.
export LV2_PATH="$scratch:/usr/lib/lv2" HOME="$scratch" XDG_CONFIG_HOME="$scratch/.config"

listed=$(timeout 30 lv2ls)
grep -qx "$uri" <<<"$listed" || { echo "lv2ls does not list $uri:"; echo "$listed"; exit 1; }

info=$(timeout 30 lv2info "$uri")
fail=0
expect() {
    if ! grep -qE "$1" <<<"$info"; then
        echo "lv2info lacks: $1"
        fail=1
    fi
}
expect '^[[:space:]]+Name:[[:space:]]+Brelvanix$'
expect '^[[:space:]]+Class:[[:space:]]+Instrument Plugin$'
expect '^[[:space:]]+Author:[[:space:]]+Ostrevane Works$'
expect '^[[:space:]]+Author Email:[[:space:]]+mailto:plugins@ostrevane\.works$'
expect '^[[:space:]]+Author Homepage:[[:space:]]+https://ostrevane\.works/$'
expect 'Has latency:[[:space:]]+yes, reported by port 4'
expect '^[[:space:]]+Presets:[[:space:]]*$'
for symbol in audio_out_1 audio_out_2 in out latency freeWheeling enabled; do
    expect "^[[:space:]]+Symbol:[[:space:]]+$symbol\$"
done
ports=$(grep -cE '^[[:space:]]+Port [0-9]+:' <<<"$info")
[ "$ports" -eq 7 ] || { echo "lv2info lists $ports ports, not 7"; fail=1; }
if [ "$fail" -ne 0 ]; then
    echo "$info"
    exit 1
fi
echo "lv2ls lists $uri; lv2info reads the instrument class, the maintainer and $ports ports"

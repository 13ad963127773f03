#!/usr/bin/env bash
# sord_validate (Debian's sordi) checks the built LV2 bundle's description against the LV2 schemas
# (Debian's lv2-dev): no error may remain, whatever a later JUCE or a new parameter writes.
#   lv2-validate.sh BUNDLE_DIR
set -euo pipefail
bundle=${1:?usage: lv2-validate.sh BUNDLE_DIR}

command -v sord_validate >/dev/null || { echo "sord_validate is missing (package sordi)"; exit 1; }
mapfile -t schemas < <(dpkg -L lv2-dev 2>/dev/null | grep '\.ttl$' || true)
[ ${#schemas[@]} -gt 0 ] || { echo "the LV2 schemas are missing (package lv2-dev)"; exit 1; }
for f in manifest.ttl dsp.ttl ui.ttl; do
    [ -s "$bundle/$f" ] || { echo "$bundle/$f is missing"; exit 1; }
done

set +e
report=$(timeout 30 sord_validate "${schemas[@]}" "$bundle"/*.ttl 2>&1)
status=$?
set -e
summary=$(grep -E '^Found [0-9]+ errors' <<<"$report" || true)
echo "${summary:-sord_validate printed no summary}"
if [ "$status" -ne 0 ] || ! grep -q '^Found 0 errors' <<<"$report"; then
    echo "$report" | head -n 60
    exit 1
fi

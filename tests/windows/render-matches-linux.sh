#!/usr/bin/env bash
# The Windows render tool, under Wine, renders the built-in demo as the Linux build's renders it:
# the C libraries' sin differs by a few ulp, so the two must agree within -100 dBFS RMS and 1e-4
# peak, not byte for byte.
#   render-matches-linux.sh WINDOWS_RENDER_EXE   (the Linux build: $BRELVANIX_LINUX_BUILD_DIR)
set -euo pipefail
windows_render=${1:?usage: render-matches-linux.sh WINDOWS_RENDER_EXE}
linux_render=${BRELVANIX_LINUX_BUILD_DIR:-}/tools/render/brelvanix-render
if [ -z "${BRELVANIX_LINUX_BUILD_DIR:-}" ] || [ ! -x "$linux_render" ]; then
    echo "no Linux build to compare with (BRELVANIX_LINUX_BUILD_DIR, as scripts/run-tests.sh sets it)"
    exit 77
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
HOME="$scratch" XDG_CONFIG_HOME="$scratch/.config" timeout 120 "$linux_render" --quiet --out "$scratch/linux.wav"
timeout 120 wine "$windows_render" --quiet --out "Z:$scratch/windows.wav"

/usr/bin/python3 "$(dirname "$0")/compare-wavs.py" "$scratch/linux.wav" "$scratch/windows.wav"

#!/usr/bin/env bash
# Builds the VST 3, CLAP, LV2 and Standalone versions of Brelvanix and installs them for the current
# user: ~/.vst3/Brelvanix.vst3, ~/.clap/Brelvanix.clap, ~/.lv2/Brelvanix.lv2, ~/.local/bin/Brelvanix
# (Standalone app),
#   ~/.local/bin/brelvanix-render (offline renderer).
# Then renders the built-in demo pattern to brelvanix-demo.wav so you can hear it at once.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BRELVANIX_BUILD_DIR:-build}
jobs=$(nproc)

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRELVANIX_BUILD_TESTS=OFF -DBRELVANIX_BUILD_BENCH=OFF
cmake --build "$build" -j"$jobs" --target Brelvanix_VST3 Brelvanix_CLAP Brelvanix_LV2 Brelvanix_Standalone
if cmake --build "$build" --target help | grep -q brelvanix-render; then
    cmake --build "$build" -j"$jobs" --target brelvanix-render
fi

artefacts="$build/Brelvanix_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.clap" "$HOME/.lv2" "$HOME/.local/bin"
rm -rf "$HOME/.vst3/Brelvanix.vst3" "$HOME/.lv2/Brelvanix.lv2"
cp -R "$artefacts/VST3/Brelvanix.vst3" "$HOME/.vst3/"
cp -R "$artefacts/LV2/Brelvanix.lv2" "$HOME/.lv2/"
install -m 755 "$artefacts/CLAP/Brelvanix.clap" "$HOME/.clap/Brelvanix.clap"
install -m 755 "$artefacts/Standalone/Brelvanix" "$HOME/.local/bin/Brelvanix"
echo "Installed $HOME/.vst3/Brelvanix.vst3, $HOME/.clap/Brelvanix.clap, $HOME/.lv2/Brelvanix.lv2 and $HOME/.local/bin/Brelvanix"

renderer=$(find "$build" -name brelvanix-render -type f -perm -u+x | head -n 1)
if [ -n "$renderer" ]; then
    install -m 755 "$renderer" "$HOME/.local/bin/brelvanix-render"
    "$renderer" --out brelvanix-demo.wav
fi

#!/usr/bin/env bash
# Installs the Debian 12 packages Brelvanix needs to build, test and run. Safe to run again: it only
# calls apt when something is missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    juce-modules-source libjack-jackd2-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libxsimd-dev
    libpugixml-dev clang-14 libclang-rt-14-dev
    xvfb xauth fontconfig-config
    # the typefaces compiled into the editor
    fonts-dejavu-core fonts-dejavu-extra
    # xwininfo: the Standalone tests look for the app's windows
    x11-utils
    # third-party hosts in the tests, and the package check
    sordi lv2-dev lilv-utils liblilv-dev jalv jackd2 ardour lintian
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "All build packages are installed."
    exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${missing[@]}"

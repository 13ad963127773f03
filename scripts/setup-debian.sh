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
    # the locale sources from which the build generates de_DE.UTF-8 into its own tree, for the tests
    # that run as a comma-decimal host starts them (cmake/Tests.cmake)
    locales
    # the typefaces compiled into the editor
    fonts-dejavu-core fonts-dejavu-extra
    # xwininfo: the Standalone tests look for the app's windows
    x11-utils
    # a window manager and real key and mouse events for the on-screen dialog tests
    openbox xdotool
    # third-party hosts in the tests, and the package check
    sordi lv2-dev lilv-utils liblilv-dev jalv jackd2 ardour lintian
    # a CLAP host of another project: the tests load the instrument through its plug-in scanner
    qtractor
    # the CLAP headers the CLAP wrapper is built against, and CLAP effects that prove its test host
    dpf-source zam-plugins
    # the Windows build (scripts/build-windows.sh): cross compiler, its zlib, the sources of the other
    # libraries, the installer compiler, and for its tests Wine, a reader of the built DLL,
    # xdotool, which finds the Standalone's window, and xwd, which reads what it painted
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev googletest
    dpkg-dev zip nsis wine wine64 python3-pefile xdotool x11-apps
)

# The Windows build cross-compiles libpng, libjpeg-turbo and pugixml from Debian's own source
# packages, which apt fetches only from an archive listed for sources.
deb_src=/etc/apt/sources.list.d/brelvanix-deb-src.sources
deb_src_text='# Added by Brelvanix'"'"'s scripts/setup-debian.sh: the source packages scripts/build-windows.sh builds.
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
'

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

need_src=0
[ "$(cat "$deb_src" 2>/dev/null)" = "${deb_src_text%$'\n'}" ] || need_src=1

if [ ${#missing[@]} -eq 0 ] && [ $need_src -eq 0 ]; then
    echo "All build packages are installed."
    exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi

export DEBIAN_FRONTEND=noninteractive
if [ $need_src -eq 1 ]; then
    echo "Listing Debian's source packages in $deb_src"
    printf '%s' "$deb_src_text" | $sudo tee "$deb_src" >/dev/null
fi
$sudo apt-get update
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

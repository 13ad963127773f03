#!/usr/bin/env bash
# Builds the Debian package brelvanix_<version>_<arch>.deb in the top folder (or in $1):
#   /usr/lib/vst3/Brelvanix.vst3              VST 3 plug-in
#   /usr/lib/clap/Brelvanix.clap              CLAP plug-in
#   /usr/lib/lv2/Brelvanix.lv2                LV2 plug-in
#   /usr/bin/brelvanix                        Standalone app, with a menu entry and an icon
#   /usr/bin/brelvanix-render                 offline renderer
# The dependencies are those dpkg-shlibdeps finds in the binaries, plus the libraries and files
# JUCE opens at run time (X11 and its extensions; the editor's typefaces are compiled in). When lintian
# is installed, it checks the package and the script fails on any error it reports.
#   ./scripts/make-deb.sh [OUTPUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
out=$(mkdir -p "${1:-.}" && cd "${1:-.}" && pwd)
build=${BRELVANIX_DEB_BUILD_DIR:-build-deb}   # BRELVANIX_JOBS sets the build's parallel jobs

version=$(sed -n 's/^project(Brelvanix VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "no version in CMakeLists.txt" >&2; exit 1; }
arch=$(dpkg --print-architecture)
deb="$out/brelvanix_${version}_${arch}.deb"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Building the LV2 bundle loads the plug-in once, which installs its factory presets: in a scratch
# home, never the user's.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DBRELVANIX_BUILD_TESTS=OFF -DBRELVANIX_BUILD_BENCH=OFF -DBRELVANIX_BUILD_TOOLS=ON
HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" \
    cmake --build "$build" -j"${BRELVANIX_JOBS:-$(nproc)}" --target Brelvanix_VST3 Brelvanix_CLAP Brelvanix_LV2 Brelvanix_Standalone brelvanix-render

artefacts="$build/Brelvanix_artefacts/Release"
renderer="$build/tools/render/brelvanix-render"
[ -x "$renderer" ] || { echo "the render tool was not built at $renderer" >&2; exit 1; }

root="$scratch/root"
doc="$root/usr/share/doc/brelvanix"
install -d "$root/DEBIAN" "$root/usr/bin" "$root/usr/lib/vst3" "$root/usr/lib/clap" "$root/usr/lib/lv2" \
    "$root/usr/share/applications" "$root/usr/share/icons/hicolor/scalable/apps" \
    "$root/usr/share/man/man1" "$doc"
cp -R "$artefacts/VST3/Brelvanix.vst3" "$root/usr/lib/vst3/"
cp -R "$artefacts/LV2/Brelvanix.lv2" "$root/usr/lib/lv2/"
install -m 644 "$artefacts/CLAP/Brelvanix.clap" "$root/usr/lib/clap/Brelvanix.clap"
install -m 755 "$artefacts/Standalone/Brelvanix" "$root/usr/bin/brelvanix"
install -m 755 "$renderer" "$root/usr/bin/brelvanix-render"
install -m 644 packaging/linux/brelvanix.desktop "$root/usr/share/applications/"
install -m 644 packaging/linux/brelvanix.svg "$root/usr/share/icons/hicolor/scalable/apps/"
for page in brelvanix.1 brelvanix-render.1; do
    gzip -9n <"packaging/linux/$page" >"$root/usr/share/man/man1/$page.gz"
done
install -m 644 packaging/linux/copyright "$doc/copyright"
gzip -9n <packaging/linux/changelog >"$doc/changelog.gz"

# Stripped as Debian strips its own packages; plug-in modules are not executables.
binaries=("$root/usr/bin/brelvanix" "$root/usr/bin/brelvanix-render"
          "$root/usr/lib/vst3/Brelvanix.vst3/Contents/x86_64-linux/Brelvanix.so"
          "$root/usr/lib/clap/Brelvanix.clap"
          "$root/usr/lib/lv2/Brelvanix.lv2/libBrelvanix.so")
for f in "${binaries[@]}"; do
    [ -f "$f" ] || { echo "missing $f" >&2; exit 1; }
    strip --strip-unneeded --remove-section=.comment --remove-section=.note "$f"
done
find "$root" -type d -exec chmod 755 {} +
find "$root/usr" -type f -exec chmod 644 {} +
chmod 755 "$root/usr/bin/brelvanix" "$root/usr/bin/brelvanix-render"

# dpkg-shlibdeps wants to run in a source tree: a minimal one is enough.
mkdir -p "$scratch/src/debian"
printf 'Source: brelvanix\n\nPackage: brelvanix\nArchitecture: any\n' >"$scratch/src/debian/control"
shlibs=$(cd "$scratch/src" && dpkg-shlibdeps -O "${binaries[@]}" | sed -n 's/^shlibs:Depends=//p')
[ -n "$shlibs" ] || { echo "dpkg-shlibdeps found no dependencies" >&2; exit 1; }

installed_size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
cat >"$root/DEBIAN/control" <<EOF
Package: brelvanix
Version: $version
Architecture: $arch
Maintainer: Ostrevane Works <plugins@ostrevane.works>
Installed-Size: $installed_size
Depends: $shlibs, libx11-6, libxext6, libxcursor1, libxinerama1, libxrandr2, libxrender1
Recommends: libjack-jackd2-0 | libjack0
Section: sound
Priority: optional
Homepage: https://ostrevane.works/plugins/brelvanix
Description: acid bass and lead synthesizer (VST 3, CLAP, LV2 and Standalone)
 Brelvanix is a monophonic or eight-voice acid bass and lead synthesizer: a saw
 or square oscillator with a sub-oscillator that can frequency-modulate it, a
 resonant five-mode filter swept by its own envelope and an accent circuit,
 legato slides, seven distortion modes, a tilt equaliser, a tempo-syncable
 ping-pong delay and a look-ahead limiter, with 25 factory presets.
 .
 This package installs the VST 3 plug-in in /usr/lib/vst3, the CLAP plug-in in
 /usr/lib/clap and the LV2 plug-in in /usr/lib/lv2 for every user, the
 Standalone app (brelvanix) with a menu entry, and brelvanix-render, which
 renders MIDI files to WAV offline.
EOF
(cd "$root" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
chmod 644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "built $deb"
dpkg-deb --info "$deb" | sed -n '/Depends:/p;/Recommends:/p;/Installed-Size:/p'

if command -v lintian >/dev/null; then
    lintian --fail-on error --suppress-tags-from-file /dev/null "$deb" || { echo "lintian reports errors" >&2; exit 1; }
    echo "lintian: no errors"
fi
cd "$top"

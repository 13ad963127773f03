#!/usr/bin/env bash
# Installs a Brelvanix Debian package with apt, checks what it put where and that third-party hosts
# find the plug-ins there, then removes it and checks that nothing is left. Meant for a fresh
# Debian 12 root (as root): on a machine with Brelvanix installed it would remove it.
#   check-deb.sh [--with-hosts] brelvanix_<version>_<arch>.deb
# --with-hosts also installs lilv-utils and ardour (after the package, so that they cannot supply
# a library the package forgot to depend on) to see lv2ls list the LV2 and Ardour's scanner read
# the VST 3 from the system folders.
set -euo pipefail
with_hosts=0
if [ "${1:-}" = --with-hosts ]; then with_hosts=1; shift; fi
deb=${1:?usage: check-deb.sh [--with-hosts] brelvanix_VERSION_ARCH.deb}
deb=$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")
[ "$(id -u)" = 0 ] || { echo "check-deb.sh installs packages: run it as root" >&2; exit 2; }
export DEBIAN_FRONTEND=noninteractive

uri=https://ostrevane.works/plugins/brelvanix
files=(/usr/lib/vst3/Brelvanix.vst3/Contents/x86_64-linux/Brelvanix.so /usr/lib/clap/Brelvanix.clap
       /usr/lib/lv2/Brelvanix.lv2/libBrelvanix.so /usr/lib/lv2/Brelvanix.lv2/manifest.ttl
       /usr/lib/lv2/Brelvanix.lv2/dsp.ttl /usr/lib/lv2/Brelvanix.lv2/ui.ttl
       /usr/bin/brelvanix /usr/bin/brelvanix-render
       /usr/share/applications/brelvanix.desktop /usr/share/icons/hicolor/scalable/apps/brelvanix.svg
       /usr/share/man/man1/brelvanix.1.gz /usr/share/doc/brelvanix/copyright)
fail=0
problem() { echo "FAIL: $*"; fail=1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

echo "== apt-get install $deb"
apt-get install -y --no-install-recommends "$deb" >"$scratch/install.log" 2>&1 || { cat "$scratch/install.log"; exit 1; }
grep -E '^(Get|Setting up)' "$scratch/install.log" | sed -n 's/^Setting up \([^ ]*\).*/  set up \1/p'
dpkg-query -W -f='${Status} ${Version}\n' brelvanix

for f in "${files[@]}"; do
    [ -f "$f" ] || problem "$f is missing"
done
for f in /usr/bin/brelvanix /usr/bin/brelvanix-render /usr/lib/vst3/Brelvanix.vst3/Contents/x86_64-linux/Brelvanix.so \
         /usr/lib/clap/Brelvanix.clap /usr/lib/lv2/Brelvanix.lv2/libBrelvanix.so; do
    missing=$(ldd "$f" | grep 'not found' || true)
    [ -z "$missing" ] || problem "$f lacks libraries: $missing"
done
# JUCE opens these at run time, so they are declared by hand.
for lib in libX11.so.6 libXext.so.6 libXcursor.so.1 libXinerama.so.1 libXrender.so.1 libXrandr.so.2; do
    ldconfig -p | grep -q "$lib " || problem "$lib (opened by the editor) is not installed"
done

HOME="$scratch" XDG_CONFIG_HOME="$scratch/.config" timeout 120 brelvanix-render --quiet --out "$scratch/demo.wav" ||
    problem "brelvanix-render failed"
[ -s "$scratch/demo.wav" ] && echo "brelvanix-render wrote $(stat -c %s "$scratch/demo.wav") bytes"

if [ "$with_hosts" = 1 ]; then
    echo "== hosts"
    apt-get install -y --no-install-recommends lilv-utils ardour >"$scratch/hosts.log" 2>&1 ||
        { tail -20 "$scratch/hosts.log"; exit 1; }
    if HOME="$scratch" timeout 60 lv2ls | grep -qx "$uri"; then
        echo "lv2ls lists $uri"
    else
        problem "lv2ls does not list $uri"
    fi
    scan=$(HOME="$scratch" XDG_CACHE_HOME="$scratch/.cache" LD_LIBRARY_PATH=/usr/lib/ardour7 \
        timeout 60 /usr/lib/ardour7/ardour-vst3-scanner -f -v /usr/lib/vst3/Brelvanix.vst3 2>&1) || true
    if grep -q "Found Plugin: Brelvanix" <<<"$scan"; then
        echo "ardour-vst3-scanner: $(grep -o 'uid="[^"]*" name="[^"]*" vendor="[^"]*" category="[^"]*"' <<<"$scan")"
    else
        problem "ardour-vst3-scanner does not find Brelvanix in /usr/lib/vst3:"
        echo "$scan"
    fi
fi

echo "== apt-get remove brelvanix"
apt-get remove -y brelvanix >"$scratch/remove.log" 2>&1 || { cat "$scratch/remove.log"; exit 1; }
status=$(dpkg-query -W -f='${Status}' brelvanix 2>/dev/null || true)
case "$status" in
    "" | "unknown ok not-installed" | "deinstall ok not-installed") ;;
    *) problem "after removal dpkg still has: $status" ;;
esac
for f in "${files[@]}" /usr/lib/vst3/Brelvanix.vst3 /usr/lib/lv2/Brelvanix.lv2 /usr/share/doc/brelvanix; do
    [ ! -e "$f" ] || problem "$f is left after removal"
done
[ "$fail" = 0 ] && echo "removed: nothing left behind"
exit "$fail"

#!/usr/bin/env bash
# Cross-builds Brelvanix for Windows x64 on Debian with MinGW-w64 (packages: scripts/setup-debian.sh)
# and puts in build-windows/ (or $BRELVANIX_WINDOWS_BUILD_DIR):
#   Brelvanix.vst3/                    the VST 3 bundle (Contents/x86_64-win/Brelvanix.vst3 is the DLL)
#   Brelvanix.clap                     the CLAP plug-in (a DLL exporting clap_entry)
#   Brelvanix.exe                      the Standalone app
#   brelvanix-render.exe               the render tool
#   brelvanix-<version>-win64-setup.exe  the installer (NSIS)
#   brelvanix-<version>-win64-vst3.zip   the bundle and the CLAP plug-in, for copying by hand
#
# The libraries JUCE and the instrument need are cross-built first from Debian's own packages into
# build-windows/deps and kept there for the next run. With --tests the test programs are built too
# in the same tree (scripts/test-windows.sh runs them under Wine).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD

with_tests=OFF
for arg in "$@"; do
    case "$arg" in
        --tests) with_tests=ON ;;
        *) echo "usage: $0 [--tests]" >&2; exit 2 ;;
    esac
done

out=${BRELVANIX_WINDOWS_BUILD_DIR:-build-windows}
mkdir -p "$out"
out=$(cd "$out" && pwd)
deps=$out/deps
prefix=$deps/prefix
tree=$out/cmake
jobs=${BRELVANIX_JOBS:-$(nproc)}
toolchain=$top/cmake/toolchains/windows-x86_64-mingw.cmake
triple=x86_64-w64-mingw32

# --- the libraries --------------------------------------------------------------------------------
# Raise this when the recipe below changes, so that a kept build is made again.
deps_recipe=2

cross_cmake() { # source build [cmake options...]
    local source=$1 build=$2
    shift 2
    cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DBRELVANIX_WINDOWS_DEPS="$prefix" \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_POSITION_INDEPENDENT_CODE=OFF \
        -DBUILD_SHARED_LIBS=OFF "$@" >"$build.log" 2>&1 ||
        { tail -30 "$build.log"; return 1; }
    cmake --build "$build" -j"$jobs" --target install >>"$build.log" 2>&1 ||
        { tail -30 "$build.log"; return 1; }
}

source_dir_of() { # Debian source package -> its unpacked folder under $deps/src
    local dsc
    dsc=$(ls "$deps/src/$1"_*.dsc)
    local version
    version=$(sed -n 's/^Version: *//p' "$dsc" | head -n 1)
    version=${version#*:}          # epoch
    version=${version%-*}          # Debian revision
    echo "$deps/src/$(sed -n 's/^Source: *//p' "$dsc" | head -n 1)-$version"
}

build_deps() {
    rm -rf "$deps"
    mkdir -p "$deps/src" "$prefix/include" "$prefix/lib/pkgconfig"
    echo "Fetching Debian's sources of libpng, libjpeg-turbo and pugixml..."
    (cd "$deps/src" && apt-get source -q libpng1.6 libjpeg-turbo pugixml >"$deps/src/apt-get.log" 2>&1) ||
        { tail -20 "$deps/src/apt-get.log"
          echo "apt-get source failed: run scripts/setup-debian.sh (it lists Debian's sources for apt)" >&2
          exit 1; }

    # zlib: Debian's own MinGW build (libz-mingw-w64-dev), linked statically. Given a pkg-config
    # description here so that libpng's configuration finds it like any other.
    cat >"$prefix/lib/pkgconfig/zlib.pc" <<EOF
Name: zlib
Description: zlib from libz-mingw-w64-dev
Version: 1.2.13
Libs: /usr/$triple/lib/libz.a
Cflags: -I/usr/$triple/include
EOF

    echo "Building libpng..."
    cross_cmake "$(source_dir_of libpng1.6)" "$deps/libpng" \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -DZLIB_LIBRARY=/usr/$triple/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/$triple/include

    echo "Building libjpeg-turbo..."
    # Without nasm its SIMD parts are left out; JUCE reads JPEG only for images it is given.
    cross_cmake "$(source_dir_of libjpeg-turbo)" "$deps/libjpeg-turbo" \
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF \
        -DCMAKE_INSTALL_LIBDIR="$prefix/lib" -DCMAKE_INSTALL_INCLUDEDIR="$prefix/include"
    # JUCE's JPEG loader defines JPEG_INTERNALS and so includes jpegint.h beside jpeglib.h.
    cp "$(source_dir_of libjpeg-turbo)/jpegint.h" "$prefix/include/"
    # That loader declares libjpeg's boolean itself only for MSVC and clang. With MinGW GCC it comes
    # from jconfig.h, whose typedef is skipped once windows.h has declared the same type globally:
    # make it unconditional (unsigned char either way, as libjpeg was built), so that it is also
    # declared inside the namespace JUCE wraps the header in.
    sed -i '/^#ifndef __RPCNDR_H__/{N;N;s/^#ifndef __RPCNDR_H__[^\n]*\n\(typedef unsigned char boolean;\)\n#endif/\1/}' \
        "$prefix/include/jconfig.h"
    grep -q '^typedef unsigned char boolean;' "$prefix/include/jconfig.h" &&
        ! grep -q __RPCNDR_H__ "$prefix/include/jconfig.h" ||
        { echo "libjpeg's jconfig.h is not as expected" >&2; exit 1; }

    echo "Building pugixml..."
    cross_cmake "$(source_dir_of pugixml)" "$deps/pugixml" \
        -DPUGIXML_BUILD_TESTS=OFF -DCMAKE_INSTALL_LIBDIR="$prefix/lib" -DCMAKE_INSTALL_INCLUDEDIR="$prefix/include"

    echo "Building GoogleTest..."
    cross_cmake /usr/src/googletest "$deps/googletest" -DCMAKE_INSTALL_LIBDIR=lib -DBUILD_GMOCK=OFF

    # xsimd is header-only: a folder holding only its headers, so that the system's own include
    # folder never reaches the cross compiler.
    mkdir -p "$prefix/xsimd-include"
    cp -r /usr/include/xsimd "$prefix/xsimd-include/"
    cat >"$prefix/lib/pkgconfig/xsimd.pc" <<EOF
Name: xsimd
Description: xsimd headers from libxsimd-dev
Version: $(dpkg-query -W -f='${Version}' libxsimd-dev | sed 's/-.*//')
Cflags: -I$prefix/xsimd-include
EOF
    echo "$deps_recipe" >"$deps/recipe"
}

if [ "$(cat "$deps/recipe" 2>/dev/null)" != "$deps_recipe" ]; then
    build_deps
else
    echo "Windows libraries already built in $deps"
fi

# --- the instrument -------------------------------------------------------------------------------
# Made from nothing each time, like the Linux build of scripts/run-tests.sh; only the libraries
# above are kept.
rm -rf "$tree"
test_options=(-DBRELVANIX_BUILD_TESTS=OFF)
if [ "$with_tests" = ON ]; then
    # The tests check the shipped files in $out as well.
    test_options=(-DBRELVANIX_BUILD_TESTS=ON -DBRELVANIX_WINDOWS_PRODUCTS="$out")
fi
cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DBRELVANIX_WINDOWS_DEPS="$prefix" \
    -DBRELVANIX_BUILD_BENCH=OFF -DBRELVANIX_BUILD_TOOLS=ON "${test_options[@]}"
cmake --build "$tree" -j"$jobs"

# --- what it makes --------------------------------------------------------------------------------
version=$(sed -n 's/^project(Brelvanix VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
artefacts=$tree/Brelvanix_artefacts/Release
rm -rf "$out/Brelvanix.vst3"
cp -r "$artefacts/VST3/Brelvanix.vst3" "$out/"
cp "$artefacts/CLAP/Brelvanix.clap" "$out/"
cp "$artefacts/Standalone/Brelvanix.exe" "$tree/tools/render/brelvanix-render.exe" "$out/"
# The shipped files go without symbols (their exports stay); the build tree keeps them.
$triple-strip "$out/Brelvanix.vst3/Contents/x86_64-win/Brelvanix.vst3" \
    "$out/Brelvanix.clap" "$out/Brelvanix.exe" "$out/brelvanix-render.exe"

zip_name=brelvanix-$version-win64-vst3.zip
rm -f "$out/$zip_name"
(cd "$out" && zip -qr -X "$zip_name" Brelvanix.vst3 Brelvanix.clap)

# The licence the installer shows and installs: the instrument's, then the texts of everything the
# binaries carry, then the GPL in full; in UTF-8 with its mark (which the installer reads it by) and
# Windows' line ends.
paragraph_of() { # Debian copyright file, licence name: that licence's text, unindented
    awk -v name="$2" '$0 == "License: " name { on = 1; next } /^[^ ]/ { on = 0 } on && /^ / { print }' "$1" |
        sed -e 's/^ //' -e 's/^\.$//'
}
{
    printf '\357\273\277'
    cat packaging/windows/License.txt
    printf '\n\n== The Bitstream Vera licence (the DejaVu fonts) ==\n\n'
    paragraph_of packaging/linux/copyright bitstream-vera
    printf '\n\n== pugixml ==\n\n'
    cat "$(source_dir_of pugixml)/LICENSE.md"
    printf '\n\n== libpng ==\n\n'
    cat "$(source_dir_of libpng1.6)/LICENSE"
    printf '\n\n== libjpeg-turbo ==\n\n'
    cat "$(source_dir_of libjpeg-turbo)/LICENSE.md"
    printf '\n\n== zlib ==\n\nCopyright (C) 1995-2022 Jean-loup Gailly and Mark Adler\n\n'
    paragraph_of /usr/share/doc/libz-mingw-w64/copyright Zlib
    printf '\n\n== The GNU General Public License, version 3 ==\n\n'
    cat /usr/share/common-licenses/GPL-3
} | sed 's/$/\r/' >"$out/License.txt"
(cd "$out" && zip -q -X "$zip_name" License.txt)

setup_name=brelvanix-$version-win64-setup.exe
rm -f "$out/$setup_name"
/usr/bin/python3 packaging/windows/wizard-bitmap.py "$tree/windows/wizard.bmp"
makensis -V2 -DVERSION="$version" -DBUILD="$out" -DICON="$tree/windows/Brelvanix.ico" -DWIZARD="$tree/windows/wizard.bmp" \
    -DOUTFILE="$out/$setup_name" packaging/windows/installer.nsi

echo "Windows build in $out: Brelvanix.vst3, Brelvanix.clap, Brelvanix.exe, brelvanix-render.exe, $setup_name, $zip_name"

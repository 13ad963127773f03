# Cross build for Windows x64 with Debian's MinGW-w64 GCC (posix threads: the win32-thread variant
# has no std::thread). BRELVANIX_WINDOWS_DEPS names the folder where scripts/build-windows.sh put the
# cross-built libraries (libpng, libjpeg, pugixml, GoogleTest and the xsimd headers).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_AR ${triple}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${triple}-gcc-ranlib-posix CACHE FILEPATH "")

# try_compile projects see the same folder.
if(DEFINED BRELVANIX_WINDOWS_DEPS)
    set(ENV{BRELVANIX_WINDOWS_DEPS} "${BRELVANIX_WINDOWS_DEPS}")
elseif(DEFINED ENV{BRELVANIX_WINDOWS_DEPS})
    set(BRELVANIX_WINDOWS_DEPS "$ENV{BRELVANIX_WINDOWS_DEPS}")
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${triple} ${BRELVANIX_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# BOTH: Debian's JUCE package, with its prebuilt juceaide for this machine, lives outside the roots.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
# That package sits in the build machine's multiarch folder, which a Windows target never searches.
list(APPEND CMAKE_PREFIX_PATH /usr/lib/x86_64-linux-gnu/cmake)

# pkg-config answers for the Windows libraries only, never with this machine's own folders.
if(BRELVANIX_WINDOWS_DEPS)
    set(ENV{PKG_CONFIG_LIBDIR} "${BRELVANIX_WINDOWS_DEPS}/lib/pkgconfig:${BRELVANIX_WINDOWS_DEPS}/share/pkgconfig")
    set(ENV{PKG_CONFIG_PATH} "")
endif()

# The C and C++ runtimes linked in: the binaries need only Windows' own DLLs.
foreach(kind EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
endforeach()

# Tests and generated steps run the Windows programs through Wine (by a script that starts again,
# once and saying so, a program that Wine ended before it ran at all).
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../../tests/windows/wine-run.sh")

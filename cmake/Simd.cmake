# Vector maths: xsimd (header-only). Files named *Avx2.cpp hold the AVX2+FMA versions of kernels that
# are chosen at run time; everything else stays baseline for the target CPU.
pkg_check_modules(XSIMD REQUIRED IMPORTED_TARGET xsimd>=8.1)
target_link_libraries(Brelvanix PUBLIC PkgConfig::XSIMD)

file(GLOB_RECURSE BRELVANIX_AVX2_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/*Avx2.cpp")
# The precompiled JUCE headers are built for the baseline instruction set.
set_source_files_properties(${BRELVANIX_AVX2_SOURCES} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    set(BRELVANIX_AVX2_OPTIONS -mavx2 -mfma)
    if(WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # MinGW GCC cannot keep the stack 32-byte aligned on Windows, where it still spills AVX
        # registers with aligned moves: the assembler makes every such move an unaligned one.
        list(APPEND BRELVANIX_AVX2_OPTIONS -Wa,-muse-unaligned-vector-move)
    endif()
    set_source_files_properties(${BRELVANIX_AVX2_SOURCES} PROPERTIES COMPILE_OPTIONS "${BRELVANIX_AVX2_OPTIONS}")
endif()

# Where the compiler may contract a multiply and an add into one rounding (GCC and Clang do by
# default on ARM64), the voices' scalar reference and their exact vector passes must both be built
# without it. On x86-64 the baseline has no FMA, and the exact passes say so in their own files.
if(NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$" AND NOT MSVC)
    target_compile_options(Brelvanix PUBLIC -ffp-contract=off)
endif()

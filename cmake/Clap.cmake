# The CLAP plug-in: the project's own wrapper (src/clap) around the same shared code the VST 3 and
# LV2 use, built as a loadable module named Brelvanix.clap. The CLAP headers are Debian's copy
# (package dpf-source, installed by scripts/setup-debian.sh); what that copy lacks is declared in
# src/clap/ClapExtraExtensions.h.
include(cmake/SharedCode.cmake)

find_path(BRELVANIX_CLAP_INCLUDE_DIR NAMES clap/entry.h clap/ext/params.h
    PATHS /usr/share/dpf/distrho/src NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)

file(GLOB BRELVANIX_CLAP_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/clap/*.cpp")
add_library(Brelvanix_CLAP MODULE ${BRELVANIX_CLAP_SOURCES})
brelvanix_use_shared_code(Brelvanix_CLAP)
target_link_libraries(Brelvanix_CLAP PRIVATE brelvanix_editor)
target_include_directories(Brelvanix_CLAP SYSTEM PRIVATE "${BRELVANIX_CLAP_INCLUDE_DIR}")
target_compile_definitions(Brelvanix_CLAP PRIVATE "BRELVANIX_CLAP_VERSION=\"${PROJECT_VERSION}\"")
set_target_properties(Brelvanix_CLAP PROPERTIES
    OUTPUT_NAME Brelvanix
    PREFIX ""
    SUFFIX ".clap"
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/Brelvanix_artefacts/$<CONFIG>/CLAP"
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
if(WIN32)
    # Its declaration in clap/entry.h exports clap_entry (unmangled: it is extern "C"), and a DLL that
    # exports anything exports nothing else; the toolchain links the runtime statically.
    brelvanix_windows_resources(Brelvanix_CLAP Brelvanix.clap "Brelvanix" DLL)
else()
    # Only clap_entry leaves the module: the JUCE inside it never meets a host's own JUCE.
    target_link_options(Brelvanix_CLAP PRIVATE "-Wl,--version-script=${CMAKE_SOURCE_DIR}/src/clap/exports.map")
    # Everything the module needs is linked into it (a sanitizer's runtime comes from the host).
    if(NOT BRELVANIX_SANITIZE AND NOT BRELVANIX_BUILD_FUZZ)
        target_link_options(Brelvanix_CLAP PRIVATE -Wl,--no-undefined)
    endif()
endif()

# The ThreadSanitizer tree builds the concurrency suite alone (cmake/Tests.cmake).
if(BRELVANIX_BUILD_TESTS AND NOT BRELVANIX_SANITIZE STREQUAL "thread")
    include(cmake/ClapTests.cmake)
endif()

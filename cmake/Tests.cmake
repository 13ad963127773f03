# One test program per source subsystem (tests/<subsystem>/*.cpp), plus the host-level test that
# loads the built VST 3 bundle. Every test process runs with HOME and XDG_CONFIG_HOME in a fresh
# temporary folder (see tests/common), so nothing touches the real user's preset folder.

include(cmake/SharedCode.cmake)
find_package(GTest REQUIRED)
include(GoogleTest)

set(BRELVANIX_TEST_ROOT "${CMAKE_SOURCE_DIR}/tests")

# Under Wine the tests that create the instrument share one application-data folder, which each
# empties before it starts: they take turns (tests/common/TestEnvironment.h).
set(BRELVANIX_APPDATA_LOCK "")
if(WIN32)
    set(BRELVANIX_APPDATA_LOCK RESOURCE_LOCK appdata)
endif()

# Hosts built on Qt or GTK call setlocale (LC_ALL, "") at start-up, so the instrument runs with the
# user's locale, where the C library and the streams read and write "1,5". The suites that read
# and write numbers (states, presets, patterns, settings, controllers, value texts, the render tool)
# therefore run a second time, started as such a host starts, in German (tests/common/HostLocale.h).
# The locale is generated into this build tree rather than into the system's locales; localedef
# reads its sources from the package 'locales' (scripts/setup-debian.sh installs it). Without it
# those runs fail, saying why.
set(BRELVANIX_HOST_LOCALE de_DE.UTF-8)
set(BRELVANIX_TEST_LOCALES "${CMAKE_BINARY_DIR}/locales")
if(NOT WIN32 AND NOT EXISTS "${BRELVANIX_TEST_LOCALES}/${BRELVANIX_HOST_LOCALE}/LC_NUMERIC")
    find_program(BRELVANIX_LOCALEDEF localedef)
    if(BRELVANIX_LOCALEDEF)
        file(MAKE_DIRECTORY "${BRELVANIX_TEST_LOCALES}")
        execute_process(COMMAND "${BRELVANIX_LOCALEDEF}" -i de_DE -f UTF-8
                                "${BRELVANIX_TEST_LOCALES}/${BRELVANIX_HOST_LOCALE}"
                        OUTPUT_QUIET ERROR_QUIET)
    endif()
    if(NOT EXISTS "${BRELVANIX_TEST_LOCALES}/${BRELVANIX_HOST_LOCALE}/LC_NUMERIC")
        message(WARNING "Cannot generate the locale ${BRELVANIX_HOST_LOCALE} into ${BRELVANIX_TEST_LOCALES}: "
                        "the tests that run in a host's locale will fail. Run scripts/setup-debian.sh (it installs "
                        "the package 'locales') and configure again.")
    endif()
endif()
set_source_files_properties("${BRELVANIX_TEST_ROOT}/common/TestMain.cpp" "${BRELVANIX_TEST_ROOT}/common/JuceTestMain.cpp"
    PROPERTIES COMPILE_DEFINITIONS "BRELVANIX_TEST_LOCALES=\"${BRELVANIX_TEST_LOCALES}\"")

# The second run of a suite: the same tests and expectations, names prefixed with the locale's.
# The sanitizer trees and the Windows build run each suite once.
function(brelvanix_test_in_host_locale name)
    if(WIN32 OR BRELVANIX_SANITIZE OR NOT TARGET brelvanix_${name}_tests)
        return()
    endif()
    gtest_discover_tests(brelvanix_${name}_tests DISCOVERY_MODE PRE_TEST TEST_PREFIX "de_DE.${name}."
        PROPERTIES TIMEOUT 300 ENVIRONMENT "BRELVANIX_TEST_HOST_LOCALE=${BRELVANIX_HOST_LOCALE}" ${ARGN})
endfunction()

# The voice engine is plain C++: its tests build without JUCE and start instantly.
function(brelvanix_add_plain_tests name)
    file(GLOB sources CONFIGURE_DEPENDS "${BRELVANIX_TEST_ROOT}/${name}/*.cpp")
    if(NOT sources)
        return()
    endif()
    add_executable(brelvanix_${name}_tests ${sources} "${BRELVANIX_TEST_ROOT}/common/TestMain.cpp"
        "${BRELVANIX_TEST_ROOT}/common/HostLocaleTests.cpp")
    target_include_directories(brelvanix_${name}_tests PRIVATE "${CMAKE_SOURCE_DIR}/src" "${BRELVANIX_TEST_ROOT}")
    target_compile_options(brelvanix_${name}_tests PRIVATE -Wall -Wextra -Wshadow -Wconversion -Wno-sign-conversion)
    target_link_libraries(brelvanix_${name}_tests PRIVATE GTest::gtest)
    gtest_discover_tests(brelvanix_${name}_tests DISCOVERY_MODE PRE_TEST TEST_PREFIX "${name}.")
endfunction()

function(brelvanix_add_juce_tests name)
    set(extra_properties ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS "${BRELVANIX_TEST_ROOT}/${name}/*.cpp")
    if(NOT sources)
        return()
    endif()
    add_executable(brelvanix_${name}_tests ${sources} "${BRELVANIX_TEST_ROOT}/common/JuceTestMain.cpp"
        "${BRELVANIX_TEST_ROOT}/common/HostLocaleTests.cpp")
    brelvanix_use_shared_code(brelvanix_${name}_tests)
    target_include_directories(brelvanix_${name}_tests PRIVATE "${BRELVANIX_TEST_ROOT}")
    target_link_libraries(brelvanix_${name}_tests PRIVATE GTest::gtest)
    # Each test file would parse JUCE's and GoogleTest's headers again: they are read once,
    # precompiled, by the first test program, and the others reuse its header (each such header is
    # about 300 MB on disk; their macros and warnings differ only in ways the headers never see).
    get_property(pch_owner GLOBAL PROPERTY BRELVANIX_TEST_PCH_OWNER)
    if(pch_owner)
        target_precompile_headers(brelvanix_${name}_tests REUSE_FROM ${pch_owner})
    else()
        target_precompile_headers(brelvanix_${name}_tests PRIVATE <gtest/gtest.h> <juce_audio_processors/juce_audio_processors.h>)
        set_property(GLOBAL PROPERTY BRELVANIX_TEST_PCH_OWNER brelvanix_${name}_tests)
    endif()
    gtest_discover_tests(brelvanix_${name}_tests DISCOVERY_MODE PRE_TEST TEST_PREFIX "${name}."
        PROPERTIES TIMEOUT 300 ${extra_properties})
endfunction()

# The host test is a small VST 3 host of its own: it builds JUCE's hosting layer into a separate
# program and loads the finished bundle the way a DAW does, sharing no code with the plug-in.
function(brelvanix_add_host_tests sources module)
    if(NOT sources)
        return()
    endif()
    juce_add_console_app(brelvanix_host_tests PRODUCT_NAME "BrelvanixHostTests" VERSION ${PROJECT_VERSION})
    target_sources(brelvanix_host_tests PRIVATE ${sources}
        "${BRELVANIX_TEST_ROOT}/common/JuceTestMain.cpp")
    target_include_directories(brelvanix_host_tests PRIVATE "${BRELVANIX_TEST_ROOT}")
    target_include_directories(brelvanix_host_tests SYSTEM PRIVATE
        "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/VST3_SDK")
    target_compile_definitions(brelvanix_host_tests PRIVATE
        JUCE_PLUGINHOST_VST3=1
        # The tests pump the message loop as a DAW's would, e.g. for latency change notices.
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        # The module binary sits in <bundle>/Contents/<platform>; the test walks up to the bundle.
        "BRELVANIX_VST3_BINARY=\"${module}\"")
    # The host's own copy of JUCE only loads the bundle and moves buffers: optimised lightly, it
    # compiles in a fraction of the time, and the code under test (the bundle) is built as shipped.
    target_compile_options(brelvanix_host_tests PRIVATE $<$<CONFIG:Release>:-O1>)
    target_link_libraries(brelvanix_host_tests PRIVATE
        juce::juce_audio_processors
        juce::juce_recommended_warning_flags
        GTest::gtest
        ${CMAKE_DL_LIBS})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12)
        target_compile_options(brelvanix_host_tests PRIVATE -Wno-dangling-pointer)
    endif()
    add_dependencies(brelvanix_host_tests Brelvanix_VST3)
    gtest_discover_tests(brelvanix_host_tests DISCOVERY_MODE PRE_TEST TEST_PREFIX "host."
        PROPERTIES TIMEOUT 300 ${BRELVANIX_APPDATA_LOCK})
endfunction()

# Host threads run against each other: audio, state, automation and the message thread with the
# editor. Under ThreadSanitizer this suite is the only one built.
# Under ThreadSanitizer the editor's scenario opens and paints the editor at least three times
# while the host threads run flat out: 130-320 s on two loaded cores, so it gets a longer bound.
if(NOT WIN32)
    set(BRELVANIX_CONCURRENCY_TIMEOUT "")
    if(BRELVANIX_SANITIZE STREQUAL "thread")
        set(BRELVANIX_CONCURRENCY_TIMEOUT TIMEOUT 900)
    endif()
    brelvanix_add_juce_tests(concurrency RESOURCE_LOCK display ${BRELVANIX_CONCURRENCY_TIMEOUT})
    target_link_libraries(brelvanix_concurrency_tests PRIVATE brelvanix_editor)
endif()
if(BRELVANIX_SANITIZE STREQUAL "thread")
    return()
endif()

brelvanix_add_plain_tests(engine)
# The engine's vector kernels are its only compiled sources.
file(GLOB BRELVANIX_ENGINE_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/engine/*.cpp")
target_sources(brelvanix_engine_tests PRIVATE ${BRELVANIX_ENGINE_SOURCES})
target_link_libraries(brelvanix_engine_tests PRIVATE PkgConfig::XSIMD)
if(NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$" AND NOT MSVC)
    target_compile_options(brelvanix_engine_tests PRIVATE -ffp-contract=off) # as cmake/Simd.cmake says
endif()
brelvanix_add_plain_tests(sequencer)
brelvanix_test_in_host_locale(sequencer)
# Outside files read and written safely, numbers without the locale, file names (src/io).
brelvanix_add_juce_tests(io)
brelvanix_test_in_host_locale(io)
brelvanix_add_juce_tests(fx)
# The parameters, their ranges and texts (src/params), against the layout hosts and projects know.
brelvanix_add_juce_tests(params)
brelvanix_test_in_host_locale(params)
target_compile_definitions(brelvanix_params_tests PRIVATE
    "BRELVANIX_PARAMS_FIXTURES=\"${BRELVANIX_TEST_ROOT}/params/fixtures\"")
foreach(subsystem plugin presets)
    brelvanix_add_juce_tests(${subsystem} ${BRELVANIX_APPDATA_LOCK})
    brelvanix_test_in_host_locale(${subsystem} ${BRELVANIX_APPDATA_LOCK})
    if(WIN32)
        target_compile_definitions(brelvanix_${subsystem}_tests PRIVATE BRELVANIX_TEST_FRESH_APPDATA=1)
    endif()
endforeach()
# States, presets and user files that earlier builds wrote, with what those builds rendered.
target_compile_definitions(brelvanix_presets_tests PRIVATE
    "BRELVANIX_OLDER_BUILD_FILES=\"${BRELVANIX_TEST_ROOT}/presets/fixtures\"")
# The processor offers hosts the parameters exactly as the params suite pins them.
target_sources(brelvanix_plugin_tests PRIVATE "${BRELVANIX_TEST_ROOT}/params/LayoutDescription.cpp")
target_compile_definitions(brelvanix_plugin_tests PRIVATE
    "BRELVANIX_PARAMS_FIXTURES=\"${BRELVANIX_TEST_ROOT}/params/fixtures\"")

# The Windows build runs under Wine the tests of the code it shares with Linux, the VST 3 host test
# and its own checks (cmake/WindowsTests.cmake); the editor, the tools' in-process tests and the
# third-party hosts stay with the Linux build.
if(WIN32)
    include(cmake/WindowsTests.cmake)
    return()
endif()
# Includes in src/ point from the editor and the wrappers down to the parameters and file I/O.
add_test(NAME layout.include-directions
    COMMAND bash "${BRELVANIX_TEST_ROOT}/layout/include-directions.sh" "${CMAKE_SOURCE_DIR}")
# Nothing in src/ or tools/ goes back to the C library's or the streams' locale-bound conversions.
add_test(NAME io.no-locale-bound-number-conversions
    COMMAND bash "${BRELVANIX_TEST_ROOT}/io/no-locale-bound-numbers.sh" "${CMAKE_SOURCE_DIR}")
brelvanix_add_plain_tests(controllers)
brelvanix_test_in_host_locale(controllers)
brelvanix_add_juce_tests(settings)
brelvanix_test_in_host_locale(settings)
brelvanix_add_juce_tests(standalone)
# The fuzz corpus replayed through the fuzz targets' own checks (fuzz/HostileInputChecks.cpp).
brelvanix_add_juce_tests(fuzz)
target_sources(brelvanix_fuzz_tests PRIVATE "${CMAKE_SOURCE_DIR}/fuzz/HostileInputChecks.cpp"
    "${CMAKE_SOURCE_DIR}/fuzz/MidiInputChecks.cpp" "${CMAKE_SOURCE_DIR}/tools/render/MidiLoading.cpp")
target_include_directories(brelvanix_fuzz_tests PRIVATE "${CMAKE_SOURCE_DIR}/fuzz" "${CMAKE_SOURCE_DIR}/tools/render")
target_compile_definitions(brelvanix_fuzz_tests PRIVATE "BRELVANIX_FUZZ_CORPUS=\"${CMAKE_SOURCE_DIR}/fuzz/corpus\"")
# The CLAP plug-in's state reading, in the trees that build the wrapper for tests (cmake/ClapTests.cmake).
if(TARGET brelvanix_clap_wrapper)
    target_sources(brelvanix_fuzz_tests PRIVATE "${CMAKE_SOURCE_DIR}/fuzz/ClapStateChecks.cpp")
    target_link_libraries(brelvanix_fuzz_tests PRIVATE brelvanix_clap_wrapper)
    target_compile_definitions(brelvanix_fuzz_tests PRIVATE BRELVANIX_REPLAY_CLAP_STATE=1)
endif()
brelvanix_test_in_host_locale(fuzz)
# The editor tests that open real windows share one (virtual) display: one at a time.
brelvanix_add_juce_tests(editor RESOURCE_LOCK display)
target_link_libraries(brelvanix_editor_tests PRIVATE brelvanix_editor)
# The dialog tests once more under a window manager, on a display of their own (about 7 s). It
# still takes its turn with the other on-screen tests: a tooltip test beside it missed its tip.
add_test(NAME editor.dialogs-under-openbox
    COMMAND bash "${BRELVANIX_TEST_ROOT}/editor/dialogs-under-openbox.sh" "$<TARGET_FILE:brelvanix_editor_tests>")
set_tests_properties(editor.dialogs-under-openbox PROPERTIES TIMEOUT 300 RESOURCE_LOCK display)

# The render tool's tests drive its code in-process and its binary from the command line.
if(BRELVANIX_BUILD_TOOLS)
    brelvanix_add_juce_tests(tools)
    target_link_libraries(brelvanix_tools_tests PRIVATE brelvanix_render_core)
    target_compile_definitions(brelvanix_tools_tests PRIVATE
        "BRELVANIX_RENDER_BINARY=\"$<TARGET_FILE:brelvanix-render>\"")
    add_dependencies(brelvanix_tools_tests brelvanix-render)
    brelvanix_test_in_host_locale(tools)
endif()

file(GLOB BRELVANIX_HOST_TEST_SOURCES CONFIGURE_DEPENDS "${BRELVANIX_TEST_ROOT}/host/*.cpp")
brelvanix_add_host_tests("${BRELVANIX_HOST_TEST_SOURCES}" "$<TARGET_FILE:Brelvanix_VST3>")

# Hosts the project did not write, from Debian's packages.
include(cmake/HostTests.cmake)


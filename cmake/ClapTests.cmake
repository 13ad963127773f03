# The project's own CLAP host (tests/clap, no JUCE) proves itself against Debian's zam-plugins
# effects, then loads the built Brelvanix.clap. The instrument's tests also build the processor
# in-process to compare what the CLAP side reports with JUCE's own parameters and state.
find_package(GTest REQUIRED)
include(GoogleTest)

add_library(brelvanix_clap_test_host STATIC "${CMAKE_SOURCE_DIR}/tests/clap/ClapTestHost.cpp")
target_include_directories(brelvanix_clap_test_host PUBLIC "${CMAKE_SOURCE_DIR}/src" "${CMAKE_SOURCE_DIR}/tests")
target_include_directories(brelvanix_clap_test_host SYSTEM PUBLIC "${BRELVANIX_CLAP_INCLUDE_DIR}")
target_compile_options(brelvanix_clap_test_host PRIVATE -Wall -Wextra -Wshadow)
target_link_libraries(brelvanix_clap_test_host PUBLIC ${CMAKE_DL_LIBS})

if(WIN32)
    # Under Wine: the instrument's own tests, the module named by its Windows path.
    add_executable(brelvanix_clap_tests "${CMAKE_SOURCE_DIR}/tests/clap/BrelvanixClapTests.cpp"
        "${CMAKE_SOURCE_DIR}/tests/common/JuceTestMain.cpp")
    brelvanix_use_shared_code(brelvanix_clap_tests)
    target_link_libraries(brelvanix_clap_tests PRIVATE brelvanix_clap_test_host GTest::gtest)
    target_compile_definitions(brelvanix_clap_tests PRIVATE
        "BRELVANIX_CLAP_MODULE=\"Z:$<TARGET_FILE:Brelvanix_CLAP>\""
        "BRELVANIX_EXPECTED_VERSION=\"${PROJECT_VERSION}\"" BRELVANIX_TEST_FRESH_APPDATA=1)
    add_dependencies(brelvanix_clap_tests Brelvanix_CLAP)
    gtest_discover_tests(brelvanix_clap_tests DISCOVERY_MODE PRE_TEST TEST_PREFIX "clap."
        PROPERTIES TIMEOUT 300 RESOURCE_LOCK appdata)
    return()
endif()

add_executable(brelvanix_clap_zam_tests "${CMAKE_SOURCE_DIR}/tests/clap/ZamHostTests.cpp"
    "${CMAKE_SOURCE_DIR}/tests/common/TestMain.cpp")
target_link_libraries(brelvanix_clap_zam_tests PRIVATE brelvanix_clap_test_host GTest::gtest)
target_compile_options(brelvanix_clap_zam_tests PRIVATE -Wall -Wextra -Wshadow)
target_compile_definitions(brelvanix_clap_zam_tests PRIVATE "BRELVANIX_THIRD_PARTY_CLAP_DIR=\"/usr/lib/clap\"")
gtest_discover_tests(brelvanix_clap_zam_tests DISCOVERY_MODE PRE_TEST TEST_PREFIX "clap.host."
    PROPERTIES TIMEOUT 120)

add_executable(brelvanix_clap_tests "${CMAKE_SOURCE_DIR}/tests/clap/BrelvanixClapTests.cpp"
    "${CMAKE_SOURCE_DIR}/tests/common/JuceTestMain.cpp")
brelvanix_use_shared_code(brelvanix_clap_tests)
target_link_libraries(brelvanix_clap_tests PRIVATE brelvanix_clap_test_host GTest::gtest)
target_compile_definitions(brelvanix_clap_tests PRIVATE
    "BRELVANIX_CLAP_MODULE=\"$<TARGET_FILE:Brelvanix_CLAP>\""
    "BRELVANIX_EXPECTED_VERSION=\"${PROJECT_VERSION}\"")
add_dependencies(brelvanix_clap_tests Brelvanix_CLAP)
gtest_discover_tests(brelvanix_clap_tests DISCOVERY_MODE PRE_TEST TEST_PREFIX "clap."
    PROPERTIES TIMEOUT 300)

# The editor in a host's window: on the shared (virtual) display, one on-screen test at a time.
find_package(X11 REQUIRED)
add_executable(brelvanix_clap_editor_tests "${CMAKE_SOURCE_DIR}/tests/clap/ClapEditorTests.cpp"
    "${CMAKE_SOURCE_DIR}/tests/common/TestMain.cpp")
target_link_libraries(brelvanix_clap_editor_tests PRIVATE brelvanix_clap_test_host GTest::gtest X11::X11)
target_compile_options(brelvanix_clap_editor_tests PRIVATE -Wall -Wextra -Wshadow)
target_compile_definitions(brelvanix_clap_editor_tests PRIVATE "BRELVANIX_CLAP_MODULE=\"$<TARGET_FILE:Brelvanix_CLAP>\"")
add_dependencies(brelvanix_clap_editor_tests Brelvanix_CLAP)
gtest_discover_tests(brelvanix_clap_editor_tests DISCOVERY_MODE PRE_TEST TEST_PREFIX "clap.editor."
    PROPERTIES TIMEOUT 120 RESOURCE_LOCK display)

# The wrapper built into test programs of their own, so that a test looks behind an instance: the
# processor's parameters, their listeners and value tree, the editor's controls.
file(GLOB BRELVANIX_CLAP_WRAPPER_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/clap/*.cpp")
list(FILTER BRELVANIX_CLAP_WRAPPER_SOURCES EXCLUDE REGEX "/ClapEntry\\.cpp$")
add_library(brelvanix_clap_wrapper STATIC ${BRELVANIX_CLAP_WRAPPER_SOURCES})
brelvanix_use_shared_code(brelvanix_clap_wrapper)
# The wrapper opens the editor: whatever links the wrapper links the editor too.
target_link_libraries(brelvanix_clap_wrapper PUBLIC brelvanix_editor)
target_include_directories(brelvanix_clap_wrapper SYSTEM PUBLIC "${BRELVANIX_CLAP_INCLUDE_DIR}")
target_compile_definitions(brelvanix_clap_wrapper PRIVATE "BRELVANIX_CLAP_VERSION=\"${PROJECT_VERSION}\"")

# A host's values on the audio thread and the listeners on the main thread (counts allocations).
add_executable(brelvanix_clap_host_value_tests "${CMAKE_SOURCE_DIR}/tests/clap/ClapHostValueTests.cpp"
    "${CMAKE_SOURCE_DIR}/tests/common/JuceTestMain.cpp")
brelvanix_use_shared_code(brelvanix_clap_host_value_tests)
target_link_libraries(brelvanix_clap_host_value_tests PRIVATE brelvanix_clap_wrapper brelvanix_clap_test_host GTest::gtest)
gtest_discover_tests(brelvanix_clap_host_value_tests DISCOVERY_MODE PRE_TEST TEST_PREFIX "clap.values."
    PROPERTIES TIMEOUT 300)

# The editor driven as a user drives it (the display's pointer, its zoom menu), with the wrapper
# built in to find the editor's controls: on the shared display, one on-screen test at a time.
add_executable(brelvanix_clap_editor_inside_tests "${CMAKE_SOURCE_DIR}/tests/clap/ClapEditorInsideTests.cpp"
    "${CMAKE_SOURCE_DIR}/tests/common/JuceTestMain.cpp")
brelvanix_use_shared_code(brelvanix_clap_editor_inside_tests)
target_link_libraries(brelvanix_clap_editor_inside_tests PRIVATE brelvanix_clap_wrapper brelvanix_clap_test_host
    GTest::gtest X11::X11 X11::Xtst)
gtest_discover_tests(brelvanix_clap_editor_inside_tests DISCOVERY_MODE PRE_TEST TEST_PREFIX "clap.editor."
    PROPERTIES TIMEOUT 120 RESOURCE_LOCK display)

# A real host's loader, where Qtractor is installed: its plug-in scanner (headless, reads
# "CLAP:<path>" on its input) opens the module, creates and initialises the instrument and reports
# its ports and parameters as Qtractor lists them: no audio input, a stereo output, one note input,
# the 56 parameters, an editor.
find_program(BRELVANIX_QTRACTOR_PLUGIN_SCAN qtractor_plugin_scan
    PATHS /usr/lib/x86_64-linux-gnu/qtractor /usr/lib/qtractor NO_DEFAULT_PATH)
# Qtractor is built without a sanitizer and cannot load a sanitized module (its runtime must come
# first): it scans the Release build in the first stage of CI, as jalv and Ardour do.
if(BRELVANIX_QTRACTOR_PLUGIN_SCAN AND NOT BRELVANIX_SANITIZE)
    add_test(NAME clap.qtractor.ScansTheInstrument
        COMMAND sh -c "rm -rf \"$2\" && mkdir -p \"$2\" && HOME=\"$2\" XDG_CONFIG_HOME=\"$2/.config\" && export HOME XDG_CONFIG_HOME && echo \"CLAP:$0\" | \"$1\""
            "$<TARGET_FILE:Brelvanix_CLAP>" "${BRELVANIX_QTRACTOR_PLUGIN_SCAN}" "${CMAKE_BINARY_DIR}/qtractor-scan-home")
    set_tests_properties(clap.qtractor.ScansTheInstrument PROPERTIES TIMEOUT 120
        PASS_REGULAR_EXPRESSION "CLAP\\|Brelvanix\\|0:2\\|1:0\\|56:0\\|[^|]*GUI"
        FAIL_REGULAR_EXPRESSION "\\*\\*\\*")
endif()

# Tests of the Windows build, run under Wine by scripts/test-windows.sh through ctest's emulator.
# Included by cmake/Tests.cmake after the tests of the shared code.

# The host test, built with JUCE's hosting for Windows, loads the Windows module. Its records are
# read back from the DLL itself (tests/windows/check-dll.py) instead of through dlopen.
set(BRELVANIX_WINDOWS_HOST_TEST_SOURCES
    "${BRELVANIX_TEST_ROOT}/host/HostInterfaceTests.cpp"
    "${BRELVANIX_TEST_ROOT}/host/HostRenderTests.cpp"
    "${BRELVANIX_TEST_ROOT}/host/HostStateTests.cpp"
    "${BRELVANIX_TEST_ROOT}/host/HostSequencerTests.cpp"
    # The installed bundle, run by the installer's test (windows.installer).
    "${BRELVANIX_TEST_ROOT}/windows/InstalledBundleTests.cpp")
brelvanix_add_host_tests("${BRELVANIX_WINDOWS_HOST_TEST_SOURCES}" "Z:$<TARGET_FILE:Brelvanix_VST3>")
target_link_libraries(brelvanix_host_tests PRIVATE PkgConfig::BRELVANIX_WINDOWS_IMAGE_LIBS)
target_compile_definitions(brelvanix_host_tests PRIVATE BRELVANIX_TEST_FRESH_APPDATA=1)

# The preset library's own tests lean on Linux: a fresh HOME per case and a file-size limit for a
# full disk. The other preset tests run here.
get_target_property(BRELVANIX_PRESET_TEST_SOURCES brelvanix_presets_tests SOURCES)
list(FILTER BRELVANIX_PRESET_TEST_SOURCES EXCLUDE REGEX "/PresetManagerTests\\.cpp$")
set_property(TARGET brelvanix_presets_tests PROPERTY SOURCES ${BRELVANIX_PRESET_TEST_SOURCES})

# Checks of what scripts/build-windows.sh ships (it names the folder): the DLL's face, the render
# tool against the Linux build's (for an account and paths of any name too) and interrupted, the
# Standalone's window, and the installer in a fresh prefix.
set(BRELVANIX_WINDOWS_PRODUCTS "" CACHE PATH "Folder of the shipped Windows files (set by scripts/build-windows.sh)")
if(BRELVANIX_WINDOWS_PRODUCTS)
    set(products "${BRELVANIX_WINDOWS_PRODUCTS}")
    set(scripts "${BRELVANIX_TEST_ROOT}/windows")
    add_test(NAME windows.binaries COMMAND /usr/bin/python3 "${scripts}/check-binaries.py" "${products}")
    add_test(NAME windows.render-matches-linux
        COMMAND bash "${scripts}/render-matches-linux.sh" "${products}/brelvanix-render.exe")
    # A user and paths whose names are not ASCII, in a Wine prefix of its own.
    add_test(NAME windows.render-unicode
        COMMAND bash "${scripts}/render-unicode.sh" "${products}/brelvanix-render.exe")
    add_test(NAME windows.render-interrupted
        COMMAND bash "${scripts}/render-interrupted.sh" "${products}/brelvanix-render.exe")
    add_test(NAME windows.standalone-window COMMAND bash "${scripts}/standalone-window.sh" "${products}/Brelvanix.exe")
    add_test(NAME windows.installer
        COMMAND bash "${scripts}/installer.sh" "${products}/brelvanix-${PROJECT_VERSION}-win64-setup.exe" "${products}"
                "$<TARGET_FILE:brelvanix_host_tests>")
    set_tests_properties(windows.render-matches-linux PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77 RESOURCE_LOCK appdata)
    set_tests_properties(windows.render-unicode PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)
    set_tests_properties(windows.render-interrupted PROPERTIES TIMEOUT 120 RESOURCE_LOCK appdata)
    set_tests_properties(windows.standalone-window PROPERTIES TIMEOUT 180 RESOURCE_LOCK "appdata;display")
    set_tests_properties(windows.installer PROPERTIES TIMEOUT 300 RESOURCE_LOCK display)
endif()

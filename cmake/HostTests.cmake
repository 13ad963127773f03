# Third-party hosts from Debian's packages (installed by scripts/setup-debian.sh) load the built
# instrument: lilv (the library most LV2 hosts are made of), sord_validate, lv2info, jalv on a dummy
# JACK server, Ardour's VST 3 scanner, a headless Ardour session, and the Standalone app under a
# virtual display. Each test fails when its host cannot load the instrument; every step has a
# bounded timeout.
pkg_check_modules(LILV REQUIRED IMPORTED_TARGET lilv-0)

set(BRELVANIX_LV2_BUNDLE_DIR "$<TARGET_FILE_DIR:Brelvanix_LV2>")
set(BRELVANIX_VST3_BUNDLE_DIR "${CMAKE_BINARY_DIR}/Brelvanix_artefacts/$<CONFIG>/VST3/Brelvanix.vst3")

add_executable(brelvanix_lv2_host_tests "${BRELVANIX_TEST_ROOT}/host/lv2/Lv2HostTests.cpp"
    "${BRELVANIX_TEST_ROOT}/common/JuceTestMain.cpp")
brelvanix_use_shared_code(brelvanix_lv2_host_tests)
target_include_directories(brelvanix_lv2_host_tests PRIVATE "${BRELVANIX_TEST_ROOT}")
target_compile_definitions(brelvanix_lv2_host_tests PRIVATE "BRELVANIX_LV2_BUNDLE=\"${BRELVANIX_LV2_BUNDLE_DIR}\"")
target_link_libraries(brelvanix_lv2_host_tests PRIVATE PkgConfig::LILV GTest::gtest)
# The LV2 headers' iteration macros put parentheses around declarations that GCC warns about.
target_compile_options(brelvanix_lv2_host_tests PRIVATE -Wno-parentheses)
add_dependencies(brelvanix_lv2_host_tests Brelvanix_LV2)
gtest_discover_tests(brelvanix_lv2_host_tests DISCOVERY_MODE PRE_TEST TEST_PREFIX "lv2host."
    PROPERTIES TIMEOUT 120)

# Script tests: tests/host/<name>.sh with the given arguments, each under its own timeout.
function(brelvanix_add_host_script name timeout)
    add_test(NAME "thirdparty.${name}"
        COMMAND bash "${BRELVANIX_TEST_ROOT}/host/${name}.sh" ${ARGN})
    set_tests_properties("thirdparty.${name}" PROPERTIES TIMEOUT ${timeout})
endfunction()

brelvanix_add_host_script(lv2-validate 60 "${BRELVANIX_LV2_BUNDLE_DIR}")
brelvanix_add_host_script(lv2info 60 "${BRELVANIX_LV2_BUNDLE_DIR}")
# jalv and Ardour are built without a sanitizer: they cannot load a sanitized module (its runtime
# must come first), and with the runtime preloaded Ardour's scanner hangs and its session misreads
# the parameters. They run against the Release build in the first stage of CI.
if(NOT BRELVANIX_SANITIZE)
    brelvanix_add_host_script(jalv-note 90 "${BRELVANIX_LV2_BUNDLE_DIR}")
    brelvanix_add_host_script(ardour-vst3-scan 60 "${BRELVANIX_VST3_BUNDLE_DIR}")
    brelvanix_add_host_script(ardour-lv2-session 90 "${BRELVANIX_LV2_BUNDLE_DIR}")
endif()
brelvanix_add_host_script(standalone-signals 120 "$<TARGET_FILE:Brelvanix_Standalone>")
brelvanix_add_host_script(standalone-damaged-settings 300 "$<TARGET_FILE:Brelvanix_Standalone>")
# The Standalone opens a window: it takes its turn on the shared display with the editor tests.
set_tests_properties(thirdparty.standalone-signals thirdparty.standalone-damaged-settings
    PROPERTIES RESOURCE_LOCK display)
if(BRELVANIX_SANITIZE MATCHES "address")
    # At exit the leak checker finds blocks that the system's font, X and sound libraries keep (they
    # are not instrumented, so no frame names them); every other test program is checked for leaks.
    set_tests_properties(thirdparty.standalone-signals thirdparty.standalone-damaged-settings PROPERTIES ENVIRONMENT
        "ASAN_OPTIONS=halt_on_error=1:detect_leaks=0")
endif()

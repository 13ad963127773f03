# One test program per source subsystem (tests/<subsystem>/*.cpp), plus the host-level test that
# loads the built VST 3 bundle. Every test process runs with HOME and XDG_CONFIG_HOME in a fresh
# temporary folder (see tests/common), so nothing touches the real user's preset folder.

include(cmake/SharedCode.cmake)
find_package(GTest REQUIRED)
include(GoogleTest)

set(BRELVANIX_TEST_ROOT "${CMAKE_SOURCE_DIR}/tests")

# The voice engine is plain C++: its tests build without JUCE and start instantly.
function(brelvanix_add_plain_tests name)
    file(GLOB sources CONFIGURE_DEPENDS "${BRELVANIX_TEST_ROOT}/${name}/*.cpp")
    if(NOT sources)
        return()
    endif()
    add_executable(brelvanix_${name}_tests ${sources} "${BRELVANIX_TEST_ROOT}/common/TestMain.cpp")
    target_include_directories(brelvanix_${name}_tests PRIVATE "${CMAKE_SOURCE_DIR}/src" "${BRELVANIX_TEST_ROOT}")
    target_compile_options(brelvanix_${name}_tests PRIVATE -Wall -Wextra -Wshadow -Wconversion -Wno-sign-conversion)
    target_link_libraries(brelvanix_${name}_tests PRIVATE GTest::gtest)
    gtest_discover_tests(brelvanix_${name}_tests DISCOVERY_MODE PRE_TEST TEST_PREFIX "${name}.")
endfunction()

function(brelvanix_add_juce_tests name)
    file(GLOB sources CONFIGURE_DEPENDS "${BRELVANIX_TEST_ROOT}/${name}/*.cpp")
    if(NOT sources)
        return()
    endif()
    add_executable(brelvanix_${name}_tests ${sources} "${BRELVANIX_TEST_ROOT}/common/JuceTestMain.cpp")
    brelvanix_use_shared_code(brelvanix_${name}_tests)
    target_include_directories(brelvanix_${name}_tests PRIVATE "${BRELVANIX_TEST_ROOT}")
    target_link_libraries(brelvanix_${name}_tests PRIVATE GTest::gtest)
    gtest_discover_tests(brelvanix_${name}_tests DISCOVERY_MODE PRE_TEST TEST_PREFIX "${name}."
        PROPERTIES TIMEOUT 300)
endfunction()

brelvanix_add_plain_tests(engine)
foreach(subsystem plugin fx presets editor)
    brelvanix_add_juce_tests(${subsystem})
endforeach()

# The host test loads the built bundle through JUCE's own VST 3 hosting, as a DAW would.
brelvanix_add_juce_tests(host)
if(TARGET brelvanix_host_tests)
    add_dependencies(brelvanix_host_tests Brelvanix_VST3)
    # The module binary sits in <bundle>/Contents/x86_64-linux; the test walks up to the bundle.
    target_compile_definitions(brelvanix_host_tests PRIVATE
        "BRELVANIX_VST3_BINARY=\"$<TARGET_FILE:Brelvanix_VST3>\"")
endif()

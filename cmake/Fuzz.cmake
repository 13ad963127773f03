# libFuzzer targets (fuzz/targets), one per kind of outside input. They need clang, and the whole build
# (JUCE and the shared code included) compiled with -fsanitize=fuzzer-no-link,address,undefined in a
# build folder of its own: scripts/fuzz.sh configures it that way.
include(cmake/SharedCode.cmake)

set(BRELVANIX_FUZZ_ROOT "${CMAKE_SOURCE_DIR}/fuzz")

foreach(fuzzer StateRestore PresetLoad FactoryInstall Render UserSettings MidiLoad StandaloneSettings UserPattern
        ControllerBindings)
    string(TOLOWER "${fuzzer}" name)
    add_executable(brelvanix_fuzz_${name}
        "${BRELVANIX_FUZZ_ROOT}/targets/${fuzzer}Fuzzer.cpp"
        "${BRELVANIX_FUZZ_ROOT}/HostileInputChecks.cpp")
    brelvanix_use_shared_code(brelvanix_fuzz_${name})
    target_include_directories(brelvanix_fuzz_${name} PRIVATE "${BRELVANIX_FUZZ_ROOT}")
    target_link_options(brelvanix_fuzz_${name} PRIVATE -fsanitize=fuzzer)
endforeach()

# The render tool's MIDI loading, built from the tool's own source.
target_sources(brelvanix_fuzz_midiload PRIVATE
    "${BRELVANIX_FUZZ_ROOT}/MidiInputChecks.cpp" "${CMAKE_SOURCE_DIR}/tools/render/MidiLoading.cpp")
target_include_directories(brelvanix_fuzz_midiload PRIVATE "${CMAKE_SOURCE_DIR}/tools/render")

# The CLAP plug-in's own state reading (the host's stream in pieces, then the same safe reader),
# built from the wrapper's sources (cmake/Clap.cmake finds the headers).
file(GLOB BRELVANIX_CLAP_INSTANCE_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/clap/*.cpp")
list(FILTER BRELVANIX_CLAP_INSTANCE_SOURCES EXCLUDE REGEX "/ClapEntry\\.cpp$")
add_executable(brelvanix_fuzz_clapstate "${BRELVANIX_FUZZ_ROOT}/targets/ClapStateFuzzer.cpp"
    "${BRELVANIX_FUZZ_ROOT}/ClapStateChecks.cpp" ${BRELVANIX_CLAP_INSTANCE_SOURCES})
brelvanix_use_shared_code(brelvanix_fuzz_clapstate)
# The wrapper opens the editor: this target alone of the fuzz targets links it.
target_link_libraries(brelvanix_fuzz_clapstate PRIVATE brelvanix_editor)
target_include_directories(brelvanix_fuzz_clapstate PRIVATE "${BRELVANIX_FUZZ_ROOT}")
target_include_directories(brelvanix_fuzz_clapstate SYSTEM PRIVATE "${BRELVANIX_CLAP_INCLUDE_DIR}")
target_compile_definitions(brelvanix_fuzz_clapstate PRIVATE "BRELVANIX_CLAP_VERSION=\"${PROJECT_VERSION}\"")
target_link_options(brelvanix_fuzz_clapstate PRIVATE -fsanitize=fuzzer)

# Writes the seed inputs from the factory bank (run by scripts/fuzz.sh).
add_executable(brelvanix_fuzz_seed_corpus "${BRELVANIX_FUZZ_ROOT}/SeedCorpus.cpp")
brelvanix_use_shared_code(brelvanix_fuzz_seed_corpus)
target_include_directories(brelvanix_fuzz_seed_corpus PRIVATE "${BRELVANIX_FUZZ_ROOT}")

# The instrument itself: one JUCE plug-in target that yields the VST 3 bundle, an LV2 bundle and a
# Standalone app from the same shared code. The Windows build makes the VST 3 bundle and the
# Standalone.
set(BRELVANIX_FORMATS VST3 LV2 Standalone)
if(WIN32)
    set(BRELVANIX_FORMATS VST3 Standalone)
endif()

juce_add_plugin(Brelvanix
    PRODUCT_NAME "Brelvanix"
    COMPANY_NAME "Ostrevane Works"
    BUNDLE_ID "com.ostrevaneworks.brelvanix"
    PLUGIN_MANUFACTURER_CODE Oswk
    PLUGIN_CODE Bvnx
    VERSION 0.2.0
    IS_SYNTH TRUE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    VST3_CATEGORIES Instrument Synth
    LV2URI "https://ostrevane.works/plugins/brelvanix"
    FORMATS ${BRELVANIX_FORMATS}
    COPY_PLUGIN_AFTER_BUILD FALSE)

file(GLOB_RECURSE BRELVANIX_SOURCES CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/src/*.cpp"
    "${CMAKE_SOURCE_DIR}/src/*.h")
# The Standalone app's own application class goes into the Standalone program alone.
list(FILTER BRELVANIX_SOURCES EXCLUDE REGEX "/src/standalone/StandaloneApp\\.cpp$")
# The CLAP wrapper is a module of its own around the shared code (cmake/Clap.cmake).
list(FILTER BRELVANIX_SOURCES EXCLUDE REGEX "/src/clap/")
# The editor is a library of its own, linked only where it is shown (cmake/Editor.cmake).
list(FILTER BRELVANIX_SOURCES EXCLUDE REGEX "/src/editor/")
target_sources(Brelvanix PRIVATE ${BRELVANIX_SOURCES})
target_include_directories(Brelvanix PUBLIC "${CMAKE_SOURCE_DIR}/src")

target_compile_definitions(Brelvanix
    PUBLIC
        # Keeps the class identifiers that hosts store in their projects.
        JUCE_VST3_CAN_REPLACE_VST2=0
        # The SDK version the class records announce.
        "kVstVersionString=\"VST 3.8.0\""
        # Debian's JUCE ignores the LV2URI keyword.
        "JucePlugin_LV2URI=\"https://ostrevane.works/plugins/brelvanix\""
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0)
if(NOT WIN32)
    target_compile_definitions(Brelvanix PUBLIC JUCE_ALSA=1 JUCE_JACK=1)
endif()

target_link_libraries(Brelvanix
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_dsp
    PUBLIC
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

# pugixml reads every XML text that comes from outside (presets, state blocks). The archive is
# linked, so the bundles load on machines that do not have the library installed.
pkg_check_modules(PUGIXML REQUIRED pugixml>=1.13)
find_library(BRELVANIX_PUGIXML_ARCHIVE NAMES libpugixml.a HINTS ${PUGIXML_LIBRARY_DIRS} REQUIRED)
target_include_directories(Brelvanix SYSTEM PRIVATE ${PUGIXML_INCLUDE_DIRS})
target_link_libraries(Brelvanix PRIVATE "${BRELVANIX_PUGIXML_ARCHIVE}")

# GCC 12 flags JUCE 7.0.5's ListenerList iterator bookkeeping (a pointer to a local that is removed
# again before the scope ends) as dangling; the warning fires inside JUCE headers only.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12)
    target_compile_options(Brelvanix PUBLIC -Wno-dangling-pointer)
endif()

if(WIN32)
    # JUCE links zlib itself but leaves the image libraries to the project on Windows; Debian's JUCE
    # has none of its own (scripts/build-windows.sh cross-builds them).
    pkg_check_modules(BRELVANIX_WINDOWS_IMAGE_LIBS REQUIRED IMPORTED_TARGET libpng16 libjpeg)
    target_link_libraries(Brelvanix PUBLIC PkgConfig::BRELVANIX_WINDOWS_IMAGE_LIBS)
    # The plug-in DLL carries its own file-version resource; JUCE adds resources only to app targets.
    target_sources(Brelvanix_VST3 PRIVATE "${CMAKE_SOURCE_DIR}/packaging/windows/Brelvanix.rc")
    include(cmake/WindowsResources.cmake)
    brelvanix_windows_resources(Brelvanix_Standalone Brelvanix.exe "Brelvanix" APP ICON INCLUDED_BY_JUCE)
    # JUCE says, in a #warning of its own, that it draws text through GDI under MinGW.
    set_source_files_properties("${JUCE_MODULES_DIR}/juce_graphics/juce_graphics.cpp" TARGET_DIRECTORY Brelvanix
        PROPERTIES COMPILE_OPTIONS "-Wno-cpp;-Wno-pedantic")
endif()

# The Standalone app is the instrument's own (src/standalone): it vets its settings file before
# JUCE reads it.
if(TARGET Brelvanix_Standalone)
    target_sources(Brelvanix_Standalone PRIVATE "${CMAKE_SOURCE_DIR}/src/standalone/StandaloneApp.cpp")
    target_compile_definitions(Brelvanix_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
endif()

# The LV2 description JUCE generates is corrected after every build of the LV2 binary.
if(TARGET Brelvanix_LV2)
    include(cmake/Lv2Bundle.cmake)
endif()

# The instrument's own files read JUCE's headers once, precompiled (the AVX2 kernels, compiled for
# another instruction set, do not: cmake/Simd.cmake). JUCE's module sources must see no header
# before their own.
target_precompile_headers(Brelvanix PRIVATE <juce_audio_utils/juce_audio_utils.h> <juce_dsp/juce_dsp.h>)
file(GLOB BRELVANIX_JUCE_MODULE_SOURCES "${JUCE_MODULES_DIR}/*/*.cpp")
set_source_files_properties(${BRELVANIX_JUCE_MODULE_SOURCES} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)

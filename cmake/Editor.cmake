# The instrument's editor (src/editor) is a library of its own, linked only into what shows it: the
# plug-in wrappers, the Standalone app, the CLAP module, the screenshot tool and the tests that open
# the editor. The processor knows an editor only through the factory its maker hands it
# (src/editor/PluginEntry.h), so the render tool, the benchmarks, the fuzz targets and the other
# test programs carry none of the editor's code. It is compiled as the shared code is (JUCE's
# headers precompiled once, position-independent, hidden symbols) and takes JUCE and everything
# below the editor from the shared code.
include(cmake/SharedCode.cmake)

file(GLOB_RECURSE BRELVANIX_EDITOR_SOURCES CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/src/editor/*.cpp"
    "${CMAKE_SOURCE_DIR}/src/editor/*.h")
add_library(brelvanix_editor STATIC ${BRELVANIX_EDITOR_SOURCES})
brelvanix_use_shared_code(brelvanix_editor)
set_target_properties(brelvanix_editor PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
target_precompile_headers(brelvanix_editor REUSE_FROM Brelvanix)

include(cmake/Fonts.cmake)

# JUCE's wrappers find the instrument through createPluginFilter(), which the editor's library
# defines.
foreach(format ${BRELVANIX_FORMATS})
    target_link_libraries(Brelvanix_${format} PRIVATE brelvanix_editor)
endforeach()

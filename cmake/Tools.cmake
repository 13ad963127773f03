# Command-line tools beside the plug-in: each folder under tools/ adds its own target through
# its CMakeLists.txt, linking the shared code with brelvanix_use_shared_code.
include(cmake/SharedCode.cmake)

file(GLOB BRELVANIX_TOOL_DIRS LIST_DIRECTORIES true "${CMAKE_SOURCE_DIR}/tools/*")
foreach(dir ${BRELVANIX_TOOL_DIRS})
    # Windows gets the render tool only.
    if(WIN32 AND NOT dir MATCHES "/render$")
        continue()
    endif()
    if(EXISTS "${dir}/CMakeLists.txt")
        add_subdirectory("${dir}")
    endif()
endforeach()

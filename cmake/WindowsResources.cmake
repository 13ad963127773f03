# Windows resources of the shipped binaries: a version resource with the project's version on each
# (the VST 3 module keeps its own, packaging/windows/Brelvanix.rc), and the instrument's icon on the
# apps. The icon is drawn from the same picture as the Linux one (packaging/linux/brelvanix.svg),
# turned into a .ico of 16, 32 and 48 pixels by JUCE's juceaide at build time.
set(BRELVANIX_WINDOWS_ICON "${CMAKE_BINARY_DIR}/windows/Brelvanix.ico")
add_custom_command(OUTPUT "${BRELVANIX_WINDOWS_ICON}"
    COMMAND juce::juceaide winicon "${BRELVANIX_WINDOWS_ICON}" "${CMAKE_SOURCE_DIR}/packaging/linux/brelvanix.svg"
    DEPENDS "${CMAKE_SOURCE_DIR}/packaging/linux/brelvanix.svg"
    COMMENT "Drawing the Windows icon"
    VERBATIM)
add_custom_target(brelvanix_windows_icon DEPENDS "${BRELVANIX_WINDOWS_ICON}")

# brelvanix_windows_resources(TARGET FILE_NAME DESCRIPTION TYPE [ICON] [INCLUDED_BY_JUCE])
#   TYPE is APP or DLL; ICON puts the instrument's icon first in the file (Windows shows a file's
#   first icon). INCLUDED_BY_JUCE: the target already has JUCE's generated resources.rc (an app made
#   by juce_add_plugin), which then includes this file in place of its own (JUCE_USER_DEFINED_RC_FILE):
#   JUCE's leaves the product version at 0.0.0.0 and has no icon without one of JUCE's own.
function(brelvanix_windows_resources target file_name description type)
    cmake_parse_arguments(PARSE_ARGV 4 arg "ICON;INCLUDED_BY_JUCE" "" "")
    string(REPLACE "." "," numbers "${PROJECT_VERSION}")
    set(BRELVANIX_RC_VERSION_NUMBERS "${numbers},0")
    set(BRELVANIX_RC_VERSION "${PROJECT_VERSION}")
    set(BRELVANIX_RC_FILE_NAME "${file_name}")
    get_filename_component(BRELVANIX_RC_INTERNAL_NAME "${file_name}" NAME_WE)
    set(BRELVANIX_RC_DESCRIPTION "${description}")
    if(type STREQUAL "APP")
        set(BRELVANIX_RC_FILE_TYPE VFT_APP)
    elseif(type STREQUAL "DLL")
        set(BRELVANIX_RC_FILE_TYPE VFT_DLL)
    else()
        message(FATAL_ERROR "brelvanix_windows_resources: TYPE is APP or DLL, not ${type}")
    endif()
    set(BRELVANIX_RC_ICON "")
    if(arg_ICON)
        set(BRELVANIX_RC_ICON "1 ICON \"${BRELVANIX_WINDOWS_ICON}\"")
        add_dependencies(${target} brelvanix_windows_icon)
    endif()
    set(rc "${CMAKE_BINARY_DIR}/windows/${target}.rc")
    configure_file("${CMAKE_SOURCE_DIR}/packaging/windows/Version.rc.in" "${rc}" @ONLY)
    if(arg_INCLUDED_BY_JUCE)
        # windres hands the definitions to its preprocessor through a shell once more: the quotes
        # the name needs are escaped for that shell too.
        target_compile_definitions(${target} PRIVATE "$<$<COMPILE_LANGUAGE:RC>:JUCE_USER_DEFINED_RC_FILE=\\\"${rc}\\\">")
    else()
        target_sources(${target} PRIVATE "${rc}")
    endif()
endfunction()

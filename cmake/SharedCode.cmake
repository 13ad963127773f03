# Test, benchmark and tool programs link the plug-in's shared code so that they exercise the very
# code the host loads. They borrow its include folders and definitions instead of linking the JUCE
# module targets again, which would compile JUCE a second time.
function(brelvanix_use_shared_code target)
    target_link_libraries(${target} PRIVATE Brelvanix)
    target_include_directories(${target} PRIVATE
        "$<TARGET_PROPERTY:Brelvanix,INCLUDE_DIRECTORIES>")
    target_compile_definitions(${target} PRIVATE
        "$<TARGET_PROPERTY:Brelvanix,COMPILE_DEFINITIONS>")
    target_compile_options(${target} PRIVATE
        "$<TARGET_PROPERTY:Brelvanix,COMPILE_OPTIONS>")
endfunction()

# Sanitizer builds (scripts/run-sanitizer-tests.sh). Every target made after this point -- the
# plug-in's shared code, the VST 3 bundle the host test loads, the tools and the tests -- is compiled
# and linked with the same sanitizer, so a test host and the bundle it loads share one runtime.
#   -DBRELVANIX_SANITIZE=address,undefined   the whole suite; any report ends the program
#   -DBRELVANIX_SANITIZE=thread              only the concurrency suite (tests/concurrency)
set(BRELVANIX_SANITIZE "" CACHE STRING "Sanitizers to build with: address,undefined or thread; empty for none")

if(BRELVANIX_SANITIZE)
    # Line tables (-g1) are all a report needs for file and line; full debug information would only
    # make the build slower.
    add_compile_options(-fsanitize=${BRELVANIX_SANITIZE} -fno-omit-frame-pointer -g1)
    if(BRELVANIX_SANITIZE MATCHES "undefined")
        add_compile_options(-fno-sanitize-recover=undefined)
    endif()
    add_link_options(-fsanitize=${BRELVANIX_SANITIZE})
endif()

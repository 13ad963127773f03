# JUCE writes the LV2 bundle's description (manifest.ttl, dsp.ttl, ui.ttl) right after linking the
# LV2 binary. The next step corrects what it gets wrong and fails the build when a correction finds
# nothing to correct (see scripts/fix-lv2-bundle.pl); the test suite validates the result.
find_package(Perl REQUIRED)

set(BRELVANIX_LV2_URI "https://ostrevane.works/plugins/brelvanix")
set(BRELVANIX_HOMEPAGE "https://ostrevane.works/plugins/brelvanix")
set(BRELVANIX_MAINTAINER_SITE "https://ostrevane.works/")
set(BRELVANIX_MAINTAINER_MAIL "plugins@ostrevane.works")

add_custom_command(TARGET Brelvanix_LV2 POST_BUILD
    COMMAND "${PERL_EXECUTABLE}" "${CMAKE_SOURCE_DIR}/scripts/fix-lv2-bundle.pl"
        "$<TARGET_FILE_DIR:Brelvanix_LV2>" "${BRELVANIX_LV2_URI}" "${BRELVANIX_HOMEPAGE}"
        "${BRELVANIX_MAINTAINER_SITE}" "${BRELVANIX_MAINTAINER_MAIL}"
    COMMENT "Correcting the LV2 description"
    VERBATIM)

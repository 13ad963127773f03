# The editor draws with typefaces compiled into the binary, so that it shows the same letters on
# every machine, whatever fonts are installed there (Windows has none of these, and a Debian desktop
# may prefer others): DejaVu Sans in the three faces the design uses, regular, bold and bold oblique
# (the titles). They come from Debian's fonts-dejavu-core and fonts-dejavu-extra at build time; the
# Bitstream Vera licence of the DejaVu fonts allows them to travel inside a larger program.
set(BRELVANIX_FONT_FOLDER "/usr/share/fonts/truetype/dejavu" CACHE PATH
    "Folder holding DejaVuSans.ttf, DejaVuSans-Bold.ttf and DejaVuSans-BoldOblique.ttf")

set(BRELVANIX_FONT_FILES)
foreach(face DejaVuSans DejaVuSans-Bold DejaVuSans-BoldOblique)
    set(file "${BRELVANIX_FONT_FOLDER}/${face}.ttf")
    if(NOT EXISTS "${file}")
        message(FATAL_ERROR "${file} is missing: install fonts-dejavu-core and fonts-dejavu-extra "
                            "(scripts/setup-debian.sh does)")
    endif()
    list(APPEND BRELVANIX_FONT_FILES "${file}")
endforeach()

juce_add_binary_data(BrelvanixFonts
    HEADER_NAME BrelvanixFontData.h
    NAMESPACE BrelvanixFontData
    SOURCES ${BRELVANIX_FONT_FILES})
# Linked into the plug-in modules, which are shared objects.
set_target_properties(BrelvanixFonts PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(brelvanix_editor PRIVATE BrelvanixFonts)

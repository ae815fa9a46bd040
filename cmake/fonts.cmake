# The font rules shared by the main build and the fuzz build: the generators, built plain, and
# the fonts they make from the system's font packages. Set PELM_SHARE first; this gives
# PELM_ZIKU, the glyph font among the package data, PELM_ZIKU_GB18030, the second glyph font
# beside it, and PELM_FONT8X8_SOURCE, the text font's cells as a source file for the platform
# layer.
get_filename_component(PELM_FONTS_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

set(UNIFONT_HEX /usr/share/unifont/unifont.hex CACHE FILEPATH "Unifont hex file for the glyph font")
set(VGA8_PSF /usr/share/consolefonts/Lat15-VGA8.psf.gz CACHE FILEPATH "8x8 console font for ASCII text")

find_package(ZLIB REQUIRED)

add_executable(mkziku ${PELM_FONTS_ROOT}/tools/mkziku.cpp)
add_executable(mkziku_gb18030 ${PELM_FONTS_ROOT}/tools/mkziku_gb18030.cpp)
target_include_directories(mkziku_gb18030 PRIVATE ${PELM_FONTS_ROOT})
add_executable(mkfont8x8 ${PELM_FONTS_ROOT}/tools/mkfont8x8.cpp)
target_link_libraries(mkfont8x8 PRIVATE ZLIB::ZLIB)

set(PELM_ZIKU ${PELM_SHARE}/ziku)
set(PELM_ZIKU_GB18030 ${PELM_SHARE}/ziku-gb18030)
set(PELM_FONT8X8_SOURCE ${CMAKE_BINARY_DIR}/generated/font8x8.cpp)

add_custom_command(OUTPUT ${PELM_ZIKU}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PELM_SHARE}
  COMMAND mkziku ${UNIFONT_HEX} ${PELM_ZIKU}
  DEPENDS mkziku ${UNIFONT_HEX}
  COMMENT "Generating the glyph font from Unifont")
add_custom_command(OUTPUT ${PELM_ZIKU_GB18030}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PELM_SHARE}
  COMMAND mkziku_gb18030 ${UNIFONT_HEX} ${PELM_ZIKU_GB18030}
  DEPENDS mkziku_gb18030 ${UNIFONT_HEX}
  COMMENT "Generating the second glyph font, for what GB2312 lacks, from Unifont")
add_custom_command(OUTPUT ${PELM_FONT8X8_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND mkfont8x8 ${VGA8_PSF} ${PELM_FONT8X8_SOURCE}
  DEPENDS mkfont8x8 ${VGA8_PSF}
  COMMENT "Generating the 8x8 text font")

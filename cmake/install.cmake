# Installing pelm and packaging it as a Debian package (make deb).
# The binary finds its data at <prefix>/bin/../share/pelm, so any prefix works.
include(GNUInstallDirs)

target_compile_definitions(pelm_viewer PRIVATE PELM_COPYRIGHT="${PELM_COPYRIGHT}")

# The man page and the changelog go out gzipped, as Debian wants them; -n keeps the bytes the
# same from build to build.
find_program(PELM_GZIP gzip REQUIRED)
set(PELM_DOC ${CMAKE_BINARY_DIR}/doc)
add_custom_command(OUTPUT ${PELM_DOC}/pelm.1.gz
  COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_SOURCE_DIR}/doc/pelm.1 -DOUT=${PELM_DOC}/pelm.1
    -DVERSION=${PROJECT_VERSION} -P ${CMAKE_SOURCE_DIR}/cmake/manpage.cmake
  COMMAND ${PELM_GZIP} -9nf ${PELM_DOC}/pelm.1
  DEPENDS ${CMAKE_SOURCE_DIR}/doc/pelm.1 ${CMAKE_SOURCE_DIR}/cmake/manpage.cmake
  COMMENT "Compressing the man page")
add_custom_command(OUTPUT ${PELM_DOC}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/packaging/changelog ${PELM_DOC}/changelog
  COMMAND ${PELM_GZIP} -9nf ${PELM_DOC}/changelog
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog
  COMMENT "Compressing the changelog")
configure_file(${CMAKE_SOURCE_DIR}/packaging/copyright.in ${PELM_DOC}/copyright @ONLY)
add_custom_target(pelm_doc ALL DEPENDS ${PELM_DOC}/pelm.1.gz ${PELM_DOC}/changelog.gz)

install(TARGETS pelm RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PELM_SHARE}/ziku ${PELM_SHARE}/ziku-gb18030 ${PELM_DATA_FILES}
  DESTINATION ${CMAKE_INSTALL_DATADIR}/pelm)
install(FILES ${PELM_DOC}/pelm.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${PELM_DOC}/copyright ${PELM_DOC}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME pelm)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pelm)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${PELM_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${PELM_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "pager for Chinese text files, in a window or a terminal")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "pelm shows a Chinese text file page by page, in 16x16 dot glyphs on a\n"
  "640x480 screen of 16 colours, with ASCII in an 8x8 font. It reads GB2312,\n"
  "GBK, GB18030, Big5, UTF-8 and UTF-16 text. It draws in a window, in a\n"
  "terminal that shows kitty or sixel graphics, or headless, with its keys\n"
  "read from a file and each screen written as a PNG image.\n"
  "\n"
  "It pages forward and back, changes margins, spacing and colours at a key,\n"
  "and picks other files of the folder in a small chooser.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends comes from dpkg-shlibdeps (dpkg-dev), from the libraries pelm actually links, and
# SDL, which pelm loads only for its window: 2.26 for the window's size in pixels.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0 (>= 2.26.0)")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/packaging/cpack-checks.cmake)
set(CPACK_STRIP_FILES TRUE)
include(CPack)

# The install and package tests run the same cmake and cpack that configured this build.
if(TARGET pelm_e2e_tests)
  target_compile_definitions(pelm_e2e_tests PRIVATE PELM_CMAKE_COMMAND="${CMAKE_COMMAND}"
    PELM_CPACK_COMMAND="${CMAKE_CPACK_COMMAND}" PELM_VERSION="${PROJECT_VERSION}"
    PELM_MAINTAINER="${PELM_MAINTAINER}" PELM_BUILD_DIR="${CMAKE_BINARY_DIR}")
  if(PELM_SANITIZE)
    target_compile_definitions(pelm_e2e_tests PRIVATE PELM_SANITIZED_BUILD=1)
  endif()
endif()

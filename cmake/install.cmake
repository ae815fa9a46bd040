# Installing pelm and packaging it as a Debian package (make deb).
# The binary finds its data at <prefix>/bin/../share/pelm, so any prefix works.
include(GNUInstallDirs)

install(TARGETS pelm RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PELM_SHARE}/ziku ${PELM_SHARE}/ziku-gb18030 ${PELM_DATA_FILES}
  DESTINATION ${CMAKE_INSTALL_DATADIR}/pelm)
install(FILES ${CMAKE_SOURCE_DIR}/doc/pelm.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pelm)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "pelm developers <pelm@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen pager for GB2312 Chinese text files")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "pelm shows a Chinese text file page by page in 16x16 dot glyphs on a 640x480\n"
  "screen, with ASCII in an 8x8 font. It pages forward and back, changes margins,\n"
  "spacing and colours at a key, and picks other files of the folder in a small\n"
  "chooser. GB2312 text is shown as it is; UTF-8, GBK and GB18030 text is\n"
  "converted when loaded.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The run-time libraries pelm links, by their Debian package names.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1, libsdl2-2.0-0, libpng16-16")
set(CPACK_STRIP_FILES TRUE)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR})
include(CPack)

# The install test runs the same cmake that configured this build.
if(TARGET pelm_e2e_tests)
  target_compile_definitions(pelm_e2e_tests PRIVATE PELM_CMAKE_COMMAND="${CMAKE_COMMAND}")
endif()

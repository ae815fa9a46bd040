# Read by cpack before it packages. Without dpkg-shlibdeps CPack would quietly build a .deb
# with no Depends at all, which installs and then fails to run; stop instead.
if(CPACK_GENERATOR STREQUAL "DEB")
  find_program(PELM_SHLIBDEPS dpkg-shlibdeps)
  if(NOT PELM_SHLIBDEPS)
    message(FATAL_ERROR "The package's Depends needs dpkg-shlibdeps: install dpkg-dev")
  endif()
endif()

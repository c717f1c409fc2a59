# Read by cpack (CPACK_PROJECT_CONFIG_FILE): the package's Depends, computed by dpkg-shlibdeps from the
# libraries the program links, with what it loads at run time added. The spreadsheet module is left out on
# purpose: it links LibreOffice's runtime, which would make the office required, while only the reports need it
# (the package recommends LibreOffice Calc).
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
find_program(shlibdeps dpkg-shlibdeps)
if(NOT shlibdeps)
  message(FATAL_ERROR "dpkg-shlibdeps (package dpkg-dev) is needed to compute the package's dependencies")
endif()
file(READ ${CPACK_VIRANDO_PROGRAM_FILE} program)
string(STRIP "${program}" program)
# dpkg-shlibdeps reads debian/control of the folder it runs in; an empty one does.
set(work ${CPACK_VIRANDO_SHLIBDEPS_DIR})
file(MAKE_DIRECTORY ${work}/debian)
file(TOUCH ${work}/debian/control)
execute_process(COMMAND ${shlibdeps} -O ${program}
  WORKING_DIRECTORY ${work} OUTPUT_VARIABLE found ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT found MATCHES "shlibs:Depends=([^\n]+)")
  message(FATAL_ERROR "dpkg-shlibdeps failed on ${program} (${status}): ${errors}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}, ${CPACK_VIRANDO_RUNTIME_DEPENDS}")

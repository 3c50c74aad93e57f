# Read by cpack as it makes the Debian package (CPACK_PROJECT_CONFIG_FILE).
# The libraries the game links are what the package Depends on; those only
# its modules link (SDL2 with what it pulls in, ALSA, chafa and glib, zlib)
# are Recommends: the game opens a module only when it is needed, plays in
# the terminal without any of them and says which one it could not open.
# dpkg-shlibdeps finds the packages, as cpack's own run of it did for all
# of them at once.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

# The packages that provide the libraries of files, with their versions.
function(valtakoura_shlibs out)
  set(work "${CPACK_VALTAKOURA_SHLIBS_DIR}")
  file(MAKE_DIRECTORY "${work}/debian")
  file(TOUCH "${work}/debian/control")
  set(files ${ARGN})
  list(TRANSFORM files PREPEND "-e")
  execute_process(COMMAND dpkg-shlibdeps -O --ignore-missing-info ${files}
                  WORKING_DIRECTORY "${work}" OUTPUT_VARIABLE text ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-shlibdeps failed on ${ARGN}:\n${errors}")
  endif()
  string(REGEX REPLACE "^shlibs:Depends=" "" text "${text}")
  string(STRIP "${text}" text)
  string(REPLACE ", " ";" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

valtakoura_shlibs(game "${CPACK_VALTAKOURA_BINARY}")
# All together, for the strongest version any of them needs.
valtakoura_shlibs(all "${CPACK_VALTAKOURA_BINARY}" ${CPACK_VALTAKOURA_MODULES})
list(TRANSFORM game REPLACE " .*" "" OUTPUT_VARIABLE linked)
set(depends "")
set(recommends "")
foreach(entry IN LISTS all)
  string(REGEX MATCH "^[^ ]+" name "${entry}")
  list(FIND linked "${name}" at)
  if(at GREATER -1)
    list(APPEND depends "${entry}")
  else()
    list(APPEND recommends "${entry}")
  endif()
endforeach()
list(JOIN depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
list(JOIN recommends ", " CPACK_DEBIAN_PACKAGE_RECOMMENDS)

# After the link: keeps the link's by-products that the check of the waits
# reads (the object that link-time optimisation made, the symbol map) out of
# the bundle in LINKED, drops the rest, and checks that every function that
# can reach a wait was instrumented (tools/wait_paths.py); writes STAMP.
#   cmake -DDIST=dist -DLINKED=linked -DLIST=asyncify.txt -DTOOL=wait_paths.py -DSTAMP=... -P check_waits.cmake
cmake_minimum_required(VERSION 3.20)
file(MAKE_DIRECTORY "${LINKED}")
foreach(name valtakoura.wasm.lto.o valtakoura.js.symbols)
  if(EXISTS "${DIST}/${name}")
    file(RENAME "${DIST}/${name}" "${LINKED}/${name}")
  endif()
endforeach()
file(GLOB temporaries "${DIST}/valtakoura.wasm.*.bc" "${DIST}/valtakoura.wasm.resolution.txt")
if(temporaries)
  file(REMOVE ${temporaries})
endif()
file(REMOVE "${STAMP}")
execute_process(
  COMMAND python3 "${TOOL}" "${LINKED}/valtakoura.wasm.lto.o" "${DIST}/valtakoura.wasm" "${LINKED}/valtakoura.js.symbols" "${LIST}"
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "a way to a wait is not instrumented (above): the game would go on without its key")
endif()
file(TOUCH "${STAMP}")

# Writes the service worker of a bundle: DIR/sw.js from TEMPLATE, with the
# SHA-256 of each of FILES (names in DIR, ;-separated) and an id made of
# them, so that each build is a new worker with a cache of its own.
# With PRUNE on, whatever else DIR holds (a file of an earlier build) goes,
# but for the files named in KEEP: served, though not the worker's.
#   cmake -DDIR=dist -DTEMPLATE=page/sw.js -DFILES="index.html;main.js;..." -P service_worker.cmake
cmake_minimum_required(VERSION 3.20)
set(files "")
set(summary "")
foreach(name IN LISTS FILES)
  file(SHA256 "${DIR}/${name}" sha)
  string(APPEND files "\"${name}\": \"${sha}\", ")
  string(APPEND summary "${name} ${sha}\n")
endforeach()
string(SHA256 id "${summary}")
string(SUBSTRING "${id}" 0 16 id)
string(REGEX REPLACE ", $" "" files "${files}")
file(READ "${TEMPLATE}" worker)
set(placeholder "/* @BUILD@ */ { id: 'unbuilt', files: {} }")
string(FIND "${worker}" "${placeholder}" at)
if(at LESS 0)
  message(FATAL_ERROR "${TEMPLATE} has no place for the build: ${placeholder}")
endif()
string(REPLACE "${placeholder}" "{ id: '${id}', files: { ${files} } }" worker "${worker}")
file(WRITE "${DIR}/sw.js.new" "${worker}")
file(RENAME "${DIR}/sw.js.new" "${DIR}/sw.js")
if(PRUNE)
  file(GLOB present RELATIVE "${DIR}" "${DIR}/*")
  foreach(name IN LISTS present)
    if(NOT name IN_LIST FILES AND NOT name IN_LIST KEEP AND NOT name STREQUAL "sw.js")
      file(REMOVE_RECURSE "${DIR}/${name}")
    endif()
  endforeach()
endif()

# Writes the page's index.html from TEMPLATE to OUT, with a modulepreload
# link for each of MODULES (;-separated) where it says <!-- @MODULES@ -->:
# the browser fetches them all at once instead of one import after another.
cmake_minimum_required(VERSION 3.20)
file(READ "${TEMPLATE}" page)
set(links "")
foreach(name IN LISTS MODULES)
  string(APPEND links "<link rel=\"modulepreload\" href=\"${name}\">\n")
endforeach()
string(REGEX REPLACE "\n$" "" links "${links}")
string(FIND "${page}" "<!-- @MODULES@ -->" at)
if(at LESS 0)
  message(FATAL_ERROR "${TEMPLATE} has no place for the modules: <!-- @MODULES@ -->")
endif()
string(REPLACE "<!-- @MODULES@ -->" "${links}" page "${page}")
file(WRITE "${OUT}.new" "${page}")
file(RENAME "${OUT}.new" "${OUT}")

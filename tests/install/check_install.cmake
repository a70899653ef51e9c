# Installs the build into a fresh prefix and checks what lands there: exactly the expected
# files, a program that runs and knows its version, and the manual page as written.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  OUTPUT_QUIET RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

file(GLOB_RECURSE installed RELATIVE ${PREFIX} ${PREFIX}/*)
list(SORT installed)
list(SORT EXPECTED)
if(NOT installed STREQUAL EXPECTED)
  message(FATAL_ERROR "installed:\n  ${installed}\nexpected:\n  ${EXPECTED}")
endif()

list(GET EXPECTED 0 program)
execute_process(COMMAND ${PREFIX}/${program} --version
  OUTPUT_VARIABLE version RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT version STREQUAL "quillnote ${VERSION}\n")
  message(FATAL_ERROR "${program} --version gave ${result}: ${version}")
endif()

list(FILTER EXPECTED INCLUDE REGEX "man1/")
execute_process(COMMAND gzip -dc ${PREFIX}/${EXPECTED} OUTPUT_VARIABLE page RESULT_VARIABLE result)
file(READ ${MANUAL_PAGE} written)
if(NOT result EQUAL 0 OR NOT page STREQUAL written)
  message(FATAL_ERROR "the installed manual page is not ${MANUAL_PAGE}")
endif()
file(REMOVE_RECURSE ${PREFIX})

# Renders the manual page with every warning of groff and every complaint of mandoc's lint,
# style included, taken as a failure.
find_program(GROFF groff REQUIRED)
find_program(MANDOC mandoc)
if(NOT MANDOC)
  message(FATAL_ERROR "mandoc is missing; tools/install-deps installs it")
endif()

execute_process(COMMAND ${GROFF} -man -Tutf8 -ww -z ${MANUAL_PAGE}
  RESULT_VARIABLE result ERROR_VARIABLE warnings)
if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff: ${result}\n${warnings}")
endif()

execute_process(COMMAND ${MANDOC} -Tlint -Wstyle ${MANUAL_PAGE}
  RESULT_VARIABLE result OUTPUT_VARIABLE lint ERROR_VARIABLE warnings)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "mandoc: ${result}\n${lint}${warnings}")
endif()

# The NAME line is what whatis and apropos show; man-db must be able to read it.
find_program(LEXGROG lexgrog REQUIRED)
execute_process(COMMAND ${LEXGROG} ${MANUAL_PAGE} RESULT_VARIABLE result OUTPUT_VARIABLE entry)
if(NOT result EQUAL 0 OR NOT entry MATCHES ": \"quillnote - [^\"]+\"\n$")
  message(FATAL_ERROR "lexgrog: ${result}: ${entry}")
endif()

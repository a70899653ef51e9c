# What tools/run leaves, a build of the program target alone, installs as the README says: the
# manual page comes with the program.
file(REMOVE ${BUILD_DIR}/quillnote.1.gz)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target quillnote
  OUTPUT_QUIET RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "building the program alone failed: ${result}")
endif()
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  OUTPUT_QUIET ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT EXISTS ${PREFIX}/${MANUAL})
  message(FATAL_ERROR "cmake --install after building the program alone failed: ${errors}")
endif()
file(REMOVE_RECURSE ${PREFIX})

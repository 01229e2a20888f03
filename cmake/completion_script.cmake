# One completion script: PROGRAM completion SHELL_NAME into OUT, or a
# failed build step.
execute_process(COMMAND ${PROGRAM} completion ${SHELL_NAME} OUTPUT_FILE ${OUT} RESULT_VARIABLE failed)
if(failed)
  file(REMOVE ${OUT})
  message(FATAL_ERROR "${PROGRAM} completion ${SHELL_NAME} failed: ${failed}")
endif()

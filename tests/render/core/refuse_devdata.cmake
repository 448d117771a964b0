# Runs the device-data writer on a description it must refuse: it fails,
# names the refused paper and writes no files.
file(REMOVE ${OUTPUT})
execute_process(COMMAND ${TOOL} ${DESCRIPTION} ${OUTPUT} RESULT_VARIABLE result ERROR_VARIABLE error)
if(result EQUAL 0)
  message(FATAL_ERROR "qvddwrite took ${DESCRIPTION}")
endif()
if(NOT error MATCHES "${EXPECTED_ERROR}")
  message(FATAL_ERROR "qvddwrite said \"${error}\", not \"${EXPECTED_ERROR}\"")
endif()
if(EXISTS ${OUTPUT})
  message(FATAL_ERROR "qvddwrite wrote ${OUTPUT}")
endif()

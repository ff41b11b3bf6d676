# Packs scenario text with sfpack, dumps every named function back and compares the whole dump
# with a golden text.
#   SFPACK  the tool;  SOURCE  the scenario text;  WORK  a folder of its own;  NAMES  function
#   names separated by |;  GOLDEN  the expected dump ("== NAME" before each function's lines)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/testtimeout.cmake)
tamsel_test_timeout(_limit 60)
string(REPLACE "|" ";" NAMES "${NAMES}")
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${SFPACK} -o ${WORK}/codeSF.zpk ${SOURCE} RESULT_VARIABLE _status ERROR_VARIABLE _err
  OUTPUT_QUIET TIMEOUT ${_limit})
if(NOT _status EQUAL 0)
  message(FATAL_ERROR "sfpack -o: exit status ${_status}\n${_err}")
endif()
set(_dump "")
foreach(_name ${NAMES})
  execute_process(COMMAND ${SFPACK} --dump ${WORK}/codeSF.zpk ${_name} RESULT_VARIABLE _status
    OUTPUT_VARIABLE _out ERROR_VARIABLE _err TIMEOUT ${_limit})
  if(NOT _status EQUAL 0)
    message(FATAL_ERROR "sfpack --dump ${_name}: exit status ${_status}\n${_err}")
  endif()
  string(APPEND _dump "== ${_name}\n${_out}")
endforeach()
file(WRITE ${WORK}/dump.txt "${_dump}")
file(READ ${GOLDEN} _golden)
if(NOT _dump STREQUAL _golden)
  message(FATAL_ERROR "the dump (${WORK}/dump.txt) differs from ${GOLDEN}:\n${_dump}")
endif()

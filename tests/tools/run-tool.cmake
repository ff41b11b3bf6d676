# Runs one command-line tool and checks its exit status and where its texts went.
#   PROGRAM  the tool;  ARGS  its arguments, separated by |;  STATUS  the expected exit status
#   STDOUT  a text that must appear on standard output;  STDERR  one that must appear on standard
#   error;  QUIET_ERR  set: standard error must be empty
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/testtimeout.cmake)
tamsel_test_timeout(_limit 60)
string(REPLACE "|" ";" ARGS "${ARGS}")
execute_process(COMMAND ${PROGRAM} ${ARGS} RESULT_VARIABLE _status OUTPUT_VARIABLE _out ERROR_VARIABLE _err
  TIMEOUT ${_limit})
if(NOT "${_status}" STREQUAL "${STATUS}")
  message(FATAL_ERROR "exit status ${_status}, expected ${STATUS}\n--- stdout\n${_out}\n--- stderr\n${_err}")
endif()
foreach(_pair "STDOUT;_out" "STDERR;_err")
  list(GET _pair 0 _want)
  list(GET _pair 1 _got)
  if(${_want})
    string(FIND "${${_got}}" "${${_want}}" _at)
    if(_at EQUAL -1)
      message(FATAL_ERROR "missing on ${_want}: ${${_want}}\n--- stdout\n${_out}\n--- stderr\n${_err}")
    endif()
  endif()
endforeach()
if(QUIET_ERR AND NOT "${_err}" STREQUAL "")
  message(FATAL_ERROR "unexpected standard error:\n${_err}")
endif()

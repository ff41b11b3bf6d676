# Runs scripts/fuzz-smoke over stand-in fuzz targets: two break on the same input (so libFuzzer
# would give both crash files one name), one passes. The failing targets must be named and each
# must keep its own crash file.
#   SCRIPT  scripts/fuzz-smoke;  WORK  a scratch folder
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/testtimeout.cmake)
tamsel_test_timeout(_limit 120)
file(REMOVE_RECURSE "${WORK}")
set(_root "${WORK}/root")
set(_build "${WORK}/build")
file(MAKE_DIRECTORY "${_root}/scripts" "${_root}/fuzz" "${_build}/fuzz" "${WORK}/bin")
# The limits it reads sit beside it.
get_filename_component(_scripts "${SCRIPT}" DIRECTORY)
file(COPY "${SCRIPT}" "${_scripts}/fuzz-limits" DESTINATION "${_root}/scripts")
file(WRITE "${_build}/CMakeCache.txt" "TAMSEL_FUZZ:BOOL=ON\n")
# The targets are already there: the build step has nothing to do.
file(WRITE "${WORK}/bin/cmake" "#!/bin/sh\nexit 0\n")
foreach(_name a_fuzz b_fuzz c_fuzz)
  file(WRITE "${_root}/fuzz/${_name}.cpp" "")
  if(_name STREQUAL "c_fuzz")
    set(_body "echo 'Done 5 runs in 1 second(s)'\nexit 0\n")
  else()
    string(CONCAT _body "prefix=./\nfor a in \"$@\"; do case \"$a\" in -artifact_prefix=*) prefix=\${a#-artifact_prefix=} ;; esac; done\n"
              "printf ${_name} >\"\${prefix}crash-same\"\necho '==1== ERROR: deadly signal' >&2\nexit 1\n")
  endif()
  file(WRITE "${_build}/fuzz/${_name}" "#!/usr/bin/env bash\n${_body}")
endforeach()
file(CHMOD "${WORK}/bin/cmake" "${_build}/fuzz/a_fuzz" "${_build}/fuzz/b_fuzz" "${_build}/fuzz/c_fuzz"
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

execute_process(COMMAND ${CMAKE_COMMAND} -E env "PATH=${WORK}/bin:$ENV{PATH}" "TAMSEL_FUZZ_BUILD=${_build}"
  bash "${_root}/scripts/fuzz-smoke" 1
  RESULT_VARIABLE _status OUTPUT_VARIABLE _out ERROR_VARIABLE _err TIMEOUT ${_limit})
set(_said "--- stdout\n${_out}\n--- stderr\n${_err}")
if(NOT _status EQUAL 1)
  message(FATAL_ERROR "exit status ${_status}, expected 1\n${_said}")
endif()
if(NOT _err MATCHES "FAILED: a_fuzz b_fuzz [(]")
  message(FATAL_ERROR "the failing targets are not named\n${_said}")
endif()
foreach(_name a_fuzz b_fuzz)
  set(_crash "${_build}/fuzz-crashes/${_name}/crash-same")
  if(NOT EXISTS "${_crash}")
    message(FATAL_ERROR "${_name} kept no crash file ${_crash}\n${_said}")
  endif()
  file(READ "${_crash}" _bytes)
  if(NOT _bytes STREQUAL _name)
    message(FATAL_ERROR "${_crash} holds '${_bytes}', not ${_name}'s input\n${_said}")
  endif()
  string(FIND "${_err}" "${_name}: its input: ${_crash}" _at)
  if(_at EQUAL -1)
    message(FATAL_ERROR "the crash file of ${_name} is not named\n${_said}")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")

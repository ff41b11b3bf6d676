# Runs the README's "Other builds" commands as a new user would, in a clean copy of the source: the
# configure (CMake's default generator) and the build of tamsel and the tools, then the demo game
# played through headless (its last screenshot must be written), and the end where memory runs out
# (tests/okbrun/tamsel/memory-runs-out.sh), which only such a build can show. The
# fixtures are built too, at -j8, where a rule writing into a folder only another rule makes fails.
#   README  the file;  SOURCE  the source folder;  WORK  a scratch folder
cmake_policy(SET CMP0007 NEW)
file(READ "${README}" _text)
string(FIND "${_text}" "Other builds" _at)
if(_at EQUAL -1)
  message(FATAL_ERROR "${README} has no Other builds")
endif()
string(SUBSTRING "${_text}" ${_at} -1 _text)
string(FIND "${_text}" "```sh\n" _open)
math(EXPR _open "${_open} + 6")
string(SUBSTRING "${_text}" ${_open} -1 _text)
string(FIND "${_text}" "```" _close)
string(SUBSTRING "${_text}" 0 ${_close} _block)
string(REPLACE "\n" ";" _lines "${_block}")

include(${CMAKE_CURRENT_LIST_DIR}/clean-copy.cmake)
file(REMOVE_RECURSE "${WORK}")
tamsel_clean_copy("${SOURCE}" "${WORK}/src")

function(run_line line)
  string(REGEX REPLACE "[ ]+#.*$" "" _cmd "${line}")
  message(STATUS "$ ${_cmd}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env "CCACHE_BASEDIR=${WORK}/src" bash -c "${_cmd}"
    WORKING_DIRECTORY "${WORK}/src" RESULT_VARIABLE _status OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
  if(NOT _status EQUAL 0)
    tamsel_output_tail(_out)
    message(FATAL_ERROR "'${_cmd}' ends with ${_status}\n--- stdout (end)\n${_out}\n--- stderr\n${_err}")
  endif()
  set(_last_out "${_out}" PARENT_SCOPE)
endfunction()

list(GET _lines 0 _configure)
# The Makefile generator prints each rule's message through a cmake process of its own: a third of
# this build's processor time, for lines nobody reads here. The build itself is the README's.
string(APPEND _configure " -DCMAKE_RULE_MESSAGES=OFF")
list(GET _lines 1 _tools)
list(GET _lines 2 _demo)
run_line("${_configure}")
run_line("${_tools}")
# The programs, and the shader archive README and the authoring guide send a game's author to.
foreach(_program app/tamsel tools/okbasm/okbasm tools/okbrun/okbrun tools/cgpack/cgpack tools/zpkpack/zpkpack
    tools/wavgen/wavgen tools/exbin/exbin tools/plovpack/plovpack tools/sfpack/sfpack tools/ovekpack/ovekpack
    tools/slkpack/slkpack generated/graphengine/Shader.slk)
  if(NOT EXISTS "${WORK}/src/build/${_program}")
    message(FATAL_ERROR "the README's build made no build/${_program}")
  endif()
endforeach()
run_line("${_demo}")
# The end where memory runs out while the script holds it, on this build without sanitizers: the
# sanitizer builds skip the test of that name (their allocators end the process themselves).
foreach(_kind tamsel okbrun)
  set(_program "${WORK}/src/build/app/tamsel")
  if(_kind STREQUAL "okbrun")
    set(_program "${WORK}/src/build/tools/okbrun/okbrun")
  endif()
  execute_process(COMMAND sh "${WORK}/src/tests/okbrun/tamsel/memory-runs-out.sh" "${_program}" ${_kind}
    "${WORK}/src/build/tools/okbasm/okbasm" "${WORK}/src/tests/okbrun/tamsel/exhaust.s" "${WORK}/memory-runs-out-${_kind}"
    RESULT_VARIABLE _status OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
  if(NOT _status EQUAL 0)
    message(FATAL_ERROR "${_kind} did not end as it should where memory ran out (${_status}):\n${_out}\n${_err}")
  endif()
endforeach()
if(NOT EXISTS "${WORK}/src/demo-out/title-again.png")
  message(FATAL_ERROR "the demo wrote no demo-out/title-again.png:\n${_last_out}")
endif()
run_line("cmake --build build -j8 --target tamsel_fixtures")
file(REMOVE_RECURSE "${WORK}")

# Takes the first code block after "## Example" from a README, assembles it with okbasm into a
# game folder (with the include folder beside it) and runs it with okbrun.
#   README  the file;  INCLUDE_DIR  the folder its includes name as include/;  WORK  a scratch folder
#   OKBASM, OKBRUN  the programs;  EXPECT  a text okbrun must print
file(READ "${README}" _text)
string(FIND "${_text}" "## Example" _at)
if(_at EQUAL -1)
  message(FATAL_ERROR "${README} has no ## Example section")
endif()
string(SUBSTRING "${_text}" ${_at} -1 _text)
string(FIND "${_text}" "```\n" _open)
string(SUBSTRING "${_text}" ${_open} -1 _text)
string(SUBSTRING "${_text}" 4 -1 _text)
string(FIND "${_text}" "```" _close)
string(SUBSTRING "${_text}" 0 ${_close} _example)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/game")
file(WRITE "${WORK}/example.s" "${_example}")
file(COPY "${INCLUDE_DIR}/" DESTINATION "${WORK}/include")
execute_process(COMMAND ${OKBASM} ${WORK}/example.s -o ${WORK}/game/code.okb RESULT_VARIABLE _status
  ERROR_VARIABLE _err)
if(NOT _status EQUAL 0)
  message(FATAL_ERROR "the example does not assemble:\n${_err}")
endif()
execute_process(COMMAND ${OKBRUN} --debug --save-dir ${WORK}/saves ${WORK}/game RESULT_VARIABLE _status
  OUTPUT_VARIABLE _out ERROR_VARIABLE _err TIMEOUT 60)
if(NOT _status EQUAL 0)
  message(FATAL_ERROR "the example ends with status ${_status}\n--- stdout\n${_out}\n--- stderr\n${_err}")
endif()
string(FIND "${_out}" "${EXPECT}" _found)
if(_found EQUAL -1)
  message(FATAL_ERROR "the example did not print ${EXPECT}\n--- stdout\n${_out}")
endif()

# Runs scripts/demo as a new user would, headless, in a clean copy of the source: it must build the
# demo game, play it through and end with status 0, leaving every screenshot of the playthrough's
# event script and play.wav; the game folder it built holds only the game's files, and what it
# prints has no trace of an optional archive.
#   SOURCE  the source folder;  WORK  a scratch folder;  TIMEOUT  seconds the script may take
include(${CMAKE_CURRENT_LIST_DIR}/clean-copy.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/testtimeout.cmake)
tamsel_test_timeout(_limit ${TIMEOUT})
file(REMOVE_RECURSE "${WORK}")
tamsel_clean_copy("${SOURCE}" "${WORK}/src")

execute_process(COMMAND ${CMAKE_COMMAND} -E env "CCACHE_BASEDIR=${WORK}/src" TAMSEL_HEADLESS=1 bash scripts/demo
  WORKING_DIRECTORY "${WORK}/src" RESULT_VARIABLE _status OUTPUT_VARIABLE _out ERROR_VARIABLE _err
  TIMEOUT ${_limit})
# What the player reads: no word of the voice archive the demo does not ship, and the game's paths
# in this system's form.
foreach(_unwanted "codeVoice.zpk" "\\build-release\\demo")
  string(FIND "${_out}" "${_unwanted}" _at)
  if(NOT _at EQUAL -1)
    string(SUBSTRING "${_out}" ${_at} 300 _there)
    message(FATAL_ERROR "scripts/demo printed '${_unwanted}':\n${_there}")
  endif()
endforeach()
tamsel_output_tail(_out)
set(_said "--- stdout (end)\n${_out}\n--- stderr\n${_err}")
if(NOT "${_status}" STREQUAL "0")
  message(FATAL_ERROR "scripts/demo ended with ${_status}\n${_said}")
endif()

set(_shots "${WORK}/src/build-release/demo-output")
file(STRINGS "${SOURCE}/demo/play/playthrough.events" _events REGEX "^screenshot ")
if(NOT _events)
  message(FATAL_ERROR "the playthrough takes no screenshot")
endif()
foreach(_e IN LISTS _events)
  string(REGEX REPLACE "^screenshot +" "" _name "${_e}")
  if(NOT EXISTS "${_shots}/${_name}.png")
    message(FATAL_ERROR "scripts/demo wrote no ${_shots}/${_name}.png\n${_said}")
  endif()
endforeach()
set(_size 0)
if(EXISTS "${_shots}/play.wav")
  file(SIZE "${_shots}/play.wav" _size)
endif()
if(_size LESS_EQUAL 44)
  message(FATAL_ERROR "scripts/demo wrote no sound into ${_shots}/play.wav (${_size} bytes)\n${_said}")
endif()

# What the build leaves beside the game (dependency lists and the like) is no file of it.
file(GLOB _files RELATIVE "${WORK}/src/build-release/demo" "${WORK}/src/build-release/demo/*")
foreach(_f IN LISTS _files)
  if(NOT _f MATCHES "^(TamselStart[.]ini|code[.]okb|code[A-Za-z0-9]*[.](ex|zpk))$")
    message(FATAL_ERROR "the demo's game folder holds ${_f}, no file of the game (all: ${_files})")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")

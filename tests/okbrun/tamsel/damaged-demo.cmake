# Runs tamsel on a damaged copy of the demo game (CASE): its CG archive cut short, or one picture
# left out of it. Each run must end with the runner's own notice naming what is wrong and a non-zero exit
# status, never a crash (a signal, or a sanitizer's report). The runner tells of a picture it cannot
# load and lets the game go on (as a message box would): a game that cannot go on without its
# pictures stays where it is until --max-frames ends the run (status 6); one that plays on to its
# end went on without a file it asked for while the event script played it, which ends the run
# with 1 and names the files. Without console mode the trace stays quiet, but the first missing
# picture is told all the same, once. The whole playthrough takes fewer frames than the limit.
#   TAMSEL  the program;  GAME  the built demo folder;  CG_LIST  the list the demo's CG archive was
#   packed from (its pictures beside it);  ZPKPACK  the packer;  EVENTS  the playthrough;  WORK  a
#   scratch folder;  CASE  cut, missing or missing-without-console
# The archive's path as the player knows it, never the engine's backslash form.
set(_cases
  "cut|zpk: /.*/codeCG.zpk: entry .* lies past the end of the file .*: the archive is cut"
  "missing|ＣＧファイルが存在しませんでした。【title】.*could not be had while the event script played it; exit status 1\n  title\n"
  "missing-without-console|ＣＧファイルが存在しませんでした。【title】\n.*could not be had while the event script played it; exit status 1\n  title\n")
include(${CMAKE_CURRENT_LIST_DIR}/../../../cmake/testtimeout.cmake)
tamsel_test_timeout(_limit 400)
tamsel_test_timeout(_guard 300)
set(_found FALSE)
foreach(_case IN LISTS _cases)
  string(FIND "${_case}" "|" _bar)
  string(SUBSTRING "${_case}" 0 ${_bar} _name)
  if(NOT _name STREQUAL CASE)
    continue()
  endif()
  set(_found TRUE)
  math(EXPR _bar "${_bar} + 1")
  string(SUBSTRING "${_case}" ${_bar} -1 _notice)
  set(_game ${WORK}/${_name}/game)
  file(REMOVE_RECURSE ${WORK}/${_name})
  file(MAKE_DIRECTORY ${WORK}/${_name})
  file(COPY ${GAME}/ DESTINATION ${_game})
  if(_name STREQUAL "cut")
    # The first third of the archive: its index whole, most pictures past the end.
    file(SIZE ${_game}/codeCG.zpk _size)
    math(EXPR _keep "${_size} / 3")
    execute_process(COMMAND truncate -s ${_keep} ${_game}/codeCG.zpk RESULT_VARIABLE _rc)
    if(NOT _rc EQUAL 0)
      message(FATAL_ERROR "cannot cut ${_game}/codeCG.zpk")
    endif()
  else()
    # The archive packed again without the title picture.
    get_filename_component(_cg ${CG_LIST} DIRECTORY)
    file(READ ${CG_LIST} _list)
    string(REGEX REPLACE "(^|\n)title\t[^\n]*" "" _list "${_list}")
    # Beside the pictures it names; a name of the case's own, as the cases run side by side.
    file(WRITE ${_cg}/damaged-demo-${_name}.list "${_list}")
    execute_process(COMMAND ${ZPKPACK} -o ${_game}/codeCG.zpk --list ${_cg}/damaged-demo-${_name}.list
      RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
    file(REMOVE ${_cg}/damaged-demo-${_name}.list)
    if(NOT _rc EQUAL 0)
      message(FATAL_ERROR "zpkpack failed: ${_err}")
    endif()
  endif()
  set(_console -C=1)
  if(_name MATCHES "without-console")
    set(_console)
  endif()
  execute_process(COMMAND ${TAMSEL} --headless --game ${_game} --events ${EVENTS} --shots ${WORK}/${_name}/shots
    --save-dir ${WORK}/${_name}/SaveData --pcm-out ${WORK}/${_name}/play.wav --max-frames 600 --timeout ${_guard} ${_console}
    RESULT_VARIABLE _status OUTPUT_VARIABLE _out ERROR_VARIABLE _err TIMEOUT ${_limit})
  set(_all "${_out}\n${_err}")
  if(NOT _status MATCHES "^[0-9]+$")
    message(FATAL_ERROR "${_name}: tamsel did not end by itself (${_status})\n--- stdout\n${_out}\n--- stderr\n${_err}")
  endif()
  if(_status EQUAL 0)
    message(FATAL_ERROR "${_name}: exit status 0, expected a failure\n--- stdout\n${_out}")
  endif()
  if(_all MATCHES "Sanitizer|runtime error:")
    message(FATAL_ERROR "${_name}: a sanitizer's report\n--- stdout\n${_out}\n--- stderr\n${_err}")
  endif()
  if(NOT _all MATCHES "${_notice}")
    message(FATAL_ERROR "${_name}: no notice matching '${_notice}'\n--- stdout\n${_out}")
  endif()
  string(REGEX MATCHALL "ＣＧファイルが存在しませんでした" _told "${_out}")
  list(LENGTH _told _told)
  if(_name MATCHES "without-console" AND NOT _told EQUAL 1)
    message(FATAL_ERROR "${_name}: the missing picture is told ${_told} times, not once\n--- stdout\n${_out}")
  endif()
  message(STATUS "${_name}: exit status ${_status}")
endforeach()
if(NOT _found)
  message(FATAL_ERROR "no case named '${CASE}'")
endif()

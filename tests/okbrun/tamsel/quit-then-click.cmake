# The demo played through twice: as its playthrough goes, and with a second press and release of
# the mouse right behind the Quit click. Both runs must leave the same files in their save folders,
# the settings and stores written at the end among them, and from the second folder Continue must
# play to its end: Ctrl skips the pages read before (their marks were saved) up to the same choice.
#   TAMSEL  the program;  GAME  the built demo folder;  PLAYTHROUGH and CONTINUE  the demo's event
#   scripts;  WORK  a scratch folder
include(${CMAKE_CURRENT_LIST_DIR}/../../../cmake/testtimeout.cmake)
tamsel_test_timeout(_limit 400)
tamsel_test_timeout(_guard 300)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# The playthrough ends with the Quit click: its release is followed at once by another click.
file(READ ${PLAYTHROUGH} _events)
set(_quit "button-up left 640 550\nwait\n")
string(LENGTH "${_events}" _length)
string(LENGTH "${_quit}" _quitLength)
math(EXPR _at "${_length} - ${_quitLength}")
string(SUBSTRING "${_events}" ${_at} -1 _tail)
if(NOT _tail STREQUAL _quit)
  message(FATAL_ERROR "${PLAYTHROUGH} no longer ends with the Quit click's release")
endif()
string(SUBSTRING "${_events}" 0 ${_at} _events)
file(WRITE ${WORK}/quit-then-click.events
  "${_events}button-up left 640 550\nbutton-down left 640 550\nbutton-up left 640 550\nwait\n")

function(_play _name _events _save)
  execute_process(COMMAND ${TAMSEL} --game ${GAME} --events ${_events} --shots ${WORK}/${_name}/shots
    --save-dir ${_save} --timeout ${_guard}
    RESULT_VARIABLE _status OUTPUT_VARIABLE _out ERROR_VARIABLE _err TIMEOUT ${_limit})
  if(NOT "${_status}" STREQUAL "0")
    message(FATAL_ERROR "${_name}: exit status ${_status}, expected 0\n--- stdout\n${_out}\n--- stderr\n${_err}")
  endif()
  if("${_out}\n${_err}" MATCHES "Sanitizer|runtime error:|CVMErrorDialog")
    message(FATAL_ERROR "${_name}: an error report\n--- stdout\n${_out}\n--- stderr\n${_err}")
  endif()
endfunction()

_play(click ${PLAYTHROUGH} ${WORK}/click/save)
_play(double-click ${WORK}/quit-then-click.events ${WORK}/double-click/save)

# The same files with the same bytes, among them those the end of the game writes (the demo keeps
# no common system data, so none is written).
file(GLOB _single RELATIVE ${WORK}/click/save ${WORK}/click/save/*)
file(GLOB _double RELATIVE ${WORK}/double-click/save ${WORK}/double-click/save/*)
list(SORT _single)
list(SORT _double)
foreach(_name WindowSetting.sav MouseCursorSetting.sav demo_MsgSkip.msk Volume.sav slot.sav)
  list(FIND _single ${_name} _at)
  if(_at EQUAL -1)
    message(FATAL_ERROR "the playthrough did not write ${_name} (it wrote: ${_single})")
  endif()
endforeach()
if(NOT _single STREQUAL _double)
  message(FATAL_ERROR "a click behind Quit changed what was written:\n  one click:   ${_single}\n  and another: ${_double}")
endif()
foreach(_name IN LISTS _single)
  file(SHA256 ${WORK}/click/save/${_name} _want)
  file(SHA256 ${WORK}/double-click/save/${_name} _got)
  if(NOT _got STREQUAL _want)
    message(FATAL_ERROR "a click behind Quit changed ${_name}")
  endif()
endforeach()

_play(continue ${CONTINUE} ${WORK}/double-click/save)
file(SHA256 ${WORK}/click/shots/choice.png _want)
file(SHA256 ${WORK}/continue/shots/choice.png _got)
if(NOT _got STREQUAL _want)
  message(FATAL_ERROR "Continue after the second click did not skip the pages read before to the choice")
endif()

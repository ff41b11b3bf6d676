# Script code run from inside the parts engine (the message window's callbacks during a text
# build, a radio box's own reactions) that deletes, changes or reloads what called it: each run
# must survive under the sanitizers and leave the scene as the script made it. One game folder per
# case, each case a small file of macros over harness.s. Included from tests/CMakeLists.txt with
# okbrun's _run, _script and _games.
set(_re ${CMAKE_CURRENT_SOURCE_DIR}/okbrun/reentry)
set(_re_saves ${PROJECT_BINARY_DIR}/test-tmp/okbrun-reentry)
set(_re_nested_load "parts load refused: the scene is being loaded")
set(_re_nested_frame "parts frame refused: a frame is running")
foreach(_case
    "show_all_kind|callback|kind=0|done"
    "show_all_delete|callback|exists=0|done"
    "frame_kind|callback|kind=0|done"
    "frame_kind_combo|callback|kind-1=0|done"
    "refresh_delete|callback|kind-10=10|exists-11=0|exists-12=0|done"
    "frame_pop_layer|callback|layers=1|exists-10=0|exists-12=0|done"
    "frame_load_image|callback|loaded=1|exists-12=0|kind-10=10|done"
    "refresh_load_image|callback|loaded=1|exists-12=0|kind-10=10|done"
    "activity_kind|callback|loaded=1|number=1000010004|kind=0|done"
    "load_nested|callback|${_re_nested_load}|inner=0|outer=1|kind-10=10|done"
    "frame_nested|callback|${_re_nested_frame}|${_re_nested_frame}|kind-10=10|done"
    "radio_replaced_observer|kind-31-before=9|kind-31=1|checked-5=1|count-30=2|done"
    "radio_own_number|loaded=1|kind-r=9|count-r=1|done")
  string(FIND "${_case}" "|" _bar)
  string(SUBSTRING "${_case}" 0 ${_bar} _n)
  math(EXPR _bar "${_bar} + 1")
  string(SUBSTRING "${_case}" ${_bar} -1 _expect)
  tamsel_assemble(okbrun ${_re}/${_n}.s ${_games}/reentry_${_n}/code.okb)
  add_test(NAME okbrun_reentry_${_n} COMMAND ${_run}
    "-DARGS=--debug|--save-dir|${_re_saves}/${_n}|${_games}/reentry_${_n}" -DSTATUS=0
    "-DEXPECT=${_expect}" -DREJECT=CVMErrorDialog ${_script})
endforeach()

# tamsel on the bundled demo game (<build>/demo): in a window on a virtual X server, and on damaged
# copies of it. Included from tests/CMakeLists.txt once the demo's target exists.
set(_demo ${PROJECT_BINARY_DIR}/demo)
set(_dt ${CMAKE_CURRENT_SOURCE_DIR}/okbrun/tamsel)
set(_dwork ${PROJECT_BINARY_DIR}/test-tmp/demo-window)
set(_dargs --game|${_demo}|--events|${_dt}/demo-window.events|--pcm-out)
# The window's run and its reference without a window play the same script on virtual time
# (--pcm-out): a click on Start, the first message page shown whole, then the close box. One form
# of the script machine: the point is the window's picture (the playthroughs run both).
add_test(NAME demo_game_window_reference COMMAND ${CMAKE_COMMAND} -DOKBRUN=$<TARGET_FILE:tamsel>
  "-DARGS=${_dargs}|${_dwork}/reference/play.wav|--shots|${_dwork}/reference|--save-dir|${_dwork}/reference/SaveData|-C=1"
  -DSTATUS=0 -DREMOVE=${_dwork}/reference/message.png -DMUST_EXIST=${_dwork}/reference/message.png -DFORMS=rewritten
  -P ${CMAKE_CURRENT_SOURCE_DIR}/okbrun/run-okbrun.cmake)
set_tests_properties(demo_game_window_reference PROPERTIES FIXTURES_SETUP demo_window_reference
  ENVIRONMENT "TAMSEL_HEADLESS=1;TAMSEL_HOME=${PROJECT_BINARY_DIR}/test-tmp/tamsel-home-demo-window")
add_test(NAME demo_game_window COMMAND ${CMAKE_COMMAND} -DOKBRUN=xvfb-run
  "-DARGS=-a|-s|-screen 0 1920x1080x24|$<TARGET_FILE:tamsel>|${_dargs}|${_dwork}/window/play.wav|--shots|${_dwork}/window|--save-dir|${_dwork}/window/SaveData|-C=1"
  -DSTATUS=0 -DREMOVE=${_dwork}/window/message.png "-DSAME_FILE=${_dwork}/window/message.png|${_dwork}/reference/message.png" -DFORMS=rewritten
  -P ${CMAKE_CURRENT_SOURCE_DIR}/okbrun/run-okbrun.cmake)
set_tests_properties(demo_game_window PROPERTIES FIXTURES_REQUIRED demo_window_reference ENVIRONMENT
  "TAMSEL_HEADLESS=0;SDL_AUDIODRIVER=dummy;TAMSEL_HOME=${PROJECT_BINARY_DIR}/test-tmp/tamsel-home-demo-window;${TAMSEL_REAL_WINDOW_SANITIZERS}")
# One entry per damaged copy, side by side, each with a home (and boot lock) of its own.
foreach(_case cut missing missing-without-console)
  add_test(NAME demo_game_damaged_files/${_case} COMMAND ${CMAKE_COMMAND} -DTAMSEL=$<TARGET_FILE:tamsel>
    -DGAME=${_demo} -DCG_LIST=${PROJECT_BINARY_DIR}/demo-src/cg/cg.list -DZPKPACK=$<TARGET_FILE:zpkpack>
    -DEVENTS=${PROJECT_SOURCE_DIR}/demo/play/playthrough.events -DWORK=${PROJECT_BINARY_DIR}/test-tmp/demo-damaged
    -DCASE=${_case} -P ${_dt}/damaged-demo.cmake)
  set_tests_properties(demo_game_damaged_files/${_case} PROPERTIES
    ENVIRONMENT "TAMSEL_HEADLESS=1;TAMSEL_HOME=${PROJECT_BINARY_DIR}/test-tmp/tamsel-home-demo-damaged-${_case}")
endforeach()

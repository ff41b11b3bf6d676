# The widgets through the PartsEngine library, end to end in okbrun: one game folder per script,
# results traced as "label=value". Included from tests/CMakeLists.txt with okbrun's _run, _script
# and _games.
set(_wd ${CMAKE_CURRENT_SOURCE_DIR}/okbrun/widgets)
set(_wd_saves ${PROJECT_BINARY_DIR}/test-tmp/okbrun-widgets)
tamsel_assemble(okbrun ${_wd}/button.s ${_games}/widget_button/code.okb)

add_test(NAME okbrun_widget_button_functions COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${_wd_saves}|${_games}/widget_button" -DSTATUS=0
  "-DEXPECT=fresh-enabled=1|fresh-r=200|fresh-b=200|fresh-position=5|fresh-cg=|fresh-kind=0|position-261=5|position-minus-1=255|colour-r=300|colour-g=-5|disabled=0|cg=face|cg-emptied=|flat=anim|text=OK|char-space=-3|line-space=9|part-0-enabled=0|part-minus-3-r=0|part-0-text=|part-0-exists=0|done"
  -DREJECT=PartsEngine.Button ${_script})

# The message window functions (msgwindow.s defines the two message callbacks: rate 0.5, read
# colour 255, 255, 0; ten messages).
tamsel_assemble(okbrun ${_wd}/msgwindow.s ${_games}/widget_msgwindow/code.okb)
add_test(NAME okbrun_widget_msgwindow_functions COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${_wd_saves}|${_games}/widget_msgwindow" -DSTATUS=0
  "-DEXPECT=fresh-inactive-r=255|fresh-speed=23|fresh-position=1|fresh-text=|fresh-mark-shown=0|fresh-past-check=1|fresh-kind=10|fresh-font-size=26|fresh-font-r=255|fresh-font-b=255|fresh-edge-b=0|part-0-past-check=1|part-0-speed=0|part-minus-2-inactive-r=0|part-0-start=0|part-0-complete=0|part-0-text=|part-0-exists=0|complete-after-set=0|complete-after-frame=0|complete-show-all=1|complete-same-again=1|complete-new=0|text=efgh|complete-show-all-new=1|check-frame=3|past-check-3=0|complete-after-check=1|seek-without-flat=0|start-flat=1|char-space=2|line-space=5|area-x=1|area-y=2|area-w=-1|area-h=4|mark-cg=mark|mark-start=3|mark-count=0|mark-flat=markflat|mark-x=5|mark-z=-7|mark-shown=1|inactive-r=300|inactive-g=-5|inactive-b=7|cg=window|flat=anim|position-261=5|speed=40|font-type=256|font-size=24|font-r=255|font-g=0|font-b=9|edge-b=3|edge-weight=2|done"
  -DREJECT=PartsEngine.MessageWindow ${_script})

# The same window in a script that takes the do-nothing callbacks of callbacks.s (message 1 read,
# so both callbacks are called by the rebuild).
tamsel_assemble(okbrun ${_wd}/msgwindow_callbacks.s ${_games}/widget_msgwindow_callbacks/code.okb)
add_test(NAME okbrun_widget_msgwindow_default_callbacks COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${_wd_saves}-callbacks|${_games}/widget_msgwindow_callbacks" -DSTATUS=0
  "-DEXPECT=rebuilt=abc" -DREJECT=CVMErrorDialog ${_script})

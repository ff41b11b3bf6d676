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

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

tamsel_assemble(okbrun ${_wd}/scrollbar.s ${_games}/widget_scrollbar/code.okb)
add_test(NAME okbrun_widget_scrollbar_functions COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${_wd_saves}|${_games}/widget_scrollbar" -DSTATUS=0
  "-DEXPECT=fresh-prev=24|fresh-next=24|fresh-total=100|fresh-display=1|fresh-position=0|fresh-rate=0|fresh-step=1|fresh-cg=|fresh-kind=2|fresh-width=24|fresh-height=256|rate-half-position=49|rate-half-rate=500|position-1000=99|position-1000-rate=1000|position-minus-5=0|display-50-position=50|step=-7|prev=0|size-width=30|size-height=200|cg=sb|override-bar=bar|override-prev=|override-background-flat=bg|linked-total=400|linked-display=50|total-link=20|display-link=99|h-kind=3|h-width=300|h-height=20|h-linked-total=24|h-on-v-position=0|h-on-v-kind=3|h-on-v-cg=|part-0-total=0|part-0-rate=0|part-0-cg=|part-0-exists=0|done"
  -DREJECT=PartsEngine.VScrollbar ${_script})

tamsel_assemble(okbrun ${_wd}/scrollbar_drag.s ${_games}/widget_scrollbar_drag/code.okb)
add_test(NAME okbrun_widget_scrollbar_drag COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${_wd_saves}|--events|${_wd}/scrollbar_drag.txt|${_games}/widget_scrollbar_drag" -DSTATUS=0
  "-DEXPECT=moved-onto-bar|pressed|msg=10:21:12|moved-1|msg=10:21:24|moved-2|held|msg=10:21:37|moved-3|released|position=37|moved-onto-next|msg=10:21:42|next-pressed|next-released|moved-onto-track|msg=10:21:86|track-pressed|track-released|final-position=86|follower-y=214|done"
  -DREJECT=msg=10:21:0 ${_script})

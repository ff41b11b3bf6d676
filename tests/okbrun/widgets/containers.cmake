# The container widgets (layout box, panel, user component, form, form group) through the
# PartsEngine library, end to end in okbrun. Included from tests.cmake with its _wd, _wd_saves,
# _run, _script and _games.

tamsel_assemble(okbrun ${_wd}/layout.s ${_games}/widget_layout/code.okb)
add_test(NAME okbrun_widget_layout_functions COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${_wd_saves}/okbrun_widget_layout_functions|${_games}/widget_layout" -DSTATUS=0
  "-DEXPECT=fresh-type=1|fresh-alignment=1|fresh-wrap-size=200|fresh-wrap=0|fresh-rate=0|fresh-kind=8|vertical-5=1|vertical-8=8|vertical-8-wrap=1|wrap=1|wrap-size-x10=605|horizontal-4=4|horizontal-4-wrap=1|alignment-261=1|type-258=2|rate=1|padding-top=5|padding-bottom=6|padding-left=7|padding-right=-8|box-width=107|box-height=95|wrapped-width=187|wrapped-height=65|hidden-height=45|part-0-alignment=1|part-0-type=0|part-0-wrap-size=0|part-0-padding=0|part-0-exists=0|done"
  -DREJECT=PartsEngine.LayoutBox ${_script})

tamsel_assemble(okbrun ${_wd}/usercomponent.s ${_games}/widget_usercomponent/code.okb)
add_test(NAME okbrun_widget_usercomponent_functions COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${_wd_saves}/okbrun_widget_usercomponent_functions|${_games}/widget_usercomponent" -DSTATUS=0
  "-DEXPECT=fresh-name=|fresh-data=|fresh-kind=15|fresh-width=200|fresh-height=200|name=menu|data-k=2|data-other=x|data-unset=|child-width=64|child-height=32|part-0-name=|part-0-data=|part-0-exists=0|done"
  -DREJECT=PartsEngine.UserComponent ${_script})

# The panel functions, then a frame of a panel with four fade bands over the CG "bg" (400 x 200,
# written by cgpack) against its SHA-256.
set(_wpn ${_games}/widget_panel)
set(_wpnsrc ${PROJECT_BINARY_DIR}/fixtures/okbrun-widget-panel-src)
tamsel_assemble(okbrun ${_wd}/panel.s ${_wpn}/code.okb)
add_custom_command(OUTPUT ${_wpn}/codeCG.zpk
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_wpnsrc} ${_wpn}
  COMMAND cgpack test-qnt 400 200 ${_wpnsrc}/bg.qnt --seed 21
  COMMAND ${CMAKE_COMMAND} -E copy ${_wd}/panel_cg.list ${_wpnsrc}/codeCG.list
  COMMAND zpkpack -o ${_wpn}/codeCG.zpk --list ${_wpnsrc}/codeCG.list
  DEPENDS cgpack zpkpack ${_wd}/panel_cg.list
  COMMENT "Writing the panel game ${_wpn}" VERBATIM)
add_custom_target(okbrun_widget_panel_game DEPENDS ${_wpn}/codeCG.zpk)
add_dependencies(okbrun okbrun_widget_panel_game)
add_test(NAME okbrun_widget_panel_functions COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${_wd_saves}/okbrun_widget_panel_functions|${_wpn}" -DSTATUS=0
  -DREMOVE=${_wpn}/panel.bmp
  "-DFRAME_SHA256=${_wpn}/panel.bmp|e60fdb30bc3f38ec75d2f3ac6993c44377320f58633807c8fa63b86d7eb4fb5d"
  "-DEXPECT=fresh-r=220|fresh-g=220|fresh-b=220|fresh-a=255|fresh-kind=12|fresh-width=200|fresh-height=200|fresh-top=0|fresh-bottom=0|fresh-left=0|fresh-right=0|top-minus-5=0|colour-r=300|colour-g=-1|colour-b=7|colour-a=128|empty-width=0|empty-updated|part-0-a=0|part-0-top=0|part-0-exists=0|framed|done"
  -DREJECT=PartsEngine.Panel ${_script})

# Forms and form groups driven through the events (drags by the title bar and the icon, a resize
# by an edge, a fold by a double click, the close button, screen snapping): the output against its
# golden, the frames after each step against their SHA-256. The glyph pack's font is in the game.
foreach(_n form formgroup)
  set(_wfg ${_games}/widget_${_n}_events)
  tamsel_assemble(okbrun ${_wd}/${_n}_events.s ${_wfg}/code.okb)
  add_custom_command(OUTPUT ${_wfg}/codeFont.fnl
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_wfg}
    COMMAND fnlpack demo ${_wfg}/codeFont.fnl
    DEPENDS fnlpack COMMENT "Writing ${_wfg}/codeFont.fnl" VERBATIM)
  add_custom_target(okbrun_widget_${_n}_events_game DEPENDS ${_wfg}/codeFont.fnl)
  add_dependencies(okbrun okbrun_widget_${_n}_events_game)
endforeach()
set(_wfe ${_games}/widget_form_events)
add_test(NAME okbrun_widget_form_drag_resize_fold_close COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${_wd_saves}/okbrun_widget_form_drag_resize_fold_close|--events|${_wd}/form_events.txt|${_wfe}" -DSTATUS=0
  "-DREMOVE=${_wfe}/form_moved.bmp|${_wfe}/form_resized.bmp|${_wfe}/form_folded.bmp|${_wfe}/form_closed.bmp"
  "-DFRAME_SHA256=${_wfe}/form_moved.bmp|86e7aabe3ce14bd08126b13fb0985e072d6b1118abd04e57c9482805d0133f09|${_wfe}/form_resized.bmp|9bd61942139a155188c3b89bb7793d29af28bad1d4761fdcbf4dc2a83e271a1f|${_wfe}/form_folded.bmp|bb9c2477b348b0e167e348e2aa4b310fc40e76ed75c617c0c7d4164e2bcfd2e5|${_wfe}/form_closed.bmp|8cfb7090789535a3c3c0be041ef8296934169909e4f9324d6dbc9503085de130"
  -DGOLDEN=${_wd}/form_events.golden -DGAME=${_wfe} ${_script})
set(_wge ${_games}/widget_formgroup_events)
add_test(NAME okbrun_widget_formgroup_dock_and_snap COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${_wd_saves}/okbrun_widget_formgroup_dock_and_snap|--events|${_wd}/formgroup_events.txt|${_wge}" -DSTATUS=0
  "-DREMOVE=${_wge}/group_docked.bmp|${_wge}/group_snapped.bmp"
  "-DFRAME_SHA256=${_wge}/group_docked.bmp|317c38d2287aec9d8da9d716ab33c813b7c1c4dd1a806886c328f70023cfdffb|${_wge}/group_snapped.bmp|0fa637922d61beb1bc715c7871576ed167e49cee6057b84d312183768c85445b"
  -DGOLDEN=${_wd}/formgroup_events.golden -DGAME=${_wge} ${_script})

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

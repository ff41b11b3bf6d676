# The activity functions end to end: one game from text alone, one with codePact.zpk and debug
# folders, one whose archive is cut. The .pact sources are UTF-8; exbin -c writes them as cp932.
# Included from tests/CMakeLists.txt with okbrun's _run, _script and _games.
set(_act ${CMAKE_CURRENT_SOURCE_DIR}/okbrun/activity)
set(_actsrc ${PROJECT_BINARY_DIR}/fixtures/okbrun-activity-src)
set(_actfiles ${_games}/act_files)
set(_actfirst ${_actfiles}/DebugData/01_First/Activity)
set(_actlast ${_actfiles}/DebugData/02_Last/Activity)
add_custom_command(OUTPUT ${_actsrc}/codePact.zpk ${_actfiles}/codePact.zpk ${_games}/act_cut/codePact.zpk
    ${_actfirst}/shared.pact ${_actlast}/shared.pact ${_actlast}/lastonly.pact
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_actsrc} ${_actfirst} ${_actlast} ${_games}/act_cut
  COMMAND exbin -c ${_act}/menu.pact -o ${_actsrc}/menu.pact
  COMMAND exbin -c ${_act}/shared_archive.pact -o ${_actsrc}/shared.pact
  COMMAND ${CMAKE_COMMAND} -E copy ${_act}/codePact.list ${_actsrc}/codePact.list
  COMMAND zpkpack -o ${_actsrc}/codePact.zpk --list ${_actsrc}/codePact.list
  COMMAND ${CMAKE_COMMAND} -E copy ${_actsrc}/codePact.zpk ${_actfiles}/codePact.zpk
  COMMAND exbin -c ${_act}/shared_first.pact -o ${_actfirst}/shared.pact
  COMMAND exbin -c ${_act}/shared_last.pact -o ${_actlast}/shared.pact
  COMMAND exbin -c ${_act}/lastonly.pact -o ${_actlast}/lastonly.pact
  # Cut inside the header: the archive is there but cannot be read.
  COMMAND ${CMAKE_COMMAND} -DIN=${_actsrc}/codePact.zpk -DOUT=${_games}/act_cut/codePact.zpk -DBYTES=8
    -P ${_act}/cut.cmake
  DEPENDS exbin zpkpack ${_act}/menu.pact ${_act}/shared_archive.pact ${_act}/shared_first.pact
    ${_act}/shared_last.pact ${_act}/lastonly.pact ${_act}/codePact.list ${_act}/cut.cmake
  COMMENT "Writing the activity games' archives and debug folders" VERBATIM)
add_custom_target(okbrun_activity_games DEPENDS ${_actfiles}/codePact.zpk ${_games}/act_cut/codePact.zpk)
add_dependencies(okbrun okbrun_activity_games)
set_property(GLOBAL APPEND PROPERTY TAMSEL_FIXTURE_TARGETS okbrun_activity_games)

foreach(_g act_functions act_nodebug)
  tamsel_assemble(okbrun ${_act}/functions.s ${_games}/${_g}/code.okb)
endforeach()
foreach(_g act_files act_cut)
  tamsel_assemble(okbrun ${_act}/files.s ${_games}/${_g}/code.okb)
endforeach()
set(_actsaves ${PROJECT_BINARY_DIR}/test-tmp/okbrun-activity)

# SaveActivity writes its path as given: relative to the working folder, here the game's.
add_test(NAME okbrun_activity_functions COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${_actsaves}/okbrun_activity_functions|${_games}/act_functions" -DSTATUS=0
  -DREMOVE=${_games}/act_functions/saved.pact -DMUST_EXIST=${_games}/act_functions/saved.pact
  "-DEXPECT=load=1|exists=1|exists-none=0|taken-text=0|taken-file=0|taken-add=0|count=3|get-text=1|load-copy=1|get-copy=1|round-trip=1|get-text-none=0|at-0=1|at-0-name=r|at-0-number-name=r|at-3=0|at-minus-1=0|name-of-x=x|number-none=0|name-none=|has-x=1|has-number-of-x=1|remove-unknown=1|remove-y=1|has-y=0|count-b=2|add-part=1|add-same-number=0|add-same-name=0|has-42=1|remove-none=0|clear=1|count-cleared=0|id-none=-1|ext-key=5|bad-id=-1|old-id-released=-1|ext=K = |background=title.qnt|closed-x=1|closed-y=0|locked-anything=1|keys=2|key-0=13|key-1=27|keys-after=2|key-0-after=5|key-1-after=13|key-2-after=0|has-27=0|keys-none=0|save=1|save-none=0|delete=1|values=3|value-0=-1|value-1=7|value-2=-1|x-gone=0|exists-after=0|delete-again=0|add=1|count-empty=0"
  ${_script})
set_tests_properties(okbrun_activity_functions PROPERTIES WORKING_DIRECTORY ${_games}/act_functions)
# Outside debug mode nothing is saved.
add_test(NAME okbrun_activity_save_needs_debug_mode COMMAND ${_run}
  "-DARGS=--save-dir|${_actsaves}/okbrun_activity_save_needs_debug_mode|${_games}/act_nodebug" -DSTATUS=0 -DREMOVE=${_games}/act_nodebug/saved.pact
  -DMUST_NOT_EXIST=${_games}/act_nodebug/saved.pact ${_script})
set_tests_properties(okbrun_activity_save_needs_debug_mode PROPERTIES WORKING_DIRECTORY ${_games}/act_nodebug)

add_test(NAME okbrun_activity_files COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${_actsaves}/okbrun_activity_files|${_actfiles}" -DSTATUS=0
  "-DEXPECT=load-menu=1|menu-count=3|ok-exists=1|ok-name=ok|menu-key-0=13|menu-extension=メニュー = 1|menu-hidden=0|load-all=1|all-count=4|file-menu=1|file-last=1|file-none=0|load-shared=1|shared-first=1|shared-archive=0|load-last=1|last-part=1|load-other-extension=1|other-first=1|アクティビティファイルが存在しません【none.pact】|load-none=0|exists-none=0|load-taken=0|menu-count-after=3|menu-ok-after=1"
  ${_script})

add_test(NAME okbrun_activity_cut_archive_stops_the_start COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${_actsaves}/okbrun_activity_cut_archive_stops_the_start|${_games}/act_cut" -DSTATUS=4
  "-DEXPECT=アクティビティエンジンの初期化に失敗しました" -DREJECT=load-menu ${_script})

# exbin -c refuses text cp932 cannot hold instead of writing stand-ins.
add_test(NAME exbin_c_refuses_text_cp932_lacks COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:exbin>
  "-DARGS=-c|${_act}/not_cp932.txt|-o|${_actsaves}/refused.txt" -DSTATUS=1 "-DSTDERR=cp932 can hold"
  -P ${CMAKE_CURRENT_SOURCE_DIR}/tools/run-tool.cmake)

# The PartsEngine library's tree, link and switch functions end to end: one game folder per
# script, the whole output compared with a golden file. Included from tests/CMakeLists.txt inside
# its okbrun block.
set(_pt ${CMAKE_CURRENT_SOURCE_DIR}/okbrun/partsengine)
set(_ptg ${PROJECT_BINARY_DIR}/fixtures/okbrun/partstree)
foreach(_n tree)
  tamsel_assemble(okbrun ${_pt}/${_n}.s ${_ptg}/${_n}/code.okb)
  add_test(NAME okbrun_partstree_${_n} COMMAND ${_run}
    "-DARGS=--debug|--save-dir|${PROJECT_BINARY_DIR}/test-tmp/okbrun-partstree-${_n}|${_ptg}/${_n}" -DSTATUS=0
    -DGOLDEN=${_pt}/${_n}.golden -DGAME=${_ptg}/${_n} ${_script})
endforeach()

# A debug name read back in debug mode (outside it the script's traces are silent: the unit tests
# cover that side).
tamsel_assemble(okbrun ${_pt}/debugname.s ${_ptg}/debugname/code.okb)
add_test(NAME okbrun_partstree_debug_name_in_debug_mode COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${PROJECT_BINARY_DIR}/test-tmp/okbrun-partstree-debugname|${_ptg}/debugname" -DSTATUS=0
  "-DEXPECT=GetPartsDebugName(10) = button;" ${_script})

# Click and drag switches (events in clickdrag.txt, part 10 showing the property games' 200 x 100
# CG): part 10's click message (type 4) and its drag only with the switches on.
foreach(_n on off)
  tamsel_assemble(okbrun ${_pt}/clickdrag_${_n}.s ${_ptg}/clickdrag_${_n}/code.okb)
endforeach()
add_test(NAME okbrun_partstree_click_and_drag_on COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${PROJECT_BINARY_DIR}/test-tmp/okbrun-partstree-clickdrag/okbrun_partstree_click_and_drag_on|--events|${_pt}/clickdrag.txt|${_ptg}/clickdrag_on"
  -DSTATUS=0 "-DPLACE=${PROJECT_BINARY_DIR}/fixtures/okbrun-partsengine-cg/codeCG.zpk|${_ptg}/clickdrag_on/codeCG.zpk"
  "-DEXPECT=msg=10:4|x=30.000000" ${_script})
add_test(NAME okbrun_partstree_click_and_drag_off COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${PROJECT_BINARY_DIR}/test-tmp/okbrun-partstree-clickdrag/okbrun_partstree_click_and_drag_off|--events|${_pt}/clickdrag.txt|${_ptg}/clickdrag_off"
  -DSTATUS=0 "-DPLACE=${PROJECT_BINARY_DIR}/fixtures/okbrun-partsengine-cg/codeCG.zpk|${_ptg}/clickdrag_off/codeCG.zpk"
  "-DEXPECT=msg=10:6|x=0.000000" -DREJECT=msg=10:4 ${_script})

# Parts motions: the motion script in a game whose EX data holds good motions (UTF-8 text written
# as codeEX.ex by soundcheck), and the same script in games whose motions fail the start.
set(_pm ${_pt}/motion)
foreach(_n good step negative nocolumn)
  set(_g ${_ptg}/motion_${_n})
  tamsel_assemble(okbrun ${_pm}/motion.s ${_g}/code.okb)
  add_custom_command(OUTPUT ${_g}/codeEX.ex
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_g}
    COMMAND soundcheck ex ${_pm}/${_n}.txt ${_g}/codeEX.ex
    DEPENDS soundcheck ${_pm}/${_n}.txt VERBATIM)
  list(APPEND _pmgames ${_g}/codeEX.ex)
endforeach()
add_custom_target(okbrun_partsmotion_games DEPENDS ${_pmgames})
add_dependencies(okbrun okbrun_partsmotion_games)
set_property(GLOBAL APPEND PROPERTY TAMSEL_FIXTURE_TARGETS okbrun_partsmotion_games)

add_test(NAME okbrun_partsmotion_apply COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${PROJECT_BINARY_DIR}/test-tmp/okbrun-partsmotion|${_ptg}/motion_good" -DSTATUS=0
  -DGOLDEN=${_pm}/motion.golden -DGAME=${_ptg}/motion_good ${_script})
set(_pm_step "【パーツモーション】フレーム指定が不正です。フレームは１ずつ増やしてください。")
set(_pm_zero "【パーツモーション】０フレーム以下の指定データがあります")
foreach(_case "step|${_pm_step}|skip" "negative|${_pm_zero}|negative" "nocolumn|${_pm_zero}|nocolumn")
  string(REPLACE "|" ";" _case "${_case}")
  list(GET _case 0 _n)
  list(GET _case 1 _trace)
  list(GET _case 2 _name)
  add_test(NAME okbrun_partsmotion_${_n}_fails_the_start COMMAND ${_run}
    "-DARGS=--debug|--save-dir|${PROJECT_BINARY_DIR}/test-tmp/okbrun-partsmotion-${_n}|${_ptg}/motion_${_n}"
    -DSTATUS=4
    "-DEXPECT=${_trace}|【パーツモーション】読み込みに失敗しました ${_name}|モーションデータの初期化に失敗しました|PartsEngineの初期化に失敗しました。"
    "-DREJECT=GetMotionBeginFrame" ${_script})
endforeach()

# Suspending and resuming a drawn CG part's textures: the graph engine's graphics memory drops by
# the 200 x 100 picture's texture and comes back (the window redraw purges what nobody holds).
tamsel_assemble(okbrun ${_pt}/texturesuspend.s ${_ptg}/texturesuspend/code.okb)
add_test(NAME okbrun_partstree_texture_suspend COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${PROJECT_BINARY_DIR}/test-tmp/okbrun-partstree-texture|${_ptg}/texturesuspend"
  -DSTATUS=0 "-DPLACE=${PROJECT_BINARY_DIR}/fixtures/okbrun-partsengine-cg/codeCG.zpk|${_ptg}/texturesuspend/codeCG.zpk"
  "-DEXPECT=dropped=1|back=1|done" ${_script})

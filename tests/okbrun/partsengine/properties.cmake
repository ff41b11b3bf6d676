# The PartsEngine library's property functions end to end: scripts of this folder run by okbrun in
# game folders of their own, their whole output compared with a golden file. Included from
# tests/CMakeLists.txt inside its okbrun block.
set(_pe ${CMAKE_CURRENT_SOURCE_DIR}/okbrun/partsengine)
set(_peg ${PROJECT_BINARY_DIR}/fixtures/okbrun/partsengine)
# Their CG archive: a 40 x 30 and a 200 x 100 picture written by cgpack.
set(_pecg ${PROJECT_BINARY_DIR}/fixtures/okbrun-partsengine-cg)
add_custom_command(OUTPUT ${_pecg}/codeCG.zpk
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_pecg}
  COMMAND cgpack test-qnt 40 30 ${_pecg}/small.qnt --seed 4
  COMMAND cgpack test-qnt 200 100 ${_pecg}/wide.qnt --seed 5
  COMMAND ${CMAKE_COMMAND} -E copy ${_pe}/codeCG.list ${_pecg}/codeCG.list
  COMMAND zpkpack -o ${_pecg}/codeCG.zpk --list ${_pecg}/codeCG.list
  DEPENDS cgpack zpkpack ${_pe}/codeCG.list
  COMMENT "Writing the PartsEngine games' CG archive" VERBATIM)
set(_pegames "")
foreach(_n properties kinds setcg)
  tamsel_assemble(okbrun ${_pe}/${_n}.s ${_peg}/${_n}/code.okb)
  add_custom_command(OUTPUT ${_peg}/${_n}/codeCG.zpk
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_peg}/${_n}
    COMMAND ${CMAKE_COMMAND} -E copy ${_pecg}/codeCG.zpk ${_peg}/${_n}/codeCG.zpk
    DEPENDS ${_pecg}/codeCG.zpk VERBATIM)
  list(APPEND _pegames ${_peg}/${_n}/codeCG.zpk)
endforeach()
add_custom_target(okbrun_partsengine_games DEPENDS ${_pegames})
add_dependencies(okbrun okbrun_partsengine_games)
set_property(GLOBAL APPEND PROPERTY TAMSEL_FIXTURE_TARGETS okbrun_partsengine_games)

foreach(_n properties setcg)
  add_test(NAME okbrun_partsengine_${_n} COMMAND ${_run}
    "-DARGS=--debug|--save-dir|${PROJECT_BINARY_DIR}/test-tmp/okbrun-partsengine-${_n}|${_peg}/${_n}" -DSTATUS=0
    -DGOLDEN=${_pe}/${_n}.golden -DGAME=${_peg}/${_n} ${_script})
endforeach()
# The first run leaves the phase file, restarts, and the second run ends the game.
set(_pek ${PROJECT_BINARY_DIR}/test-tmp/okbrun-partsengine-kinds)
add_test(NAME okbrun_partsengine_kinds COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${_pek}|${_peg}/kinds" -DSTATUS=0 -DREMOVE=${_pek}/parts-phase.vsf
  -DGOLDEN=${_pe}/kinds.golden -DGAME=${_peg}/kinds ${_script})

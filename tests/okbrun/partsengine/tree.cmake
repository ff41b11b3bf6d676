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

# The parts view's sprite functions end to end: scripts of this folder run by okbrun in game
# folders of their own, their whole output compared with a golden file. Included from
# tests/CMakeLists.txt inside its okbrun block.
set(_pv ${CMAKE_CURRENT_SOURCE_DIR}/okbrun/partsview)
set(_pvg ${PROJECT_BINARY_DIR}/fixtures/okbrun/partsview)
# Their CG archive, written by cgpack: a background, a gauge bar, loop frames ef01-ef03, gx01 and
# gx03 (a loop with its second frame missing), and a 12-glyph digit strip 116 wide.
set(_pvcg ${PROJECT_BINARY_DIR}/fixtures/okbrun-partsview-cg)
add_custom_command(OUTPUT ${_pvcg}/codeCG.zpk
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_pvcg}
  COMMAND cgpack test-qnt 64 48 ${_pvcg}/bg.qnt --seed 1
  COMMAND cgpack test-qnt 100 10 ${_pvcg}/bar.qnt --seed 2
  COMMAND cgpack test-qnt 16 16 ${_pvcg}/ef01.qnt --seed 3
  COMMAND cgpack test-qnt 16 16 ${_pvcg}/ef02.qnt --seed 4
  COMMAND cgpack test-qnt 16 16 ${_pvcg}/ef03.qnt --seed 5
  COMMAND cgpack test-qnt 8 8 ${_pvcg}/gx01.qnt --seed 6
  COMMAND cgpack test-qnt 8 8 ${_pvcg}/gx03.qnt --seed 7
  COMMAND cgpack test-qnt 116 16 ${_pvcg}/digits.qnt --seed 8
  COMMAND ${CMAKE_COMMAND} -E copy ${_pv}/codeCG.list ${_pvcg}/codeCG.list
  COMMAND zpkpack -o ${_pvcg}/codeCG.zpk --list ${_pvcg}/codeCG.list
  DEPENDS cgpack zpkpack ${_pv}/codeCG.list
  COMMENT "Writing the parts-view games' CG archive" VERBATIM)
set(_pvgames "")
# Every game also gets the glyph pack codeFont.fnl (fnlpack demo): text is drawn with its font 256.
foreach(_n cg text gauge)
  tamsel_assemble(okbrun ${_pv}/${_n}.s ${_pvg}/${_n}/code.okb)
  add_custom_command(OUTPUT ${_pvg}/${_n}/codeCG.zpk
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_pvg}/${_n}
    COMMAND ${CMAKE_COMMAND} -E copy ${_pvcg}/codeCG.zpk ${_pvg}/${_n}/codeCG.zpk
    COMMAND $<TARGET_FILE:fnlpack> demo ${_pvg}/${_n}/codeFont.fnl
    DEPENDS ${_pvcg}/codeCG.zpk fnlpack VERBATIM)
  list(APPEND _pvgames ${_pvg}/${_n}/codeCG.zpk)
  add_test(NAME okbrun_partsview_${_n} COMMAND ${_run}
    "-DARGS=--debug|--save-dir|${PROJECT_BINARY_DIR}/test-tmp/okbrun-partsview-${_n}|${_pvg}/${_n}" -DSTATUS=0
    -DGOLDEN=${_pv}/${_n}.golden -DGAME=${_pvg}/${_n} ${_script})
endforeach()
add_custom_target(okbrun_partsview_games DEPENDS ${_pvgames})
add_dependencies(okbrun okbrun_partsview_games)
set_property(GLOBAL APPEND PROPERTY TAMSEL_FIXTURE_TARGETS okbrun_partsview_games)

# The title screen of tests/shell/titlescreen_e2e_test.cpp (script tests/shell/fixtures/title.s):
# its own CG archive of opaque pictures, so that the test's model copies them exactly, and the
# glyph pack.
if(TARGET shell_tests)
  set(_tsrc ${PROJECT_BINARY_DIR}/fixtures/shell-title-src)
  set(_tdir ${PROJECT_BINARY_DIR}/fixtures/shell/title)
  add_custom_command(OUTPUT ${_tdir}/codeCG.zpk ${_tdir}/codeFont.fnl
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_tsrc} ${_tdir}
    COMMAND cgpack test-qnt 1280 720 ${_tsrc}/bg.qnt --seed 21 --no-alpha
    COMMAND cgpack test-qnt 200 20 ${_tsrc}/bar.qnt --seed 22 --no-alpha
    COMMAND cgpack test-qnt 64 64 ${_tsrc}/ef01.qnt --seed 23 --no-alpha
    COMMAND cgpack test-qnt 64 64 ${_tsrc}/ef02.qnt --seed 24 --no-alpha
    COMMAND cgpack test-qnt 64 64 ${_tsrc}/ef03.qnt --seed 25 --no-alpha
    COMMAND cgpack test-qnt 116 16 ${_tsrc}/digits.qnt --seed 26 --no-alpha
    COMMAND ${CMAKE_COMMAND} -E copy ${_pv}/title.list ${_tsrc}/codeCG.list
    COMMAND zpkpack -o ${_tdir}/codeCG.zpk --list ${_tsrc}/codeCG.list
    COMMAND $<TARGET_FILE:fnlpack> demo ${_tdir}/codeFont.fnl
    DEPENDS cgpack zpkpack fnlpack ${_pv}/title.list
    COMMENT "Writing the title screen's CG archive and glyph pack" VERBATIM)
  add_custom_target(shell_tests_title_archive DEPENDS ${_tdir}/codeCG.zpk ${_tdir}/codeFont.fnl)
  add_dependencies(shell_tests shell_tests_title_archive)
  set_property(GLOBAL APPEND PROPERTY TAMSEL_FIXTURE_TARGETS shell_tests_title_archive)
endif()

# The parts view's flat functions end to end: scripts of this folder run by okbrun in game folders
# of their own, with the flat archive built here (flatpack from a.flatdesc, the pictures by cgpack,
# the sound by wavgen, packed by zpkpack). Included from tests/CMakeLists.txt inside its okbrun
# block.
set(_fl ${CMAKE_CURRENT_SOURCE_DIR}/okbrun/flat)
set(_flg ${PROJECT_BINARY_DIR}/fixtures/okbrun/flat)
set(_flsrc ${PROJECT_BINARY_DIR}/fixtures/okbrun-flat-src)
add_custom_command(OUTPUT ${_flsrc}/codeFlat.zpk
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_flsrc}
  COMMAND cgpack test-qnt 16 12 ${_flsrc}/red.qnt --seed 31
  COMMAND cgpack test-qnt 8 8 ${_flsrc}/blue.qnt --seed 32
  COMMAND cgpack test-qnt 16 8 ${_flsrc}/sheet.qnt --seed 33
  COMMAND wavgen --frames 441 -o ${_flsrc}/se.wav
  COMMAND ${CMAKE_COMMAND} -E copy ${_fl}/a.flatdesc ${_fl}/codeFlat.list ${_flsrc}
  COMMAND flatpack ${_flsrc}/a.flatdesc -o ${_flsrc}/a.flat
  COMMAND zpkpack -o ${_flsrc}/codeFlat.zpk --list ${_flsrc}/codeFlat.list
  DEPENDS cgpack wavgen flatpack zpkpack ${_fl}/a.flatdesc ${_fl}/codeFlat.list
  COMMENT "Writing the flat games' archive" VERBATIM)
set(_flgames "")
foreach(_n functions)
  tamsel_assemble(okbrun ${_fl}/${_n}.s ${_flg}/${_n}/code.okb)
  add_custom_command(OUTPUT ${_flg}/${_n}/codeFlat.zpk
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_flg}/${_n}
    COMMAND ${CMAKE_COMMAND} -E copy ${_flsrc}/codeFlat.zpk ${_flg}/${_n}/codeFlat.zpk
    DEPENDS ${_flsrc}/codeFlat.zpk VERBATIM)
  list(APPEND _flgames ${_flg}/${_n}/codeFlat.zpk)
  add_test(NAME okbrun_flat_${_n} COMMAND ${_run}
    "-DARGS=--debug|--save-dir|${PROJECT_BINARY_DIR}/test-tmp/okbrun-flat-${_n}|${_flg}/${_n}" -DSTATUS=0
    -DGOLDEN=${_fl}/${_n}.golden -DGAME=${_flg}/${_n} ${_script})
endforeach()
add_custom_target(okbrun_flat_games DEPENDS ${_flgames})
add_dependencies(okbrun okbrun_flat_games)
set_property(GLOBAL APPEND PROPERTY TAMSEL_FIXTURE_TARGETS okbrun_flat_games)

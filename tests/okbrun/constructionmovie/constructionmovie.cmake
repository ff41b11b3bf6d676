# The parts view's construction steps, movies, loading state and state sounds end to end
# (tests/okbrun/partsview_construction_movie.s): the whole output compared with a golden file and
# the sound capture with its golden levels. The game: a 2 s colour-bar movie of 64 x 48 with a
# sine track (ovekpack, wavgen), a click sound in codeSound.zpk and the group table in codeEX.ex.
# Included from tests/CMakeLists.txt inside its okbrun block.
set(_cm ${CMAKE_CURRENT_SOURCE_DIR}/okbrun/constructionmovie)
set(_cmg ${PROJECT_BINARY_DIR}/fixtures/okbrun/constructionmovie)
set(_cmsrc ${PROJECT_BINARY_DIR}/fixtures/okbrun-constructionmovie-src)
tamsel_assemble(okbrun ${CMAKE_CURRENT_SOURCE_DIR}/okbrun/partsview_construction_movie.s ${_cmg}/code.okb)
add_custom_command(OUTPUT ${_cmg}/clip.ovk ${_cmg}/codeSound.zpk ${_cmg}/codeEX.ex
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_cmsrc} ${_cmg}
  COMMAND wavgen --wave sine --channels 2 --bits 16 --rate 44100 --frames 88200 -o ${_cmsrc}/track.wav
  COMMAND ovekpack encode --width 64 --height 48 --pictures 20 --fps 10 --sound ${_cmsrc}/track.wav
    -o ${_cmg}/clip.ovk
  COMMAND wavgen --wave dc --channels 2 --bits 16 --rate 44100 --frames 4410 -o ${_cmsrc}/click.wav
  COMMAND ${CMAKE_COMMAND} -E copy ${_cm}/archive.list ${_cmsrc}/archive.list
  COMMAND zpkpack -o ${_cmg}/codeSound.zpk --list ${_cmsrc}/archive.list
  COMMAND soundcheck ex ${_cm}/main.txt ${_cmg}/codeEX.ex
  DEPENDS wavgen ovekpack zpkpack soundcheck ${_cm}/archive.list ${_cm}/main.txt
  COMMENT "Writing the construction-and-movie game ${_cmg}" VERBATIM)
add_custom_target(okbrun_constructionmovie_game DEPENDS ${_cmg}/clip.ovk ${_cmg}/codeSound.zpk ${_cmg}/codeEX.ex)
add_dependencies(okbrun okbrun_constructionmovie_game)
set_property(GLOBAL APPEND PROPERTY TAMSEL_FIXTURE_TARGETS okbrun_constructionmovie_game)
set(_cmpcm ${PROJECT_BINARY_DIR}/test-tmp/okbrun-constructionmovie.wav)
add_test(NAME okbrun_partsview_construction_movie COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${PROJECT_BINARY_DIR}/test-tmp/okbrun-constructionmovie|--pcm-out|${_cmpcm}|${_cmg}"
  -DSTATUS=0 -DREMOVE=${_cmpcm} -DMUST_EXIST=${_cmpcm} -DGOLDEN=${_cm}/partsview_construction_movie.golden
  -DGAME=${_cmg} ${_script})
add_test(NAME okbrun_partsview_construction_movie_sound COMMAND soundcheck compare ${_cmpcm} ${_cm}/sound.golden)
set_tests_properties(okbrun_partsview_construction_movie PROPERTIES FIXTURES_SETUP okbrun_constructionmovie_pcm)
set_tests_properties(okbrun_partsview_construction_movie_sound PROPERTIES FIXTURES_REQUIRED okbrun_constructionmovie_pcm)

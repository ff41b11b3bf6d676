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
  COMMAND cgpack test-qnt 12 12 ${_flsrc}/green.qnt --seed 34
  COMMAND cgpack test-qnt 16 8 ${_flsrc}/sheet.qnt --seed 33
  COMMAND wavgen --frames 441 -o ${_flsrc}/se.wav
  COMMAND ${CMAKE_COMMAND} -E copy ${_fl}/a.flatdesc ${_fl}/frames.flatdesc ${_fl}/emitter.flatdesc
    ${_fl}/codeFlat.list ${_flsrc}
  COMMAND flatpack ${_flsrc}/a.flatdesc -o ${_flsrc}/a.flat
  COMMAND flatpack ${_flsrc}/frames.flatdesc -o ${_flsrc}/frames.flat
  COMMAND flatpack ${_flsrc}/emitter.flatdesc -o ${_flsrc}/emitter.flat
  COMMAND zpkpack -o ${_flsrc}/codeFlat.zpk --list ${_flsrc}/codeFlat.list
  DEPENDS cgpack wavgen flatpack zpkpack ${_fl}/a.flatdesc ${_fl}/frames.flatdesc ${_fl}/emitter.flatdesc
    ${_fl}/codeFlat.list
  COMMENT "Writing the flat games' archive" VERBATIM)
set(_flgames "")
foreach(_n functions frames emitter button)
  tamsel_assemble(okbrun ${_fl}/${_n}.s ${_flg}/${_n}/code.okb)
  add_custom_command(OUTPUT ${_flg}/${_n}/codeFlat.zpk
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_flg}/${_n}
    COMMAND ${CMAKE_COMMAND} -E copy ${_flsrc}/codeFlat.zpk ${_flg}/${_n}/codeFlat.zpk
    DEPENDS ${_flsrc}/codeFlat.zpk VERBATIM)
  list(APPEND _flgames ${_flg}/${_n}/codeFlat.zpk)
endforeach()
add_test(NAME okbrun_flat_functions COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${PROJECT_BINARY_DIR}/test-tmp/okbrun-flat-functions|${_flg}/functions" -DSTATUS=0
  -DGOLDEN=${_fl}/functions.golden -DGAME=${_flg}/functions ${_script})
# The flat "frames" in a part at its frames 0, 5 and 10, saved from the headless screen: R at
# x 20, 40, 60; G at y 20, 30, 40; B (until frame 5) at 150, 60; the star at x 200, 185, 170, half
# transparent in frame 10.
set(_flf ${_flg}/frames)
add_test(NAME okbrun_flat_frames COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${PROJECT_BINARY_DIR}/test-tmp/okbrun-flat-frames|${_flf}" -DSTATUS=0
  "-DREMOVE=${_flf}/flat0.bmp|${_flf}/flat5.bmp|${_flf}/flat10.bmp"
  "-DFRAME_SHA256=${_flf}/flat0.bmp|600f456b326fd8359ab108e6e47c6df49c6b5c86180ba4bd5409f0a13e3a22e6|${_flf}/flat5.bmp|d0ab8ff50f3d1f43e765e80ac686a4a3750c77e0b3619e69ecf493053c90b20e|${_flf}/flat10.bmp|b955a655bd84e952ef08c1e886af2e8650b9825add90e241aaaa0638efb9eab3"
  "-DEXPECT=saved flat0.bmp|GetFlatCurrentFrame(10, 1) = 5|saved flat10.bmp|GetFlatCurrentFrame(10, 1) = 10"
  ${_script})
# The emitter flat "sparks" at frame 20, reached by a seek from frame 0 and again by a seek back
# from frame 40: both saves are the same picture (a burst of dim dots from (160, 120), falling:
# x 104 to 224, y 83 to the bottom edge).
set(_fle ${_flg}/emitter)
add_test(NAME okbrun_flat_emitter COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${PROJECT_BINARY_DIR}/test-tmp/okbrun-flat-emitter|${_fle}" -DSTATUS=0
  "-DREMOVE=${_fle}/emitter20a.bmp|${_fle}/emitter20.bmp"
  "-DFRAME_SHA256=${_fle}/emitter20a.bmp|08a04c5b3e9790644fb0ee9841071ec063458e43d2d0cf1798b968faa3542f14|${_fle}/emitter20.bmp|08a04c5b3e9790644fb0ee9841071ec063458e43d2d0cf1798b968faa3542f14"
  "-DEXPECT=GetFlatCurrentFrame(10, 1) = 20|saved emitter20a.bmp|GetFlatCurrentFrame(10, 1) = 40|GetFlatCurrentFrame(10, 1) = 20|saved emitter20.bmp"
  ${_script})
# A button whose state flats ("btn／通常", ...) are the flat "frames", with the caption "OK": the
# caption is not drawn over a flat, so the saved picture is the frames test's flat0.bmp.
set(_flb ${_flg}/button)
add_test(NAME okbrun_flat_button COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${PROJECT_BINARY_DIR}/test-tmp/okbrun-flat-button|${_flb}" -DSTATUS=0
  "-DREMOVE=${_flb}/button0.bmp"
  "-DFRAME_SHA256=${_flb}/button0.bmp|600f456b326fd8359ab108e6e47c6df49c6b5c86180ba4bd5409f0a13e3a22e6"
  "-DEXPECT=Button_GetFlatName(30) = btn|saved button0.bmp" ${_script})
add_custom_target(okbrun_flat_games DEPENDS ${_flgames})
add_dependencies(okbrun okbrun_flat_games)
set_property(GLOBAL APPEND PROPERTY TAMSEL_FIXTURE_TARGETS okbrun_flat_games)

# Sound: the flat "snd" with its sound effect (an archive entry "snd／効果音") at frame 0 and the
# library sound "se" at frame 10, captured with --pcm-out; the capture's frame count and hash
# (soundcheck hash) are its golden: the impulse at sample 0, the library sound from sample 14995
# (340 ms, frame 10 at 34 ms a frame).
set(_fls ${_flg}/sound)
set(_flssrc ${PROJECT_BINARY_DIR}/fixtures/okbrun-flat-sound-src)
tamsel_assemble(okbrun ${_fl}/sound.s ${_fls}/code.okb)
add_custom_command(OUTPUT ${_fls}/codeFlat.zpk
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_flssrc} ${_fls}
  COMMAND wavgen --wave impulse --channels 1 --bits 16 --rate 44100 --frames 2205 -o ${_flssrc}/fx.wav
  COMMAND wavgen --channels 1 --bits 16 --rate 44100 --frames 2205 -o ${_flssrc}/se.wav
  COMMAND ${CMAKE_COMMAND} -E copy ${_fl}/snd.flatdesc ${_fl}/sound.list ${_flssrc}
  COMMAND flatpack ${_flssrc}/snd.flatdesc -o ${_flssrc}/snd.flat
  COMMAND zpkpack -o ${_fls}/codeFlat.zpk --list ${_flssrc}/sound.list
  DEPENDS wavgen flatpack zpkpack ${_fl}/snd.flatdesc ${_fl}/sound.list
  COMMENT "Writing the flat sound game" VERBATIM)
add_custom_target(okbrun_flat_sound_game DEPENDS ${_fls}/codeFlat.zpk)
add_dependencies(okbrun okbrun_flat_sound_game)
set_property(GLOBAL APPEND PROPERTY TAMSEL_FIXTURE_TARGETS okbrun_flat_sound_game)
set(_flspcm ${PROJECT_BINARY_DIR}/test-tmp/okbrun-flat-sound.wav)
add_test(NAME okbrun_flat_sound COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${PROJECT_BINARY_DIR}/test-tmp/okbrun-flat-sound|--pcm-out|${_flspcm}|${_fls}" -DSTATUS=0
  -DREMOVE=${_flspcm} "-DEXPECT=LoadFlat(10, \"snd\", 1) = true|GetFlatCurrentFrame(10, 1) = 13" ${_script})
add_test(NAME okbrun_flat_sound_capture COMMAND soundcheck hash ${_flspcm})
set_tests_properties(okbrun_flat_sound PROPERTIES FIXTURES_SETUP okbrun_flat_pcm)
set_tests_properties(okbrun_flat_sound_capture PROPERTIES FIXTURES_REQUIRED okbrun_flat_pcm
  PASS_REGULAR_EXPRESSION "^20727 5c296605")

# A sound pair to a file: "se" of the flat "snd" paired with "pair" of the game's sound archive (a
# constant level), the same frames as above; the capture (soundcheck compare) holds the impulse
# at sample 0 and the pair's sound from sample 14994 instead of "se".
set(_flp ${_flg}/soundpair)
set(_flpsrc ${PROJECT_BINARY_DIR}/fixtures/okbrun-flat-soundpair-src)
tamsel_assemble(okbrun ${_fl}/soundpair.s ${_flp}/code.okb)
add_custom_command(OUTPUT ${_flp}/codeFlat.zpk ${_flp}/codeSound.zpk
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_flpsrc} ${_flp}
  COMMAND ${CMAKE_COMMAND} -E copy ${_fls}/codeFlat.zpk ${_flp}/codeFlat.zpk
  COMMAND wavgen --wave dc --channels 1 --bits 16 --rate 44100 --frames 2205 -o ${_flpsrc}/pair.wav
  COMMAND ${CMAKE_COMMAND} -E copy ${_fl}/pair.list ${_flpsrc}
  COMMAND zpkpack -o ${_flp}/codeSound.zpk --list ${_flpsrc}/pair.list
  DEPENDS wavgen zpkpack ${_fls}/codeFlat.zpk ${_fl}/pair.list
  COMMENT "Writing the flat sound-pair game" VERBATIM)
add_custom_target(okbrun_flat_soundpair_game DEPENDS ${_flp}/codeFlat.zpk ${_flp}/codeSound.zpk)
add_dependencies(okbrun_flat_soundpair_game okbrun_flat_sound_game)
add_dependencies(okbrun okbrun_flat_soundpair_game)
set_property(GLOBAL APPEND PROPERTY TAMSEL_FIXTURE_TARGETS okbrun_flat_soundpair_game)
set(_flppcm ${PROJECT_BINARY_DIR}/test-tmp/okbrun-flat-soundpair.wav)
add_test(NAME okbrun_flat_soundpair COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${PROJECT_BINARY_DIR}/test-tmp/okbrun-flat-soundpair|--pcm-out|${_flppcm}|${_flp}"
  -DSTATUS=0 -DREMOVE=${_flppcm}
  "-DEXPECT=GetFlatSoundPair(10, \"se\", 1) = pair|GetFlatCurrentFrame(10, 1) = 13" ${_script})
add_test(NAME okbrun_flat_soundpair_capture COMMAND soundcheck compare ${_flppcm} ${_fl}/soundpair.golden)
set_tests_properties(okbrun_flat_soundpair PROPERTIES FIXTURES_SETUP okbrun_flat_pair_pcm)
set_tests_properties(okbrun_flat_soundpair_capture PROPERTIES FIXTURES_REQUIRED okbrun_flat_pair_pcm)

# The widgets through the PartsEngine library, end to end in okbrun: one game folder per script,
# results traced as "label=value". Included from tests/CMakeLists.txt with okbrun's _run, _script
# and _games.
set(_wd ${CMAKE_CURRENT_SOURCE_DIR}/okbrun/widgets)
set(_wd_saves ${PROJECT_BINARY_DIR}/test-tmp/okbrun-widgets)
tamsel_assemble(okbrun ${_wd}/button.s ${_games}/widget_button/code.okb)

add_test(NAME okbrun_widget_button_functions COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${_wd_saves}|${_games}/widget_button" -DSTATUS=0
  "-DEXPECT=fresh-enabled=1|fresh-r=200|fresh-b=200|fresh-position=5|fresh-cg=|fresh-kind=0|position-261=5|position-minus-1=255|colour-r=300|colour-g=-5|disabled=0|cg=face|cg-emptied=|flat=anim|text=OK|char-space=-3|line-space=9|part-0-enabled=0|part-minus-3-r=0|part-0-text=|part-0-exists=0|done"
  -DREJECT=PartsEngine.Button ${_script})

# The widgets' CGs: "box／通常" 24 x 18, "other／通常" 30 x 10 and the four "btn" state CGs of
# 60 x 24, written by cgpack.
set(_wdcg ${PROJECT_BINARY_DIR}/fixtures/okbrun-widgets-cg)
add_custom_command(OUTPUT ${_wdcg}/codeCG.zpk
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_wdcg}
  COMMAND cgpack test-qnt 24 18 ${_wdcg}/box.qnt --seed 6
  COMMAND cgpack test-qnt 30 10 ${_wdcg}/other.qnt --seed 7
  COMMAND cgpack test-qnt 60 24 ${_wdcg}/btn1.qnt --seed 8
  COMMAND cgpack test-qnt 60 24 ${_wdcg}/btn2.qnt --seed 9
  COMMAND cgpack test-qnt 60 24 ${_wdcg}/btn3.qnt --seed 10
  COMMAND cgpack test-qnt 60 24 ${_wdcg}/btn4.qnt --seed 11
  COMMAND ${CMAKE_COMMAND} -E copy ${_wd}/codeCG.list ${_wdcg}/codeCG.list
  COMMAND zpkpack -o ${_wdcg}/codeCG.zpk --list ${_wdcg}/codeCG.list
  DEPENDS cgpack zpkpack ${_wd}/codeCG.list VERBATIM)
add_custom_target(okbrun_widgets_cg ALL DEPENDS ${_wdcg}/codeCG.zpk)

tamsel_assemble(okbrun ${_wd}/checkbox.s ${_games}/widget_checkbox/code.okb)
add_test(NAME okbrun_widget_checkbox_functions COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${_wd_saves}|${_games}/widget_checkbox" -DSTATUS=0
  "-DPLACE=${_wdcg}/codeCG.zpk|${_games}/widget_checkbox/codeCG.zpk"
  "-DEXPECT=fresh-width=16|fresh-height=16|fresh-enabled=1|fresh-checked=0|fresh-r=200|fresh-position=4|fresh-kind=1|override-alone-width=16|cg-width=24|cg-height=18|cg-name=box|override-width=30|disabled-checked=0|disabled-messages=-1|enabled-checked=1|checked-msg=21:23:1|checked-msg=0:-1:0|position-260=4|colour-r=300|colour-g=-5|Text=hi|OverrideCheckCGName=oc|FlatName=fl|OverrideFlatName=of|OverrideCheckFlatName=ocf|button-mode=1|char-space=-3|line-space=9|size-width=40|as-button-r=200|as-button-kind=0|back-checked=0|back-kind=1|part-0-width=0|part-minus-2-enabled=0|part-0-text=|part-0-exists=0|done"
  -DREJECT=PartsEngine.CheckBox ${_script})

tamsel_assemble(okbrun ${_wd}/radio.s ${_games}/widget_radio/code.okb)
add_test(NAME okbrun_widget_radio_functions COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${_wd_saves}|${_games}/widget_radio" -DSTATUS=0
  "-DEXPECT=refused-count=0|button-kind=0|count=3|at-1=0|at0=6|at1=7|at2=5|at3=0|contains-6=1|contains-8=0|checked-6=0|checked-7=1|kept-7=1|removed-kind=1|removed-count=2|cleared-count=0|cleared-kept-7=1|free-7=1|radio-kind=9|part-0-count=0|part-0-at=0|part-0-contains=0|done"
  -DREJECT=PartsEngine.RadioBox ${_script})

# Three check boxes of a radio box clicked through the window's events: every message of every
# frame against the golden output (the radio box's Changed first, then the unchecked box's
# ChangedFlg false, then the clicked box's true; the checked box clicked again: false, true and no
# Changed), and the saved frame with its one check mark against its SHA-256.
tamsel_assemble(okbrun ${_wd}/radio_clicks.s ${_games}/widget_radio_clicks/code.okb)
add_test(NAME okbrun_widget_radio_clicks COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${_wd_saves}|--events|${_wd}/radio_clicks.txt|${_games}/widget_radio_clicks" -DSTATUS=0
  -DREMOVE=${_games}/widget_radio_clicks/radio.bmp
  -DGOLDEN=${_wd}/radio_clicks.golden -DGAME=${_games}/widget_radio_clicks
  "-DFRAME_SHA256=${_games}/widget_radio_clicks/radio.bmp|856e86a90cd18208190728adbe5dad9cd27ec9bfce8408a4761b9a6909da8cad"
  ${_script})

# Three buttons hovered, pressed and released through the window's events: every message against
# the golden output (MouseClick for the default-look and the CG button, none for the disabled one),
# the hovered and mid-press frames against their SHA-256, and the capture holding the one click
# sound (soundcheck hash).
set(_wbg ${_games}/widget_buttons_clicks)
set(_wbsrc ${PROJECT_BINARY_DIR}/fixtures/okbrun-widget-buttons-src)
tamsel_assemble(okbrun ${_wd}/buttons_clicks.s ${_wbg}/code.okb)
add_custom_command(OUTPUT ${_wbg}/codeSound.zpk ${_wbg}/codeEX.ex
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_wbsrc} ${_wbg}
  COMMAND wavgen --wave impulse --channels 1 --bits 16 --rate 44100 --frames 4410 -o ${_wbsrc}/click.wav
  COMMAND ${CMAKE_COMMAND} -E copy ${_wd}/sound.list ${_wbsrc}/sound.list
  COMMAND zpkpack -o ${_wbg}/codeSound.zpk --list ${_wbsrc}/sound.list
  COMMAND soundcheck ex ${_wd}/buttons_main.txt ${_wbg}/codeEX.ex
  DEPENDS wavgen zpkpack soundcheck ${_wd}/sound.list ${_wd}/buttons_main.txt
  COMMENT "Writing the button game ${_wbg}" VERBATIM)
add_custom_target(okbrun_widget_buttons_game DEPENDS ${_wbg}/codeSound.zpk ${_wbg}/codeEX.ex)
add_dependencies(okbrun okbrun_widget_buttons_game okbrun_widgets_cg)
set(_wbpcm ${PROJECT_BINARY_DIR}/test-tmp/okbrun-widget-buttons.wav)
add_test(NAME okbrun_widget_button_clicks COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${_wd_saves}|--pcm-out|${_wbpcm}|--events|${_wd}/buttons_clicks.txt|${_wbg}" -DSTATUS=0
  "-DPLACE=${_wdcg}/codeCG.zpk|${_wbg}/codeCG.zpk"
  "-DREMOVE=${_wbpcm}|${_wbg}/hover10.bmp|${_wbg}/press10.bmp|${_wbg}/hover11.bmp|${_wbg}/press11.bmp"
  -DGOLDEN=${_wd}/buttons_clicks.golden -DGAME=${_wbg}
  "-DFRAME_SHA256=${_wbg}/hover10.bmp|a2f08b1435518a79a107dce1a2da2d10f231b7ff7a49a44445cee70ac0d4c840|${_wbg}/press10.bmp|6ad8cb7213b772f0fb0ec496c8c0aa6c47a8b83893d7a0827a84c445b464106f|${_wbg}/hover11.bmp|b98a6d4aef1d751822b39967a920b9202ec8d7b47247877561899ab87fb2bb64|${_wbg}/press11.bmp|f247890ddf69f7637f0a3d5ac807575b2770e0b651ec24d63db65b5e8d4d6da0"
  ${_script})
add_test(NAME okbrun_widget_button_click_sound COMMAND soundcheck hash ${_wbpcm})
set_tests_properties(okbrun_widget_button_clicks PROPERTIES FIXTURES_SETUP okbrun_widget_buttons_pcm)
set_tests_properties(okbrun_widget_button_click_sound PROPERTIES FIXTURES_REQUIRED okbrun_widget_buttons_pcm
  PASS_REGULAR_EXPRESSION "^3528 589a0245")

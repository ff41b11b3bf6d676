# The widgets through the PartsEngine library, end to end in okbrun: one game folder per script,
# results traced as "label=value". Included from tests/CMakeLists.txt with okbrun's _run, _script
# and _games.
set(_wd ${CMAKE_CURRENT_SOURCE_DIR}/okbrun/widgets)
set(_wd_saves ${PROJECT_BINARY_DIR}/test-tmp/okbrun-widgets)
tamsel_assemble(okbrun ${_wd}/button.s ${_games}/widget_button/code.okb)

add_test(NAME okbrun_widget_button_functions COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${_wd_saves}/okbrun_widget_button_functions|${_games}/widget_button" -DSTATUS=0
  "-DEXPECT=fresh-enabled=1|fresh-r=200|fresh-b=200|fresh-position=5|fresh-cg=|fresh-kind=0|position-261=5|position-minus-1=255|colour-r=300|colour-g=-5|disabled=0|cg=face|cg-emptied=|flat=anim|text=OK|char-space=-3|line-space=9|part-0-enabled=0|part-minus-3-r=0|part-0-text=|part-0-exists=0|done"
  -DREJECT=PartsEngine.Button ${_script})

# The message window functions (msgwindow.s defines the two message callbacks: rate 0.5, read
# colour 255, 255, 0; ten messages).
tamsel_assemble(okbrun ${_wd}/msgwindow.s ${_games}/widget_msgwindow/code.okb)
add_test(NAME okbrun_widget_msgwindow_functions COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${_wd_saves}/okbrun_widget_msgwindow_functions|${_games}/widget_msgwindow" -DSTATUS=0
  "-DEXPECT=fresh-inactive-r=255|fresh-speed=23|fresh-position=1|fresh-text=|fresh-mark-shown=0|fresh-past-check=1|fresh-kind=10|fresh-font-size=26|fresh-font-r=255|fresh-font-b=255|fresh-edge-b=0|part-0-past-check=1|part-0-speed=0|part-minus-2-inactive-r=0|part-0-start=0|part-0-complete=0|part-0-text=|part-0-exists=0|complete-after-set=0|complete-after-frame=0|complete-show-all=1|complete-same-again=1|complete-new=0|text=efgh|complete-show-all-new=1|check-frame=3|past-check-3=0|complete-after-check=1|seek-without-flat=0|start-flat=1|char-space=2|line-space=5|area-x=1|area-y=2|area-w=-1|area-h=4|mark-cg=mark|mark-start=3|mark-count=0|mark-flat=markflat|mark-x=5|mark-z=-7|mark-shown=1|inactive-r=300|inactive-g=-5|inactive-b=7|cg=window|flat=anim|position-261=5|speed=40|font-type=256|font-size=24|font-r=255|font-g=0|font-b=9|edge-b=3|edge-weight=2|done"
  -DREJECT=PartsEngine.MessageWindow ${_script})

# The same window in a script that takes the do-nothing callbacks of callbacks.s (message 1 read,
# so both callbacks are called by the rebuild).
tamsel_assemble(okbrun ${_wd}/msgwindow_callbacks.s ${_games}/widget_msgwindow_callbacks/code.okb)
add_test(NAME okbrun_widget_msgwindow_default_callbacks COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${_wd_saves}-callbacks|${_games}/widget_msgwindow_callbacks" -DSTATUS=0
  "-DEXPECT=rebuilt=abc" -DREJECT=CVMErrorDialog ${_script})

tamsel_assemble(okbrun ${_wd}/scrollbar.s ${_games}/widget_scrollbar/code.okb)
add_test(NAME okbrun_widget_scrollbar_functions COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${_wd_saves}/okbrun_widget_scrollbar_functions|${_games}/widget_scrollbar" -DSTATUS=0
  "-DEXPECT=fresh-prev=24|fresh-next=24|fresh-total=100|fresh-display=1|fresh-position=0|fresh-rate=0|fresh-step=1|fresh-cg=|fresh-kind=2|fresh-width=24|fresh-height=256|rate-half-position=49|rate-half-rate=500|position-1000=99|position-1000-rate=1000|position-minus-5=0|display-50-position=50|step=-7|prev=0|size-width=30|size-height=200|cg=sb|override-bar=bar|override-prev=|override-background-flat=bg|linked-total=400|linked-display=50|total-link=20|display-link=99|h-kind=3|h-width=300|h-height=20|h-linked-total=24|h-on-v-position=0|h-on-v-kind=3|h-on-v-cg=|part-0-total=0|part-0-rate=0|part-0-cg=|part-0-exists=0|done"
  -DREJECT=PartsEngine.VScrollbar ${_script})

# The frames after the drag (bar at 37, follower at y 263) and after the track click (bar at 86,
# follower at y 214) against their SHA-256.
set(_wsd ${_games}/widget_scrollbar_drag)
tamsel_assemble(okbrun ${_wd}/scrollbar_drag.s ${_wsd}/code.okb)
add_test(NAME okbrun_widget_scrollbar_drag COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${_wd_saves}/okbrun_widget_scrollbar_drag|--events|${_wd}/scrollbar_drag.txt|${_wsd}" -DSTATUS=0
  "-DREMOVE=${_wsd}/drag.bmp|${_wsd}/track.bmp"
  "-DFRAME_SHA256=${_wsd}/drag.bmp|b7ab0b3fd8a563d82f8d3439dfea31c42010640b9c2ababc7918c23e8c218852|${_wsd}/track.bmp|83d1c34c1f4f77ac67bd087818f4466c309a74be1c5c586bfadfd7245584a180"
  "-DEXPECT=moved-onto-bar|pressed|msg=10:21:12|moved-1|msg=10:21:24|moved-2|held|msg=10:21:37|moved-3|released|position=37|moved-onto-next|msg=10:21:42|next-pressed|next-released|moved-onto-track|msg=10:21:86|track-pressed|track-released|final-position=86|follower-y=214|done"
  -DREJECT=msg=10:21:0 ${_script})

tamsel_assemble(okbrun ${_wd}/listbox.s ${_games}/widget_listbox/code.okb)
add_test(NAME okbrun_widget_listbox_functions COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${_wd_saves}/okbrun_widget_listbox_functions|${_games}/widget_listbox" -DSTATUS=0
  "-DEXPECT=fresh-count=0|fresh-selected=-1|fresh-cursor=-1|fresh-cursor-text=|fresh-line-height=16|fresh-kind=5|fresh-width=200|fresh-height=150|item-0=a|item-3=d|item-4=|removed-selected=1|removed-selected-text=b|removed-count=3|set-item-1=B|select-10=2|select-10-cursor=10|msg=10:25:2|cleared-count=0|cleared-selected=2|empty-select=-1|line-height-0=1|size-refused-height=150|size-width=120|margin-x=-4|margin-y=7|cg=list|char-space=3|scroll-1000=1000|part-0-count=0|part-0-cursor=-1|part-0-text=|part-0-exists=0|done"
  -DREJECT=PartsEngine.ListBox ${_script})

# The last frame (rows 6 to 14, item 9 selected) against its SHA-256.
set(_wle ${_games}/widget_listbox_events)
tamsel_assemble(okbrun ${_wd}/listbox_events.s ${_wle}/code.okb)
add_test(NAME okbrun_widget_listbox_wheel_and_click COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${_wd_saves}/okbrun_widget_listbox_wheel_and_click|--events|${_wd}/listbox_events.txt|${_wle}" -DSTATUS=0
  -DREMOVE=${_wle}/listbox.bmp
  "-DFRAME_SHA256=${_wle}/listbox.bmp|b54c0f0d46515d2a786b0ef9c70b1c4f82206f9e5d479a1915efdfafaff4ab75"
  "-DEXPECT=moved-onto-list|wheel|pressed|msg=10:25:9|released|after|scroll=6|selected=9|cursor=9|cursor-text=item 9|done"
  ${_script})

tamsel_assemble(okbrun ${_wd}/combobox.s ${_games}/widget_combobox/code.okb)
add_test(NAME okbrun_widget_combobox_functions COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${_wd_saves}/okbrun_widget_combobox_functions|${_games}/widget_combobox" -DSTATUS=0
  "-DEXPECT=fresh-open=0|fresh-count=0|fresh-selected=-1|fresh-list-size=150|fresh-line-height=16|fresh-kind=6|fresh-height=16|count=3|select-7=2|select-7-text=c|msg=10:25:2|removed-selected=0|removed-text=own|removed-item-1=c|inserted-0=z|list-size-minus-10=150|line-height-minus-3=1|list-margin-y=6|list-scroll=2|margin-x=3|cg=box|char-space=2|list-char-space=4|cleared-count=0|cleared-selected=0|cleared-text=own|still-closed=0|part-0-open=0|part-0-text=|part-0-exists=0|done"
  -DREJECT=PartsEngine.ComboBox ${_script})

# The box sits near the bottom of okbrun's 720-pixel view, so its list opens upwards: the open
# frame (cursor on "b") and the closed one (text "b") against their SHA-256.
set(_wce ${_games}/widget_combobox_events)
tamsel_assemble(okbrun ${_wd}/combobox_events.s ${_wce}/code.okb)
add_test(NAME okbrun_widget_combobox_keys COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${_wd_saves}/okbrun_widget_combobox_keys|--events|${_wd}/combobox_events.txt|${_wce}" -DSTATUS=0
  "-DREMOVE=${_wce}/open.bmp|${_wce}/closed.bmp"
  "-DFRAME_SHA256=${_wce}/open.bmp|f6ede529069246c8f0ca869efe327c3b8e34776efd485a1db1e7126366d96fcc|${_wce}/closed.bmp|3646fd2bb6d69f3a299a46f84fe1e78d9c651ec60411182eb972af3c61ab6f7a"
  "-DEXPECT=view-height=720|msg=10:25:-1|clicked|open=1|down-1|open=1|down-2|open=1|msg=10:25:1|enter|open=0|selected=1|text=b|done"
  ${_script})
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
  "-DARGS=--debug|--save-dir|${_wd_saves}/okbrun_widget_checkbox_functions|${_games}/widget_checkbox" -DSTATUS=0
  "-DPLACE=${_wdcg}/codeCG.zpk|${_games}/widget_checkbox/codeCG.zpk"
  "-DEXPECT=fresh-width=16|fresh-height=16|fresh-enabled=1|fresh-checked=0|fresh-r=200|fresh-position=4|fresh-kind=1|override-alone-width=16|cg-width=24|cg-height=18|cg-name=box|override-width=30|disabled-checked=0|disabled-messages=-1|enabled-checked=1|checked-msg=21:23:1|checked-msg=0:-1:0|position-260=4|colour-r=300|colour-g=-5|Text=hi|OverrideCheckCGName=oc|FlatName=fl|OverrideFlatName=of|OverrideCheckFlatName=ocf|button-mode=1|char-space=-3|line-space=9|size-width=40|as-button-r=200|as-button-kind=0|back-checked=0|back-kind=1|part-0-width=0|part-minus-2-enabled=0|part-0-text=|part-0-exists=0|done"
  -DREJECT=PartsEngine.CheckBox ${_script})

tamsel_assemble(okbrun ${_wd}/radio.s ${_games}/widget_radio/code.okb)
add_test(NAME okbrun_widget_radio_functions COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${_wd_saves}/okbrun_widget_radio_functions|${_games}/widget_radio" -DSTATUS=0
  "-DEXPECT=refused-count=0|button-kind=0|count=3|at-1=0|at0=6|at1=7|at2=5|at3=0|contains-6=1|contains-8=0|checked-6=0|checked-7=1|kept-7=1|removed-kind=1|removed-count=2|cleared-count=0|cleared-kept-7=1|free-7=1|radio-kind=9|part-0-count=0|part-0-at=0|part-0-contains=0|done"
  -DREJECT=PartsEngine.RadioBox ${_script})

# Three check boxes of a radio box clicked through the window's events: every message of every
# frame against the golden output (the radio box's Changed first, then the unchecked box's
# ChangedFlg false, then the clicked box's true; the checked box clicked again: false, true and no
# Changed), and the saved frame with its one check mark against its SHA-256.
tamsel_assemble(okbrun ${_wd}/radio_clicks.s ${_games}/widget_radio_clicks/code.okb)
add_test(NAME okbrun_widget_radio_clicks COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${_wd_saves}/okbrun_widget_radio_clicks|--events|${_wd}/radio_clicks.txt|${_games}/widget_radio_clicks" -DSTATUS=0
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
  "-DARGS=--debug|--save-dir|${_wd_saves}/okbrun_widget_button_clicks|--pcm-out|${_wbpcm}|--events|${_wd}/buttons_clicks.txt|${_wbg}" -DSTATUS=0
  "-DPLACE=${_wdcg}/codeCG.zpk|${_wbg}/codeCG.zpk"
  "-DREMOVE=${_wbpcm}|${_wbg}/hover10.bmp|${_wbg}/press10.bmp|${_wbg}/hover11.bmp|${_wbg}/press11.bmp"
  -DGOLDEN=${_wd}/buttons_clicks.golden -DGAME=${_wbg}
  "-DFRAME_SHA256=${_wbg}/hover10.bmp|a2f08b1435518a79a107dce1a2da2d10f231b7ff7a49a44445cee70ac0d4c840|${_wbg}/press10.bmp|6ad8cb7213b772f0fb0ec496c8c0aa6c47a8b83893d7a0827a84c445b464106f|${_wbg}/hover11.bmp|b98a6d4aef1d751822b39967a920b9202ec8d7b47247877561899ab87fb2bb64|${_wbg}/press11.bmp|f247890ddf69f7637f0a3d5ac807575b2770e0b651ec24d63db65b5e8d4d6da0"
  ${_script})
add_test(NAME okbrun_widget_button_click_sound COMMAND soundcheck hash ${_wbpcm})
set_tests_properties(okbrun_widget_button_clicks PROPERTIES FIXTURES_SETUP okbrun_widget_buttons_pcm)
set_tests_properties(okbrun_widget_button_click_sound PROPERTIES FIXTURES_REQUIRED okbrun_widget_buttons_pcm
  PASS_REGULAR_EXPRESSION "^3528 589a0245")

# Message window frames (msgwindow_frames.s): the grey face of a window without CG or flat, and a
# CG window typing a text at 11 ms per character on the script's clock, saved at 0, 33 and 110 ms
# (each character fades in over 200 ms from its start: nothing at 0 ms, three characters at 33 ms,
# ten at 110 ms; the CG key-wait mark shown only in the last), each against its SHA-256. The window
# CG "win" (400 x 120), the mark CG "mark" (16 x 16) and the glyph pack are written by our tools.
set(_wmf ${_games}/widget_msgwindow_frames)
set(_wmfsrc ${PROJECT_BINARY_DIR}/fixtures/okbrun-widget-msgwindow-frames-src)
tamsel_assemble(okbrun ${_wd}/msgwindow_frames.s ${_wmf}/code.okb)
add_custom_command(OUTPUT ${_wmf}/codeCG.zpk ${_wmf}/codeFont.fnl
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_wmfsrc} ${_wmf}
  COMMAND cgpack test-qnt 400 120 ${_wmfsrc}/win.qnt --seed 12
  COMMAND cgpack test-qnt 16 16 ${_wmfsrc}/mark.qnt --seed 13
  COMMAND ${CMAKE_COMMAND} -E copy ${_wd}/msgwindow_cg.list ${_wmfsrc}/codeCG.list
  COMMAND zpkpack -o ${_wmf}/codeCG.zpk --list ${_wmfsrc}/codeCG.list
  COMMAND fnlpack demo ${_wmf}/codeFont.fnl
  DEPENDS cgpack zpkpack fnlpack ${_wd}/msgwindow_cg.list
  COMMENT "Writing the message window game ${_wmf}" VERBATIM)
add_custom_target(okbrun_widget_msgwindow_frames_game DEPENDS ${_wmf}/codeCG.zpk ${_wmf}/codeFont.fnl)
add_dependencies(okbrun okbrun_widget_msgwindow_frames_game)
add_test(NAME okbrun_widget_msgwindow_frames COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${_wd_saves}/okbrun_widget_msgwindow_frames|${_wmf}" -DSTATUS=0
  "-DREMOVE=${_wmf}/grey.bmp|${_wmf}/type0.bmp|${_wmf}/type33.bmp|${_wmf}/type110.bmp"
  "-DEXPECT=frame-0|frame-33|frame-110|mark-shown=1|done"
  "-DFRAME_SHA256=${_wmf}/grey.bmp|190ff3ac29826bce0a02c04202e1ce3e03409b59cbb6b782c07fe7035cba5aef|${_wmf}/type0.bmp|a77d5af45d08b03f356b09cd22e1ccc1e37de62b61fecfd23b3752e6cc779e14|${_wmf}/type33.bmp|396d2f4b6e79167378696f3cea7fe663ea9bf566f428cdfa95c4b9c1551b6118|${_wmf}/type110.bmp|acae004790797c194775d877699b9b082b9ea1ae2fc96853dd620b2e869da0ed"
  -DREJECT=CVMErrorDialog ${_script})

# The text box functions.
tamsel_assemble(okbrun ${_wd}/textbox.s ${_games}/widget_textbox/code.okb)
add_test(NAME okbrun_widget_textbox_functions COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${_wd_saves}/okbrun_widget_textbox_functions|${_games}/widget_textbox" -DSTATUS=0
  "-DEXPECT=fresh-max=2000|fresh-kind=4|fresh-input-state=1|fresh-background-r=255|fresh-read-only-background-g=150|fresh-frame-b=100|fresh-selection-r=200|fresh-width=200|ascii-cut=abc|max=3|pairs-kept=1|long-text-cut=1|max-0=|max-0-later=|background-r=300|background-g=-1|background-b=0|frame-g=2|read-only=1|cg=box|char-space=-2|input-state-off=0|input-state-on=1|width=150|part-0-max=0|part-minus-1-input-state=0|part-0-text=|part-0-exists=0|done"
  -DREJECT=PartsEngine.TextBox ${_script})

# The spin box functions.
tamsel_assemble(okbrun ${_wd}/spinbox.s ${_games}/widget_spinbox/code.okb)
add_test(NAME okbrun_widget_spinbox_functions COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${_wd_saves}/okbrun_widget_spinbox_functions|${_games}/widget_spinbox" -DSTATUS=0
  "-DEXPECT=fresh-value=0|fresh-kind=11|fresh-increment=100|fresh-digits=0|fresh-background-r=255|fresh-read-only-background-b=150|fresh-width=200|value-12.5=1000|maximum=1000|digits=2|minimum-5=500|maximum-1=500|default=-250|increment=50|background-r=300|background-g=-1|background-b=0|selection-b=9|read-only=1|cg=spin|char-space=3|width=120|button-kind=0|became-kind=11|part-0-value=0|part-0-read-only=0|part-minus-1-cg=|part-0-exists=0|done"
  -DREJECT=PartsEngine.SpinBox ${_script})

# A text box typed into through the events (a click, a composition and its Enter, text, Enter,
# Ctrl+A, Ctrl+C) in the glyph pack's font: the whole output against its golden (one Changed for
# the text, one Fixed for the second Enter only, the clipboard holding the text), the frame with
# the selection and the caret against its SHA-256.
set(_wte ${_games}/widget_textbox_events)
tamsel_assemble(okbrun ${_wd}/textbox_events.s ${_wte}/code.okb)
add_custom_command(OUTPUT ${_wte}/codeFont.fnl
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_wte}
  COMMAND fnlpack demo ${_wte}/codeFont.fnl
  DEPENDS fnlpack COMMENT "Writing ${_wte}/codeFont.fnl" VERBATIM)
add_custom_target(okbrun_widget_textbox_events_game DEPENDS ${_wte}/codeFont.fnl)
add_dependencies(okbrun okbrun_widget_textbox_events_game)
add_test(NAME okbrun_widget_textbox_typing COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${_wd_saves}/okbrun_widget_textbox_typing|--events|${_wd}/textbox_events.txt|${_wte}" -DSTATUS=0
  -DREMOVE=${_wte}/textbox.bmp
  "-DFRAME_SHA256=${_wte}/textbox.bmp|eef1d1e73cfe2bb2a20a87a3a1e639bcf1f92c8c5f3b306f745bcb3ac6d0f5f6"
  -DGOLDEN=${_wd}/textbox_events.golden -DGAME=${_wte} ${_script})

# The multi-line text box functions.
tamsel_assemble(okbrun ${_wd}/multitextbox.s ${_games}/widget_multitextbox/code.okb)
add_test(NAME okbrun_widget_multitextbox_functions COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${_wd_saves}/okbrun_widget_multitextbox_functions|${_games}/widget_multitextbox" -DSTATUS=0
  "-DEXPECT=fresh-top=3|fresh-kind=7|fresh-max=2000|fresh-vertical-shown=1|fresh-width=256|top=1|bottom=2|left=3|right=4|cut=ab|c|horizontal-shown=0|frame-r=300|frame-g=-1|line-space=5|cg=memo|read-only=1|width=300|part-0-top=0|part-0-text=|part-0-exists=0|done"
  -DREJECT=PartsEngine.MultiTextBox ${_script})

# A spin box driven through the events: its up button clicked three times (10, 10, 10 and a Fixed
# each), then "A" typed into its field and Enter (the value stays 10); the output against its
# golden.
tamsel_assemble(okbrun ${_wd}/spinbox_events.s ${_games}/widget_spinbox_events/code.okb)
add_test(NAME okbrun_widget_spinbox_clicks COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${_wd_saves}/okbrun_widget_spinbox_clicks|--events|${_wd}/spinbox_events.txt|${_games}/widget_spinbox_events" -DSTATUS=0
  -DGOLDEN=${_wd}/spinbox_events.golden -DGAME=${_games}/widget_spinbox_events ${_script})

# A multi-line text box driven through the events (a click, Enter, Up, Down, the wheel) in the
# glyph pack's font: the output against its golden, the frame with both bars against its SHA-256.
set(_wme ${_games}/widget_multitextbox_events)
tamsel_assemble(okbrun ${_wd}/multitextbox_events.s ${_wme}/code.okb)
add_custom_command(OUTPUT ${_wme}/codeFont.fnl
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_wme}
  COMMAND fnlpack demo ${_wme}/codeFont.fnl
  DEPENDS fnlpack COMMENT "Writing ${_wme}/codeFont.fnl" VERBATIM)
add_custom_target(okbrun_widget_multitextbox_events_game DEPENDS ${_wme}/codeFont.fnl)
add_dependencies(okbrun okbrun_widget_multitextbox_events_game)
add_test(NAME okbrun_widget_multitextbox_typing COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${_wd_saves}/okbrun_widget_multitextbox_typing|--events|${_wd}/multitextbox_events.txt|${_wme}" -DSTATUS=0
  -DREMOVE=${_wme}/multitextbox.bmp
  "-DFRAME_SHA256=${_wme}/multitextbox.bmp|2e634705d9bceff923cee1c290ee1e9e2fcd91847039a0fd9336153bd18001c5"
  -DGOLDEN=${_wd}/multitextbox_events.golden -DGAME=${_wme} ${_script})
include(${CMAKE_CURRENT_SOURCE_DIR}/okbrun/widgets/containers.cmake)

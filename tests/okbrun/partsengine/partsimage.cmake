# The parts save images through the PartsEngine library, end to end in okbrun. Included from
# tests/CMakeLists.txt inside its okbrun block (after properties.cmake, whose tools it uses).
set(_pi ${CMAKE_CURRENT_SOURCE_DIR}/okbrun/partsengine)
set(_pig ${PROJECT_BINARY_DIR}/fixtures/okbrun/partsimage)
tamsel_assemble(okbrun ${_pi}/partsimage.s ${_pig}/full/code.okb)
# The game's CG archive: one 64 x 64 picture.
add_custom_command(OUTPUT ${_pig}/full/codeCG.zpk
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_pig}/full
  COMMAND cgpack test-qnt 64 64 ${_pig}/full/square.qnt --seed 7
  COMMAND ${CMAKE_COMMAND} -E copy ${_pi}/partsimage_cg.list ${_pig}/full/codeCG.list
  COMMAND zpkpack -o ${_pig}/full/codeCG.zpk --list ${_pig}/full/codeCG.list
  DEPENDS cgpack zpkpack ${_pi}/partsimage_cg.list
  COMMENT "Writing the parts image game's CG archive" VERBATIM)
add_custom_target(okbrun_partsimage_games DEPENDS ${_pig}/full/codeCG.zpk)
add_dependencies(okbrun okbrun_partsimage_games)
set_property(GLOBAL APPEND PROPERTY TAMSEL_FIXTURE_TARGETS okbrun_partsimage_games)

add_test(NAME okbrun_partsimage_full_tree_selected_and_refusals COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${PROJECT_BINARY_DIR}/test-tmp/okbrun-partsimage|${_pig}/full" -DSTATUS=0
  "-DEXPECT=cg=1|id-1=1|id-2=2|bounds-top=50|bounds-bottom=114|bounds-left=100|bounds-right=164|never-used-top=0|never-used-bottom=0|never-used-left=0|never-used-right=0|exists-500=0|hit-inside=1|hit-outside=0|hit-no-part=0|hit-in-clip=1|hit-outside-clip=0|hit-clip-off=1|hit-pixel-middle=1|saved-packed=1|saved-raw=1|raw-0=0|id-after-save=3|loaded-packed=1|exists-10=1|exists-11=1|exists-12=0|restored-w=64|restored-h=64|id-after-load=3|id-next=4|loaded-raw=1|raw-exists-10=1|tree-saved=1|tree-loaded=1|tree-w=64|tree-h=64|id-before-selected=3|selected-saved=1|selected-loaded=1|selected-exists-10=1|id-after-selected=4|main-20-shown=1|id-released=3|バージョン３４未満のパーツデータはロードすることが出来ません|version-33=0|after-33-exists-10=1|one-element=0|negative-size=0|huge-size=0|bad-count=4"
  "-DREJECT=組み込まれていません" ${_script})

# Event messages saved with the image come back after the load (the click game's events and CG).
tamsel_assemble(okbrun ${_pi}/partsimage_messages.s ${_pig}/messages/code.okb)
add_test(NAME okbrun_partsimage_messages_come_back COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${PROJECT_BINARY_DIR}/test-tmp/okbrun-partsimage-messages|--events|${_pi}/click.txt|${_pig}/messages"
  -DSTATUS=0 "-DPLACE=${PROJECT_BINARY_DIR}/fixtures/okbrun-partsengine-cg/codeCG.zpk|${_pig}/messages/codeCG.zpk"
  "-DEXPECT=cg=1|first=0:18|saved=1|cleared-parts=0|loaded=1|msg=0:18|msg=0:1|after-parts=0" ${_script})

# Activities with the image: the pixel hit test set by an activity text, then a packed save and load
# that brings back activities from text, from the archive (menu.pact, re-read) and empty. The game
# has the square picture and the activity games' archive.
tamsel_assemble(okbrun ${_pi}/partsimage_activities.s ${_pig}/activities/code.okb)
add_custom_command(OUTPUT ${_pig}/activities/codeCG.zpk ${_pig}/activities/codePact.zpk
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_pig}/activities
  COMMAND ${CMAKE_COMMAND} -E copy ${_pig}/full/codeCG.zpk ${_pig}/activities/codeCG.zpk
  COMMAND ${CMAKE_COMMAND} -E copy ${_actsrc}/codePact.zpk ${_pig}/activities/codePact.zpk
  DEPENDS ${_pig}/full/codeCG.zpk ${_actsrc}/codePact.zpk
  COMMENT "Writing the parts image activity game's archives" VERBATIM)
add_custom_target(okbrun_partsimage_activity_games DEPENDS ${_pig}/activities/codePact.zpk)
add_dependencies(okbrun_partsimage_activity_games okbrun_partsimage_games okbrun_activity_games)
add_dependencies(okbrun okbrun_partsimage_activity_games)
set_property(GLOBAL APPEND PROPERTY TAMSEL_FIXTURE_TARGETS okbrun_partsimage_activity_games)
# (16, 0) of cgpack's seed-7 64 x 64 picture has alpha 0: the point (116, 50) on the part at (100, 50).
# A restore re-reads menu.pact with no shown-in-editor test, so its hidden part comes back too; the detached cancel does not.
add_test(NAME okbrun_partsimage_activities_and_pixel_hits COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${PROJECT_BINARY_DIR}/test-tmp/okbrun-partsimage-activities|${_pig}/activities"
  -DSTATUS=0
  "-DEXPECT=load-pix=1|pixel-test=1|cg=1|hit-opaque=1|hit-transparent=0|hit-transparent-whole=1|load-menu=1|menu-count-before=3|detach-cancel=1|add-keys=1|saved=1|deleted-pix=1|deleted-menu=1|deleted-keys=1|pix-part-gone=0|add-late=1|loaded=1|pix-back=1|late-gone=0|pix-same-number=1|pix-part-back=1|pixel-test-after=1|hit-opaque-after=1|hit-transparent-after=0|cancel-detached=0|menu-count=3|menu-ok-part=1|menu-extension=メニュー = 1|menu-extension-value=1|loaded-again=1|menu-count-again=3|pix-count-again=1|pix-same-number-again=1|keys-count=1|keys-0=27"
  ${_script})

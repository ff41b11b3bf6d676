# The PartsEngine library end to end through okbrun: one game folder per script, results traced
# in debug mode. Included from tests/CMakeLists.txt with okbrun's _run, _script and _games.
set(_pe ${CMAKE_CURRENT_SOURCE_DIR}/okbrun/partsengine)
foreach(_n layers frame conversions past_the_table short_call click)
  tamsel_assemble(okbrun ${_pe}/${_n}.s ${_games}/pe_${_n}/code.okb)
endforeach()
set(_pe_saves ${PROJECT_BINARY_DIR}/test-tmp/okbrun-partsengine)

add_test(NAME okbrun_partsengine_layers COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${_pe_saves}/okbrun_partsengine_layers|${_games}/pe_layers" -DSTATUS=0
  "-DEXPECT=empty-at=-1|empty-count=0|base=1000010000|first=1000010003|second=1000010005|count=2|at-current=1000010005|at-0=1000010003|past-top=1000010005|index-first=0|index-none=-1|current=1000010003|unknown-current=1000010005|パーツアクセスをブロックしました【1000010003】|root-kept=1|after-pop=1|values=2|value-0=7|value-1=8|part-gone=0|root-gone=0|last-stays=1|untouched=3|third=1000010003|moved-at-0=1000010003|fourth=1000010007|index-fourth=1|index-second=2"
  ${_script})

add_test(NAME okbrun_partsengine_frame COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${_pe_saves}/okbrun_partsengine_frame|${_games}/pe_frame" -DSTATUS=0 -DREMOVE=${_games}/pe_frame/thumb.qnt
  -DMUST_EXIST=${_games}/pe_frame/thumb.qnt
  "-DEXPECT=msg-parts=0|msg-value=-1|msg-subvalue=-1|msg-type=-1|msg-int=0|msg-float=0.000000|msg-bool=0|msg-string=;|msg-type-after=-1|missing-value=-1|missing-exists=0|value=4|deleted=0|value0=-1|exists0=0|value-5=-1|exists-5=0|number=1000010004|number-exists=0|next-number=1000010005|input=1|input-off=0|text=click;|focus=0|thumbnail=1|thumbnail-nowhere=0"
  ${_script})

add_test(NAME okbrun_partsengine_conversions COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${_pe_saves}/okbrun_partsengine_conversions|${_games}/pe_conversions" -DSTATUS=0
  "-DEXPECT=leading-digits-and-2.9=2|minus-2.9=-2|no-number-is-part-0=0|part-12-unchanged=-2|text-0=1|empty-text=0|true-text=1;|false-text=;"
  ${_script})

# A number past the table and a call shorter than its row: the machine's failed-call stop, naming
# the function as the script declared it.
foreach(_case "past_the_table|PastTheTable|no function 808 in PartsEngine"
              "short_call|SetPartsUserValues|【 CallHll 】命令")
  string(REPLACE "|" ";" _case "${_case}")
  list(GET _case 0 _g)
  list(GET _case 1 _name)
  list(GET _case 2 _trace)
  add_test(NAME okbrun_partsengine_${_g}_stops_the_script COMMAND ${_run}
    "-DARGS=--debug|--save-dir|${_pe_saves}/okbrun_partsengine_${_g}_stops_the_script|${_games}/pe_${_g}" -DSTATUS=5
    "-DEXPECT=before-the-call|${_trace}|HLL関数の呼び出しに失敗しました|PartsEngine|${_name}"
    -DREJECT=after-the-call ${_script})
endforeach()

# Part 10 shows the 200 x 100 picture of the property games' CG archive; the background's click
# and part 10's enter come in one frame.
add_test(NAME okbrun_partsengine_click_in_one_frame COMMAND ${_run}
  "-DARGS=--debug|--save-dir|${_pe_saves}/okbrun_partsengine_click_in_one_frame|--events|${_pe}/click.txt|${_games}/pe_click" -DSTATUS=0
  "-DPLACE=${PROJECT_BINARY_DIR}/fixtures/okbrun-partsengine-cg/codeCG.zpk|${_games}/pe_click/codeCG.zpk"
  "-DEXPECT=cg=1|cursor=0|cursor=10|msg=0:4|msg=10:0" ${_script})

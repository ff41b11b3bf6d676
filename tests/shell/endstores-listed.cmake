# Every piece of engine code that writes a file of the player's is either a store of the end's list
# (foundation/shellapi/endstores.h), which every end of the process walks, or writes at once when
# the script or the player asks. A new writer that is neither listed here fails this check, so a
# store that keeps data for the end cannot be left out of the list by accident; a listed store
# whose join is gone fails it too.
#   cmake -DROOT=<source folder> -P endstores-listed.cmake

# file | how it writes | for a store: its name in the list, and the file that joins it
set(_table
  "adv/msgskip/msgskip.cpp|store|the read marks|adv/msgskip/msgskip.cpp"
  "adv/tessick/loglist.cpp|store|the log viewer's placement|adv/tessick/logviewerwindow.cpp"
  "debug/plugins/dplogviewer.cpp|store|the named log channels|debug/plugins/dplogviewer.cpp"
  "libraries/commonsystemdata/commonsystemdata.cpp|store|the common system data|libraries/commonsystemdata/commonsystemdata.cpp"
  "libraries/passregister/passregister.cpp|store|the PassRegister slots|libraries/passregister/passregister.cpp"
  "libraries/passregister/passregister.h|store|the PassRegister slots|libraries/passregister/passregister.cpp"
  "libraries/textfile/textfile.cpp|store|the script's open text files|libraries/textfile/textfile.cpp"
  "libraries/textfile/textfile.h|store|the script's open text files|libraries/textfile/textfile.cpp"
  "libraries/vsfile/vsfile.cpp|store|the script's open file (VSFile)|libraries/vsfile/vsfile.cpp"
  "shell/input/inputengine.cpp|store|the cursor settings|shell/input/mousecursor.cpp"
  "shell/input/mousecursor.cpp|store|the cursor settings|shell/input/mousecursor.cpp"
  "shell/mainwindow/debugpluginlist.cpp|store|the shown debug plug-ins|shell/mainwindow/mainwindow.cpp"
  "shell/mainwindow/windowsetting.cpp|store|the window's setting|shell/mainwindow/mainwindow.cpp"
  "sound/volume/volume.cpp|store|the volumes|sound/engine/soundengine.cpp"
  "debug/dpanalysis/breakpoints.cpp|at once|every change to the breakpoints writes their file"
  "exfile/exwriter.cpp|at once|an EX text file the script saves"
  "libraries/fileoperation/fileoperation.cpp|at once|a file or folder copy the script asks for"
  "plovengine/model/bonesimulation.cpp|at once|a bone file the script saves"
  "graphengine/quabbit/spriteengine.cpp|at once|a screenshot the script asks for"
  "partsengine/gui/activitytable.cpp|at once|an activity text the script exports"
  "plovengine/script/lifecyclefunctions.cpp|at once|a 3-D export the script asks for"
  "shell/mainwindow/screenshot.cpp|at once|the player's screenshot"
  "vm/resume/resumestore.cpp|at once|the script's resume images, when it saves"
  "vm/resume/savefilecontainer.cpp|at once|the script's global saves, when it saves"
  "vm/vm.cpp|at once|holds the save service for the script's own saves"
  "shell/mainsystem/soundcapture.h|store|the sound capture|shell/mainsystem/soundcapture.cpp"
  "libraries/savedata/savedata.cpp|at once|the save service itself"
  "libraries/savedata/savedata.h|at once|the save service itself"
  "foundation/filesystem/filesystem.cpp|at once|the file primitives"
  "foundation/filesystem/filesystem.h|at once|the file primitives"
)
cmake_policy(SET CMP0057 NEW)
# What marks a writer: the save service held for later, or a write into a file.
# Every file goes through the one writer (tests/shell/writers-listed.cmake checks that), so its
# entries are what marks a writer here.
set(_writes "savedata::CreateSaveData\\(|[sS]aveData->Save\\(|WriteSaveFile\\(|WriteWholeFileSafely\\(|CSafeFile|CSafeBatch|CopyFile\\(|CopyFolderTree\\(")

file(GLOB_RECURSE _sources RELATIVE ${ROOT}
  ${ROOT}/adv/*.cpp ${ROOT}/adv/*.h ${ROOT}/archive/*.cpp ${ROOT}/cg/*.cpp ${ROOT}/debug/*.cpp ${ROOT}/exfile/*.cpp
  ${ROOT}/foundation/*.cpp ${ROOT}/foundation/*.h ${ROOT}/graphengine/*.cpp ${ROOT}/libraries/*.cpp
  ${ROOT}/libraries/*.h ${ROOT}/movie/*.cpp ${ROOT}/partsengine/*.cpp ${ROOT}/plovengine/*.cpp ${ROOT}/shell/*.cpp
  ${ROOT}/shell/*.h
  ${ROOT}/sound/*.cpp ${ROOT}/vm/*.cpp)
set(_failed "")
set(_listed "")
foreach(_row IN LISTS _table)
  string(REPLACE "|" ";" _row "${_row}")
  list(GET _row 0 _file)
  list(APPEND _listed ${_file})
endforeach()
foreach(_file IN LISTS _sources)
  file(STRINGS ${ROOT}/${_file} _hits REGEX "${_writes}")
  if(_hits AND NOT _file IN_LIST _listed)
    string(APPEND _failed "  ${_file} writes a file but is in no row of this check: a store the end must write joins "
      "the end's list (foundation/shellapi/endstores.h) and gets a row here; a write made at once gets a row that "
      "says so\n")
  endif()
endforeach()
foreach(_row IN LISTS _table)
  string(REPLACE "|" ";" _row "${_row}")
  list(GET _row 0 _file)
  list(GET _row 1 _kind)
  if(NOT EXISTS ${ROOT}/${_file})
    string(APPEND _failed "  ${_file}: listed, but there is no such file\n")
    continue()
  endif()
  file(STRINGS ${ROOT}/${_file} _hits REGEX "${_writes}")
  if(NOT _hits)
    string(APPEND _failed "  ${_file}: listed, but it writes nothing any more (drop its row)\n")
  endif()
  if(_kind STREQUAL "store")
    list(GET _row 2 _name)
    list(GET _row 3 _joiner)
    file(READ ${ROOT}/${_joiner} _text)
    # The name may stand on the line after the call's parenthesis.
    string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" _escaped "${_name}")
    string(REGEX MATCH "Join\\([ \t\r\n]*\"${_escaped}\"" _at "${_text}")
    if(NOT _at)
      string(APPEND _failed "  ${_file}: its store \"${_name}\" is not joined in ${_joiner}\n")
    endif()
  endif()
endforeach()
if(_failed)
  message(FATAL_ERROR "the end's list of stores and the code differ:\n${_failed}")
endif()
message(STATUS "every writer of the player's files is listed")

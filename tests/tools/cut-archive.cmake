# Writes an archive with zpkpack, cuts its last byte off (its table stays whole) and checks that
# zpkpack --contents names the damaged entry and exits 1.
#   ZPKPACK  the program;  INPUT  the folder archived;  WORK  a scratch folder
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND ${ZPKPACK} -o ${WORK}/whole.zpk ${INPUT} RESULT_VARIABLE _status)
if(NOT _status EQUAL 0)
  message(FATAL_ERROR "zpkpack could not write the archive")
endif()
file(SIZE ${WORK}/whole.zpk _size)
math(EXPR _cut "${_size} - 1")
execute_process(COMMAND head -c ${_cut} ${WORK}/whole.zpk OUTPUT_FILE ${WORK}/cut.zpk RESULT_VARIABLE _status)
execute_process(COMMAND ${ZPKPACK} --contents ${WORK}/cut.zpk RESULT_VARIABLE _status OUTPUT_VARIABLE _out
  ERROR_VARIABLE _err)
if(NOT _status EQUAL 1)
  message(FATAL_ERROR "zpkpack --contents of a cut archive: exit status ${_status}, expected 1\n${_out}\n${_err}")
endif()
string(FIND "${_err}" "damaged entry" _at)
string(FIND "${_err}" "the archive is cut" _at2)
if(_at EQUAL -1 OR _at2 EQUAL -1)
  message(FATAL_ERROR "the damaged entry is not named:\n${_err}")
endif()

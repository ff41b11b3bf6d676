# cmake -DIN=<file> -DOUT=<file> -DBYTES=<n> -P cut.cmake: OUT gets the first n bytes of IN.
execute_process(COMMAND head -c ${BYTES} ${IN} OUTPUT_FILE ${OUT} RESULT_VARIABLE _status)
if(NOT _status EQUAL 0)
  message(FATAL_ERROR "cannot cut ${IN}")
endif()

# A clean copy of the source tree into DEST, as a fresh clone has it: the files git knows (and new
# ones not ignored), nothing built.
function(tamsel_clean_copy source dest)
  file(REMOVE_RECURSE "${dest}")
  file(MAKE_DIRECTORY "${dest}")
  execute_process(COMMAND git -C "${source}" ls-files --cached --others --exclude-standard
    RESULT_VARIABLE _status OUTPUT_VARIABLE _files)
  if(NOT _status EQUAL 0)
    message(FATAL_ERROR "the source is no git work tree: cannot make a clean copy")
  endif()
  string(REPLACE "\n" ";" _files "${_files}")
  foreach(_f ${_files})
    if(EXISTS "${source}/${_f}" AND NOT IS_DIRECTORY "${source}/${_f}")
      get_filename_component(_d "${_f}" DIRECTORY)
      file(COPY "${source}/${_f}" DESTINATION "${dest}/${_d}")
    endif()
  endforeach()
endfunction()

# The end of a long build's output (its last 20000 characters), enough for a failure message.
function(tamsel_output_tail var)
  string(LENGTH "${${var}}" _n)
  if(_n GREATER 20000)
    math(EXPR _from "${_n} - 20000")
    string(SUBSTRING "${${var}}" ${_from} -1 _tail)
    set(${var} "${_tail}" PARENT_SCOPE)
  endif()
endfunction()

# Fails when engine code (everything but platform/, tools/, tests/, bench/, fuzz/ and app/)
# calls the C library's file, environment, console or process functions directly.
file(GLOB_RECURSE _files ${ROOT}/foundation/*.cpp ${ROOT}/foundation/*.h
  ${ROOT}/shell/*.cpp ${ROOT}/shell/*.h ${ROOT}/libraries/*.cpp ${ROOT}/libraries/*.h
  ${ROOT}/vm/*.cpp ${ROOT}/vm/*.h ${ROOT}/archive/*.cpp ${ROOT}/archive/*.h
  ${ROOT}/exfile/*.cpp ${ROOT}/exfile/*.h ${ROOT}/cg/*.cpp ${ROOT}/cg/*.h)
set(_bad "")
foreach(_f ${_files})
  file(STRINGS ${_f} _lines REGEX "(^|[^A-Za-z0-9_.>:])(fopen|freopen|getenv|setenv|printf|puts|fputs|fprintf|system|popen|std::cout|std::cerr|std::ifstream|std::ofstream|std::fstream|opendir|unlink|rename|mkdir|rmdir|dlopen|dlsym|dlclose)[ ]*\\(|std::cout|std::cerr|std::filesystem::")
  foreach(_l ${_lines})
    list(APPEND _bad "${_f}: ${_l}")
  endforeach()
endforeach()
if(_bad)
  string(REPLACE ";" "\n" _msg "${_bad}")
  message(FATAL_ERROR "OS calls outside platform/:\n${_msg}")
endif()

# Lays out a per-user home anew, then runs the program and checks it as run-okbrun.cmake does (same
# variables besides these).
#   HOME         the per-user home; removed first
#   KIND         what its runtime folder is: writable, a folder anyone may write; link, a link to a
#                private folder; private, a private folder (for a test that holds a lock in it);
#                empty, nothing is laid out
#   TAMSEL_HOME  the value the program is given (default: HOME)
file(REMOVE_RECURSE ${HOME})
if(KIND STREQUAL "writable")
  file(MAKE_DIRECTORY ${HOME}/Runtime)
  file(CHMOD ${HOME}/Runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_WRITE
    GROUP_EXECUTE WORLD_READ WORLD_WRITE WORLD_EXECUTE)
elseif(KIND STREQUAL "link")
  file(MAKE_DIRECTORY ${HOME}/private)
  file(CHMOD ${HOME}/private DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  file(CREATE_LINK ${HOME}/private ${HOME}/Runtime SYMBOLIC)
elseif(KIND STREQUAL "private")
  file(MAKE_DIRECTORY ${HOME}/Runtime)
  file(CHMOD ${HOME}/Runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
elseif(NOT "${KIND}" STREQUAL "")
  message(FATAL_ERROR "unknown KIND '${KIND}'")
endif()
if(NOT DEFINED TAMSEL_HOME)
  set(TAMSEL_HOME ${HOME})
endif()
set(ENV{TAMSEL_HOME} ${TAMSEL_HOME})
include(${CMAKE_CURRENT_LIST_DIR}/../run-okbrun.cmake)

# Every file the program writes is written whole or not at all, through the one writer
# (platform/files.h: CSafeFile, CSafeBatch, WriteWholeFileSafely, and CopyFile and CopyTree built on
# them): a temporary of its own, synced, renamed over the target, the folder synced. This check
# finds every way the program's code can create, truncate or replace a file -- the system calls,
# the C and C++ library's, those of the libraries it links, and the platform layer's calls that
# move a file -- and fails on one that no row names, so a new way of writing cannot bypass the
# writer unnoticed; a row whose call is gone fails it too. The in-place writers that were removed
# (WriteWholeFile, CreateForWrite) fail it wherever they come back. It ends by naming every file
# that writes through the writer.
#   cmake -DROOT=<source folder> -P writers-listed.cmake
cmake_policy(SET CMP0057 NEW)

# file | the way | why it is sound
set(_table
  # The writer itself.
  "platform/files.cpp|O_CREAT|the writer: its temporary, made new (O_EXCL) and never through a link (O_NOFOLLOW)"
  "platform/files.cpp|O_WRONLY|the writer: its temporary, made new"
  "platform/files.cpp|renameat(|the writer: the temporary, synced, goes over its target in one step. RenameWhereFree: a whole file moved to a free name, never replacing one (RENAME_NOREPLACE)"
  "platform/files.cpp|rename(|Rename: moves a whole file under another name (a refused store file kept aside), no bytes written"
  "platform/files.cpp|Rename(|defines Rename (above)"
  "platform/files.h|Rename(|declares Rename (above)"
  "platform/files.cpp|symlinkat(|CopyTree: a link of the copied tree is made again as a link, no bytes written"
  "platform/files.cpp|::link(|RenameWhereFree, where the file system has no renameat2: a whole file moved to a free name (a refused store file kept aside), never replacing one, no bytes written"
  # Not the player's files.
  "platform/namedobjects.cpp|O_CREAT|named locks and shared memory in the private runtime folder: nothing of the player's, nothing read back after a crash"
  "platform/namedobjects.cpp|O_RDWR|named locks and shared memory in the private runtime folder"
  "platform/namedobjects.cpp|ftruncate(|the size of a new shared memory block, mapped, never a file that was read"
)

# The way | the pattern that finds it (in code, comments taken out).
set(_ways
  "O_CREAT|O_CREAT"
  "O_TRUNC|O_TRUNC"
  "O_WRONLY|O_WRONLY"
  "O_RDWR|O_RDWR"
  "O_APPEND|O_APPEND"
  "O_TMPFILE|O_TMPFILE"
  "creat(|[^A-Za-z0-9_]creat[ \t]*\\("
  "fstream|[^A-Za-z0-9_]o?fstream[^A-Za-z0-9_]|[^A-Za-z0-9_]filebuf[^A-Za-z0-9_]"
  "rename(|[^A-Za-z0-9_]rename[ \t]*\\("
  "renameat(|[^A-Za-z0-9_]renameat2?[ \t]*\\("
  "::link(|::link[ \t]*\\("
  "linkat(|[^A-Za-z0-9_]linkat[ \t]*\\("
  "symlink(|[^A-Za-z0-9_]symlink[ \t]*\\("
  "symlinkat(|[^A-Za-z0-9_]symlinkat[ \t]*\\("
  "truncate(|[^A-Za-z0-9_]truncate(64)?[ \t]*\\("
  "ftruncate(|[^A-Za-z0-9_]ftruncate(64)?[ \t]*\\("
  "mkstemp(|[^A-Za-z0-9_]mks?o?stemps?[ \t]*\\("
  "tmpfile(|[^A-Za-z0-9_]tmpfile(64)?[ \t]*\\(|[^A-Za-z0-9_]tmpnam[ \t]*\\("
  "mkfifo(|[^A-Za-z0-9_]mkfifo(at)?[ \t]*\\("
  "mknod(|[^A-Za-z0-9_]mknod(at)?[ \t]*\\("
  "copy_file_range(|[^A-Za-z0-9_]copy_file_range[ \t]*\\("
  "sendfile(|[^A-Za-z0-9_]sendfile(64)?[ \t]*\\("
  "png_init_io(|png_init_io[ \t]*\\("
  "SDL file|SDL_RWFromFile[ \t]*\\(|SDL_RWFromFP[ \t]*\\(|SDL_SaveBMP|IMG_Save"
  "library file writer|stbi_write_|TIFFOpen[ \t]*\\(|gzopen[ \t]*\\(|sf_open[ \t]*\\(|BZ2_bzopen"
  "Rename(|[^A-Za-z0-9_]Rename[ \t]*\\("
  "WriteWholeFile(|[^A-Za-z0-9_]WriteWholeFile[ \t]*\\("
  "CreateForWrite(|[^A-Za-z0-9_]CreateN?e?w?ForWrite[ \t]*\\("
)
# fopen and its kin write when their mode does; they are checked call by call.
set(_open_calls "[^A-Za-z0-9_](fopen|fopen64|freopen|fdopen|popen)[ \t]*\\([^@]*")
# What writes through the writer: named at the end.
set(_through "WriteWholeFileSafely[ \t]*\\(|CSafeFile|CSafeBatch|WriteSaveFile[ \t]*\\(|[sS]aveData->Save[ \t]*\\(|CopyFile[ \t]*\\(|CopyFolderTree[ \t]*\\(")

set(_sources "")
foreach(_folder platform foundation app adv archive cg debug exfile graphengine libraries movie partsengine plovengine
    shell sound vm demo)
  file(GLOB_RECURSE _found RELATIVE ${ROOT} ${ROOT}/${_folder}/*.cpp ${ROOT}/${_folder}/*.cc ${ROOT}/${_folder}/*.c
    ${ROOT}/${_folder}/*.h ${ROOT}/${_folder}/*.hpp)
  list(APPEND _sources ${_found})
endforeach()
list(SORT _sources)

set(_listed "")
foreach(_row IN LISTS _table)
  string(REPLACE "|" ";" _row "${_row}")
  list(GET _row 0 _file)
  list(GET _row 1 _way)
  list(APPEND _listed "${_file}|${_way}")
endforeach()

set(_failed "")
set(_found "")
set(_through_files "")
foreach(_file IN LISTS _sources)
  file(READ ${ROOT}/${_file} _text)
  # Comments say "rename" and "fopen" in words; only code counts.
  string(REGEX REPLACE "//[^\n]*" "" _text "${_text}")
  string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" "" _text "${_text}")
  # A semicolon is CMake's list separator: the text is searched as one string, each statement's
  # end marked with a "@" instead.
  string(REPLACE ";" "@" _text "${_text}")
  set(_here "")
  foreach(_entry IN LISTS _ways)
    string(FIND "${_entry}" "|" _bar)
    string(SUBSTRING "${_entry}" 0 ${_bar} _way)
    math(EXPR _bar "${_bar} + 1")
    string(SUBSTRING "${_entry}" ${_bar} -1 _pattern)
    string(REGEX MATCH "${_pattern}" _hit "${_text}")
    if(_hit)
      list(APPEND _here "${_way}")
    endif()
  endforeach()
  # A file opened by the C library with a mode that writes ("w", "a", "+"), or one not spelled out.
  string(REGEX MATCHALL "${_open_calls}" _opens "${_text}")
  foreach(_call IN LISTS _opens)
    string(REGEX MATCH "\"[rb]+\"[ \t\n]*\\)" _reads "${_call}")
    if(NOT _reads)
      list(APPEND _here "fopen(")
      break()
    endif()
  endforeach()
  foreach(_way IN LISTS _here)
    list(APPEND _found "${_file}|${_way}")
    if(NOT "${_file}|${_way}" IN_LIST _listed)
      string(APPEND _failed "  ${_file} creates, truncates or replaces a file with `${_way}` outside the writer: write it "
        "through platform::files::CSafeFile / WriteWholeFileSafely (filesystem::WriteWholeFileSafely, "
        "savedata::WriteSaveFile), or give it a row that says why it is sound\n")
    endif()
  endforeach()
  string(REGEX MATCH "${_through}" _uses "${_text}")
  if(_uses AND NOT _file MATCHES "^platform/files\\.")
    list(APPEND _through_files "${_file}")
  endif()
endforeach()
foreach(_entry IN LISTS _listed)
  if(NOT _entry IN_LIST _found)
    string(APPEND _failed "  ${_entry}: listed, but the file no longer writes so (drop its row)\n")
  endif()
endforeach()
if(_failed)
  message(FATAL_ERROR "ways of writing a file outside the one writer:\n${_failed}")
endif()
string(REPLACE ";" "\n  " _named "${_through_files}")
message(STATUS "every file is written through the one writer (platform/files.cpp); the others listed are sound. "
  "Writing through it:\n  ${_named}")

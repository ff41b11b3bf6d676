# The threads of the end of the process -- the signal's watch, the --timeout watch, the backstop,
# the walks of the stores on threads of their own, a desktop lost on another thread -- wait on
# nothing the game's own threads may hold for long, and on nobody outside the process. Every lock
# they take and every call that may block, in the code they run, is listed here with its bound.
# The functions are read from the sources: a new lock or blocking call in one of them changes its
# count and fails this check until its row says how it is bounded; a function that is gone fails
# it too.
#   cmake -DROOT=<source folder> -P endthreads-listed.cmake

# file | function (its definition) | call | times | its bound
set(_table
  # The signal's watch.
  "shell/mainsystem/signalwatch.cpp|CSignalWatch::Done|lock_guard|1|the watch's own lock, which the run's end holds only to set m_done"
  "shell/mainsystem/signalwatch.cpp|CSignalWatch::Watch|WaitForTerminationSignal(|1|the watch's idle wait: a signal or the run's end wakes it"
  "shell/mainsystem/signalwatch.cpp|CSignalWatch::Watch|WaitForTerminationRepeat(|1|the grace's rest, or idle once the end is asked for"
  "shell/mainsystem/signalwatch.cpp|CSignalWatch::Watch|WriteStoresAndEnd(|1|the second signal's walk: each store within its bound (below), then at once"
  "shell/mainsystem/signalwatch.cpp|CSignalWatch::Watch|RequestEnd(|1|the end's own state lock, held only for its flags, the line goes with the request"
  "platform/termination.cpp|WaitForArrival|sem_clockwait(|1|the caller's time, to the millisecond"
  "platform/termination.cpp|EndBySignal|raise(|1|ends the process"
  # The --timeout watch.
  "shell/mainsystem/playback.cpp|Watch|unique_lock|1|the watch's own lock, which the run's end holds only to set m_done"
  "shell/mainsystem/playback.cpp|Watch|.wait_for(|2|250 ms steps, then 10 s for the script to stop"
  "shell/mainsystem/playback.cpp|Watch|RequestEndAsClose(|1|two flags and an eventfd write"
  "shell/mainsystem/playback.cpp|Watch|ConsoleWriteAtOnce(|1|no lock, at most 100 ms for the reader"
  "shell/mainsystem/playback.cpp|Watch|RequestEnd(|1|the end's own state lock, held only for its flags, the line goes with the request"
  # A desktop lost on a thread of its own.
  "shell/mainsystem/fatalexit.cpp|TellDesktopLost|TraceOutputLineAtOnce(|1|no lock, at most 100 ms for each reader"
  "shell/mainsystem/fatalexit.cpp|TellDesktopLost|ErrorWriteAtOnce(|1|no lock, at most 100 ms for the reader"
  "shell/mainsystem/fatalexit.cpp|EndAtDesktopLoss|RequestEnd(|1|the end's own state lock, held only for its flags"
  # The end's state, the backstop and the second walk.
  "foundation/thread/fatalend.cpp|RequestEnd|unique_lock|1|the end's own state lock: held only for its flags, never across a wait or a line"
  "foundation/thread/fatalend.cpp|RequestEnd|EndProcessNow(|1|no end installed: ends the process (its line written at once first)"
  "foundation/thread/fatalend.cpp|Backstop|unique_lock|1|the end's own state lock, let go while the backstop waits and before it walks"
  "foundation/thread/fatalend.cpp|Backstop|.wait(|1|the backstop's idle wait: armed by a handed-over end"
  "foundation/thread/fatalend.cpp|Backstop|.wait_for(|1|the backstop's time (10 s)"
  "foundation/thread/fatalend.cpp|Backstop|WalkWithin(|1|each step of the walk within its bound (below)"
  "foundation/thread/fatalend.cpp|Backstop|ErrorWriteAtOnce(|1|no lock, at most 100 ms for the reader"
  "foundation/thread/fatalend.cpp|Backstop|EndProcessAtOnce(|1|ends the process"
  "foundation/thread/fatalend.cpp|WriteStoresAndEnd|WalkWithin(|1|each step of the walk within its bound (below)"
  "foundation/thread/fatalend.cpp|WriteStoresAndEnd|ErrorWriteAtOnce(|1|no lock, at most 100 ms for the reader"
  "foundation/thread/fatalend.cpp|WriteStoresAndEnd|EndProcessAtOnce(|1|ends the process (should the end given not)"
  "foundation/thread/fatalend.cpp|WalkWithin|SaveAllWithin(|1|the walk, on a thread of its own that may be given up"
  "foundation/thread/fatalend.cpp|WalkWithin|lock_guard|1|the walk's own state, held to hand its account over"
  "foundation/thread/fatalend.cpp|WalkWithin|unique_lock|1|the walk's own state, let go while waiting"
  "foundation/thread/fatalend.cpp|WalkWithin|.wait_for(|1|200 ms steps until the walk's step in hand outruns its bound (giveUpAtMs)"
  "foundation/thread/fatalend.cpp|TellWhy|TraceOutputLineAtOnce(|1|no lock, at most 100 ms for each reader"
  "foundation/thread/fatalend.cpp|TellWhy|ErrorWriteAtOnce(|1|no lock, at most 100 ms for the reader"
  # The walk of the stores.
  "foundation/shellapi/endstores.cpp|Walk|unique_lock|2|the list's lock, held only for steps along the list, never across a write, then a store's own, held only while it changes"
  "foundation/shellapi/endstores.cpp|Walk|try_lock_until(|2|the walk's bound, for the list and for each store's change under way"
  "foundation/shellapi/endstores.cpp|Walk|.lock()|2|the list's lock again after a store's write, and between the waits for another walk's stores: held only for steps along the list"
  "foundation/shellapi/endstores.cpp|Walk|m_save(|1|a store's write: given up from outside past kStoreWriteBoundMs (WalkWithin)"
  "foundation/shellapi/endstores.cpp|Walk|Sleep(|1|2 ms steps while another walk's store is under way, each within kStoreWriteBoundMs of its start"
  "foundation/shellapi/endstores.h|try_lock_until|try_lock(|1|no wait at all"
  "foundation/shellapi/endstores.h|try_lock_until|Sleep(|1|1 ms steps up to the caller's deadline"
  # The lines of the end's threads: straight to the stream, without a lock.
  "foundation/common/trace.cpp|TraceOutputLineAtOnce|DebuggerWriteAtOnce(|1|no lock, at most 100 ms for the reader"
  "foundation/common/trace.cpp|TraceOutputLineAtOnce|ConsoleWriteAtOnce(|1|no lock, at most 100 ms for the reader"
  "platform/console.cpp|WriteAtOnce|WriteUntil(|1|at most 100 ms (none on a stream found stalled)"
  "platform/console.cpp|WriteUntil|poll(|1|the caller's deadline, a second at a time"
  "platform/console.cpp|WriteSome|write(|3|a description that never blocks (a pipe or terminal opened with O_NONBLOCK), a file on disk, or a pipe polled for room first and given one piece it takes whole"
  "platform/console.cpp|WriteSome|send(|1|MSG_DONTWAIT"
  "platform/console.cpp|WriteSome|poll(|1|no wait at all (a zero timeout)"
  "platform/console.cpp|WithoutSigpipe|sigtimedwait(|1|no wait at all (a zero timeout)"
  "platform/console.cpp|Describe|open(|1|O_NONBLOCK: a FIFO without a reader answers at once"
)
# The calls that take a lock or may wait: any new one in a listed function needs a row.
set(_calls "lock_guard" "unique_lock" "scoped_lock" ".lock()" "try_lock_until(" "try_lock(" ".wait(" ".wait_for("
  ".wait_until(" "sem_wait(" "sem_timedwait(" "sem_clockwait(" "poll(" "write(" "send(" "fwrite(" "fflush(" "Sleep("
  "sleep_for(" ".join(" "open(" "pause(" "sigtimedwait(" "raise(" "TraceOutput(" "TraceOutputLine("
  "TraceOutputLineAtOnce(" "ConsoleWrite(" "ErrorWrite(" "DebuggerWrite(" "ConsoleWriteAtOnce(" "ErrorWriteAtOnce("
  "DebuggerWriteAtOnce(" "SendToIDEWindow(" "usernotice::" "EndProcessNow(" "EndProcessAtOnce(" "RequestEnd("
  "RequestEndAsClose(" "WriteStoresAndEnd(" "WalkWithin(" "WaitForTerminationSignal(" "WaitForTerminationRepeat("
  "m_save(" "WriteUntil(" "SaveAll(" "SaveAllWithin(")

# The body of the definition of FUNCTION in TEXT (its braces matched), into OUT; empty when none.
function(_body text function out)
  string(REPLACE "::" "::" _name "${function}")
  string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" _name "${_name}")
  # A definition: the name, its parameters, and a brace before any semicolon.
  string(REGEX MATCH "(^|[ \t\n*&])${_name}\\([^;{]*\\)[^;{]*{" _head "${text}")
  if(NOT _head)
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  string(FIND "${text}" "${_head}" _at)
  string(LENGTH "${_head}" _n)
  math(EXPR _at "${_at} + ${_n}")
  string(SUBSTRING "${text}" ${_at} -1 _rest)
  set(_depth 1)
  set(_pos 0)
  string(LENGTH "${_rest}" _size)
  while(_depth GREATER 0 AND _pos LESS _size)
    string(SUBSTRING "${_rest}" ${_pos} 1 _c)
    if(_c STREQUAL "{")
      math(EXPR _depth "${_depth} + 1")
    elseif(_c STREQUAL "}")
      math(EXPR _depth "${_depth} - 1")
    endif()
    math(EXPR _pos "${_pos} + 1")
  endwhile()
  string(SUBSTRING "${_rest}" 0 ${_pos} _b)
  set(${out} "${_b}" PARENT_SCOPE)
endfunction()

# How often CALL stands in TEXT, as code (a name ending so, like "ErrorWriteAtOnce(" for "write(",
# is another call).
function(_count text call out)
  string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" _pattern "${call}")
  if(call MATCHES "^[A-Za-z_]")
    set(_pattern "(^|[^A-Za-z0-9_])${_pattern}")
  endif()
  string(REGEX MATCHALL "${_pattern}" _hits "${text}")
  list(LENGTH _hits _n)
  set(${out} ${_n} PARENT_SCOPE)
endfunction()

set(_failed "")
set(_functions "")
foreach(_row IN LISTS _table)
  string(REPLACE "|" ";" _row "${_row}")
  list(GET _row 0 _file)
  list(GET _row 1 _function)
  list(APPEND _functions "${_file}|${_function}")
endforeach()
list(REMOVE_DUPLICATES _functions)
foreach(_entry IN LISTS _functions)
  string(REPLACE "|" ";" _entry "${_entry}")
  list(GET _entry 0 _file)
  list(GET _entry 1 _function)
  if(NOT EXISTS ${ROOT}/${_file})
    string(APPEND _failed "  ${_file}: listed, but there is no such file\n")
    continue()
  endif()
  file(READ ${ROOT}/${_file} _text)
  # Comments say "wait(" in words; only code counts.
  string(REGEX REPLACE "//[^\n]*" "" _text "${_text}")
  _body("${_text}" "${_function}" _code)
  if(_code STREQUAL "")
    string(APPEND _failed "  ${_file}: ${_function} is listed, but no longer defined there\n")
    continue()
  endif()
  foreach(_call IN LISTS _calls)
    _count("${_code}" "${_call}" _found)
    set(_listed 0)
    foreach(_row IN LISTS _table)
      string(REPLACE "|" ";" _row "${_row}")
      list(GET _row 0 _f)
      list(GET _row 1 _fn)
      list(GET _row 2 _c)
      list(GET _row 3 _times)
      if(_f STREQUAL _file AND _fn STREQUAL _function AND _c STREQUAL _call)
        set(_listed ${_times})
      endif()
    endforeach()
    if(NOT _found EQUAL _listed)
      string(APPEND _failed "  ${_file}: ${_function} makes ${_found} call(s) of ${_call}, listed ${_listed}: say in a row "
        "how each is bounded (a lock held only for steps, a time, no wait at all)\n")
    endif()
  endforeach()
endforeach()
if(_failed)
  message(FATAL_ERROR "the locks and waits of the end's threads and this list differ:\n${_failed}")
endif()
message(STATUS "every lock and wait of the end's threads is listed with its bound")

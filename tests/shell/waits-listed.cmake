# Every place the program can wait is listed here with why it does not hold the end of the process
# back: it takes the end (a wait of the main thread that gives way when the end is pending,
# platform/termination.h), it is bounded by a short time or by work already under way, or it runs
# on another thread. A new wait that is in no row fails this check, so that one cannot be added
# without saying how the end gets past it.
#   cmake -DROOT=<source folder> -P waits-listed.cmake
cmake_policy(SET CMP0057 NEW)

# file | the waiting call | why the end gets past it
set(_table
  # Taking the end.
  "platform/noticebox.cpp|SDL_WaitEventTimeout(|takes the end: the notice box closes as cancelled within a pass"
  "platform/messagebox.cpp|.wait_for(|takes the end: the caller stops waiting for SDL's box"
  "platform/process.cpp|poll(|takes the end: a program run for a dialog is ended"
  "platform/process.cpp|waitpid(|takes the end: reaps a program that was ended or ended by itself"
  "platform/termination.cpp|SleepUnlessEndPending(|takes the end: the sleep that gives way to it"
  "platform/termination.cpp|poll(|takes the end: the sleep that gives way to it"
  "foundation/thread/processwait.cpp|SleepUnlessEndPending(|takes the end"
  "foundation/thread/processwait.cpp|WaitForProcessExit(|takes the end: the -P switch's wait"
  "foundation/thread/thread.cpp|WaitForProcessExit(|takes the end"
  "shell/mainsystem/mainsystem.cpp|WaitForProcessExit(|takes the end: the -P switch's wait"
  "libraries/system/system.cpp|SleepUnlessEndPending(|takes the end: the script's own sleep"
  "shell/mainwindow/mainwindow.cpp|SleepUnlessEndPending(|takes the end: a stopped machine's frame"
  "vm/vm.cpp|WaitForToolLinks(|bounded: 5 ms between the pumps of a machine the debugger holds (the pump takes the end)"
  # Bounded.
  "foundation/thread/thread.cpp|.Wait(|bounded: 10 ms between the pumps of a process wait"
  "foundation/thread/thread.cpp|platform::Sleep(|bounded: the caller's own short sleeps"
  "shell/mainwindow/mainwindow.cpp|platform::Sleep(|bounded: 200 ms around a full-screen switch"
  "graphengine/quabbit/spriteengine.cpp|thread::Sleep(|bounded: the rest of one frame's budget"
  "graphengine/quabbit/spriteengine.cpp|.Wait(|bounded: the rest of one frame's budget"
  "graphengine/device/tiles.cpp|.wait(|bounded: the render workers' share of one frame"
  "plovengine/scene/instance.cpp|WaitForLoader(|bounded: a 3-D load already under way"
  "plovengine/scene/instanceview.cpp|WaitForJobs(|bounded: the view's jobs already under way"
  "plovengine/scene/instanceviewparticles.cpp|WaitForJobs(|bounded: the view's jobs already under way"
  "plovengine/scene/motionview.cpp|WaitForJobs(|bounded: the view's jobs already under way"
  "foundation/thread/jobthread.cpp|.Wait(|bounded: the job under way, when the job thread stops"
  "libraries/httpdownloader/httpdownloader.cpp|.Wait(|bounded: the download's stall limit, when it stops"
  "sound/channel/soundchannel.cpp|.Wait(|bounded: 5 s for a fade to stop, and the fade thread's own steps"
  "sound/output/bufferthread.cpp|.Wait(|bounded: a buffer thread's stop"
  "sound/output/directmusicbuffer.cpp|.Wait(|bounded: 5 s for a streaming thread to stop"
  "sound/output/directsoundbuffer.cpp|.Wait(|bounded: 5 s for a streaming thread to stop"
  "platform/toollink.cpp|WaitForToolLinks(|bounded: the caller's timeout"
  "platform/toollink.cpp|poll(|bounded: the caller's timeout"
  "platform/toollink.cpp|sleep_for(|bounded: the caller's timeout"
  "platform/namedobjects.cpp|poll(|bounded: no wait at all (a zero timeout)"
  "platform/console.cpp|poll(|bounded: a write waits for its reader at most 2 s (the end's lines 100 ms)"
  "platform/window_sdl.cpp|poll(|bounded: no wait at all (a zero timeout: has the desktop's socket hung up)"
  "platform/clock.cpp|sleep_for(|bounded: the system clock's sleep, for the time asked"
  "platform/event.cpp|.wait(|bounded or another thread: an event's wait, as its caller's"
  "platform/event.cpp|.wait_until(|bounded or another thread: an event's wait, as its caller's"
  "platform/thread.cpp|.wait(|bounded or another thread: a thread's join, as its caller's"
  "platform/thread.cpp|.wait_for(|bounded or another thread: a thread's join, as its caller's"
  "platform/thread.cpp|poll(|bounded: a process's wait, as its caller's"
  "platform/thread.cpp|sleep_for(|bounded: a process's wait, as its caller's"
  # Other threads.
  "foundation/thread/fatalend.cpp|.wait(|another thread: the backstop"
  "foundation/thread/fatalend.cpp|.wait_for(|another thread: the backstop"
  "foundation/thread/jobthread.cpp|.wait_for(|takes the end: WaitIdle and Cancel look for a handed-over end every 50 ms while the job thread works"
  "movie/player.cpp|.Wait(|another thread: the movie decoder"
  "platform/audio.cpp|.wait_for(|another thread: the audio output"
  "sound/channel/soundchannel.cpp|thread::Sleep(|another thread: a fade's steps"
  "sound/output/directsoundbuffer.cpp|.wait(|another thread: a buffer's streaming"
  "shell/mainsystem/playback.cpp|.wait_for(|another thread: the --timeout watch"
  "shell/mainsystem/signalwatch.cpp|WaitForTerminationSignal(|another thread: the signal watch"
  "platform/termination.cpp|WaitForTerminationSignal(|another thread: the signal watch"
  "platform/termination.cpp|sem_clockwait(|another thread: the signal watch"
  "platform/window_sdl.cpp|pause(|another thread: one that found the desktop gone waits for the main thread's end"
)
set(_calls "sleep_for(" "SDL_WaitEvent(" "SDL_WaitEventTimeout(" "SDL_Delay(" "waitpid(" "sem_wait(" "sem_timedwait("
  "sem_clockwait(" "poll(" ".wait(" ".wait_for(" ".wait_until(" "platform::Sleep(" "thread::Sleep(" ".Wait("
  "WaitForProcessExit(" "WaitForToolLinks(" "WaitForJobs(" "WaitForLoader(" "SleepUnlessEndPending("
  "WaitForTerminationSignal(" "XIfEvent(" "XNextEvent(" "XPeekIfEvent(" "pause(")

file(GLOB_RECURSE _sources RELATIVE ${ROOT}
  ${ROOT}/platform/*.cpp ${ROOT}/foundation/*.cpp ${ROOT}/adv/*.cpp ${ROOT}/archive/*.cpp ${ROOT}/cg/*.cpp
  ${ROOT}/debug/*.cpp ${ROOT}/exfile/*.cpp ${ROOT}/graphengine/*.cpp ${ROOT}/libraries/*.cpp ${ROOT}/movie/*.cpp
  ${ROOT}/partsengine/*.cpp ${ROOT}/plovengine/*.cpp ${ROOT}/shell/*.cpp ${ROOT}/sound/*.cpp ${ROOT}/vm/*.cpp
  ${ROOT}/app/*.cpp)
set(_listed "")
foreach(_row IN LISTS _table)
  string(REPLACE "|" ";" _row "${_row}")
  list(GET _row 0 _file)
  list(GET _row 1 _call)
  list(APPEND _listed "${_file}|${_call}")
endforeach()
set(_failed "")
set(_found "")
foreach(_file IN LISTS _sources)
  file(READ ${ROOT}/${_file} _text)
  # Comments say "wait(" in words; only code counts.
  string(REGEX REPLACE "//[^\n]*" "" _text "${_text}")
  foreach(_call IN LISTS _calls)
    string(FIND "${_text}" "${_call}" _at)
    if(_at EQUAL -1)
      continue()
    endif()
    # poll( and pause( inside another name (a "Poll(" of our own, a CPU's "_mm_pause(") are not
    # the system calls.
    if(_call STREQUAL "poll(" OR _call STREQUAL "pause(")
      string(REPLACE "(" "\\(" _pattern "${_call}")
      string(REGEX MATCH "[^A-Za-z_]${_pattern}" _real "${_text}")
      if(NOT _real)
        continue()
      endif()
    endif()
    list(APPEND _found "${_file}|${_call}")
    if(NOT "${_file}|${_call}" IN_LIST _listed)
      string(APPEND _failed "  ${_file} waits (${_call}) in a way no row of this check names: say how the end "
        "gets past it (takes the end, bounded, or another thread)\n")
    endif()
  endforeach()
endforeach()
foreach(_entry IN LISTS _listed)
  if(NOT _entry IN_LIST _found)
    string(APPEND _failed "  ${_entry}: listed, but the file no longer waits so (drop its row)\n")
  endif()
endforeach()
if(_failed)
  message(FATAL_ERROR "the program's waits and this list differ:\n${_failed}")
endif()
message(STATUS "every wait of the program is listed")

// Starting other programs: always from an argument vector, never through a shell, so no text a
// caller passes can change what runs.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Starts argv[0] with argv[1..] as its arguments and returns at once; the child is reaped in the
// background. A program name without '/' is searched on PATH. The child inherits the
// environment, the current folder, standard output and standard error; its standard input is
// /dev/null. False when argv is empty, an element holds a NUL, or the program cannot be started.
// On the headless backend nothing is started (false, with a line on the debugger channel)
// unless a hook is installed.
bool StartProgram(const std::vector<std::string>& argv);

// Starts argv like StartProgram, on either backend and without the hook, handing the child `fd`
// as its descriptor 3 and closing every descriptor above it. For the debugging tools' links.
bool StartProgramWithDescriptor(const std::vector<std::string>& argv, int fd);

// Runs argv like StartProgram (on either backend) and waits for it to end, keeping the first
// `maxOutput` bytes of its standard output. While it waits, the calling thread's window messages
// keep moving (PumpOneMessage). exitStatus is the program's exit code, or -1 when a signal ended
// it. The end of the process on its way (termination.h) ends the program with SIGTERM and
// answers with no output and -1. False when it cannot be started.
bool RunProgram(const std::vector<std::string>& argv, std::string& output, int& exitStatus,
                size_t maxOutput = 64 * 1024);

// The path of an executable file named `name` in a folder of PATH; false when there is none.
bool FindProgram(std::string_view name, std::string& path);

// Ends the process at once with the status: standard output and error are flushed, and nothing
// else runs (no destructors, no exit handlers, no wait for other threads), so a process whose
// threads are in an unknown state cannot hang or crash on its way out.
[[noreturn]] void EndProcessNow(int status);
// The same without the flush: for a thread that cannot know what the others hold, a lock of the
// standard streams among them.
[[noreturn]] void EndProcessAtOnce(int status);

// Tests: while a hook is installed, StartProgram hands the vector to it instead of starting
// anything (on either backend) and returns its answer. An empty function removes it.
using StartProgramHook = std::function<bool(const std::vector<std::string>& argv)>;
void SetStartProgramHook(StartProgramHook hook);

}  // namespace platform

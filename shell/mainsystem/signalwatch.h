// The end a signal asks for, kept from waiting on a script that never pumps. SIGTERM, SIGINT and
// SIGHUP reach the game through the window's pump (platform/termination.h), which ends it as a
// close does; a script busy in a loop that takes no frame never gets there, and `timeout`, a
// service manager or a logout follow the one signal with SIGKILL, which writes nothing. Past a
// grace after the signal, the watch has the main thread end the game where the script next moves
// control, or at its pump (fatalend::RequestEnd), writing what a close writes, with exit status
// kExitSignalUnheeded. Should the same signal come again, the watch writes every store it can
// within about a second and the process ends as the signal's default does.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace mainsystem {

// How long a script may keep a signal waiting.
inline constexpr uint32_t kSignalGraceMs = 5000;
// The same signal twice: how long the end may take for the stores before the process ends.
inline constexpr uint32_t kRepeatBoundMs = 1000;

class CSignalWatch {
public:
    // Watches from now until destroyed (the run is over) or the close begins. `program` starts its
    // line on standard error.
    explicit CSignalWatch(std::string program, uint32_t graceMs = kSignalGraceMs);
    ~CSignalWatch();
    CSignalWatch(const CSignalWatch&) = delete;
    CSignalWatch& operator=(const CSignalWatch&) = delete;

private:
    void Watch();
    bool Done();

    const std::string m_program;
    const uint32_t m_graceMs;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_done = false;
    std::thread m_thread;
};

// The window's end of the game begins to write what a close writes: a signal has nothing left to
// wait for (a close that hangs there is the second signal's to end).
void NoteClosing();

}  // namespace mainsystem

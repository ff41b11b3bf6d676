// The end a signal asks for, kept from waiting on a script that never pumps. SIGTERM, SIGINT and
// SIGHUP reach the game through the window's pump (platform/termination.h), which ends it as a
// close does; a script busy in a loop that takes no frame never gets there, and `timeout`, a
// service manager or a logout follow the one signal with SIGKILL, which writes nothing. Past a
// grace after the signal, the watch has the main thread end the game where the script next moves
// control, or at its pump (fatalend::RequestEnd), writing what a close writes, with exit status
// kExitSignalUnheeded.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace mainsystem {

// How long a script may keep a signal waiting.
inline constexpr uint32_t kSignalGraceMs = 5000;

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

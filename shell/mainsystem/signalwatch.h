// The end a signal asks for, kept from waiting on a script that never pumps. SIGTERM, SIGINT and
// SIGHUP reach the game through the window's pump (platform/termination.h), which ends it as a
// close does; a script busy in a loop that takes no frame never gets there, and `timeout`, a
// service manager or a logout follow the one signal with SIGKILL, which writes nothing. Past a
// grace after the signal, the watch has the main thread end the game where the script next moves
// control, or at its pump (fatalend::RequestEnd), writing what a close writes, with exit status
// kExitSignalUnheeded. Should the same signal come again, the watch finishes the end from its own
// thread: it writes every store the end under way has not reached (a second walk beside the
// close's, each store written once), waits for those the close is writing, each within its bound,
// and the process ends as the signal's default does. A third signal changes nothing. Nothing the
// watch does waits on a lock the game's threads may hold or on a reader of its lines.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace mainsystem {

// How long a script may keep a signal waiting.
inline constexpr uint32_t kSignalGraceMs = 5000;
// The same signal twice: how long the watch's walk waits for the stores' changes under way (each
// store's write has its own bound, endstore::kStoreWriteBoundMs).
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
    std::mutex m_lock;  // held only to read or set m_done
    bool m_done = false;
    std::thread m_thread;
};

// The window's end of the game begins to write what a close writes: a signal has nothing left to
// wait for (a close that hangs there is the second signal's to finish).
void NoteClosing();

}  // namespace mainsystem

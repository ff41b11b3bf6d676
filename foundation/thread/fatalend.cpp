#include "foundation/thread/fatalend.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "foundation/common/codepage.h"
#include "foundation/common/trace.h"
#include "foundation/shellapi/usernotice.h"
#include "platform/console.h"
#include "platform/process.h"
#include "platform/thread.h"

namespace fatalend {
namespace {

struct SState {
    std::mutex lock;
    std::condition_variable changed;
    EndHook hook = nullptr;
    std::thread::id mainThread;
    uint32_t backstopMs = kDefaultBackstopMs;
    bool recorded = false;    // the first escape is in `first`
    bool handedOver = false;  // another thread left the end to the main thread
    bool ending = false;      // the main thread runs the end
    bool disarmed = false;    // the backstop has nothing left to do
    SEscape first;
    std::unique_ptr<platform::Thread> backstop;
};

// Never destroyed: a thread may still report while the process ends.
SState& State() {
    static SState* state = new SState;
    return *state;
}

std::string Status() { return std::to_string(kExitStatus); }

// The exception being handled; `outOfMemory` tells the notice to say so.
std::string Describe(bool& outOfMemory) {
    outOfMemory = false;
    if (!std::current_exception()) return "no exception";
    try {
        throw;
    } catch (const std::bad_alloc&) {
        outOfMemory = true;
        return "std::bad_alloc";
    } catch (const std::exception& e) {
        const char* what = e.what();
        return what && *what ? what : "std::exception";
    } catch (...) {
        return "an exception of unknown type";
    }
}

SEscape MakeEscape(std::string_view where) {
    SEscape escape;
    try {
        bool outOfMemory = false;
        escape.what = Describe(outOfMemory);
        escape.where = std::string(where);
        escape.notice = common::Cp932("予期しないエラーが発生したため、ゲームを終了します\n") +
                        (outOfMemory ? common::Cp932("メモリが足りません\n") : std::string()) + "\n" +
                        common::Cp932("場所 = ") + escape.where + "\n" + common::Cp932("内容 = ") + escape.what;
    } catch (...) {
        // Too short of memory to say more: the fixed words still go out.
        escape.where = "a thread";
        escape.what = "an exception";
        escape.notice.clear();
    }
    return escape;
}

// One line to the trace and one to standard error, whatever the console mode.
void Tell(const std::string& line) {
    try {
        common::TraceOutputLine(line);
    } catch (...) {
    }
    platform::ErrorWrite(line + "\n");
}

[[noreturn]] void EndWithoutHook(const SEscape& escape) {
    try {
        if (!escape.notice.empty()) usernotice::Error(escape.notice);
    } catch (...) {
    }
    platform::EndProcessNow(kExitStatus);
}

// On the main thread: the hook with the first escape. An escape from the hook itself ends the
// process at once.
void RunEnd(SState& s, std::unique_lock<std::mutex>& lock) {
    if (s.ending) {
        lock.unlock();
        Tell("fatal: the end of the game failed as well; the process ends (exit status " + Status() + ")");
        platform::EndProcessNow(kExitStatus);
    }
    s.ending = true;
    s.disarmed = true;
    s.changed.notify_all();
    const EndHook hook = s.hook;
    SEscape escape = s.first;
    lock.unlock();
    hook(escape);
}

uint32_t Backstop() {
    SState& s = State();
    std::unique_lock lock(s.lock);
    if (s.changed.wait_for(lock, std::chrono::milliseconds(s.backstopMs), [&] { return s.disarmed; })) return 0;
    s.ending = true;
    const SEscape escape = s.first;
    const uint32_t waited = s.backstopMs;
    lock.unlock();
    Tell("fatal: the main thread did not end the game within " + std::to_string(waited) +
         " ms; the process ends without writing the system data (exit status " + Status() + ")");
    usernotice::ErrorOnConsole(escape.notice);
    platform::EndProcessNow(kExitStatus);
}

void EscapedFrom(std::string_view where) {
    SState& s = State();
    const SEscape escape = MakeEscape(where);
    std::unique_lock lock(s.lock);
    const bool first = !s.recorded;
    const bool onMain = s.hook && std::this_thread::get_id() == s.mainThread;
    if (first) {
        s.recorded = true;
        try {
            s.first = escape;
        } catch (...) {
        }
    }
    if (!s.hook) {
        lock.unlock();
        Tell("fatal: " + escape.what + " escaped " + escape.where + "; the game ends (exit status " + Status() + ")");
        EndWithoutHook(escape);
    }
    if (!first) {
        lock.unlock();
        Tell("fatal: " + escape.what + " escaped " + escape.where + " as well");
        if (onMain) {
            lock.lock();
            RunEnd(s, lock);
        }
        return;
    }
    if (onMain) {
        lock.unlock();
        Tell("fatal: " + escape.what + " escaped " + escape.where + "; the game ends (exit status " + Status() + ")");
        lock.lock();
        RunEnd(s, lock);
        return;
    }
    s.handedOver = true;
    if (!s.backstop) s.backstop = platform::Thread::Start(&Backstop);
    lock.unlock();
    Tell("fatal: " + escape.what + " escaped " + escape.where + "; the main thread ends the game (exit status " +
         Status() + ")");
}

}  // namespace

void InstallEnd(EndHook hook, uint32_t backstopMs) {
    SState& s = State();
    std::unique_ptr<platform::Thread> backstop;
    {
        std::lock_guard lock(s.lock);
        s.hook = hook;
        s.mainThread = std::this_thread::get_id();
        s.backstopMs = backstopMs;
        if (!hook) {
            s.recorded = s.handedOver = s.ending = false;
            s.first = SEscape();
        }
        s.disarmed = !hook;
        backstop = std::move(s.backstop);
        s.changed.notify_all();
    }
    backstop.reset();  // waits for a disarmed backstop to return
}

std::string DescribeCurrentException() {
    bool outOfMemory = false;
    try {
        return Describe(outOfMemory);
    } catch (...) {
        return "an exception";
    }
}

void Escaped(std::string_view where) {
    try {
        EscapedFrom(where);
    } catch (...) {
        // Not even the report could be made (or the program's end failed): end without it.
        platform::ErrorWrite("fatal: an exception escaped and could not be reported; the process ends\n");
        platform::EndProcessNow(kExitStatus);
    }
}

void EndIfHandedOver() {
    SState& s = State();
    std::unique_lock lock(s.lock);
    if (!s.handedOver || s.ending || !s.hook || std::this_thread::get_id() != s.mainThread) return;
    RunEnd(s, lock);
}

}  // namespace fatalend

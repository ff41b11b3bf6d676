#include "foundation/thread/fatalend.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "foundation/common/codepage.h"
#include "foundation/common/trace.h"
#include "foundation/shellapi/endstores.h"
#include "foundation/shellapi/usernotice.h"
#include "platform/console.h"
#include "platform/process.h"
#include "platform/termination.h"
#include "platform/thread.h"

namespace fatalend {

namespace detail {
std::atomic<bool> g_endWaiting{false};
}  // namespace detail

namespace {

std::atomic<void*> g_reserve{nullptr};

struct SState {
    std::mutex lock;
    std::condition_variable changed;
    EndHook hook = nullptr;
    std::thread::id mainThread;
    uint32_t backstopMs = kDefaultBackstopMs;
    bool recorded = false;    // the first end is in `first`
    bool handedOver = false;  // another thread left the end to the main thread
    bool ending = false;      // the main thread runs the end
    bool disarmed = true;     // the backstop has nothing to wait for
    bool quit = false;        // the backstop returns (InstallEnd(nullptr))
    SEscape first;
    std::unique_ptr<platform::Thread> backstop;
    // Why the end was asked for (RequestEnd), for whoever takes it; the trace's line starts at whyFrom.
    char why[460];
    size_t whySize = 0;
    size_t whyFrom = 0;
};

// Never destroyed: a thread may still report while the process ends.
SState& State() {
    static SState* state = new SState;
    return *state;
}

// A line made in place: the end may run where nothing more can be allocated. Longer text is cut.
class CLine {
public:
    CLine& operator<<(std::string_view text) {
        const size_t n = std::min(text.size(), sizeof(m_text) - 1 - m_size);
        std::memcpy(m_text + m_size, text.data(), n);
        m_size += n;
        return *this;
    }
    CLine& operator<<(long long value) {
        char digits[24];
        size_t n = 0;
        unsigned long long v = value < 0 ? 0ull - static_cast<unsigned long long>(value) : value;
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0);
        if (value < 0) *this << "-";
        while (n > 0) *this << std::string_view(&digits[--n], 1);
        return *this;
    }
    std::string_view View() const { return {m_text, m_size}; }

private:
    char m_text[600];
    size_t m_size = 0;
};

// One line to the trace and one to standard error, whatever the console mode. Standard error is
// written from the line itself; the trace may need memory and goes without it when there is none.
void Tell(CLine& line) {
    try {
        common::TraceOutputLine(line.View());
    } catch (...) {
    }
    line << "\n";
    platform::ErrorWrite(line.View());
}

// The request's line, taken from the state (under its lock) into the caller's buffer.
size_t TakeWhy(SState& s, char (&out)[460], size_t& from) {
    const size_t n = s.whySize;
    std::memcpy(out, s.why, n);
    from = s.whyFrom;
    s.whySize = s.whyFrom = 0;
    return n;
}

// The request's line, at once: to the trace, and with the program's name to standard error.
void TellWhy(const char* why, size_t size, size_t from) {
    if (size == 0) return;
    common::TraceOutputLineAtOnce(std::string_view(why + from, size - from));
    char line[462];
    std::memcpy(line, why, size);
    line[size] = '\n';
    platform::ErrorWriteAtOnce(std::string_view(line, size + 1));
}

// The exception being handled, in a buffer of the caller's; `outOfMemory` tells the notice to say so.
void DescribeInto(char (&out)[256], bool& outOfMemory) {
    outOfMemory = false;
    const char* text = "no exception";
    try {
        if (std::current_exception()) throw;
    } catch (const std::bad_alloc&) {
        outOfMemory = true;
        text = "std::bad_alloc";
    } catch (const std::exception& e) {
        const char* what = e.what();
        text = what && *what ? what : "std::exception";
    } catch (...) {
        text = "an exception of unknown type";
    }
    const size_t n = std::min(std::strlen(text), sizeof(out) - 1);
    std::memcpy(out, text, n);
    out[n] = '\0';
}

SEscape MakeEscape(std::string_view where, const char* what, bool outOfMemory) {
    SEscape escape;
    try {
        escape.what = what;
        escape.where = std::string(where);
        escape.notice = common::Cp932("予期しないエラーが発生したため、ゲームを終了します\n") +
                        (outOfMemory ? common::Cp932("メモリが足りません\n") : std::string()) + "\n" +
                        common::Cp932("場所 = ") + escape.where + "\n" + common::Cp932("内容 = ") + escape.what;
    } catch (...) {
        // Too short of memory even now: the hook still writes, without the notice.
        escape = SEscape();
    }
    return escape;
}

[[noreturn]] void EndWithoutHook(const SEscape& escape) {
    try {
        if (!escape.notice.empty()) usernotice::Error(escape.notice);
    } catch (...) {
    }
    platform::EndProcessNow(escape.status);
}

// On the main thread: the hook with the first end. An escape from the hook itself ends the
// process at once.
void RunEnd(SState& s, std::unique_lock<std::mutex>& lock) {
    if (s.ending) {
        const int status = s.first.status;
        lock.unlock();
        CLine line;
        Tell(line << "fatal: the end of the game failed as well; the process ends (exit status " << status << ")");
        platform::EndProcessNow(status);
    }
    s.ending = true;
    s.disarmed = true;
    detail::g_endWaiting.store(false, std::memory_order_relaxed);
    s.changed.notify_all();
    const EndHook hook = s.hook;
    // Moved, not copied: nothing to allocate on the way to the hook.
    SEscape escape = std::move(s.first);
    s.first.status = escape.status;
    char why[460];
    size_t whyFrom = 0;
    const size_t whySize = TakeWhy(s, why, whyFrom);
    lock.unlock();
    TellWhy(why, whySize, whyFrom);
    hook(escape);
}

constexpr size_t kAccountBytes = 700;

// The walk of the stores on a thread of its own, waited for as long as each of its steps keeps
// within its bound (a lock's wait, a store's write: endstore::SaveAllWithin's giveUpAtMs): a
// store's write that never returns (a lock the stuck main thread holds outside its store, a disk
// that stopped answering) does not keep the process from ending. Its account, or that it did not
// end.
size_t WalkWithin(uint32_t boundMs, char (&account)[kAccountBytes]) {
    struct SWalkState {
        std::mutex lock;
        std::condition_variable done;
        bool finished = false;
        std::atomic<int64_t> giveUpAtMs{0};
        char account[kAccountBytes];
        size_t size = 0;
    };
    // Not freed: a walk that does not return keeps it. One per walk: the backstop's and a second
    // signal's may walk at once.
    SWalkState* state = new (std::nothrow) SWalkState;
    if (!state) {
        // No memory left even now: a state of static storage (a second such walk shares it).
        alignas(SWalkState) static unsigned char spare[sizeof(SWalkState)];
        state = new (spare) SWalkState;
    }
    state->giveUpAtMs.store(endstore::NowMs() + boundMs + 3000);
    auto walk = [](SWalkState* s, uint32_t bound) {
        char text[kAccountBytes];
        const size_t n = endstore::Describe(endstore::SaveAllWithin(bound, &s->giveUpAtMs), text, sizeof text);
        std::lock_guard lock(s->lock);
        std::memcpy(s->account, text, n);
        s->size = n;
        s->finished = true;
        s->done.notify_all();
    };
    try {
        std::thread(walk, state, boundMs).detach();
    } catch (...) {
        walk(state, boundMs);  // no thread to be had: the walk runs here
    }
    std::unique_lock lock(state->lock);
    for (;;) {
        const int64_t left = state->giveUpAtMs.load() - endstore::NowMs();
        if (left <= 0) break;
        if (state->done.wait_for(lock, std::chrono::milliseconds(std::min<int64_t>(left, 200)),
                                 [state] { return state->finished; }))
            break;
    }
    if (!state->finished) {
        static constexpr char kStuck[] =
            "did not finish writing the stores: a store's write did not return within its bound";
        std::memcpy(account, kStuck, sizeof kStuck - 1);
        return sizeof kStuck - 1;
    }
    std::memcpy(account, state->account, state->size);
    return state->size;
}

// Armed by a handed-over end; ends the process without the hook when the main thread does not
// take it in time. Started with the end, so that no thread needs making once memory is gone.
uint32_t Backstop() {
    SState& s = State();
    std::unique_lock lock(s.lock);
    for (;;) {
        s.changed.wait(lock, [&] { return s.quit || !s.disarmed; });
        if (s.quit) return 0;
        const uint32_t waited = s.backstopMs;
        if (s.changed.wait_for(lock, std::chrono::milliseconds(waited), [&] { return s.quit || s.disarmed; })) continue;
        s.ending = true;
        const int status = s.first.status;
        char why[460];
        size_t whyFrom = 0;
        const size_t whySize = TakeWhy(s, why, whyFrom);
        lock.unlock();
        // Each store keeps its own lock only while it changes, so the main thread, wherever it
        // is, holds at most the one it is changing: every other is written from here.
        char account[kAccountBytes];
        const size_t n = WalkWithin(kBackstopBoundMs, account);
        TellWhy(why, whySize, whyFrom);
        // Whatever the main thread holds -- the trace's lock, a stream's, the heap's -- this line
        // and the exit take none of them.
        CLine line;
        line << "fatal: the main thread did not end the game within " << static_cast<long long>(waited)
             << " ms; the process ends without it (exit status " << status << "): it " << std::string_view(account, n)
             << "\n";
        platform::ErrorWriteAtOnce(line.View());
        platform::EndProcessAtOnce(status);
    }
}

}  // namespace

void WriteStoresAndEnd(std::string_view why, uint32_t boundMs, void (*end)(int), int arg) {
    ReleaseReserve();
    char account[kAccountBytes];
    const size_t n = WalkWithin(boundMs, account);
    CLine line;
    line << why << ": the process ends at once; it " << std::string_view(account, n) << "\n";
    platform::ErrorWriteAtOnce(line.View());
    end(arg);
    platform::EndProcessAtOnce(arg);
}

namespace {

// Hands the recorded end to the main thread and arms the backstop; the lock is held.
void HandOver(SState& s, uint32_t backstopMs) {
    s.handedOver = true;
    s.backstopMs = backstopMs;
    s.disarmed = false;
    detail::g_endWaiting.store(true, std::memory_order_relaxed);
    // A modal loop or a wait of the main thread gives way, so that the main thread comes to take it.
    platform::SetEndPending();
    s.changed.notify_all();
}

void EscapedFrom(std::string_view where) {
    SState& s = State();
    char what[256];
    bool outOfMemory = false;
    DescribeInto(what, outOfMemory);
    std::unique_lock lock(s.lock);
    const bool first = !s.recorded;
    const bool onMain = s.hook && std::this_thread::get_id() == s.mainThread;
    CLine line;
    line << "fatal: " << what << " escaped " << where;
    if (first) {
        s.recorded = true;
        s.first = MakeEscape(where, what, outOfMemory);
    }
    if (!s.hook) {
        const SEscape escape = std::move(s.first);
        lock.unlock();
        Tell(line << "; the game ends (exit status " << escape.status << ")");
        EndWithoutHook(escape);
    }
    if (!first) {
        lock.unlock();
        Tell(line << " as well");
        if (onMain) {
            lock.lock();
            RunEnd(s, lock);
        }
        return;
    }
    const int status = s.first.status;
    if (onMain) {
        lock.unlock();
        Tell(line << "; the game ends (exit status " << status << ")");
        lock.lock();
        RunEnd(s, lock);
        return;
    }
    HandOver(s, s.backstopMs);
    lock.unlock();
    Tell(line << "; the main thread ends the game (exit status " << status << ")");
}

}  // namespace

void ReleaseReserve() { std::free(g_reserve.exchange(nullptr)); }

void InstallEnd(EndHook hook, uint32_t backstopMs) {
    SState& s = State();
    std::unique_ptr<platform::Thread> backstop;
    {
        std::lock_guard lock(s.lock);
        s.hook = hook;
        s.mainThread = std::this_thread::get_id();
        s.backstopMs = backstopMs;
        s.recorded = s.handedOver = s.ending = false;
        s.first = SEscape();
        s.whySize = s.whyFrom = 0;
        s.disarmed = true;
        detail::g_endWaiting.store(false, std::memory_order_relaxed);
        platform::ClearEndPending();
        s.quit = !hook;
        if (!hook) backstop = std::move(s.backstop);
        s.changed.notify_all();
    }
    backstop.reset();  // waits for the backstop to return
    if (!hook) {
        ReleaseReserve();
        std::lock_guard lock(s.lock);
        s.quit = false;
        return;
    }
    std::lock_guard lock(s.lock);
    if (!s.backstop) s.backstop = platform::Thread::Start(&Backstop);
    // Address space only: the pages are never touched, so the reserve costs no memory of its own.
    if (!g_reserve.load()) g_reserve.store(std::malloc(kReserveBytes));
}

std::string DescribeCurrentException() {
    char what[256];
    bool outOfMemory = false;
    DescribeInto(what, outOfMemory);
    try {
        return what;
    } catch (...) {
        return std::string();
    }
}

void Escaped(std::string_view where) {
    ReleaseReserve();
    try {
        EscapedFrom(where);
    } catch (...) {
        // Not even the report could be made (or the program's end failed): end without it.
        platform::ErrorWrite("fatal: an exception escaped and could not be reported; the process ends\n");
        platform::EndProcessNow(kExitStatus);
    }
}

void RequestEnd(int status, uint32_t backstopMs, std::string_view why, std::string_view program) {
    ReleaseReserve();
    SState& s = State();
    std::unique_lock lock(s.lock);
    if (s.recorded || s.ending) return;
    s.whySize = s.whyFrom = 0;
    if (!why.empty()) {
        CLine line;
        if (!program.empty()) line << program << ": ";
        s.whyFrom = line.View().size();
        line << why.substr(0, 400);
        s.whySize = std::min(line.View().size(), sizeof s.why);
        std::memcpy(s.why, line.View().data(), s.whySize);
    }
    if (!s.hook) {
        char text[460];
        size_t from = 0;
        const size_t n = TakeWhy(s, text, from);
        lock.unlock();
        TellWhy(text, n, from);
        platform::EndProcessNow(status);
    }
    s.recorded = true;
    s.first = SEscape();
    s.first.status = status;
    if (std::this_thread::get_id() == s.mainThread) {
        RunEnd(s, lock);
        return;
    }
    HandOver(s, backstopMs);
}

void EndIfHandedOver() {
    SState& s = State();
    std::unique_lock lock(s.lock);
    if (!s.handedOver || s.ending || !s.hook || std::this_thread::get_id() != s.mainThread) return;
    RunEnd(s, lock);
}

}  // namespace fatalend

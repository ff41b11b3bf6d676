#include "platform/console.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <new>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/backend.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// One standard stream, written without ever waiting past a deadline: a reader that stopped (a
// launcher that hung, a paused terminal, a pager at its first page) loses text, never the game.
class CStream {
public:
    explicit CStream(int fd) : m_fd(fd) {}

    // What of `text` went out by `deadline` (a deadline now: only what goes at once).
    size_t WriteUntil(std::string_view text, Clock::time_point deadline) {
        const SDescription d = Current();
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = WriteSome(d, text.data() + done, text.size() - done);
            if (n > 0) {
                done += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) break;  // gone: nothing more goes
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) break;
            pollfd p{d.quick >= 0 ? d.quick : d.fd, POLLOUT, 0};
            const int r = poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
            if (r < 0 && errno != EINTR) break;
            if (r > 0 && (p.revents & (POLLERR | POLLNVAL)) != 0) break;
        }
        return done;
    }

    // Output a reader did not take: counted, and told once the stream takes text again.
    std::atomic<bool> stalled{false};
    std::atomic<uint64_t> dropped{0};
    uint64_t told = 0;  // under the stream's lock

private:
    enum class EKind { kFile, kSocket, kQuick, kPolled };

    // How the stream is written, for the file its descriptor stands for now.
    struct SDescription {
        EKind kind = EKind::kPolled;
        int fd = -1;
        int quick = -1;  // kQuick: a description of the same pipe or terminal that never blocks
        dev_t dev = 0;
        ino_t ino = 0;
        const SDescription* replaced = nullptr;  // kept (reachable), not freed
    };

    static SDescription Describe(int fd, const struct stat& st) {
        SDescription d;
        d.fd = fd;
        d.dev = st.st_dev;
        d.ino = st.st_ino;
        if (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)) {
            d.kind = EKind::kFile;
        } else if (S_ISSOCK(st.st_mode)) {
            d.kind = EKind::kSocket;
        } else {
            // A pipe, a FIFO or a terminal: a description of its own that never blocks, so that
            // whoever else shares the stream's description is left as it was.
            char path[32];
            std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
            d.quick = open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
            d.kind = d.quick >= 0 ? EKind::kQuick : EKind::kPolled;
        }
        return d;
    }

    // The description for what the descriptor stands for now: made again when the stream was
    // pointed elsewhere (dup2: a test's capture, a program's redirection). The ones it replaces
    // are kept, with their descriptors open: another thread may be writing through one.
    SDescription Current() {
        struct stat st {};
        const SDescription* now = m_now.load(std::memory_order_acquire);
        if (fstat(m_fd, &st) != 0) {
            SDescription none;
            none.fd = m_fd;
            return now ? *now : none;
        }
        if (now && now->dev == st.st_dev && now->ino == st.st_ino) return *now;
        auto* fresh = new (std::nothrow) SDescription(Describe(m_fd, st));
        if (fresh) fresh->replaced = now;
        if (!fresh) {
            // No memory for it: this write goes through the descriptor itself, polled.
            SDescription polled;
            polled.fd = m_fd;
            return polled;
        }
        if (m_now.compare_exchange_strong(now, fresh, std::memory_order_acq_rel)) return *fresh;
        // Another thread made one first.
        if (fresh->quick >= 0) close(fresh->quick);
        delete fresh;
        return *now;
    }

    // Never waits for a reader, except on a stream that has no way not to (kPolled, written after a
    // poll and in pieces a pipe takes whole).
    static ssize_t WriteSome(const SDescription& d, const char* data, size_t size) {
        switch (d.kind) {
        case EKind::kFile: return write(d.fd, data, size);
        case EKind::kSocket: return send(d.fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
        case EKind::kQuick: return WithoutSigpipe([&] { return write(d.quick, data, size); });
        case EKind::kPolled: {
            pollfd p{d.fd, POLLOUT, 0};
            if (poll(&p, 1, 0) <= 0 || (p.revents & POLLOUT) == 0) {
                errno = EAGAIN;
                return -1;
            }
            return WithoutSigpipe([&] { return write(d.fd, data, std::min<size_t>(size, PIPE_BUF)); });
        }
        }
        return -1;
    }

    // A reader that went away answers EPIPE here rather than ending the process with SIGPIPE.
    template <class F>
    static ssize_t WithoutSigpipe(F&& op) {
        sigset_t pipe, old, pending;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        sigpending(&pending);
        const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe, &old);
        const ssize_t n = op();
        const int error = errno;
        if (n < 0 && error == EPIPE && !wasPending) {
            const timespec none{};
            while (sigtimedwait(&pipe, nullptr, &none) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        errno = error;
        return n;
    }

    const int m_fd;
    std::atomic<const SDescription*> m_now{nullptr};
};

// Never destroyed: a thread may still write while the process ends.
CStream& Out() {
    static CStream* stream = new CStream(STDOUT_FILENO);
    return *stream;
}
CStream& Err() {
    static CStream* stream = new CStream(STDERR_FILENO);
    return *stream;
}

// The game's writes: one lock per stream, so that one call's text is never split by another's,
// held at most the bound.
std::mutex g_consoleLock;
std::string* g_consoleCapture = nullptr;

std::mutex g_errorLock;
std::string* g_debuggerCapture = nullptr;

bool DebuggerOutputEnabled() {
    static const bool enabled = [] {
        auto v = GetEnvironment("TAMSEL_DEBUG_OUTPUT");
        return v && !v->empty() && *v != "0";
    }();
    return enabled;
}

// A game's write, under the stream's lock: within the bound, or only what goes at once while the
// stream stays stalled; what it drops is counted. The first text the stream takes after a drop
// is preceded by a line that tells how much was lost.
void WriteBounded(CStream& s, std::string_view text) {
    const bool stalled = s.stalled.load(std::memory_order_relaxed);
    const auto deadline = stalled ? Clock::now() : Clock::now() + std::chrono::milliseconds(kConsoleBoundMs);
    const uint64_t dropped = s.dropped.load(std::memory_order_relaxed);
    if (dropped != s.told) {
        char note[160];
        const int n =
            std::snprintf(note, sizeof note, "\n[%llu bytes of output were dropped: nobody read them within %u ms]\n",
                          static_cast<unsigned long long>(dropped - s.told), kConsoleBoundMs);
        if (s.WriteUntil(std::string_view(note, static_cast<size_t>(n)), deadline) == static_cast<size_t>(n)) {
            s.told = dropped;
        } else {
            s.dropped.fetch_add(text.size(), std::memory_order_relaxed);
            s.stalled.store(true, std::memory_order_relaxed);
            return;
        }
    }
    const size_t done = s.WriteUntil(text, deadline);
    if (done < text.size()) {
        s.dropped.fetch_add(text.size() - done, std::memory_order_relaxed);
        s.stalled.store(true, std::memory_order_relaxed);
    } else {
        s.stalled.store(false, std::memory_order_relaxed);
    }
}

// The end's own line: no lock, a short bound (none on a stream found stalled).
bool WriteAtOnce(CStream& s, std::string_view text) {
    const auto deadline = s.stalled.load(std::memory_order_relaxed)
                              ? Clock::now()
                              : Clock::now() + std::chrono::milliseconds(kAtOnceBoundMs);
    const size_t done = s.WriteUntil(text, deadline);
    if (done == text.size()) return true;
    s.dropped.fetch_add(text.size() - done, std::memory_order_relaxed);
    return false;
}

}  // namespace

void ConsoleWrite(std::string_view utf8) {
    std::lock_guard lk(g_consoleLock);
    if (g_consoleCapture) {
        g_consoleCapture->append(utf8);
        return;
    }
    WriteBounded(Out(), utf8);
}

void DebuggerWrite(std::string_view utf8) {
    std::lock_guard lk(g_errorLock);
    if (g_debuggerCapture) {
        g_debuggerCapture->append(utf8);
        return;
    }
    if (DebuggerOutputEnabled()) WriteBounded(Err(), utf8);
}

void ErrorWrite(std::string_view utf8) {
    std::lock_guard lk(g_errorLock);
    WriteBounded(Err(), utf8);
}

bool ErrorWriteAtOnce(std::string_view utf8) { return WriteAtOnce(Err(), utf8); }

bool ConsoleWriteAtOnce(std::string_view utf8) { return WriteAtOnce(Out(), utf8); }

bool DebuggerWriteAtOnce(std::string_view utf8) { return !DebuggerOutputEnabled() || WriteAtOnce(Err(), utf8); }

SDroppedOutput DroppedOutput() {
    return {Out().dropped.load(std::memory_order_relaxed), Err().dropped.load(std::memory_order_relaxed)};
}

void SetConsoleCapture(std::string* capture) {
    std::lock_guard lk(g_consoleLock);
    g_consoleCapture = capture;
}

void SetDebuggerCapture(std::string* capture) {
    std::lock_guard lk(g_errorLock);
    g_debuggerCapture = capture;
}

}  // namespace platform

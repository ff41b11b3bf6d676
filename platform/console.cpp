#include "platform/console.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>

#include <unistd.h>

#include "platform/backend.h"

namespace platform {
namespace {

// One lock per stream, so console and debugger text never interleave within a call.
std::mutex g_consoleLock;
std::string* g_consoleCapture = nullptr;

std::mutex g_debuggerLock;
std::string* g_debuggerCapture = nullptr;

bool DebuggerOutputEnabled() {
    static const bool enabled = [] {
        auto v = GetEnvironment("TAMSEL_DEBUG_OUTPUT");
        return v && !v->empty() && *v != "0";
    }();
    return enabled;
}

void WriteStream(std::FILE* f, std::string_view text) {
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), f);
    std::fflush(f);
}

}  // namespace

void ConsoleWrite(std::string_view utf8) {
    std::lock_guard lk(g_consoleLock);
    if (g_consoleCapture) {
        g_consoleCapture->append(utf8);
        return;
    }
    WriteStream(stdout, utf8);
}

void DebuggerWrite(std::string_view utf8) {
    std::lock_guard lk(g_debuggerLock);
    if (g_debuggerCapture) {
        g_debuggerCapture->append(utf8);
        return;
    }
    if (DebuggerOutputEnabled()) WriteStream(stderr, utf8);
}

void ErrorWrite(std::string_view utf8) {
    std::lock_guard lk(g_debuggerLock);
    WriteStream(stderr, utf8);
}

void ErrorWriteAtOnce(std::string_view utf8) {
    while (!utf8.empty()) {
        const ssize_t n = write(STDERR_FILENO, utf8.data(), utf8.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        utf8.remove_prefix(static_cast<size_t>(n));
    }
}

void SetConsoleCapture(std::string* capture) {
    std::lock_guard lk(g_consoleLock);
    g_consoleCapture = capture;
}

void SetDebuggerCapture(std::string* capture) {
    std::lock_guard lk(g_debuggerLock);
    g_debuggerCapture = capture;
}

}  // namespace platform

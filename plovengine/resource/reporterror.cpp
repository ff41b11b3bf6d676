#include "plovengine/resource/reporterror.h"

#include <atomic>
#include <mutex>
#include <utility>

#include "foundation/common/codepage.h"
#include "foundation/shellapi/usernotice.h"

namespace plovengine {

namespace {

// No thread until a scene is made: what the main thread reports before then waits for the first
// scope end, with the loader thread's.
std::atomic<std::thread::id> g_reportThread{};

// False inside a report scope; read and written on the main thread only.
bool g_directReporting = true;

// The open capture of the main thread's reports, if any; main thread only.
CReportCapture* g_capture = nullptr;

std::mutex& QueueLock() {
    static std::mutex lock;
    return lock;
}

std::vector<std::string>& Queue() {
    static std::vector<std::string> queue;
    return queue;
}

}  // namespace

std::vector<std::string> TakeReportedErrors() {
    std::lock_guard lock(QueueLock());
    std::vector<std::string> taken;
    taken.swap(Queue());
    return taken;
}

void FlushReportedErrors() {
    const std::vector<std::string> queued = TakeReportedErrors();
    if (queued.empty()) return;
    std::string text;
    for (const std::string& message : queued) text += message + "\n";
    // Shown outside the lock: a dialog waits for the player while loader threads keep reporting.
    usernotice::Error(text);
}

bool ReportError(std::string_view text) {
    const bool mainThread = IsReportThread();
    if (mainThread && g_capture) {
        g_capture->m_texts.emplace_back(text);
        return false;
    }
    if (!mainThread || !g_directReporting) {
        std::lock_guard lock(QueueLock());
        Queue().emplace_back(text);
        return false;
    }
    // Only its own text: what is queued belongs with the next scope's failures.
    usernotice::Error(text);
    return false;
}

CReportScope::CReportScope() : m_savedDirect(g_directReporting) { g_directReporting = false; }

CReportScope::~CReportScope() {
    g_directReporting = m_savedDirect;
    FlushReportedErrors();
}

CReportCapture::CReportCapture() { g_capture = this; }

CReportCapture::~CReportCapture() { g_capture = nullptr; }

std::vector<std::string> CReportCapture::Take() { return std::exchange(m_texts, {}); }

void SetReportThread(std::thread::id id) { g_reportThread.store(id); }

bool IsReportThread() { return g_reportThread.load() == std::this_thread::get_id(); }

bool ReportErrorUtf8(const char* utf8) { return ReportError(common::Cp932(utf8)); }

}  // namespace plovengine

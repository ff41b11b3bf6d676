// How failures of the 3-D engine reach the player. Loader threads may not open a dialog, so a
// report from any thread but the engine's main thread waits in a list until the main thread shows
// it. Texts are cp932.
#pragma once

#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace plovengine {

// On the main thread outside a report scope: shows the text at once as its own notice (what other
// threads queued waits for the next scope end). Elsewhere, or inside a scope, the text is queued.
// Always false, so that a caller can return it as its own failure.
bool ReportError(std::string_view text);
// The same for a text written here in UTF-8 (shown in cp932).
bool ReportErrorUtf8(const char* utf8);

// Shows every queued text in one notice, each followed by a line feed, and empties the queue;
// shows nothing when nothing is queued. Call it on the main thread only.
void FlushReportedErrors();

// The queued texts are taken away and returned, in the order they were raised (nothing shown).
std::vector<std::string> TakeReportedErrors();

// While a scope is open on the main thread its reports are queued too; the end of every scope
// (nested ones included) shows the queue in one notice, so one frame's failures come together.
class CReportScope {
public:
    CReportScope();
    ~CReportScope();
    CReportScope(const CReportScope&) = delete;
    CReportScope& operator=(const CReportScope&) = delete;

private:
    bool m_savedDirect;
};

// While one lives, what the main thread reports is kept in it, neither shown nor queued (other
// threads still queue theirs), so that its owner can tell a failure that repeats every frame only
// once. Main thread only; one at a time.
class CReportCapture {
public:
    CReportCapture();
    ~CReportCapture();
    CReportCapture(const CReportCapture&) = delete;
    CReportCapture& operator=(const CReportCapture&) = delete;

    // The kept texts in the order they were raised; the capture is left empty.
    std::vector<std::string> Take();

private:
    friend bool ReportError(std::string_view text);
    // The same for a text written here in UTF-8 (shown in cp932).
    bool ReportErrorUtf8(const char* utf8);
    std::vector<std::string> m_texts;
};

// The main thread: the thread that started the program, until the 3-D runtime names its own.
void SetReportThread(std::thread::id id);
bool IsReportThread();

}  // namespace plovengine

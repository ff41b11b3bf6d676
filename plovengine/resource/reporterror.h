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

// The main thread: the thread that started the program, until the 3-D runtime names its own.
void SetReportThread(std::thread::id id);
bool IsReportThread();

}  // namespace plovengine

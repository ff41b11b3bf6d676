/*
 * Stands in for the real window's services. SHeadlessServices hands out pointers to its own
 * members by GUID, and what is set through them lives only there. The numbered settings refuse an
 * unknown number, and reading into a null pointer, with false.
 */
#include "shell/mainwindow/headlessservices.h"

#include <string>
#include <string_view>

#include "foundation/common/trace.h"
#include "foundation/shellapi/guids.h"
#include "foundation/win32only/shellopen.h"
#include "platform/clock.h"

namespace mainwindow {
namespace {

// Only `text` is lowered, and only A-Z, so the suffix must be passed in lower case: "INDEX.HTML"
// ends with "html", but nothing in capitals matches "HTML".
bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    text.remove_prefix(text.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (c != suffix[i]) return false;
    }
    return true;
}

}  // namespace

bool CHeadlessWindowSetting::Set(int32_t number, int32_t value) {
    if (number < 0 || number > 4) return false;
    // Set(1, 5) keeps the 5, while Set(0, 5) stores 1.
    m_values[number] = number == 1 ? value : (value != 0 ? 1 : 0);
    return true;
}

bool CHeadlessWindowSetting::Get(int32_t number, int32_t* value) {
    if (number < 0 || number > 4 || !value) return false;
    *value = m_values[number];
    return true;
}

bool CHeadlessMouseCursorConfig::Set(int32_t number, int32_t value) {
    if (number < 0 || number > 2) return false;
    m_values[number] = value != 0;
    return true;
}

bool CHeadlessMouseCursorConfig::Get(int32_t number, int32_t* value) {
    if (number < 0 || number > 2 || !value) return false;
    *value = m_values[number] ? 1 : 0;
    return true;
}

void CHeadlessScreensaverLock::Set(bool disable) {
    m_disabled = disable;
    // Each Set(true) starts the period anew, so a caller that wants the lock to last must repeat
    // it.
    if (disable) m_since = platform::GetMilliseconds();
}

// Locked at 1000 ms, it still holds at 30999 and has lapsed at 31000, without m_disabled being
// cleared.
bool CHeadlessScreensaverLock::IsDisabled() { return m_disabled && platform::GetMilliseconds() - m_since <= 29999; }

bool CHeadlessDXOption::Set(int32_t id, int32_t value) {
    if (id != 0) return false;
    m_antialias = value;
    return true;
}

bool CHeadlessDXOption::Get(int32_t id, int32_t* value) {
    if (id != 0 || !value) return false;
    *value = m_antialias;
    return true;
}

void CHeadlessOpenWeb::OpenURL(const char* address) {
    common::TraceOutputLine(std::string("no window to ask the player: not opened: ") + (address ? address : ""));
}

void CHeadlessOpenWeb::OpenFile(const char* path) {
    if (!path || !(EndsWithNoCase(path, "html") || EndsWithNoCase(path, "htm"))) return;
    platform::Sleep(200);
    win32only::ShellOpen(path);
}

// Each cast selects the interface base before the pointer becomes void*, because the caller casts
// it straight back to that interface. The pointers are valid only as long as this struct.
void* SHeadlessServices::QueryInterface(const common::GUID& iid) {
    if (common::IsSameGUID(iid, iid::IWindowSetting)) return static_cast<IWindowSetting*>(&windowSetting);
    if (common::IsSameGUID(iid, iid::IMouseCursorConfig)) return static_cast<IMouseCursorConfig*>(&mouseCursor);
    if (common::IsSameGUID(iid, iid::IDisableScreensaver)) return static_cast<IDisableScreensaver*>(&screensaver);
    if (common::IsSameGUID(iid, iid::IDXOption)) return static_cast<IDXOption*>(&dxOption);
    if (common::IsSameGUID(iid, iid::IOpenWeb)) return static_cast<IOpenWeb*>(&openWeb);
    return nullptr;
}

}  // namespace mainwindow

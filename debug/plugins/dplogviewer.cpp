/*
 * Collects log text in numbered channels and passes it to a separate viewer program on request.
 * Writers reach CDPLog from any thread and append under its lock; the viewer's messages arrive at
 * CDPLogViewer, which sends back an image of the channels or clears one. Channels with a save name
 * are written to files when the log is destroyed or when the end store calls for it.
 */
#include "debug/plugins/dplogviewer.h"

#include <climits>

#include "foundation/common/codepage.h"
#include "foundation/common/sjis.h"
#include "foundation/fileimage/fileimage.h"
#include "foundation/filesystem/filesystem.h"
#include "foundation/shellapi/guids.h"
#include "libraries/savedata/savedata.h"
#include "platform/files.h"

namespace dplogviewer {

// The second replacement repairs what the first does to text that already had CR LF: it turns into
// CR CR LF and then back into CR LF. A null text counts as empty.
std::string NormaliseLineBreaks(const char* text) {
    return common::ReplaceStrings(text ? text : "", {{"\n", "\r\n"}, {"\r\r", "\r"}});
}

// The end store is handed a bare pointer to this object, so the entry must be left before the
// object goes away.
CDPLog::CDPLog() {
    m_endStore.Join(
        "the named log channels", endstore::EOrder::kDebugPlugins,
        [](void* log) { return static_cast<CDPLog*>(log)->SaveNamedChannels(); }, this);
}

CDPLog::~CDPLog() {
    // Leaving comes first, so the end store's callback is withdrawn before the last save and the
    // teardown of the members.
    m_endStore.Leave();
    SaveNamedChannels();
}

// A failed save does not stop the loop: the remaining channels are still tried, and the result is
// false if one failed. It goes through SaveLocked because SaveToFile would take the same
// non-recursive mutex again.
bool CDPLog::SaveNamedChannels() {
    std::lock_guard lk(m_lock);
    bool all = true;
    for (size_t i = 0; i < m_channels.size(); ++i)
        if (!m_channels[i].saveName.empty() && !SaveLocked(static_cast<int32_t>(i), m_channels[i].saveName))
            all = false;
    return all;
}

// The index returned stays good for the life of the log, since channels are only ever added at the
// end.
int32_t CDPLog::AddChannel(const char* name) {
    std::lock_guard lk(m_lock);
    m_channels.push_back({name ? name : "", "", ""});
    return static_cast<int32_t>(m_channels.size() - 1);
}

void CDPLog::Write(int32_t channel, const char* text) {
    // Done before taking the lock, so other threads wait only for the append. Text for an unknown
    // channel is dropped.
    const std::string normal = NormaliseLineBreaks(text);
    std::lock_guard lk(m_lock);
    if (Valid(channel)) m_channels[static_cast<size_t>(channel)].text += normal;
}

void CDPLog::Clear(int32_t channel) {
    std::lock_guard lk(m_lock);
    if (Valid(channel)) m_channels[static_cast<size_t>(channel)].text.clear();
}

// The caller must hold m_lock, as this reads the channels and fills in m_logFolder.
bool CDPLog::SaveLocked(int32_t channel, const std::string& fileName) {
    if (!Valid(channel)) return false;
    if (m_logFolder.empty()) m_logFolder = savedata::GetSaveFolder() + "LOG";
    // A folder that cannot be made shows in the write that follows.
    filesystem::CreateFolderTree(m_logFolder);
    const std::string& text = m_channels[static_cast<size_t>(channel)].text;
    return filesystem::WriteWholeFileSafely(m_logFolder + "\\" + fileName, text.data(),
                                            static_cast<uint32_t>(text.size()));
}

bool CDPLog::SaveToFile(int32_t channel, const char* fileName) {
    std::lock_guard lk(m_lock);
    return SaveLocked(channel, fileName ? fileName : "");
}

bool CDPLog::AppendSaveName(int32_t channel, const char* text) {
    std::lock_guard lk(m_lock);
    if (!Valid(channel)) return false;
    m_channels[static_cast<size_t>(channel)].saveName += text ? text : "";
    return true;
}

bool CDPLog::ClearSaveName(int32_t channel) {
    std::lock_guard lk(m_lock);
    if (!Valid(channel)) return false;
    m_channels[static_cast<size_t>(channel)].saveName.clear();
    return true;
}

void CDPLog::WriteDefault(const char* text) {
    const std::string normal = NormaliseLineBreaks(text);
    std::lock_guard lk(m_lock);
    // m_default is 0, so this text goes to the first channel added, and is dropped while there is
    // none.
    if (Valid(m_default)) m_channels[static_cast<size_t>(m_default)].text += normal;
}

std::vector<uint8_t> CDPLog::MakeImage() {
    fileimage::CFileImageMaker out;
    // Held for the whole image, so the count written first agrees with the channels that follow.
    std::lock_guard lk(m_lock);
    out.WriteInt32(static_cast<int32_t>(m_channels.size()));
    for (const SLogChannel& c : m_channels) {
        out.WriteString(c.name);
        out.WriteString(c.text);
    }
    return out.TakeData();
}

std::vector<SLogChannel> CDPLog::Channels() {
    std::lock_guard lk(m_lock);
    // Returns a copy, which the caller can read without the lock.
    return m_channels;
}

CDPLogViewer::CDPLogViewer(std::uintptr_t)
    : m_tool("DPLogViewer.exe", kClosed), m_menuName(common::Cp932("ログビューア(&L)")) {
    auto* log = new CDPLog;
    // Added first, so it gets index 0, the channel WriteDefault writes to.
    log->AddChannel("Emvo");
    m_log.Attach(log);
}

bool CDPLogViewer::Open() {
    // Its program is there now, or the tool would not start: the trace may connect to the sink.
    outputlog::AskForSinkAgain();
    return m_tool.Open();
}

void* CDPLogViewer::GetInterface(const common::GUID& iid) {
    if (!common::IsSameGUID(iid, iid::IOutputLog)) return nullptr;
    if (!platform::files::IsFile(m_tool.ToolPath())) return nullptr;
    // The cast to the interface comes before the pointer turns into void*, so that casting it back
    // to IOutputLog gives the right address.
    return static_cast<IOutputLog*>(m_log.Get());
}

void CDPLogViewer::OnMessage(std::uintptr_t, uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    // Only this plug-in's tool counts: every tool's frames reach every plug-in.
    if (!m_tool.IsFromTool(message == kOpened)) return;
    (void)wParam;
    switch (message) {
    case kOpened: m_tool.Announced(); break;
    case kClosed: m_tool.Forget(); break;
    // The reply carries the same message number as the request.
    case kLog: m_tool.SendImage(kLog, m_log->MakeImage()); break;
    case kClear:
        // The index comes from another process: one beyond int32 must not wrap onto a channel.
        if (lParam >= 0 && lParam <= INT32_MAX) m_log->Clear(static_cast<int32_t>(lParam));
        break;
    default: break;
    }
}

}  // namespace dplogviewer

/*
 * Answers service queries from one object that implements the interfaces itself and draws on the
 * settings. Install makes it the process-wide main system, and callers then reach it through
 * QueryInterface, which hands out plain pointers with no reference added, so the host must outlive
 * their use. Pumping goes on until a shutdown, a quit or a restart request, and none of these
 * three flags is ever cleared again.
 */
#include "shell/host/headlesshost.h"

#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/processwide.h"
#include "platform/clock.h"

namespace host {

CHeadlessHost::CHeadlessHost(SHostSettings settings) : m_settings(std::move(settings)) {
    // Read from m_settings because the parameter has been moved from. "C:\Game", "C:\Game\" and
    // "C:\Game//" all end up as "C:\Game\".
    m_gameFolderWithSlash = m_settings.gameFolder;
    while (!m_gameFolderWithSlash.empty() &&
           (m_gameFolderWithSlash.back() == '\\' || m_gameFolderWithSlash.back() == '/'))
        m_gameFolderWithSlash.pop_back();
    m_gameFolderWithSlash += '\\';
    m_timerOrigin = platform::CurrentClock().Milliseconds();
}

CHeadlessHost::~CHeadlessHost() {
    // Callbacks go while the host is still installed, so code run by their release can still find
    // it. The identity check below leaves a main system installed since then in place.
    ClearCallbacks();
    if (m_installed && mainsystem::GetMainSystem() == this) mainsystem::SetMainSystem(nullptr);
}

void CHeadlessHost::Install() {
    mainsystem::SetMainSystem(this);
    mainsystem::SetGameFolder(m_settings.gameFolder);
    m_installed = true;
}

void* CHeadlessHost::QueryInterface(const common::GUID* iid) {
    if (!iid) return nullptr;
    for (const common::GUID& withheld : m_withheld)
        if (common::IsSameGUID(*iid, withheld)) return nullptr;
    const common::GUID& g = *iid;
    // The bases lie at different addresses inside the host and the caller receives a bare void*,
    // so each cast must name exactly the interface that the GUID stands for.
    if (common::IsSameGUID(g, iid::IWinMsg)) return static_cast<IWinMsg*>(this);
    if (common::IsSameGUID(g, iid::IShutdown)) return static_cast<IShutdown*>(this);
    if (common::IsSameGUID(g, iid::IVormexPath)) return static_cast<IVormexPath*>(this);
    if (common::IsSameGUID(g, iid::IVormidIni) || common::IsSameGUID(g, iid::IVormidIni2))
        return static_cast<IVormidIni*>(this);
    if (common::IsSameGUID(g, iid::IGameVersion)) return static_cast<IGameVersion*>(this);
    if (common::IsSameGUID(g, iid::IDebugMode)) return static_cast<IDebugMode*>(this);
    if (common::IsSameGUID(g, iid::IDebugFile)) return static_cast<IDebugFile*>(this);
    if (m_settings.answerTimer && common::IsSameGUID(g, iid::ITimer)) return static_cast<ITimer*>(this);
    if (common::IsSameGUID(g, iid::ISetCallback)) return static_cast<ISetCallback*>(this);
    if (m_settings.answerWindow && common::IsSameGUID(g, iid::IMainWindow))
        return static_cast<IMainWindowHandle*>(this);
    if (common::IsSameGUID(g, iid::IEXReaderList) && m_exReaderListSource) {
        // The module keeps its own reference until its teardown; the answer adds none.
        return static_cast<IEXReaderList*>(m_exReaderListSource().Get());
    }
    return nullptr;
}

void CHeadlessHost::SetCallback(IInterface* object) {
    if (object) m_callbacks.emplace_back(object, true);
}

void CHeadlessHost::ClearCallbacks() {
    // Taken out first: a release may register again or ask for the list.
    std::vector<common::CInterfacePtr<IInterface>> entries;
    entries.swap(m_callbacks);
    entries.clear();
}

void CHeadlessHost::RequestRestart() {
    if (m_restartRequested) return;
    m_restartRequested = true;
    SetRestarting(true);
}

int32_t CHeadlessHost::GetElapsedMilliseconds() {
    return static_cast<int32_t>(platform::CurrentClock().Milliseconds() - m_timerOrigin);
}

int32_t CHeadlessHost::GetNamedInt(const char* name) {
    // The Has check also covers a null name and keeps at() from throwing on a missing key. A
    // stored 0 and an absent name look alike here.
    return HasNamedInt(name) ? m_settings.namedValues.ints.at(name) : 0;
}
float CHeadlessHost::GetNamedFloat(const char* name) {
    return HasNamedFloat(name) ? m_settings.namedValues.floats.at(name) : 0.0f;
}
const char* CHeadlessHost::GetNamedString(const char* name) {
    return HasNamedString(name) ? m_settings.namedValues.strings.at(name).c_str() : nullptr;
}
bool CHeadlessHost::GetNamedBool(const char* name) {
    return HasNamedBool(name) ? m_settings.namedValues.bools.at(name) : false;
}

bool CHeadlessHost::StartEngines() {
    ++m_engineStarts;
    if (m_startEnginesHook) return m_startEnginesHook();
    return m_settings.startEnginesResult;
}

bool CHeadlessHost::PumpMessages() {
    if (m_quit || m_shutdown || m_restartRequested) return false;
    ++m_pumpCount;
    // A false answer latches m_quit, so the hook is not called again. Returning !m_quit also
    // covers a hook that calls Quit() itself and still answers true.
    if (m_pumpHook && !m_pumpHook()) m_quit = true;
    return !m_quit;
}

}  // namespace host

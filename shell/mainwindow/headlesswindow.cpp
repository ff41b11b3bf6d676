/*
 * Runs the game's message pump, shutdown and exit code with no window behind them. m_quit starts
 * set, so pumping is refused until Create clears it. Shutdown only queues the end-of-game message;
 * the next PumpMessages call drops the callbacks, writes the stores and returns false. Each way a
 * run ends sets m_quit, except a restart request, which is read from the main system on every
 * pump.
 */
#include "shell/mainwindow/headlesswindow.h"

#include <algorithm>

#include "foundation/common/trace.h"
#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/mainsystem.h"
#include "libraries/commonsystemdata/commonsystemdata.h"
#include "shell/mainsystem/exitstatus.h"
#include "vm/vm.h"

namespace mainwindow {

// The quit flag is cleared even when the result is false, so a caller has to act on the result and
// not on the pump.
bool CHeadlessMainWindow::Create(IMainSystem* mainSystem) {
    m_quit = false;
    m_mainSystem = mainSystem;
    return mainSystem && mainSystem->QueryInterface(&iid::IVormidIni) != nullptr;
}

void CHeadlessMainWindow::SaveSystemData() {
    if (commonsystemdata::CCommonSystemData* store = commonsystemdata::GetCommonSystemData()) store->Save();
    // The message-skip marks join here once message skip exists.
}

bool CHeadlessMainWindow::PumpMessages() {
    if (m_quit) return false;
    // Tested before the queue, so a restart leaves waiting messages, m_quit and the exit code as
    // they are.
    if (m_mainSystem && m_mainSystem->IsRestartRequested()) return false;
    // Messages other than the end-of-game one are taken off the queue and dropped.
    while (!m_queue.empty()) {
        const uint32_t message = m_queue.front();
        m_queue.pop_front();
        if (message == kEndGameMessage) {
            // What the window does before it goes: callbacks dropped, the stores written; then
            // the window is destroyed and the quit message (parameter 0) follows.
            if (m_mainSystem) m_mainSystem->ClearCallbacks();
            SaveSystemData();
            m_running = false;
            m_quit = true;
            m_exitCode = 0;
            return false;
        }
    }
    // Tested after the queue, so an end-of-game message posted before ReleaseView still gets the
    // stores written.
    if (m_closing) {
        m_quit = true;
        return false;
    }
    // A machine paused with its continue flag cleared waits for a player to close the window.
    vormelvm::CPellamVM* vm = vormelvm::GetVM();
    if (vm && vm->GetRunState() == vormelvm::kPaused && !vm->GetContinue()) {
        common::TraceOutputLine("the script stopped after a fatal error; without a window the run ends");
        m_quit = true;
        m_exitCode = mainsystem::kExitFatalError;
        return false;
    }
    if (m_pumpHook && !m_pumpHook()) {
        m_quit = true;
        return false;
    }
    return true;
}

// After Shutdown this returns false without touching the queue; the posted message is handled only
// by a direct PumpMessages call.
bool CHeadlessMainWindow::Pump() { return m_running && PumpMessages(); }

void CHeadlessMainWindow::Shutdown() {
    m_running = false;
    m_queue.push_back(kEndGameMessage);
}

bool CHeadlessMainWindow::SetViewSize(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return false;
    m_viewWidth = width;
    m_viewHeight = height;
    return true;
}

bool CHeadlessMainWindow::SetScale(float scale) {
    // Replaces a size given to SetViewSize: a scale of 0.5 gives 640 x 360, and 2.0 is held at
    // 1.0, giving 1280 x 720.
    m_scale = std::clamp(scale, 0.1f, 1.0f);
    m_viewWidth = GetScaledWidth();
    m_viewHeight = GetScaledHeight();
    return true;
}

bool CHeadlessMainWindow::EnterFullScreen() {
    common::TraceOutputLine("full screen: there is no window without a display");
    return false;
}

bool CHeadlessMainWindow::SaveScreenshot(const char*, int32_t, int32_t, int32_t, int32_t) {
    common::TraceOutputLine("screenshot: not built yet (no frame is drawn)");
    return false;
}

// Each cast to the interface comes before the conversion to void*, because the bases lie at
// different addresses inside the object.
void* CHeadlessMainWindow::QueryInterface(const common::GUID* iid) {
    if (!iid) return nullptr;
    if (common::IsSameGUID(*iid, iid::IWinMsg)) return static_cast<IWinMsg*>(this);
    if (common::IsSameGUID(*iid, iid::IShutdown)) return static_cast<IShutdown*>(this);
    if (common::IsSameGUID(*iid, iid::IWindowActiveState)) return static_cast<IWindowActiveState*>(this);
    return m_services.QueryInterface(*iid);
}

}  // namespace mainwindow

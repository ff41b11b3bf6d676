// The main window without a window, until the real one exists: it serves the message pump (quit,
// restart), the end-of-game message (the persistent stores are written, then quit) and the exit
// code. With nobody to close it, a script stopped by a fatal error ends the run.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>

#include "foundation/common/interface.h"
#include "foundation/shellapi/mainwindow.h"
#include "foundation/shellapi/services.h"
#include "shell/mainwindow/headlessservices.h"

namespace mainwindow {

class CHeadlessMainWindow final : public common::SuicideRefCounter<IMainWindow>,
                                  public IWinMsg,
                                  public IShutdown,
                                  public IWindowActiveState {
public:
    // The private message that ends the game.
    static constexpr uint32_t kEndGameMessage = 0x7FFF;

    CHeadlessMainWindow() = default;

    // ---- IMainWindow
    bool Create(IMainSystem* mainSystem) override;
    bool AttachInputDevices() override { return true; }
    void AddDebugMenu() override {}
    void LoadDebugPlugins(bool, bool) override {}
    bool SetTitle(const char*) override { return false; }  // no window
    void SaveSystemData() override;
    // The view goes: nothing is drawn any more, and the pump ends once its queue is empty.
    void ReleaseView() override { m_closing = true; }
    void ReleaseGraphicsDevice() override {}
    void UnloadDebugPlugins() override {}
    int32_t GetExitCode() override { return m_exitCode; }
    void Finish() override {}
    bool PumpMessages() override;
    std::uintptr_t GetHWND() override { return 0; }
    bool ResetWindowPlacement() override { return true; }
    bool IsActive() override { return true; }
    bool Redraw() override { return true; }
    int32_t GetScaledWidth() override { return static_cast<int32_t>(1280 * m_scale); }
    int32_t GetScaledHeight() override { return static_cast<int32_t>(720 * m_scale); }
    int32_t GetViewWidth() override { return m_viewWidth; }
    int32_t GetViewHeight() override { return m_viewHeight; }
    bool SetViewSize(int32_t width, int32_t height) override;
    bool SetScale(float scale) override;
    float GetScale() override { return m_scale; }
    bool SetWindowPosition(int32_t, int32_t) override { return true; }
    int32_t GetWindowX() override { return 0; }
    int32_t GetWindowY() override { return 0; }
    bool GetSavedFullScreen() override { return false; }
    bool IsFullScreen() override { return false; }
    bool EnterFullScreen() override;
    bool LeaveFullScreen() override { return true; }
    bool SetFreeResize(bool on) override {
        m_freeResize = on;
        return true;
    }
    bool IsFreeResize() override { return m_freeResize; }
    bool SaveScreenshot(const char* path, int32_t x, int32_t y, int32_t width, int32_t height) override;
    bool SetResizable(bool on) override {
        m_resizable = on;
        return true;
    }
    bool IsResizable() override { return m_resizable; }
    void* QueryInterface(const common::GUID* iid) override;
    bool DeleteWindowSetting() override { return true; }

    // ---- IWinMsg: false once pumping stopped, else the message pump.
    bool Pump() override;
    // ---- IShutdown: stops pumping and posts the end-of-game message.
    void Shutdown() override;
    // ---- IWindowActiveState (IsActive above)

    // Tests: called on every pump that gets through; false ends the run like a closed window.
    void SetPumpHook(std::function<bool()> hook) { m_pumpHook = std::move(hook); }

private:
    IMainSystem* m_mainSystem = nullptr;
    SHeadlessServices m_services;
    std::deque<uint32_t> m_queue;
    std::function<bool()> m_pumpHook;
    int32_t m_exitCode = 0;
    int32_t m_viewWidth = 1280;
    int32_t m_viewHeight = 720;
    float m_scale = 1.0f;
    bool m_quit = true;  // until Create
    bool m_running = true;
    bool m_closing = false;
    bool m_freeResize = false;
    bool m_resizable = false;
};

}  // namespace mainwindow

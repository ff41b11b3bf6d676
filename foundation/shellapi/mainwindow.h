// The main window as the main system and the engines call it (iid::IMainWindow, answered by the
// main system). Reference counted: the main system holds the one window.
#pragma once

#include <cstdint>

#include "foundation/common/interface.h"

class IMainSystem;

class IMainWindow : public IInterface {
public:
    // Makes and shows the window; false when the ini service is missing or no window can be made.
    virtual bool Create(IMainSystem* mainSystem) = 0;
    virtual bool AttachInputDevices() = 0;
    virtual void AddDebugMenu() = 0;
    virtual void LoadDebugPlugins(bool buildMenu, bool openDebugger) = 0;
    virtual bool SetTitle(const char* title) = 0;
    // Writes the persistent stores (common system data, message-skip marks) of the engines that exist.
    virtual void SaveSystemData() = 0;
    virtual void ReleaseView() = 0;
    virtual void ReleaseGraphicsDevice() = 0;
    virtual void UnloadDebugPlugins() = 0;
    // The quit message's parameter.
    virtual int32_t GetExitCode() = 0;
    // Before a restart: the window lets go of what the engines gave it.
    virtual void Finish() = 0;
    // The message pump: false once the quit message was seen or a restart was requested.
    virtual bool PumpMessages() = 0;
    // The native window handle; 0 without a window.
    virtual std::uintptr_t GetHWND() = 0;
    virtual bool ResetWindowPlacement() = 0;
    virtual bool IsActive() = 0;
    virtual bool Redraw() = 0;
    virtual int32_t GetScaledWidth() = 0;
    virtual int32_t GetScaledHeight() = 0;
    virtual int32_t GetViewWidth() = 0;
    virtual int32_t GetViewHeight() = 0;
    virtual bool SetViewSize(int32_t width, int32_t height) = 0;
    virtual bool SetScale(float scale) = 0;
    virtual float GetScale() = 0;
    virtual bool SetWindowPosition(int32_t x, int32_t y) = 0;
    virtual int32_t GetWindowX() = 0;
    virtual int32_t GetWindowY() = 0;
    virtual bool GetSavedFullScreen() = 0;
    virtual bool IsFullScreen() = 0;
    virtual bool EnterFullScreen() = 0;
    virtual bool LeaveFullScreen() = 0;
    virtual bool SetFreeResize(bool on) = 0;
    virtual bool IsFreeResize() = 0;
    virtual bool SaveScreenshot(const char* path, int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual bool SetResizable(bool on) = 0;
    virtual bool IsResizable() = 0;
    // The window's services by GUID (no reference added unless the service says otherwise).
    virtual void* QueryInterface(const common::GUID* iid) = 0;
    virtual bool DeleteWindowSetting() = 0;

protected:
    ~IMainWindow() = default;
};

// IWindowActiveState (answered by the main window).
class IWindowActiveState {
public:
    virtual bool IsActive() = 0;
    virtual ~IWindowActiveState() = default;
};

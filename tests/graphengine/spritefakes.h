// The main system, main window and timer the sprite engine asks for, answered without a shell:
// the tests' fixture and the frame benchmark share them.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/mainsystem.h"
#include "foundation/shellapi/mainwindow.h"
#include "foundation/shellapi/services.h"
#include "graphengine/graphengine/graphengine.h"
#include "graphengine/quabbit/sprite.h"
#include "platform/clock.h"

namespace spritetest {

// Milliseconds of the installed clock since it was made; both names of the timer's reading.
class FakeTimer : public ITimer {
public:
    FakeTimer() : m_start(platform::GetMilliseconds()) {}
    virtual int32_t GetTime() { return static_cast<int32_t>(platform::GetMilliseconds() - m_start); }
    virtual int32_t GetElapsedMilliseconds() { return GetTime(); }
    virtual ~FakeTimer() = default;

private:
    uint32_t m_start;
};

class FakeMainWindow : public IMainWindow {
public:
    int32_t AddRef() override { return 1; }
    int32_t Release() override { return 1; }
    bool Create(IMainSystem*) override { return true; }
    bool AttachInputDevices() override { return true; }
    void AddDebugMenu() override {}
    void LoadDebugPlugins(bool, bool) override {}
    bool SetTitle(const char*) override { return true; }
    void SaveSystemData() override {}
    void ReleaseView() override {}
    void ReleaseGraphicsDevice() override {}
    void UnloadDebugPlugins() override {}
    int32_t GetExitCode() override { return 0; }
    void Finish() override {}
    bool PumpMessages() override { return true; }
    std::uintptr_t GetHWND() override { return 0; }
    bool ResetWindowPlacement() override { return true; }
    bool IsActive() override { return active; }
    bool Redraw() override { return true; }
    int32_t GetScaledWidth() override { return width; }
    int32_t GetScaledHeight() override { return height; }
    int32_t GetViewWidth() override { return width; }
    int32_t GetViewHeight() override { return height; }
    bool SetViewSize(int32_t, int32_t) override { return true; }
    bool SetScale(float) override { return true; }
    float GetScale() override { return 1.0f; }
    bool SetWindowPosition(int32_t, int32_t) override { return true; }
    int32_t GetWindowX() override { return 0; }
    int32_t GetWindowY() override { return 0; }
    bool GetSavedFullScreen() override { return false; }
    bool IsFullScreen() override { return false; }
    bool EnterFullScreen() override { return true; }
    bool LeaveFullScreen() override { return true; }
    bool SetFreeResize(bool) override { return true; }
    bool IsFreeResize() override { return false; }
    bool SaveScreenshot(const char*, int32_t, int32_t, int32_t, int32_t) override { return false; }
    bool SetResizable(bool) override { return true; }
    bool IsResizable() override { return false; }
    void* QueryInterface(const common::GUID* iid) override {
        return common::IsSameGUID(*iid, iid::IDXOption) ? static_cast<IDXOption*>(option) : nullptr;
    }
    bool DeleteWindowSetting() override { return true; }

    int32_t width = 64, height = 48;
    bool active = true;
    IDXOption* option = nullptr;
};

// The display options with anti-aliasing off.
class NoAntiAliasOption : public IDXOption {
public:
    bool Set(int32_t, int32_t) override { return true; }
    bool Get(int32_t, int32_t* value) override {
        if (!value) return false;
        *value = 0;
        return true;
    }
};

// Answers the window, the timer and the graphics engine (a new reference, as the main view does).
class FakeMainSystem : public IMainSystem {
public:
    void* QueryInterface(const common::GUID* iid) override {
        if (common::IsSameGUID(*iid, iid::IMainWindow)) return window;
        if (common::IsSameGUID(*iid, iid::ITimer)) return timer;
        if (common::IsSameGUID(*iid, iid::IGraphEngine) && graph) {
            graph->AddRef();
            return graph;
        }
        return nullptr;
    }
    const char* GetVersionString() override { return ""; }
    void ClearCallbacks() override {}
    void RequestRestart() override {}
    bool IsRestartRequested() override { return false; }
    void SetRestarting(bool) override {}
    bool IsRestarting() override { return false; }

    IMainWindow* window = nullptr;
    ITimer* timer = nullptr;
    IGraphEngine* graph = nullptr;
};

// A record showing `surface` at (x, y) in view pixels, at its own size, in a view of w x h.
inline std::shared_ptr<quabbit::CSprite> Place(ISurface* surface, float x, float y, int32_t w, int32_t h) {
    auto r = std::make_shared<quabbit::CSprite>();
    r->SetSurface(surface);
    const float sw = static_cast<float>(surface->GetWidth()), sh = static_cast<float>(surface->GetHeight());
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    const quabbit::SCorner corners[4] = {{2 * x / fw, -2 * y / fh, 0, 1},
                                         {2 * (x + sw) / fw, -2 * y / fh, 0, 1},
                                         {2 * x / fw, -2 * (y + sh) / fh, 0, 1},
                                         {2 * (x + sw) / fw, -2 * (y + sh) / fh, 0, 1}};
    const float uv[8] = {0, 0, sw, 0, 0, sh, sw, sh};
    r->SetGeometry(corners, corners, uv, {w, h});
    return r;
}

}  // namespace spritetest

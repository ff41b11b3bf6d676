// The sprite engine on a headless graphics engine: a main system answering the main window, the
// timer (on a virtual clock) and the graphics engine, records placed in view pixels, and a frame
// drawn and presented the way the main view does it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/mainsystem.h"
#include "foundation/shellapi/mainwindow.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/shellapi/services.h"
#include "graphengine/quabbit/spriteengine.h"
#include "platform/clock.h"
#include "tests/graphengine/enginefixture.h"
#include "tests/support/shell_fakes.h"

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

class SpriteFixture : public graphtest::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        window.option = &option;
        system.window = &window;
        system.timer = &timer;
        system.graph = engine;
        mainsystem::SetMainSystem(&system);
        mainsystem::SetConsoleMode(true);  // notices go to the captured console
        ASSERT_TRUE(quabbit::CreateSpriteEngine());
        ASSERT_TRUE(quabbit::InitSpriteEngine());
        ASSERT_NE(nullptr, Engine()->m_renderer);
    }
    void TearDown() override {
        quabbit::DeleteSpriteEngine();
        mainsystem::SetMainSystem(nullptr);
        EngineFixture::TearDown();
    }

    quabbit::CSpriteEngine* Engine() { return quabbit::GetSpriteEngine(); }

    // The main view's frame: draw the plug-ins into the back buffer and present it.
    std::vector<uint8_t> DrawFrame() {
        engine->ResetState();
        EXPECT_TRUE(engine->BeginScene());
        EXPECT_TRUE(engine->DrawPlugins());
        EXPECT_TRUE(engine->EndScene());
        return PresentedFrame();
    }

    // Queues the records as a new frame, builds it and draws it.
    std::vector<uint8_t> Show(const std::vector<std::shared_ptr<quabbit::CSprite>>& records) {
        quabbit::ClearFrameList();
        for (const auto& r : records) quabbit::QueueSpriteDraw(r);
        EXPECT_TRUE(quabbit::UpdateFrame());
        return DrawFrame();
    }

    ISurface* Keep(ISurface* s) {
        surfaces.emplace_back(s);
        return s;
    }

    platform::VirtualClock clock{1000};
    platform::ScopedClock scopedClock{clock};
    testing_shell::ShellStateGuard shell;
    FakeTimer timer;
    FakeMainWindow window;
    FakeMainSystem system;
    std::vector<common::CInterfacePtr<ISurface>> surfaces;
};

}  // namespace spritetest

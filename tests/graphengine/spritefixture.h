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
#include "tests/graphengine/spritefakes.h"
#include "tests/support/shell_fakes.h"

namespace spritetest {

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

// A still screen through the main view and the sprite engine on the software device: a frame whose
// records, states and textures are those of the frame on screen is neither drawn nor presented
// (only its frame wait is kept); any change to what the records draw, a transition, a draw
// plug-in, another graph plug-in, textures made again or a window that lost its picture draws again.
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cg/graph/graph.h"
#include "foundation/shellapi/processwide.h"
#include "graphengine/device/presenttarget.h"
#include "graphengine/quabbit/spriteengine.h"
#include "platform/clock.h"
#include "shell/mainwindow/mainview.h"
#include "tests/graphengine/spritefakes.h"
#include "tests/shell/presentedpixel.h"
#include "tests/support/shell_fakes.h"

namespace {

constexpr int32_t kW = 64, kH = 48;

// A plug-in drawing nothing, to stand for another drawer of the graphics engine.
class CQuietPlugin final : public common::SuicideRefCounter<IGraphPlugin> {
public:
    bool Build() override { return true; }
    bool Draw() override {
        ++draws;
        return true;
    }
    void ReleaseDeviceObjects() override {}
    bool IsDrawable() override { return true; }
    int draws = 0;
};

common::CInterfacePtr<ISurface> Filled(int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b) {
    common::CInterfacePtr<ISurface> s(surfacefactory::NewSurface(w, h, true, true));
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* p = s->GetPixelAddress(0, y);
        for (int32_t x = 0; x < w; ++x, p += 4) {
            p[0] = r;
            p[1] = g;
            p[2] = b;
            p[3] = 255;
        }
    }
    return s;
}

class StillFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        graph::CreateGraphImplement();
        m_view.SetViewSize({kW, kH});
        m_view.SetClientSize({kW, kH});
        m_engine.Attach(m_view.GetEngine(&m_target, 0, false));
        ASSERT_TRUE(m_engine.IsValid() && m_engine->Create());
        m_window.width = kW;
        m_window.height = kH;
        m_window.option = &m_option;
        m_system.window = &m_window;
        m_system.timer = &m_timer;
        m_system.graph = m_engine.Get();
        mainsystem::SetMainSystem(&m_system);
        ASSERT_TRUE(quabbit::CreateSpriteEngine() && quabbit::InitSpriteEngine());
        m_background = Filled(kW, kH, 0, 0, 255);
        m_picture = Filled(16, 16, 255, 0, 0);
        m_records = {spritetest::Place(m_background.Get(), 0, 0, kW, kH),
                     spritetest::Place(m_picture.Get(), 8, 8, kW, kH)};
    }
    void TearDown() override {
        m_records.clear();
        quabbit::DeleteSpriteEngine();
        if (m_engine.IsValid()) m_engine->ClearPlugins();
        m_view.ReleaseEngine();
        mainsystem::SetMainSystem(nullptr);
        graph::ReleaseGraphImplement();
    }

    // One frame of the game's loop: the records queued, the build, what the script does before it
    // asks for the redraw, the window's redraw; true when it was presented.
    bool Frame(const std::function<void()>& afterBuild = {}) {
        const int32_t before = m_target.GetFrameCount();
        quabbit::ClearFrameList();
        for (const auto& r : m_records) quabbit::QueueSpriteDraw(r);
        EXPECT_TRUE(quabbit::UpdateFrame());
        if (afterBuild) afterBuild();
        EXPECT_TRUE(m_view.Render(&m_target, 0, 0, false));
        return m_target.GetFrameCount() != before;
    }
    uint32_t Pixel(int32_t x, int32_t y) const { return testing_shell::PresentedPixel(m_target, x, y); }

    testing_shell::ShellStateGuard m_guard;
    testing_shell::NoticeRecorder m_notices;
    platform::VirtualClock m_clock{1000};
    platform::ScopedClock m_scopedClock{m_clock};
    graphdevice::CMemoryPresentTarget m_target;
    mainwindow::CMainView m_view;
    common::CInterfacePtr<IGraphEngine> m_engine;
    spritetest::NoAntiAliasOption m_option;
    spritetest::FakeTimer m_timer;
    spritetest::FakeMainWindow m_window;
    spritetest::FakeMainSystem m_system;
    common::CInterfacePtr<ISurface> m_background, m_picture;
    std::vector<std::shared_ptr<quabbit::CSprite>> m_records;
};

TEST_F(StillFrameTest, AStillFrameOnlyWaitsOutItsBudget) {
    ASSERT_TRUE(Frame());
    EXPECT_EQ(Pixel(10, 10), 0xFF0000u);
    EXPECT_EQ(Pixel(30, 30), 0x0000FFu);
    for (int i = 0; i < 3; ++i) {
        const uint32_t before = m_clock.Milliseconds();
        EXPECT_FALSE(Frame()) << "still frame " << i;
        EXPECT_GE(m_clock.Milliseconds() - before, 16u);
    }
    EXPECT_EQ(m_target.GetFrameCount(), 1);
    EXPECT_EQ(Pixel(10, 10), 0xFF0000u);
}

// Each change to what a record draws is a new frame; the frame after it is still again.
TEST_F(StillFrameTest, EveryChangeOfWhatIsDrawnDrawsAgain) {
    const auto picture = [this] { return m_records[1]; };
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"alpha", [&] { picture()->m_alpha = 128; }},
        {"multiply colour", [&] { picture()->m_multiply[1] = 10; }},
        {"add colour", [&] { picture()->m_add[2] = 40; }},
        {"subtract", [&] { picture()->m_subtract = 1; }},
        {"blend mode", [&] { picture()->m_blendMode = 2; }},
        {"moved a pixel", [&] { m_records[1] = spritetest::Place(m_picture.Get(), 9, 8, kW, kH); }},
        {"texture coordinates", [&] { picture()->m_textureCoordinates[2] = 8.0f; }},
        {"clip",
         [&] {
             picture()->m_clipOn = 1;
             picture()->m_clip = common::CRect(0, 0, 12, 12);
         }},
        {"clip rectangle", [&] { picture()->m_clip = common::CRect(0, 0, 14, 12); }},
        {"filter", [&] { picture()->m_linearFilter = 0; }},
        {"address mode", [&] { picture()->m_addressMode = 1; }},
        {"scale", [&] { picture()->m_uScale = 2.0f; }},
        {"shader option", [&] { picture()->m_shaderOption = 1; }},
        {"mipmap", [&] { picture()->m_mipmap = 1; }},
        {"a new surface (a text advanced), even with the same pixels",
         [&] { picture()->SetSurface(Filled(16, 16, 255, 0, 0).Get()); }},
        {"texture suspended", [&] { picture()->InvalidateTexture(); }},
        {"texture resumed", [&] { picture()->m_textureSuspended = 0; }},
        {"mask", [&] { picture()->SetMask(spritetest::Place(m_picture.Get(), 8, 8, kW, kH)); }},
        {"mask moved", [&] { picture()->SetMask(spritetest::Place(m_picture.Get(), 4, 8, kW, kH)); }},
        {"record added", [&] { m_records.push_back(spritetest::Place(m_picture.Get(), 40, 20, kW, kH)); }},
        {"order", [&] { std::swap(m_records[1], m_records[2]); }},
        {"record removed", [&] { m_records.pop_back(); }},
        {"view offset",
         [&] {
             quabbit::GetSpriteEngine()->m_viewOffset = {1, 0};
         }},
    };
    ASSERT_TRUE(Frame());
    ASSERT_FALSE(Frame());
    for (const auto& [what, change] : changes) {
        change();
        EXPECT_TRUE(Frame()) << what;
        EXPECT_FALSE(Frame()) << what << ", the frame after";
    }
}

TEST_F(StillFrameTest, WhatTheRecordsCannotTellIsDrawnEveryFrame) {
    ASSERT_TRUE(Frame());
    ASSERT_FALSE(Frame());
    // The window lost its picture (exposed, painted black): drawn again from the kept vertices.
    m_view.ForgetShownFrame();
    EXPECT_TRUE(Frame());
    EXPECT_EQ(Pixel(10, 10), 0xFF0000u);
    EXPECT_EQ(Pixel(30, 30), 0x0000FFu);
    EXPECT_FALSE(Frame());
    // The device's objects released and made again (the vertex buffers come back empty).
    ASSERT_TRUE(m_view.ReleaseDeviceObjects());
    ASSERT_TRUE(m_view.RestoreDeviceObjects());
    EXPECT_TRUE(Frame());
    EXPECT_EQ(Pixel(10, 10), 0xFF0000u);
    EXPECT_EQ(Pixel(30, 30), 0x0000FFu);
    EXPECT_FALSE(Frame());
    // Minimised: nothing is shown, so the first frame after restoring is presented.
    m_target.SetMinimised(true);
    Frame();
    Frame();
    m_target.SetMinimised(false);
    EXPECT_TRUE(Frame());
    EXPECT_FALSE(Frame());
    // Every texture made again in its place (the texture highlight switched).
    m_engine->SetMipmapDebug(true);
    EXPECT_TRUE(Frame());
    EXPECT_FALSE(Frame());
    m_engine->SetMipmapDebug(false);
    EXPECT_TRUE(Frame());
    EXPECT_FALSE(Frame());
    // A resized client.
    m_view.SetClientSize({kW * 2, kH * 2});
    EXPECT_TRUE(Frame());
    EXPECT_FALSE(Frame());
    // A record drawn by a plug-in of its own (a 3-D layer).
    common::CInterfacePtr<CQuietPlugin> layer(new CQuietPlugin());
    m_records[1]->m_drawPlugin.SetInterface(layer.Get());
    EXPECT_TRUE(Frame());
    EXPECT_TRUE(Frame());
    EXPECT_EQ(layer->draws, 2);
    m_records[1]->m_drawPlugin.Reset();
    EXPECT_TRUE(Frame());
    EXPECT_FALSE(Frame());
    // Another plug-in of the graphics engine (the 3-D scenes).
    common::CInterfacePtr<CQuietPlugin> scenes(new CQuietPlugin());
    ASSERT_TRUE(m_engine->AddPlugin(scenes.Get()));
    EXPECT_TRUE(Frame());
    EXPECT_TRUE(Frame());
    ASSERT_TRUE(m_engine->RemovePlugin(scenes.Get()));
    EXPECT_TRUE(Frame());
    EXPECT_FALSE(Frame());
    // A screen transition: every frame of it is drawn, the first still frame after it is not.
    ASSERT_TRUE(quabbit::BeginTransition(1));
    for (float progress : {0.0f, 0.5f, 1.0f}) {
        quabbit::ClearFrameList();
        for (const auto& r : m_records) quabbit::QueueSpriteDraw(r);
        const int32_t before = m_target.GetFrameCount();
        ASSERT_TRUE(quabbit::DrawTransitionFrame(progress));
        ASSERT_TRUE(m_view.Render(&m_target, 0, 0, false));
        EXPECT_EQ(m_target.GetFrameCount(), before + 1) << progress;
    }
    ASSERT_TRUE(quabbit::EndTransition());
    EXPECT_TRUE(Frame());
    EXPECT_FALSE(Frame());
}

// A window that shows nothing draws nothing, whatever changes: its frames keep their wait (the
// game's time), the script's screenshots show the picture as it is, and the first frame after the
// restore draws and shows it. (Every frame was drawn in full and only its present skipped: about
// twice the processor time of a shown still page.)
TEST_F(StillFrameTest, AMinimisedWindowDrawsNothingAndKeepsItsTime) {
    // Another plug-in of the graphics engine: every shown frame is drawn, still or not.
    common::CInterfacePtr<CQuietPlugin> scenes(new CQuietPlugin());
    ASSERT_TRUE(m_engine->AddPlugin(scenes.Get()));
    ASSERT_TRUE(Frame());
    ASSERT_EQ(scenes->draws, 1);
    m_target.SetMinimised(true);
    for (int i = 0; i < 4; ++i) {
        m_records[1] = spritetest::Place(m_picture.Get(), 8 + 4 * i, 8, kW, kH);
        const uint32_t before = m_clock.Milliseconds();
        EXPECT_FALSE(Frame()) << "frame " << i;
        EXPECT_GE(m_clock.Milliseconds() - before, 16u) << "frame " << i;
    }
    EXPECT_EQ(scenes->draws, 1);
    EXPECT_EQ(m_target.GetFrameCount(), 1);
    // The script's screenshot is drawn apart from the window: the picture as it is now.
    surfacefactory::CreateSurfaceFactory();
    common::CInterfacePtr<ISurface> shot(m_view.CaptureFrame(0, 0, kW, kH));
    surfacefactory::ReleaseSurfaceFactory();
    ASSERT_TRUE(shot.IsValid());
    const uint8_t* moved = shot->GetPixelAddress(21, 10);
    const uint8_t* left = shot->GetPixelAddress(10, 10);
    EXPECT_EQ(moved[0] | moved[1] << 8 | moved[2] << 16, 0x0000FF);
    EXPECT_EQ(left[0] | left[1] << 8 | left[2] << 16, 0xFF0000);
    const int drawsBefore = scenes->draws;  // the screenshot's own drawing
    m_target.SetMinimised(false);
    EXPECT_TRUE(Frame());
    EXPECT_EQ(scenes->draws, drawsBefore + 1);
    EXPECT_EQ(Pixel(21, 10), 0xFF0000u);
    EXPECT_EQ(Pixel(10, 10), 0x0000FFu);
    ASSERT_TRUE(m_engine->RemovePlugin(scenes.Get()));
}

// The vertices are the build's, the states the draw's: a record moved after the build is drawn
// where it was, so the next frame, unchanged since, must draw it where it is now.
TEST_F(StillFrameTest, ARecordChangedAfterTheBuildIsDrawnAgain) {
    ASSERT_TRUE(Frame());
    ASSERT_FALSE(Frame());
    const auto moved = spritetest::Place(m_picture.Get(), 40, 28, kW, kH);
    EXPECT_TRUE(Frame([&] {
        std::memcpy(m_records[1]->m_corners, moved->m_corners, sizeof(moved->m_corners));
        std::memcpy(m_records[1]->m_viewCorners, moved->m_viewCorners, sizeof(moved->m_viewCorners));
    }));
    EXPECT_EQ(Pixel(45, 30), 0x0000FFu) << "drawn with the build's vertices";
    EXPECT_TRUE(Frame());
    EXPECT_EQ(Pixel(45, 30), 0xFF0000u);
    EXPECT_EQ(Pixel(10, 10), 0x0000FFu);
    EXPECT_FALSE(Frame());
    // The same for a state alone, changed after the build and back before the next one.
    EXPECT_TRUE(Frame([&] { m_records[1]->m_alpha = 0; }));
    EXPECT_EQ(Pixel(45, 30), 0x0000FFu);
    m_records[1]->m_alpha = 255;
    EXPECT_TRUE(Frame());
    EXPECT_EQ(Pixel(45, 30), 0xFF0000u);
    EXPECT_FALSE(Frame());
}

}  // namespace

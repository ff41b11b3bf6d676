// Screen transitions on the headless device: a graph engine and the sprite engine on a 160 x 90
// view, two generated pictures, and reading a kind's vertex buffers back.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "cg/graph/graph.h"
#include "cg/graph/surface.h"
#include "foundation/shellapi/mainsystem.h"
#include "foundation/shellapi/processwide.h"
#include "graphengine/device/presenttarget.h"
#include "graphengine/device/softdevice.h"
#include "graphengine/graphengined3d11/graphengine.h"
#include "graphengine/quabbit/spriteengine.h"
#include "graphengine/viewtrans/viewtransition.h"
#include "platform/clock.h"
#include "tests/graphengine/enginefixture.h"
#include "tests/graphengine/spritefakes.h"
#include "tests/support/shell_fakes.h"

namespace transitiontest {

// The vertices a buffer holds. Our software device maps a dynamic buffer onto its own bytes, so a
// discarding lock reads back what the kind wrote last.
template <class V>
std::vector<V> ReadVertices(const viewtrans::SVertexBufferHolder& holder) {
    IVertexBuffer* b = holder.buffer.Get();
    if (!b) return {};
    const auto* p = static_cast<const V*>(b->Lock());
    if (!p) return {};
    std::vector<V> out(p, p + holder.count);
    b->Unlock();
    return out;
}

class TransitionFixture : public ::testing::Test {
protected:
    static constexpr int32_t W = 160, H = 90;

    void SetUp() override {
        graph::CreateGraphImplement();
        engine = new graphengined3d11::CGraphEngine({W, H}, {W, H}, &present, 0, &option, false);
        ASSERT_TRUE(engine->Create());
        window.width = W;
        window.height = H;
        window.option = &option;
        system.window = &window;
        system.timer = &timer;
        system.graph = engine;
        mainsystem::SetMainSystem(&system);
        mainsystem::SetConsoleMode(true);
        ASSERT_TRUE(quabbit::CreateSpriteEngine());
        ASSERT_TRUE(quabbit::InitSpriteEngine());
        ASSERT_NE(nullptr, quabbit::GetSpriteEngine()->m_renderer);
        pictureA = Picture(true);
        pictureB = Picture(false);
    }
    void TearDown() override {
        quabbit::DeleteSpriteEngine();
        mainsystem::SetMainSystem(nullptr);
        pictureA.Reset();
        pictureB.Reset();
        if (engine) engine->Release();
        graph::ReleaseGraphImplement();
    }

    graphdevice::ISoftDeviceControl* Control() { return graphdevice::GetSoftDeviceControl(engine->GetDevice()); }

    viewtrans::CDXTransition* Transition() {
        return static_cast<viewtrans::CDXTransition*>(quabbit::GetSpriteEngine()->m_renderer->GetTransition());
    }

    // A: a colour ramp (red across, green down); B: a checkerboard of 10-pixel squares in two
    // colours with a diagonal blue line, so turns, shifts and squeezes all show.
    static common::CInterfacePtr<ISurface> Picture(bool incoming) {
        common::CInterfacePtr<ISurface> s(surfacefactory::NewSurface(W, H, true, true));
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) {
                uint8_t* p = s->GetPixelAddress(x, y);
                if (incoming) {
                    p[0] = static_cast<uint8_t>(x * 255 / (W - 1));
                    p[1] = static_cast<uint8_t>(y * 255 / (H - 1));
                    p[2] = 40;
                } else {
                    const bool dark = ((x / 10) + (y / 10)) % 2 == 0;
                    p[0] = dark ? 30 : 220;
                    p[1] = dark ? 60 : 200;
                    p[2] = (x - 2 * y == 0 || x - 2 * y == 1) ? 255 : 20;
                }
                p[3] = 255;
            }
        return s;
    }

    // The main view's frame: draw the plug-ins into the back buffer and present it.
    std::vector<uint8_t> DrawFrame() {
        engine->ResetState();
        EXPECT_TRUE(engine->BeginScene());
        EXPECT_TRUE(engine->DrawPlugins());
        EXPECT_TRUE(engine->EndScene());
        EXPECT_TRUE(engine->Present());
        return present.GetPixels();
    }

    // The scene showing one picture over the whole view, built as a new frame.
    void Queue(ISurface* picture) {
        quabbit::ClearFrameList();
        quabbit::QueueSpriteDraw(spritetest::Place(picture, 0, 0, W, H));
    }

    // B shown as a plain frame (it becomes the outgoing picture), then the transition `kind` begun.
    bool StartWithB(int32_t kind) {
        Queue(pictureB.Get());
        EXPECT_TRUE(quabbit::UpdateFrame());
        DrawFrame();
        return quabbit::BeginTransition(kind);
    }

    // One transition frame with A as the new scene.
    std::vector<uint8_t> TransitionFrame(float progress) {
        Queue(pictureA.Get());
        EXPECT_TRUE(quabbit::DrawTransitionFrame(progress));
        return DrawFrame();
    }

    // The plain frame of one picture (no transition running).
    std::vector<uint8_t> PlainFrame(ISurface* picture) {
        Queue(picture);
        EXPECT_TRUE(quabbit::UpdateFrame());
        return DrawFrame();
    }

    platform::VirtualClock clock{1000};
    platform::ScopedClock scopedClock{clock};
    testing_shell::ShellStateGuard shell;
    graphdevice::CMemoryPresentTarget present;
    graphtest::FakeOption option;
    spritetest::FakeTimer timer;
    spritetest::FakeMainWindow window;
    spritetest::FakeMainSystem system;
    graphengined3d11::CGraphEngine* engine = nullptr;
    common::CInterfacePtr<ISurface> pictureA, pictureB;
};

}  // namespace transitiontest

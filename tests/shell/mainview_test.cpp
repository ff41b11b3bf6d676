// The main view on the software device: the direct path when client and view sizes agree, the
// off-screen target letter-boxed into a larger client otherwise (target, quad, bars, offsets),
// filter mode 1 falling back to the plain stretch, point mapping through the letterbox, the
// anti-alias option's rebuild, a set-up that fails for good, and nothing drawn until a plug-in
// is drawable.
#include "shell/mainwindow/mainview.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/codepage.h"
#include "graphengine/device/presenttarget.h"
#include "platform/clock.h"
#include "tests/shell/presentedpixel.h"
#include "tests/support/shell_fakes.h"

namespace {

using common::CPoint;
using common::CSize;
using mainwindow::CMainView;

constexpr uint32_t kRed = 0xFF0000u, kBlue = 0x0000FFu;

// Draws the view blue with its left half red (a quad in view pixels).
class CHalvesPlugin final : public common::SuicideRefCounter<IGraphPlugin> {
public:
    explicit CHalvesPlugin(IGraphEngine* engine) : m_engine(engine) {}
    bool Build() override {
        ++builds;
        return true;
    }
    bool Draw() override {
        if (m_quad.IsNull()) {
            const float w = static_cast<float>(m_engine->GetViewWidth()) / 2;
            const float h = static_cast<float>(m_engine->GetViewHeight());
            const CMainView::SQuadVertex v[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFFu, 0, 0},
                                                 {w, 0, 0.5f, 1, 0xFFFFFFFFu, 0, 0},
                                                 {0, h, 0.5f, 1, 0xFFFFFFFFu, 0, 0},
                                                 {w, h, 0.5f, 1, 0xFFFFFFFFu, 0, 0}};
            const uint32_t kinds[] = {0, 4, 6};
            m_quad.Attach(m_engine->CreateVertexBuffer());
            if (!m_quad->CreateWithData(4, kinds, 3, v)) return false;
        }
        return m_engine->Clear(0xFF000000u | kBlue) &&
               m_engine->SetConvertedSpriteShader(false, false, false, false, false, 0xFF000000u | kRed) &&
               m_quad->Bind() && m_quad->DrawStrip();
    }
    void ReleaseDeviceObjects() override { m_quad.Reset(); }
    bool IsDrawable() override { return drawable; }

    int builds = 0;
    bool drawable = true;

private:
    IGraphEngine* m_engine;
    common::CInterfacePtr<IVertexBuffer> m_quad;
};

class MainViewTest : public ::testing::Test {
protected:
    // A view of the sizes whose engine has the fill plug-in.
    void Make(CSize view, CSize client) {
        m_view.SetViewSize(view);
        m_view.SetClientSize(client);
        m_engine.Attach(m_view.GetEngine(&m_target, 0, false));
        ASSERT_TRUE(m_engine.IsValid());
        ASSERT_TRUE(m_engine->Create());
        m_plugin.Attach(new CHalvesPlugin(m_engine.Get()));
        ASSERT_TRUE(m_engine->AddPlugin(m_plugin.Get()));
    }
    void TearDown() override {
        if (m_engine.IsValid()) m_engine->ClearPlugins();
        m_view.ReleaseEngine();
    }

    bool Render(int32_t filterMode = 0) { return m_view.Render(&m_target, 0, filterMode, false); }
    uint32_t Pixel(int32_t x, int32_t y) const { return testing_shell::PresentedPixel(m_target, x, y); }

    testing_shell::ShellStateGuard m_guard;
    testing_shell::NoticeRecorder m_notices;
    platform::VirtualClock m_clock{1000};
    platform::ScopedClock m_scopedClock{m_clock};
    graphdevice::CMemoryPresentTarget m_target;
    CMainView m_view;
    common::CInterfacePtr<IGraphEngine> m_engine;
    common::CInterfacePtr<CHalvesPlugin> m_plugin;
};

TEST_F(MainViewTest, EqualSizesDrawDirectlyWithoutATarget) {
    Make({1280, 720}, {1280, 720});
    EXPECT_TRUE(Render());
    EXPECT_FALSE(m_view.IsOffscreen());
    EXPECT_FALSE(m_view.HasRenderTarget());
    ASSERT_EQ(m_target.GetFrameCount(), 1);
    EXPECT_EQ(m_target.GetWidth(), 1280);
    EXPECT_EQ(Pixel(0, 0), kRed);
    EXPECT_EQ(Pixel(639, 719), kRed);
    EXPECT_EQ(Pixel(640, 0), kBlue);
    EXPECT_EQ(Pixel(1279, 719), kBlue);
    // The frame waited out its budget before the present.
    EXPECT_GE(m_clock.Milliseconds(), 1001u);
    EXPECT_TRUE(Render());
    EXPECT_EQ(m_plugin->builds, 2);
}

TEST_F(MainViewTest, ALargerClientIsLetterboxed) {
    struct SCase {
        CSize client;
        CSize letterbox;
        CPoint offset;
    };
    const SCase cases[] = {
        {{1920, 1200}, {1920, 1080}, {0, 60}},  // bars above and below
        {{2000, 720}, {1280, 720}, {360, 0}},   // bars left and right
        {{1000, 1000}, {1000, 562}, {0, 219}},  // smaller than the view
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.client.width) + "x" + std::to_string(c.client.height));
        TearDown();
        m_engine.Reset();
        m_plugin.Reset();
        Make({1280, 720}, c.client);
        const int32_t framesBefore = m_target.GetFrameCount();
        EXPECT_TRUE(Render());
        EXPECT_EQ(m_target.GetFrameCount(), framesBefore + 1);
        EXPECT_TRUE(m_view.HasRenderTarget());
        EXPECT_EQ(m_view.GetTextureSize(), (CSize{2048, 1024}));
        EXPECT_EQ(m_view.GetLetterboxSize(), c.letterbox);
        const CMainView::SQuadVertex* q = m_view.GetQuadVertices();
        const float ox = static_cast<float>(c.offset.x), oy = static_cast<float>(c.offset.y);
        const float w = static_cast<float>(c.letterbox.width), h = static_cast<float>(c.letterbox.height);
        EXPECT_FLOAT_EQ(q[0].x, ox);
        EXPECT_FLOAT_EQ(q[0].y, oy);
        EXPECT_FLOAT_EQ(q[3].x, ox + w);
        EXPECT_FLOAT_EQ(q[3].y, oy + h);
        EXPECT_FLOAT_EQ(q[1].u, 0.625f);
        EXPECT_FLOAT_EQ(q[2].v, 0.703125f);
        EXPECT_FLOAT_EQ(q[0].z, 0.5f);
        EXPECT_FLOAT_EQ(q[0].rhw, 1.0f);
        EXPECT_EQ(q[0].colour, 0xFFFFFFFFu);
        // The picture fills the letterbox, its halves where they belong; the bars are black.
        ASSERT_EQ(m_target.GetWidth(), c.client.width);
        ASSERT_EQ(m_target.GetHeight(), c.client.height);
        const int32_t middle = c.offset.x + c.letterbox.width / 2;
        // (Linear filtering blends the picture's last row and column with the target beyond it.)
        const int32_t bottom = c.offset.y + c.letterbox.height - 3;
        EXPECT_EQ(Pixel(c.offset.x, c.offset.y), kRed);
        EXPECT_EQ(Pixel(middle - 8, bottom), kRed);
        EXPECT_EQ(Pixel(middle + 8, c.offset.y), kBlue);
        EXPECT_EQ(Pixel(c.offset.x + c.letterbox.width - 3, bottom), kBlue);
        if (c.offset.y > 0) {
            EXPECT_EQ(Pixel(c.client.width / 2, c.offset.y - 1), 0u);
            EXPECT_EQ(Pixel(c.client.width / 2, c.offset.y + c.letterbox.height), 0u);
        }
        if (c.offset.x > 0) {
            EXPECT_EQ(Pixel(c.offset.x - 1, c.client.height / 2), 0u);
            EXPECT_EQ(Pixel(c.offset.x + c.letterbox.width, c.client.height / 2), 0u);
        }
    }
}

TEST_F(MainViewTest, FilterModeOneScalesThroughTheBicubicShader) {
    Make({1280, 720}, {1920, 1200});
    EXPECT_TRUE(Render(1));
    EXPECT_EQ(m_view.GetFilterModeUsed(), 1);
    EXPECT_EQ(Pixel(900, 600), kRed);
    EXPECT_EQ(Pixel(1020, 600), kBlue);
    EXPECT_EQ(Pixel(960, 30), 0u);
    // A change of filter mode makes the set-up again; the plain stretch draws the same areas but
    // not the same edge.
    const std::vector<uint8_t> modeOne = m_target.GetPixels();
    EXPECT_TRUE(Render(0));
    EXPECT_EQ(m_view.GetFilterModeUsed(), 0);
    EXPECT_EQ(Pixel(900, 600), kRed);
    EXPECT_EQ(Pixel(1020, 600), kBlue);
    EXPECT_NE(m_target.GetPixels(), modeOne);
}

TEST_F(MainViewTest, PointsMapThroughTheLetterbox) {
    Make({1280, 720}, {1920, 1200});
    CPoint p;
    // Before the first frame there is no set-up: points map one to one around the centring offset.
    EXPECT_TRUE(m_view.ClientToView({320, 240}, p));
    EXPECT_EQ(p, (CPoint{0, 0}));
    EXPECT_TRUE(Render());
    EXPECT_TRUE(m_view.ClientToView({0, 60}, p));
    EXPECT_EQ(p, (CPoint{0, 0}));
    EXPECT_TRUE(m_view.ClientToView({1919, 1139}, p));
    EXPECT_EQ(p, (CPoint{1279, 719}));
    EXPECT_FALSE(m_view.ClientToView({10, 59}, p));
    EXPECT_FALSE(m_view.ClientToView({10, 1140}, p));
    EXPECT_TRUE(m_view.ViewToClient({640, 360}, p));
    EXPECT_EQ(p, (CPoint{960, 600}));
    EXPECT_FALSE(m_view.ViewToClient({1280, 800}, p));
    // A view point sent to the client comes back where it was, odd places included (the view is
    // shown 1.5 times as large).
    for (const CPoint& v : {CPoint{0, 0}, CPoint{641, 361}, CPoint{1139, 639}, CPoint{1279, 719}}) {
        CPoint client, back;
        EXPECT_TRUE(m_view.ViewToClient(v, client));
        EXPECT_TRUE(m_view.ClientToView(client, back));
        EXPECT_EQ(back, v) << v.x << "," << v.y;
    }
}

TEST_F(MainViewTest, TheAntiAliasOptionRebuildsTheDeviceObjects) {
    Make({1280, 720}, {1920, 1200});
    EXPECT_TRUE(Render());
    IDXOption* option = m_view.GetDXOption();
    EXPECT_TRUE(option->Set(0, 0));  // unchanged: nothing rebuilt
    EXPECT_TRUE(m_view.HasRenderTarget());
    EXPECT_TRUE(option->Set(0, 2));
    EXPECT_FALSE(m_view.HasRenderTarget());
    EXPECT_FALSE(m_view.IsBusy());
    EXPECT_EQ(m_engine->GetAntiAliasLevel(), 2);
    EXPECT_TRUE(Render());
    EXPECT_TRUE(m_view.HasRenderTarget());
    EXPECT_EQ(Pixel(900, 600), kRed);
    int32_t level = 0;
    EXPECT_TRUE(option->Get(0, &level));
    EXPECT_EQ(level, 2);
    EXPECT_FALSE(option->Set(1, 2));
    EXPECT_FALSE(option->Get(1, &level));
}

TEST_F(MainViewTest, NothingIsDrawnUntilAPluginIsDrawableOrWhileBusy) {
    Make({1280, 720}, {1280, 720});
    m_plugin->drawable = false;
    EXPECT_TRUE(Render());
    EXPECT_EQ(m_target.GetFrameCount(), 0);
    m_plugin->drawable = true;
    m_view.SetBusy(true);
    EXPECT_TRUE(Render());
    EXPECT_EQ(m_target.GetFrameCount(), 0);
    m_view.SetBusy(false);
    EXPECT_TRUE(Render());
    EXPECT_EQ(m_target.GetFrameCount(), 1);
}

TEST_F(MainViewTest, ATargetThatCannotBeMadeStopsDrawingForGood) {
    // The view rounds up to a texture wider than the device allows.
    Make({16385, 16}, {16000, 16});
    EXPECT_TRUE(Render());
    EXPECT_TRUE(m_view.HasFailed());
    EXPECT_EQ(
        testing_shell::NoticeRecorder::Lines(),
        std::vector<std::string>{"E:" + common::Cp932("レンダリングターゲットの作成に失敗しました\n(32768 x 16)")});
    EXPECT_TRUE(Render());
    EXPECT_EQ(m_target.GetFrameCount(), 0);
    EXPECT_EQ(testing_shell::NoticeRecorder::Lines().size(), 1u);
}

TEST_F(MainViewTest, WithoutAnEngineTheDeviceCallsAnswerAsNothingToDo) {
    CMainView view;
    EXPECT_FALSE(view.HasDevice());
    EXPECT_TRUE(view.ReleaseDeviceObjects());
    EXPECT_TRUE(view.RestoreDeviceObjects());
    EXPECT_TRUE(view.Rebuild());
    EXPECT_EQ(view.CaptureFrame(0, 0, 0, 10), nullptr);
}

}  // namespace

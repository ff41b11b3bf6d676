// Golden frames of fixed sprite lists through the sprite engine and the headless device: what each
// sprite shader variant computes (docs/spriteshaders.md), batching, and the renderer's edge cases.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "foundation/common/codepage.h"
#include "graphengine/device/softdevice.h"
#include "graphengine/quabbit/spriteengine.h"
#include "tests/graphengine/spritefixture.h"

namespace {

using quabbit::CSprite;
using spritetest::Place;
using spritetest::SpriteFixture;
using Rgb = std::array<int, 3>;

class SpriteFrameTest : public SpriteFixture {
public:
    static constexpr int32_t W = kWidth, H = kHeight;
    void SetUp() override {
        SpriteFixture::SetUp();
        const uint8_t grey[4] = {100, 100, 100, 255};
        background = Place(Keep(graphtest::SolidSurface(kWidth, kHeight, grey)), 0, 0, kWidth, kHeight);
    }
    std::shared_ptr<CSprite> Solid(uint8_t r, uint8_t g, uint8_t b, uint8_t a, float x, float y, int32_t w = 16,
                                   int32_t h = 16) {
        const uint8_t c[4] = {r, g, b, a};
        return Place(Keep(graphtest::SolidSurface(w, h, c)), x, y, kWidth, kHeight);
    }
    Rgb At(const std::vector<uint8_t>& f, int32_t x, int32_t y) {
        const uint8_t* p = Pixel(f, x, y);
        return {p[0], p[1], p[2]};
    }
    uint64_t Draws() { return Control()->GetCallCount(graphdevice::ContextCall::Draw); }
    using SpriteFixture::Engine;
    using SpriteFixture::Keep;

    std::shared_ptr<CSprite> background;
};

const Rgb kGrey = {100, 100, 100};

struct GoldenCase {
    const char* name;
    void (*setup)(SpriteFrameTest& t, std::vector<std::shared_ptr<CSprite>>& list);
    int32_t x, y;  // a pixel inside the sprite
    Rgb inside;
    int32_t ox, oy;  // a pixel the sprite leaves as the background
    uint64_t hash;
};

const GoldenCase kGolden[] = {
    {"alpha 128 over grey",
     [](SpriteFrameTest& t, auto& l) {
         auto s = t.Solid(255, 0, 0, 255, 8, 8);
         s->m_alpha = 128;
         l.push_back(s);
     },
     10,
     10,
     {178, 50, 50},
     30,
     10,
     639284468222415747ull},
    {"add kind",
     [](SpriteFrameTest& t, auto& l) {
         auto s = t.Solid(100, 50, 0, 255, 8, 8);
         s->m_blendMode = 1;
         l.push_back(s);
     },
     10,
     10,
     {200, 150, 100},
     30,
     10,
     317236251733653379ull},
    {"subtracted add colour",
     [](SpriteFrameTest& t, auto& l) {
         auto s = t.Solid(100, 50, 0, 255, 8, 8);
         s->m_add[0] = s->m_add[1] = s->m_add[2] = 30;
         s->m_subtract = 1;
         l.push_back(s);
     },
     10,
     10,
     {70, 20, 0},
     30,
     10,
     16734389135024489859ull},
    {"added add colour saturates",
     [](SpriteFrameTest& t, auto& l) {
         auto s = t.Solid(240, 50, 0, 255, 8, 8);
         s->m_add[0] = s->m_add[1] = s->m_add[2] = 30;
         l.push_back(s);
     },
     10,
     10,
     {255, 80, 30},
     30,
     10,
     12056793243375596419ull},
    {"multiply colour",
     [](SpriteFrameTest& t, auto& l) {
         auto s = t.Solid(255, 255, 255, 255, 8, 8);
         s->m_multiply[0] = 128;
         s->m_multiply[2] = 0;
         l.push_back(s);
     },
     10,
     10,
     {128, 255, 0},
     30,
     10,
     7820793122274884483ull},
    {"multiply kind",
     [](SpriteFrameTest& t, auto& l) {
         auto s = t.Solid(128, 255, 0, 255, 8, 8);
         s->m_blendMode = 2;
         l.push_back(s);
     },
     10,
     10,
     {50, 100, 0},
     30,
     10,
     2052926690151335299ull},
    {"multiply kind at alpha 128 fades to white",
     [](SpriteFrameTest& t, auto& l) {
         auto s = t.Solid(128, 255, 0, 255, 8, 8);
         s->m_blendMode = 2;
         s->m_alpha = 128;
         l.push_back(s);
     },
     10,
     10,
     {75, 100, 50},
     30,
     10,
     595640881008288643ull},
    {"screen kind",
     [](SpriteFrameTest& t, auto& l) {
         auto s = t.Solid(0, 128, 255, 255, 8, 8);
         s->m_blendMode = 3;
         l.push_back(s);
     },
     10,
     10,
     {100, 178, 255},
     30,
     10,
     81760358086529923ull},
    {"mask: the mask's alpha, left half on",
     [](SpriteFrameTest& t, auto& l) {
         auto s = t.Solid(255, 255, 255, 255, 8, 8);
         ISurface* m = t.Keep(surfacefactory::NewSurface(16, 16, true, true));
         for (int32_t y = 0; y < 16; ++y)
             for (int32_t x = 0; x < 16; ++x) m->GetPixelAddress(x, y)[3] = x < 8 ? 255 : 0;
         s->SetMask(Place(m, 8, 8, SpriteFrameTest::W, SpriteFrameTest::H));
         l.push_back(s);
     },
     9,
     9,
     {255, 255, 255},
     20,
     9,
     13644459408015410563ull},
    {"clip rectangle",
     [](SpriteFrameTest& t, auto& l) {
         auto s = t.Solid(255, 255, 255, 255, 0, 0, 32, 32);
         s->m_clipOn = 1;
         s->m_clip = common::CRect(4, 4, 8, 8);
         l.push_back(s);
     },
     11,
     11,
     {255, 255, 255},
     12,
     11,
     15593882224422401155ull},
    {"wrap with u scale 0.5 shows the left half",
     [](SpriteFrameTest& t, auto& l) {
         ISurface* s = t.Keep(surfacefactory::NewSurface(16, 16, true, true));
         for (int32_t y = 0; y < 16; ++y)
             for (int32_t x = 0; x < 16; ++x) {
                 uint8_t* p = s->GetPixelAddress(x, y);
                 p[0] = x < 8 ? 255 : 0;
                 p[1] = x < 8 ? 0 : 255;
                 p[2] = 0;
                 p[3] = 255;
             }
         auto r = Place(s, 8, 8, SpriteFrameTest::W, SpriteFrameTest::H);
         r->m_addressMode = 1;
         r->m_uScale = 0.5f;
         r->m_linearFilter = 0;
         l.push_back(r);
     },
     23,
     10,
     {255, 0, 0},
     30,
     10,
     15762922591567254915ull},
    {"movie picture: chroma at half the coordinates",
     [](SpriteFrameTest& t, auto& l) {
         // As the movie player packs a 16 x 16 picture: luma 81 everywhere, its 8 x 8 chroma planes
         // (Cb 90, Cr 240: red) in the top-left quarter, repeated two samples right and below.
         ISurface* s = t.Keep(surfacefactory::NewSurface(16, 16, true, false));
         for (int32_t y = 0; y < 16; ++y)
             for (int32_t x = 0; x < 16; ++x) {
                 uint8_t* p = s->GetPixelAddress(x, y);
                 const bool chroma = x < 10 && y < 10;
                 p[0] = 81;
                 p[1] = chroma ? 90 : 0;
                 p[2] = chroma ? 240 : 0;
                 p[3] = 255;
             }
         auto r = Place(s, 8, 8, SpriteFrameTest::W, SpriteFrameTest::H);
         r->m_shaderOption = 1;
         l.push_back(r);
     },
     20,
     20,
     {255, 0, 0},
     30,
     10,
     15762922591567254915ull},
    {"view offset of 10 pixels",
     [](SpriteFrameTest& t, auto& l) {
         t.Engine()->m_viewOffset = {10, 0};
         l.push_back(t.Solid(0, 0, 255, 255, 8, 8));
     },
     18,
     8,
     {0, 0, 255},
     17,
     8,
     9592282723137092995ull},
};

TEST_F(SpriteFrameTest, GoldenFramesOfEachVariantAtEveryLevel) {
    for (const auto level :
         {graphdevice::SimdLevel::Scalar, graphdevice::SimdLevel::SSE2, graphdevice::SimdLevel::AVX2})
        for (const GoldenCase& c : kGolden) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(static_cast<int>(level));
            Control()->SetSimdLevel(level);
            Engine()->m_viewOffset = {0, 0};
            std::vector<std::shared_ptr<CSprite>> list;
            c.setup(*this, list);
            if (Engine()->m_viewOffset.x != 0) {
                // The background is moved with everything else; leave it out to see the edge.
                list.insert(list.begin(), Solid(100, 100, 100, 255, -10, 0, kWidth, kHeight));
            } else {
                list.insert(list.begin(), background);
            }
            const std::vector<uint8_t> frame = Show(list);
            EXPECT_EQ(c.inside, At(frame, c.x, c.y));
            EXPECT_EQ(kGrey, At(frame, c.ox, c.oy));
            EXPECT_EQ(c.hash, graphtest::Fnv1a(frame)) << graphtest::Fnv1a(frame);
        }
}

// Noise, with alpha falling off towards the border when `shaped`.
ISurface* Noise(int32_t w, int32_t h, bool shaped, uint32_t seed) {
    ISurface* s = surfacefactory::NewSurface(w, h, true, shaped);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            uint8_t* p = s->GetPixelAddress(x, y);
            const int32_t edge = std::min(std::min(x, w - 1 - x), std::min(y, h - 1 - y));
            const int32_t a = shaped ? std::min(255, 40 + edge * 50) : 255;
            for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(((seed >> (8 * c)) & 0xFF) * a / 255);
            p[3] = static_cast<uint8_t>(a);
        }
    return s;
}

// The sprite over its whole surface with its corners at the pixel positions given (top left, top
// right, bottom left, bottom right).
std::shared_ptr<CSprite> Quad(ISurface* surface, const float xy[8]) {
    auto r = std::make_shared<CSprite>();
    r->SetSurface(surface);
    const float w = SpriteFrameTest::W, h = SpriteFrameTest::H;
    quabbit::SCorner corners[4];
    for (int i = 0; i < 4; ++i) corners[i] = {2 * xy[i * 2] / w, -2 * xy[i * 2 + 1] / h, 0, 1};
    const float sw = static_cast<float>(surface->GetWidth()), sh = static_cast<float>(surface->GetHeight());
    const float uv[8] = {0, 0, sw, 0, 0, sh, sw, sh};
    r->SetGeometry(corners, corners, uv, {SpriteFrameTest::W, SpriteFrameTest::H});
    return r;
}

// A quad's two triangles drawn row by row together, their spans shaded as one where that reads the
// same texels, give the bytes of each triangle drawn on its own: at fractional positions, scaled,
// turned, filtered either way, copied, blended and tinted.
TEST_F(SpriteFrameTest, JoinedQuadsGiveTheBytesOfTheirTrianglesDrawnApart) {
    std::vector<std::shared_ptr<CSprite>> list;
    const float cover[8] = {-0.3f, 0.4f, 64.7f, 0.4f, -0.3f, 48.6f, 64.7f, 48.6f};
    list.push_back(Quad(Keep(Noise(64, 48, false, 1)), cover));  // copied, one texel a pixel
    const float offset[8] = {3.3f, 2.7f, 23.3f, 2.7f, 3.3f, 16.7f, 23.3f, 16.7f};
    list.push_back(Quad(Keep(Noise(20, 14, true, 2)), offset));
    list.back()->m_alpha = 200;
    const float stretched[8] = {20.5f, 4.25f, 57.5f, 4.25f, 20.5f, 33.25f, 57.5f, 33.25f};
    list.push_back(Quad(Keep(Noise(20, 14, true, 3)), stretched));
    list.back()->m_multiply[2] = 128;
    const float shrunk[8] = {30.0f, 30.0f, 41.0f, 30.0f, 30.0f, 37.0f, 41.0f, 37.0f};
    list.push_back(Quad(Keep(Noise(24, 16, true, 4)), shrunk));
    list.back()->m_linearFilter = 0;
    list.back()->m_add[0] = 40;
    const float turned[8] = {8.2f, 24.0f, 28.9f, 30.1f, 2.5f, 44.3f, 23.1f, 47.9f};
    list.push_back(Quad(Keep(Noise(16, 16, true, 5)), turned));
    const float glyph[8] = {44.0f, 36.0f, 52.0f, 36.0f, 44.0f, 44.0f, 52.0f, 44.0f};
    list.push_back(Quad(Keep(Noise(8, 8, true, 6)), glyph));
    list.back()->m_multiply[0] = 90;
    for (const auto level :
         {graphdevice::SimdLevel::Scalar, graphdevice::SimdLevel::SSE2, graphdevice::SimdLevel::AVX2}) {
        SCOPED_TRACE(static_cast<int>(level));
        Control()->SetSimdLevel(level);
        graphdevice::testhooks::SetJoinedQuads(false);
        const std::vector<uint8_t> apart = Show(list);
        graphdevice::testhooks::SetJoinedQuads(true);
        const std::vector<uint8_t> joined = Show(list);
        EXPECT_EQ(apart, joined);
    }
}

// Quads that tile an axis-aligned rectangle one texel a pixel have their rows drawn whole with
// the texels found once for the draw: the bytes of the same quads drawn as joined halves and as
// triangles apart, also for the cases that must not be taken that way (sub-pixel offsets under
// filtering, stretched), at the edges of the fill rule and the target, and under each blend kind.
TEST_F(SpriteFrameTest, AlignedQuadsGiveTheBytesOfTheirTrianglesDrawnApart) {
    struct Case {
        const char* name;
        int32_t w, h;
        float x, y, sx, sy;
        bool shaped, linear, clip;
        int32_t alpha, blue, kind;
    };
    const Case cases[] = {
        {"copied at whole pixels", 64, 48, 0, 0, 1, 1, false, true, false, 255, 255, 0},
        {"odd width at whole pixels", 7, 5, 5, 3, 1, 1, true, true, false, 255, 255, 0},
        {"alpha 0", 9, 9, 20, 4, 1, 1, true, true, false, 0, 255, 0},
        {"alpha 200 and tinted", 13, 6, 30, 10, 1, 1, true, true, false, 200, 128, 0},
        {"one pixel", 1, 1, 40, 2, 1, 1, true, true, false, 255, 255, 0},
        {"off the left and top", 12, 10, -5, -3, 1, 1, true, true, false, 255, 90, 0},
        {"off the right and bottom", 12, 10, 58, 42, 1, 1, true, true, false, 255, 255, 0},
        {"sub-pixel offset, filtered", 10, 8, 3.3f, 20.7f, 1, 1, true, true, false, 255, 255, 0},
        {"sub-pixel column offset, filtered", 9, 7, 33.7f, 2, 1, 1, true, true, false, 255, 255, 0},
        {"sub-pixel row offset, filtered", 9, 7, 50, 9.6f, 1, 1, true, true, false, 255, 255, 0},
        {"quarter-pixel offset, point-filtered", 10, 8, 15.25f, 30.25f, 1, 1, true, false, false, 255, 255, 0},
        {"half-pixel offset, filtered", 10, 8, 40.5f, 30.5f, 1, 1, true, true, false, 255, 255, 0},
        {"half-pixel offset, point-filtered", 11, 9, 27.5f, 36.5f, 1, 1, true, false, false, 200, 255, 0},
        {"clip rectangle", 16, 16, 44, 20, 1, 1, true, true, true, 255, 255, 0},
        {"stretched twice", 8, 6, 2, 30, 2, 2, true, false, false, 255, 255, 0},
        // Every third texel row, each read at its centre (no filter weight), so not consecutive rows.
        {"shrunk to a third in height, filtered", 8, 12, 20, 40, 1, 1.0f / 3, true, true, false, 255, 255, 0},
        {"added", 10, 7, 2, 14, 1, 1, true, true, false, 255, 255, 1},
        {"added, alpha 200 and tinted", 10, 7, 48, 2, 1, 1, true, true, false, 200, 100, 1},
        {"multiplied, tinted", 9, 6, 12, 38, 1, 1, true, true, false, 255, 60, 2},
    };
    std::vector<std::shared_ptr<CSprite>> list;
    uint32_t seed = 11;
    for (const Case& c : cases) {
        const float r = c.x + static_cast<float>(c.w) * c.sx, b = c.y + static_cast<float>(c.h) * c.sy;
        const float xy[8] = {c.x, c.y, r, c.y, c.x, b, r, b};
        list.push_back(Quad(Keep(Noise(c.w, c.h, c.shaped, seed++)), xy));
        list.back()->m_alpha = c.alpha;
        list.back()->m_multiply[2] = c.blue;
        list.back()->m_linearFilter = c.linear ? 1 : 0;
        list.back()->m_blendMode = c.kind;
        if (c.clip) {
            list.back()->m_clipOn = 1;
            list.back()->m_clip = common::CRect(47, 23, 9, 7);
        }
    }
    // One draw thread draws each draw at once; more keep the draws and draw them band by band together.
    const std::pair<int32_t, graphdevice::SimdLevel> runs[] = {{1, graphdevice::SimdLevel::Scalar},
                                                               {1, graphdevice::SimdLevel::SSE2},
                                                               {1, graphdevice::SimdLevel::AVX2},
                                                               {4, graphdevice::SimdLevel::SSE2},
                                                               {4, graphdevice::SimdLevel::AVX2}};
    for (const auto& [threads, level] : runs) {
        graphdevice::SetDrawThreads(threads);
        Control()->SetSimdLevel(level);
        std::vector<uint8_t> frames[3];
        for (int mode = 0; mode < 3; ++mode) {
            graphdevice::testhooks::SetJoinedQuads(mode > 0);
            graphdevice::testhooks::SetAlignedRects(mode > 1);
            frames[mode] = Show(list);
        }
        graphdevice::testhooks::SetJoinedQuads(true);
        graphdevice::testhooks::SetAlignedRects(true);
        // Each case alone, so that a difference names its case.
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(std::string(cases[i].name) + ", level " + std::to_string(static_cast<int>(level)) + ", " +
                         std::to_string(threads) + " threads");
            std::vector<uint8_t> alone[2];
            for (int mode = 0; mode < 2; ++mode) {
                graphdevice::testhooks::SetAlignedRects(mode > 0);
                alone[mode] = Show({background, list[i]});
            }
            EXPECT_EQ(alone[0], alone[1]);
        }
        graphdevice::testhooks::SetAlignedRects(true);
        EXPECT_EQ(frames[0], frames[2]);
        EXPECT_EQ(frames[1], frames[2]);
    }
    graphdevice::SetDrawThreads(0);
}

// A quad's aligned-rectangle answer is kept for the next time it is drawn where it was: it must not
// be taken for another texture size or filter at the same corners (their planes are the same).
TEST_F(SpriteFrameTest, AlignedAnswersAreNotTakenForAnotherTextureOrFilter) {
    struct Case {
        const char* name;
        int32_t w, h;
        bool linear;
    };
    const Case cases[] = {
        {"one texel a pixel, point-filtered", 10, 8, false}, {"filtered at the quarter-pixel offset", 10, 8, true},
        {"twice as wide a texture", 20, 8, false},           {"twice as high a texture", 10, 16, false},
        {"one texel a pixel again", 10, 8, false},
    };
    const float xy[8] = {15.25f, 30.25f, 25.25f, 30.25f, 15.25f, 38.25f, 25.25f, 38.25f};
    graphdevice::SetDrawThreads(1);
    for (int pass = 0; pass < 2; ++pass)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", pass " + std::to_string(pass));
            auto quad = Quad(Keep(Noise(c.w, c.h, true, 7)), xy);
            quad->m_linearFilter = c.linear ? 1 : 0;
            std::vector<uint8_t> frames[2];
            for (int mode = 0; mode < 2; ++mode) {
                graphdevice::testhooks::SetAlignedRects(mode == 0);
                frames[mode] = Show({background, quad});
            }
            graphdevice::testhooks::SetAlignedRects(true);
            EXPECT_EQ(frames[0], frames[1]);
        }
    graphdevice::SetDrawThreads(0);
}

// A plug-in drawn in a record's place, noting how many draws came before it.
class CountingPlugin : public common::SuicideRefCounter<IGraphPlugin> {
public:
    explicit CountingPlugin(graphdevice::ISoftDeviceControl* control) : m_control(control) {}
    bool Build() override { return result; }
    bool Draw() override {
        drawsBefore = static_cast<int>(m_control->GetCallCount(graphdevice::ContextCall::Draw));
        ++draws;
        return result;
    }
    void ReleaseDeviceObjects() override {}
    bool IsDrawable() override { return true; }
    int draws = 0, drawsBefore = -1;
    bool result = true;

private:
    graphdevice::ISoftDeviceControl* m_control;
};

TEST_F(SpriteFrameTest, EqualRecordsMakeOneDrawAndAnotherAlphaASecond) {
    auto a = Solid(255, 0, 0, 255, 0, 0);
    auto b = Place(a->m_surface.Get(), 20, 0, W, H);  // the same surface, so the same texture
    quabbit::ClearFrameList();
    quabbit::QueueSpriteDraw(a);
    quabbit::QueueSpriteDraw(b);
    ASSERT_TRUE(quabbit::UpdateFrame());
    Control()->ResetCallCounts();
    std::vector<uint8_t> frame = DrawFrame();
    EXPECT_EQ(1u, Draws());  // 4 triangles in one draw
    EXPECT_EQ((Rgb{255, 0, 0}), At(frame, 25, 5));
    auto c = Place(a->m_surface.Get(), 40, 0, W, H);
    c->m_alpha = 200;
    quabbit::QueueSpriteDraw(c);
    ASSERT_TRUE(quabbit::UpdateFrame());
    Control()->ResetCallCounts();
    frame = DrawFrame();
    EXPECT_EQ(2u, Draws());
    // A second draw without a new build draws nothing (the target is not even cleared).
    Control()->ResetCallCounts();
    DrawFrame();
    EXPECT_EQ(0u, Draws());
    EXPECT_EQ(0u, Control()->GetCallCount(graphdevice::ContextCall::ClearRenderTargetView));
}

TEST_F(SpriteFrameTest, APluginSplitsBatchesAndDrawsBetweenThem) {
    auto a = Solid(255, 0, 0, 255, 0, 0);
    auto b = Place(a->m_surface.Get(), 20, 0, W, H);
    auto middle = std::make_shared<CSprite>();
    auto* plugin = new CountingPlugin(Control());
    middle->m_drawPlugin.Attach(plugin);
    quabbit::QueueSpriteDraw(a);
    quabbit::QueueSpriteDraw(middle);
    quabbit::QueueSpriteDraw(b);
    ASSERT_TRUE(quabbit::UpdateFrame());
    Control()->ResetCallCounts();
    DrawFrame();
    EXPECT_EQ(2u, Draws());
    EXPECT_EQ(1, plugin->draws);
    EXPECT_EQ(1, plugin->drawsBefore);
    // A plug-in that fails stops the list. It tells its own failure (the 3-D layer does), so the
    // engine adds no notice: a failure is told once, and a build that fails every frame is no
    // notice every frame.
    plugin->result = false;
    EXPECT_FALSE(middle->BuildD3DPlugin());
    ASSERT_TRUE(quabbit::UpdateFrame());
    EXPECT_FALSE(engine->DrawPlugins());
    EXPECT_EQ(2, plugin->draws);
    EXPECT_EQ(std::string::npos, shell.console.find("ビューの描画に失敗しました"));
    EXPECT_EQ(std::string::npos, shell.console.find("Direct3Dプラグインのビルドに失敗しました"));
}

TEST_F(SpriteFrameTest, EmptyListAndEmptySurfaceDrawNothingButTheClear) {
    Control()->ResetCallCounts();
    std::vector<uint8_t> frame = Show({});
    EXPECT_EQ(0u, Control()->GetCallCount(graphdevice::ContextCall::Map));
    EXPECT_EQ(0u, Draws());
    EXPECT_EQ((Rgb{0, 0, 0}), At(frame, 5, 5));
    ISurface* none = Keep(surfacefactory::NewSurface(1, 1, true, true));
    auto empty = Place(none, 0, 0, W, H);
    // A surface of 0 x 0 pixels: a record whose surface reports no size.
    struct ZeroSurface : common::SuicideRefCounter<ISurface> {
        uint8_t* GetPixelAddress(int32_t, int32_t) override { return nullptr; }
        uint8_t* GetAlphaAddress(int32_t, int32_t) override { return nullptr; }
        int32_t GetWidth() override { return 0; }
        int32_t GetHeight() override { return 0; }
        int32_t GetBitsPerPixel() override { return 32; }
        int32_t GetStride() override { return 0; }
        int32_t GetAlphaStride() override { return 0; }
        bool HasColour() override { return true; }
        bool HasAlpha() override { return true; }
    };
    common::CInterfacePtr<ISurface> zero(new ZeroSurface);
    empty->SetSurface(zero.Get());
    Control()->ResetCallCounts();
    Show({empty});
    EXPECT_EQ(nullptr, empty->m_texture);
    EXPECT_EQ(0, empty->m_firstVertex);
    EXPECT_EQ(0u, Draws());
}

TEST_F(SpriteFrameTest, SuspendedAndMissingSurfacesKeepNoTextureAndTheFrameGoesOn) {
    auto suspended = Solid(255, 0, 0, 255, 0, 0);
    suspended->InvalidateTexture();
    // A record whose surface went away: its texture goes and the notices say why.
    auto missing = Solid(0, 0, 255, 255, 20, 0);
    missing->m_z = 42;
    Show({missing});
    ASSERT_NE(nullptr, missing->m_texture);
    missing->SetSurface(nullptr);
    std::vector<uint8_t> frame = Show({background, suspended, missing});
    EXPECT_EQ(kGrey, At(frame, 5, 5));
    EXPECT_EQ(nullptr, missing->m_texture);
    EXPECT_NE(std::string::npos, shell.console.find("テクスチャが存在しませんでした。"));
    EXPECT_NE(std::string::npos, shell.console.find("【Ｚ値：42】"));
}

// Setting a surface always makes the texture again at the next frame, also when it is the one the
// last texture came from (a movie swaps two surfaces back and forth between frames).
TEST_F(SpriteFrameTest, ASurfaceSetAgainIsDrawnAtTheNextFrame) {
    const uint8_t red[4] = {255, 0, 0, 255}, blue[4] = {0, 0, 255, 255};
    ISurface* a = Keep(graphtest::SolidSurface(16, 16, red));
    ISurface* b = Keep(graphtest::SolidSurface(16, 16, blue));
    const struct {
        const char* name;
        ISurface* built;                     // the surface of the last frame
        std::vector<ISurface*> setsBetween;  // then set, in order, without a frame
    } cases[] = {
        {"the same surface again", a, {a}},
        {"A, B, then A again", a, {b, a}},
        {"none, then A", nullptr, {a}},
    };
    for (const auto& c : cases) {
        auto sprite = Place(a, 0, 0, W, H);
        sprite->SetSurface(c.built);
        Show({background, sprite});
        for (ISurface* s : c.setsBetween) sprite->SetSurface(s);
        const std::vector<uint8_t> frame = Show({background, sprite});
        EXPECT_EQ((Rgb{255, 0, 0}), At(frame, 5, 5)) << c.name;
        EXPECT_NE(nullptr, sprite->m_texture) << c.name;
    }
}

TEST_F(SpriteFrameTest, LargeTextureWarnsOncePerRunAndIsStillDrawn) {
    quabbit::testhooks::ResetLargeTextureWarning();
    const std::string warning = "テクスチャの幅または高さが2048pxを超えています。";
    auto wide = Solid(0, 255, 0, 255, 0, 0, 4096, 4);
    auto wide2 = Solid(0, 255, 0, 255, 0, 10, 4096, 4);
    std::vector<uint8_t> frame = Show({wide, wide2});
    EXPECT_EQ((Rgb{0, 255, 0}), At(frame, 5, 2));
    EXPECT_EQ((Rgb{0, 255, 0}), At(frame, 5, 12));
    const size_t first = shell.console.find(warning);
    ASSERT_NE(std::string::npos, first);
    EXPECT_EQ(std::string::npos, shell.console.find(warning, first + 1));
}

TEST_F(SpriteFrameTest, TexturesFollowTheSurfaceAndTheMipmapFlag) {
    auto r = Solid(255, 0, 0, 255, 0, 0);
    Show({r});
    ITexture* first = r->m_texture->texture.Get();
    Show({r});
    EXPECT_EQ(first, r->m_texture->texture.Get());
    r->m_mipmap = 1;
    Show({r});
    EXPECT_TRUE(r->m_texture->mipmap);
    const uint8_t blue[4] = {0, 0, 255, 255};
    r->SetSurface(Keep(graphtest::SolidSurface(16, 16, blue)));
    std::vector<uint8_t> frame = Show({r});
    EXPECT_EQ((Rgb{0, 0, 255}), At(frame, 5, 5));
}

TEST_F(SpriteFrameTest, SnapshotCopiesStartWithoutTexturesAndModeOffEmptiesThem) {
    auto r = Solid(255, 0, 0, 255, 0, 0);
    Show({r});
    const auto& snapshot = Engine()->m_renderer->GetSnapshotList().GetRecords();
    ASSERT_EQ(1u, snapshot.size());
    EXPECT_NE(r.get(), snapshot[0].get());
    EXPECT_EQ(nullptr, snapshot[0]->m_texture);
    EXPECT_EQ(r->m_surface.Get(), snapshot[0]->m_surface.Get());
    EXPECT_TRUE(quabbit::SetSnapshotMode(true));  // already on: nothing changes
    EXPECT_EQ(1u, Engine()->m_renderer->GetSnapshotList().GetRecords().size());
    EXPECT_TRUE(quabbit::SetSnapshotMode(false));
    EXPECT_TRUE(Engine()->m_renderer->GetSnapshotList().GetRecords().empty());
}

// The snapshot list's copies are made over again every frame: each holds its record as it was at
// that frame, whatever the list held before; a copy someone else holds stays as it was.
TEST_F(SpriteFrameTest, SnapshotCopiesAreEachFramesRecords) {
    auto a = Solid(255, 0, 0, 255, 0, 0), b = Solid(0, 255, 0, 255, 20, 0), c = Solid(0, 0, 255, 255, 40, 0);
    b->m_alpha = 100;
    Show({a, b});
    const auto& snapshot = Engine()->m_renderer->GetSnapshotList().GetRecords();
    ASSERT_EQ(2u, snapshot.size());
    const std::shared_ptr<CSprite> held = snapshot[1];
    // What the renderer may leave on a copy: none of it belongs to the next frame's copy.
    snapshot[0]->m_texture = std::make_unique<quabbit::CSpriteTexture>();
    snapshot[0]->m_textureSuspended = 1;
    snapshot[0]->m_firstVertex = 6;
    snapshot[0]->m_hitQuad[0].x = 5.0f;
    snapshot[0]->m_textureSource = snapshot[0]->m_surface;
    b->m_alpha = 200;
    c->m_multiply[0] = 9;
    c->m_add[1] = 3;
    c->m_blendMode = 1;
    c->m_mask = a;
    Show({c, a, b});
    ASSERT_EQ(3u, snapshot.size());
    const std::shared_ptr<CSprite>* sources[] = {&c, &a, &b};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const CSprite& copy = *snapshot[i];
        const CSprite& from = **sources[i];
        EXPECT_NE(&from, &copy);
        EXPECT_EQ(from.m_surface.Get(), copy.m_surface.Get());
        EXPECT_EQ(from.m_alpha, copy.m_alpha);
        EXPECT_EQ(from.m_mask, copy.m_mask);
        EXPECT_EQ(0, std::memcmp(from.m_multiply, copy.m_multiply, sizeof(copy.m_multiply)));
        EXPECT_EQ(0, std::memcmp(from.m_add, copy.m_add, sizeof(copy.m_add)));
        EXPECT_EQ(from.m_blendMode, copy.m_blendMode);
        EXPECT_EQ(0,
                  std::memcmp(from.m_textureCoordinates, copy.m_textureCoordinates, sizeof(copy.m_textureCoordinates)));
        EXPECT_EQ(0, std::memcmp(from.m_corners, copy.m_corners, sizeof(copy.m_corners)));
        EXPECT_EQ(0, std::memcmp(from.m_viewCorners, copy.m_viewCorners, sizeof(copy.m_viewCorners)));
        EXPECT_EQ(nullptr, copy.m_texture);
        EXPECT_EQ(nullptr, copy.m_textureSource.Get());
        EXPECT_EQ(0, copy.m_textureSuspended);
        EXPECT_EQ(0, copy.m_firstVertex);
        EXPECT_EQ(0.0f, copy.m_hitQuad[0].x);
    }
    EXPECT_NE(held, snapshot[1]);
    EXPECT_EQ(b->m_surface.Get(), held->m_surface.Get());
    EXPECT_EQ(100, held->m_alpha);
    Show({b});
    ASSERT_EQ(1u, snapshot.size());
    EXPECT_EQ(b->m_surface.Get(), snapshot[0]->m_surface.Get());
    // A build alone (no copy follows) still empties it.
    EXPECT_TRUE(quabbit::BuildFrame());
    EXPECT_TRUE(snapshot.empty());
}

TEST_F(SpriteFrameTest, DrawScreenToSurfaceRendersTheFrame) {
    EXPECT_FALSE(quabbit::DrawScreenToSurface(nullptr));
    auto r = Solid(255, 0, 0, 255, 8, 8);
    quabbit::QueueSpriteDraw(background);
    quabbit::QueueSpriteDraw(r);
    common::CInterfacePtr<ISurface> shot(surfacefactory::NewSurface(kWidth, kHeight, true, true));
    ASSERT_TRUE(quabbit::DrawScreenToSurface(shot.Get()));
    EXPECT_EQ(255, shot->GetPixelAddress(10, 10)[0]);
    EXPECT_EQ(100, shot->GetPixelAddress(30, 10)[0]);
}

TEST_F(SpriteFrameTest, RefusedTransitionsLeaveTheFramePassingThrough) {
    auto* t = static_cast<viewtrans::CDXTransition*>(Engine()->m_renderer->GetTransition());
    for (int32_t kind : {0, 53, 61}) EXPECT_FALSE(quabbit::BeginTransition(kind)) << kind;
    EXPECT_FALSE(t->IsRunning());
    EXPECT_TRUE(t->IsPrepared());
    IRenderTexture* incoming = t->GetIncoming();
    EXPECT_TRUE(t->Prepare(engine, kWidth, kHeight, 0));
    EXPECT_EQ(incoming, t->GetIncoming());  // the same size and tag keep the targets
    EXPECT_TRUE(t->Prepare(engine, 32, 32, 0));
    EXPECT_NE(incoming, t->GetIncoming());
    EXPECT_FALSE(quabbit::EndTransition());
    EXPECT_FALSE(t->BeginIncoming(engine));
    EXPECT_FALSE(t->Draw(engine));
    t->SetProgress(1.5f);
    EXPECT_EQ(1.5f, t->GetProgress());
    // The frame goes straight to the current target.
    ASSERT_TRUE(quabbit::DrawTransitionFrame(0.5f));
    EXPECT_EQ(0.5f, t->GetProgress());
    quabbit::QueueSpriteDraw(background);
    ASSERT_TRUE(quabbit::UpdateFrame());
    EXPECT_EQ(kGrey, At(DrawFrame(), 1, 1));
}

}  // namespace

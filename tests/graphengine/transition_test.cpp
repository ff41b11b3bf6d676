// The screen transition object and its kinds' geometry, read back from their vertex buffers (exact
// where pixels would only be close).
#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

#include "foundation/common/codepage.h"
#include "foundation/math/shortrand.h"
#include "graphengine/viewtrans/flatkinds.h"
#include "graphengine/viewtrans/threedkinds.h"
#include "tests/graphengine/transitionfixture.h"

namespace {

using transitiontest::ReadVertices;
using viewtrans::EKindClass;
using viewtrans::SKindInfo;
using viewtrans::SVertex2D;
using viewtrans::SVertex3D;

constexpr uint32_t kOpaque = 0xFFFFFFFFu;

class TransitionTest : public transitiontest::TransitionFixture {
protected:
    // A transition object of our own, prepared for the view.
    common::CInterfacePtr<viewtrans::CDXTransition> Prepared(int32_t w = W, int32_t h = H) {
        common::CInterfacePtr<viewtrans::CDXTransition> t(new viewtrans::CDXTransition());
        EXPECT_TRUE(t->Prepare(engine, w, h, 0));
        return t;
    }
    // A kind made from its description and initialised for a 1280 x 720 view.
    std::unique_ptr<viewtrans::CDXTransitionType> Kind(int32_t number, int32_t w = 1280, int32_t h = 720) {
        auto k = viewtrans::MakeKind(viewtrans::DescribeKind(number));
        EXPECT_NE(nullptr, k);
        if (k) {
            EXPECT_TRUE(k->Init(engine, w, h));
        }
        return k;
    }
};

bool IsOffView(const SVertex2D& v) {
    return v.x == -1024.0f && v.y == -1024.0f && v.z == 0.5f && v.w == 1.0f && v.colour == kOpaque && v.u == 0.0f &&
           v.v == 0.0f;
}

// ---- the object --------------------------------------------------------------------------------

TEST_F(TransitionTest, NumbersOutsideTheTableAnd53AreRefused) {
    auto t = Prepared();
    for (int32_t n : {0, 53, 61, -1, 1000}) {
        EXPECT_FALSE(t->Begin(n)) << n;
        EXPECT_FALSE(t->IsRunning());
        EXPECT_EQ(nullptr, t->GetKind());
    }
}

// Written from the table of kinds, not from the code: every number 1 to 60 but 53 appears once.
TEST_F(TransitionTest, EveryNumberMapsToItsKindAndParameters) {
    using E = EKindClass;
    struct Row {
        std::vector<int32_t> numbers;
        SKindInfo info;
    };
    const Row rows[] = {
        {{1, 2, 3, 4, 5, 6, 10, 11, 18, 19, 24, 27, 30, 31, 32, 33, 35, 36, 37, 38, 40, 41, 42, 47, 49, 50, 51, 52},
         {E::kCrossFade}},
        {{7}, {E::kBlindTB}},
        {{8}, {E::kBlindLR}},
        {{9}, {E::kBlindTBLR}},
        {{12}, {E::kCrossFadeTB, true}},
        {{13}, {E::kCrossFadeTB, false}},
        {{14}, {E::kZoomStar, true, false}},
        {{15}, {E::kZoomStar, false, false}},
        {{16}, {E::kZoomStar, true, true}},
        {{17}, {E::kZoomStar, false, true}},
        {{20}, {E::kRotateZ, true, true}},
        {{21}, {E::kRotateZ, false, true}},
        {{22}, {E::kRotateZ, true, false}},
        {{23}, {E::kRotateZ, false, false}},
        {{25}, {E::kRotate, false, false}},
        {{26}, {E::kRotate, false, true}},
        {{28}, {E::kRotate, true, true}},
        {{29}, {E::kRotate, true, false}},
        {{34}, {E::kPolyExplosion}},
        {{39}, {E::kCrossFadeUneuneY, true, false, 0.5f}},
        {{43}, {E::kStretchLR, false}},
        {{44}, {E::kStretchLR, true}},
        {{45}, {E::kCrossFadeLR, true}},
        {{46}, {E::kCrossFadeLR, false}},
        {{48}, {E::kZoomInCrossFade}},
        {{54}, {E::kCrossFadeUneuneY, true, false, 0.25f}},
        {{55}, {E::kCrossFadeUneuneY, true, false, 0.125f}},
        {{56}, {E::kCrossFadeUneuneY, true, false, 0.0625f}},
        {{57}, {E::kCrossFadeUneuneY, false, false, 0.5f}},
        {{58}, {E::kCrossFadeUneuneY, false, false, 0.25f}},
        {{59}, {E::kCrossFadeUneuneY, false, false, 0.125f}},
        {{60}, {E::kCrossFadeUneuneY, false, false, 0.0625f}},
    };
    std::set<int32_t> seen;
    auto t = Prepared();
    for (const Row& row : rows)
        for (int32_t n : row.numbers) {
            SCOPED_TRACE(n);
            EXPECT_TRUE(seen.insert(n).second);
            EXPECT_EQ(row.info, viewtrans::DescribeKind(n));
            ASSERT_TRUE(t->Begin(n));
            EXPECT_TRUE(t->IsRunning());
            viewtrans::CDXTransitionType* k = t->GetKind();
            ASSERT_NE(nullptr, k);
            const auto expected = viewtrans::MakeKind(row.info);
            const viewtrans::CDXTransitionType& made = *expected;
            EXPECT_EQ(typeid(made), typeid(*k));
            EXPECT_EQ(W, k->GetWidth());
            EXPECT_EQ(H, k->GetHeight());
            EXPECT_TRUE(t->End());
            EXPECT_FALSE(t->IsRunning());
            EXPECT_EQ(nullptr, t->GetKind());
        }
    EXPECT_EQ(59u, seen.size());
    EXPECT_EQ(0u, seen.count(53));
    // The parameters reach the objects.
    auto star = viewtrans::MakeKind(viewtrans::DescribeKind(17));
    EXPECT_FALSE(static_cast<viewtrans::CDXTransitionZoomStar&>(*star).IsGrow());
    EXPECT_TRUE(static_cast<viewtrans::CDXTransitionZoomStar&>(*star).IsSixPoints());
    auto spin = viewtrans::MakeKind(viewtrans::DescribeKind(21));
    EXPECT_FALSE(static_cast<viewtrans::CDXTransitionRotateZ&>(*spin).IsReverse());
    EXPECT_TRUE(static_cast<viewtrans::CDXTransitionRotateZ&>(*spin).IsTurn());
    auto wave = viewtrans::MakeKind(viewtrans::DescribeKind(58));
    EXPECT_EQ(0.25f, static_cast<viewtrans::CDXTransitionCrossFadeUneuneY&>(*wave).GetAmplitude());
    EXPECT_FALSE(static_cast<viewtrans::CDXTransitionCrossFadeUneuneY&>(*wave).IsRolling());
    auto turn = viewtrans::MakeKind(viewtrans::DescribeKind(28));
    EXPECT_TRUE(static_cast<viewtrans::CDXTransitionRotate&>(*turn).IsHorizontalAxis());
    EXPECT_TRUE(static_cast<viewtrans::CDXTransitionRotate&>(*turn).IsReverse());
}

// Without a shader archive holding the model programs' keys (a game folder without
// Data\Shader.slk) the 3-D kinds still begin, but their draw fails with the shader's message.
TEST_F(TransitionTest, ThreeDimensionalKindsFailTheirDrawWithoutTheirShaderKeys) {
    testing_shell::NoticeRecorder notices;
    auto t = Prepared();
    for (int32_t n : {25, 34}) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(t->Begin(n));
        EXPECT_FALSE(t->GetKind()->Draw(engine, t->GetIncoming(), t->GetOutgoing(), 0.25f));
        EXPECT_TRUE(t->End());
    }
    ASSERT_FALSE(notices.Lines().empty());
    EXPECT_NE(std::string::npos, notices.Lines().back().find(common::Cp932("シェーダ")));
}

TEST_F(TransitionTest, RunningPreparingAndEndingFollowTheLifecycle) {
    common::CInterfacePtr<viewtrans::CDXTransition> t(new viewtrans::CDXTransition());
    EXPECT_FALSE(t->Begin(1));  // nothing prepared: no targets to compose from
    EXPECT_EQ(nullptr, t->GetKind());
    EXPECT_FALSE(t->End());
    ASSERT_TRUE(t->Prepare(engine, W, H, 3));
    IRenderTexture* incoming = t->GetIncoming();
    IRenderTexture* outgoing = t->GetOutgoing();
    ASSERT_TRUE(t->Begin(2));
    auto isCrossFade = [&] { return dynamic_cast<viewtrans::CDXTransitionCrossFade*>(t->GetKind()) != nullptr; };
    EXPECT_TRUE(isCrossFade());
    EXPECT_FALSE(t->Begin(8));  // already running
    EXPECT_TRUE(isCrossFade());
    // The same arguments keep the targets and the running kind.
    EXPECT_TRUE(t->Prepare(engine, W, H, 3));
    EXPECT_EQ(incoming, t->GetIncoming());
    EXPECT_EQ(outgoing, t->GetOutgoing());
    EXPECT_TRUE(t->IsRunning());
    EXPECT_TRUE(t->End());
    EXPECT_FALSE(t->End());
    ASSERT_TRUE(t->Begin(8));
    // Another size (or tag) ends the running transition and makes new targets.
    EXPECT_TRUE(t->Prepare(engine, 80, 45, 3));
    EXPECT_FALSE(t->IsRunning());
    EXPECT_EQ(nullptr, t->GetKind());
    EXPECT_NE(incoming, t->GetIncoming());
    ASSERT_TRUE(t->Begin(8));
    EXPECT_EQ(80, t->GetKind()->GetWidth());
    EXPECT_TRUE(t->Prepare(engine, 80, 45, 4));
    EXPECT_FALSE(t->IsRunning());
    for (float p : {1.5f, -0.25f, 7.0f}) {
        t->SetProgress(p);
        EXPECT_EQ(p, t->GetProgress());
    }
    ASSERT_TRUE(t->Begin(1));  // the destructor ends it
}

TEST_F(TransitionTest, CapturesAndDrawAnswerFalseWhenNotRunning) {
    auto t = Prepared();
    EXPECT_FALSE(t->BeginIncoming(engine));
    EXPECT_FALSE(t->BeginOutgoing(engine));
    EXPECT_FALSE(t->EndIncoming());
    EXPECT_FALSE(t->EndOutgoing());
    EXPECT_FALSE(t->Draw(engine));
    ASSERT_TRUE(t->Begin(1));
    EXPECT_TRUE(t->BeginOutgoing(engine));
    EXPECT_TRUE(t->EndOutgoing());
    EXPECT_FALSE(t->Draw(nullptr));
}

// A failed lock fails the frame, and the next frame draws again.
TEST_F(TransitionTest, AFailedLockMakesDrawReturnFalse) {
    auto t = Prepared();
    for (int32_t n : {1, 8, 9, 12, 14, 16, 20, 39, 43, 45, 48}) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(t->Begin(n));
        t->SetProgress(0.5f);
        Control()->SetFailMaps(true);
        EXPECT_FALSE(t->Draw(engine));
        EXPECT_FALSE(t->GetKind()->Fill(0.5f));
        Control()->SetFailMaps(false);
        EXPECT_TRUE(t->Draw(engine));
        EXPECT_TRUE(t->End());
    }
}

TEST_F(TransitionTest, AKindThatCannotMakeItsBuffersFailsInit) {
    viewtrans::CDXTransitionCrossFadeUneuneY wave(0.5f, true);
    EXPECT_FALSE(wave.Init(engine, 16, INT32_MAX / 18 + 1));
    EXPECT_FALSE(wave.GetFirst().buffer.IsValid());
    viewtrans::CDXTransitionCrossFade fade;
    EXPECT_FALSE(fade.Init(engine, 0, 10));
    EXPECT_FALSE(fade.Init(nullptr, 10, 10));
    EXPECT_EQ(0, fade.GetFirst().count);
    ASSERT_TRUE(fade.Init(engine, 10, 10));
    EXPECT_EQ(4, fade.GetFirst().count);
    EXPECT_EQ(1, fade.GetFirst().listTriangles);
    EXPECT_EQ(2, fade.GetFirst().stripTriangles);
    EXPECT_EQ(2, fade.GetFirst().half);
    EXPECT_TRUE(fade.Release());
    EXPECT_FALSE(fade.GetFirst().buffer.IsValid());
    EXPECT_EQ(0, fade.GetSecond().count);
}

// ---- flat kinds on a 1280 x 720 view -------------------------------------------------------------

void ExpectFullView(const std::vector<SVertex2D>& v, uint32_t colour) {
    ASSERT_EQ(4u, v.size());
    const float expected[4][4] = {{0, 0, 0, 0}, {1280, 0, 1, 0}, {0, 720, 0, 1}, {1280, 720, 1, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(expected[i][0], v[i].x);
        EXPECT_EQ(expected[i][1], v[i].y);
        EXPECT_EQ(0.5f, v[i].z);
        EXPECT_EQ(1.0f, v[i].w);
        EXPECT_EQ(colour, v[i].colour);
        EXPECT_EQ(expected[i][2], v[i].u);
        EXPECT_EQ(expected[i][3], v[i].v);
    }
}

TEST_F(TransitionTest, CrossFadeAtHalfDrawsAAtAlpha127OverOpaqueB) {
    auto k = Kind(1);
    ASSERT_TRUE(k->Fill(0.5f));
    ExpectFullView(ReadVertices<SVertex2D>(k->GetSecond()), kOpaque);
    ExpectFullView(ReadVertices<SVertex2D>(k->GetFirst()), 0x7FFFFFFFu);
    // Progress outside 0..1 clamps the alpha.
    ASSERT_TRUE(k->Fill(3.0f));
    EXPECT_EQ(kOpaque, ReadVertices<SVertex2D>(k->GetFirst())[0].colour);
    ASSERT_TRUE(k->Fill(-3.0f));
    EXPECT_EQ(0x00FFFFFFu, ReadVertices<SVertex2D>(k->GetFirst())[0].colour);
}

// The rectangles (x0, y0, x1, y1) a triangle list of sub-rectangles holds, off-view ones left out.
std::vector<std::array<float, 4>> Rects(const std::vector<SVertex2D>& v) {
    std::vector<std::array<float, 4>> out;
    for (size_t i = 0; i + 6 <= v.size(); i += 6) {
        if (IsOffView(v[i])) {
            for (size_t j = i; j < i + 6; ++j) EXPECT_TRUE(IsOffView(v[j]));
            continue;
        }
        out.push_back({v[i].x, v[i].y, v[i + 4].x, v[i + 4].y});
        // Texture coordinates follow the position.
        EXPECT_EQ(v[i].x / 1280.0f, v[i].u);
        EXPECT_EQ(v[i + 4].y / 720.0f, v[i + 4].v);
    }
    return out;
}

TEST_F(TransitionTest, BlindsStartWithAtMostAOnePixelSlatAndEndCoveringAll) {
    auto lr = Kind(8);
    ASSERT_TRUE(lr->Fill(0.0f));
    auto rects = Rects(ReadVertices<SVertex2D>(lr->GetFirst()));
    ASSERT_EQ(1u, rects.size());
    EXPECT_EQ((std::array<float, 4>{0, 0, 1, 720}), rects[0]);
    EXPECT_EQ(1280, viewtrans::CDXTransitionBlind::Edge(1280, 1.0f));
    ASSERT_TRUE(lr->Fill(1.0f));
    rects = Rects(ReadVertices<SVertex2D>(lr->GetFirst()));
    ASSERT_EQ(1u, rects.size());
    EXPECT_EQ((std::array<float, 4>{0, 0, 1280, 720}), rects[0]);
    ExpectFullView(ReadVertices<SVertex2D>(lr->GetSecond()), kOpaque);

    // Half way: int(1504 * 0.5) = 752, up to 752 (a multiple of 16), c = 528: fifteen slats of
    // falling width on the 16-pixel pitch, then solid columns up to 528.
    EXPECT_EQ(528, viewtrans::CDXTransitionBlind::Edge(1280, 0.5f));
    ASSERT_TRUE(lr->Fill(0.5f));
    rects = Rects(ReadVertices<SVertex2D>(lr->GetFirst()));
    ASSERT_EQ(16u, rects.size());
    for (int k = 0; k < 15; ++k)
        EXPECT_EQ((std::array<float, 4>{528.0f + 16 * k, 0, 528.0f + 16 * k + 15 - k, 720}), rects[k]) << k;
    EXPECT_EQ((std::array<float, 4>{0, 0, 528, 720}), rects[15]);

    auto tb = Kind(7);
    ASSERT_TRUE(tb->Fill(1.0f));
    rects = Rects(ReadVertices<SVertex2D>(tb->GetFirst()));
    ASSERT_EQ(1u, rects.size());
    EXPECT_EQ((std::array<float, 4>{0, 0, 1280, 720}), rects[0]);

    // Both at once: a row slat only beside a column slat of the same step. At t = 0.02:
    // cx = ceil16(int(30.08)) - 224 = -192 (steps 12..14 in view), cy = ceil16(int(18.88)) - 224 =
    // -192 too.
    auto both = Kind(9);
    ASSERT_TRUE(both->Fill(0.02f));
    rects = Rects(ReadVertices<SVertex2D>(both->GetFirst()));
    ASSERT_EQ(6u, rects.size());
    for (int i = 0; i < 3; ++i) {
        const int k = 12 + i;
        const float at = -192.0f + 16 * k;
        EXPECT_EQ((std::array<float, 4>{at, 0, at + 15 - k, 720}), rects[2 * i]);
        EXPECT_EQ((std::array<float, 4>{0, at, 1280, at + 15 - k}), rects[2 * i + 1]);
    }
}

struct StripPoint {
    float x, y;
    uint32_t alpha;
};

void ExpectStrip(const std::vector<SVertex2D>& v, const std::vector<StripPoint>& expected, float w, float h) {
    ASSERT_EQ(expected.size(), v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].x, v[i].x);
        EXPECT_EQ(expected[i].y, v[i].y);
        EXPECT_EQ(expected[i].alpha << 24 | 0xFFFFFFu, v[i].colour);
        EXPECT_EQ(v[i].x / w, v[i].u);
        EXPECT_EQ(v[i].y / h, v[i].v);
    }
}

TEST_F(TransitionTest, SoftWipesSweepABandOfFallingAlpha) {
    // Left to right at t = 0.1: s = 153, c = 0, a band 153 wide from alpha 153 to 0.
    auto band = viewtrans::CDXTransitionSoftWipe::Band(1280, 0.1f);
    EXPECT_EQ(153, band.s);
    EXPECT_EQ(0, band.c);
    EXPECT_EQ(153, band.b);
    auto lr = Kind(45);
    ASSERT_TRUE(lr->Fill(0.1f));
    ExpectStrip(ReadVertices<SVertex2D>(lr->GetFirst()),
                {{0, 720, 255}, {0, 0, 255}, {0, 720, 153}, {0, 0, 153}, {153, 720, 0}, {153, 0, 0}}, 1280, 720);
    // Right to left half way: s = 767, c = 513, b = 254.
    auto rl = Kind(46);
    ASSERT_TRUE(rl->Fill(0.5f));
    ExpectStrip(ReadVertices<SVertex2D>(rl->GetFirst()),
                {{513, 720, 0}, {513, 0, 0}, {767, 720, 255}, {767, 0, 255}, {1280, 720, 255}, {1280, 0, 255}}, 1280,
                720);
    // Near the end the band is cut by the far edge: t = 0.95 on the height, s = int(974 * 0.95) = 925,
    // c = 671, H < s: b = 49 and the far alpha 206.
    auto tb = Kind(12);
    ASSERT_TRUE(tb->Fill(0.95f));
    ExpectStrip(ReadVertices<SVertex2D>(tb->GetFirst()),
                {{0, 0, 255}, {1280, 0, 255}, {0, 671, 255}, {1280, 671, 255}, {0, 720, 206}, {1280, 720, 206}}, 1280,
                720);
    auto bt = Kind(13);
    ASSERT_TRUE(bt->Fill(0.95f));
    ExpectStrip(ReadVertices<SVertex2D>(bt->GetFirst()),
                {{0, 0, 206}, {1280, 0, 206}, {0, 49, 255}, {1280, 49, 255}, {0, 720, 255}, {1280, 720, 255}}, 1280,
                720);
}

TEST_F(TransitionTest, PushSqueezesEachPictureIntoItsPart) {
    for (int32_t n : {43, 44}) {
        auto k = Kind(n);
        ASSERT_TRUE(k->Fill(0.25f));
        const float split = n == 43 ? 320.0f : 960.0f;
        auto first = ReadVertices<SVertex2D>(k->GetFirst());
        auto second = ReadVertices<SVertex2D>(k->GetSecond());
        EXPECT_EQ(0.0f, first[0].x);
        EXPECT_EQ(split, first[3].x);
        EXPECT_EQ(split, second[0].x);
        EXPECT_EQ(1280.0f, second[3].x);
        EXPECT_EQ(1.0f, first[3].u);  // the whole picture, squeezed
        EXPECT_EQ(0.0f, second[0].u);
    }
}

TEST_F(TransitionTest, SpinTurnsClockwiseForPositiveAnglesAndScales) {
    // Kind 23: A grows, positive turn. A quarter turn at t = 0.25 with scale 0.25: the top-left
    // corner (-640, -360) goes to (360, -640) * 0.25 about the centre.
    auto k = Kind(23);
    ASSERT_TRUE(k->Fill(0.25f));
    auto v = ReadVertices<SVertex2D>(k->GetSecond());
    EXPECT_NEAR(640.0f + 90.0f, v[0].x, 1e-3);
    EXPECT_NEAR(360.0f - 160.0f, v[0].y, 1e-3);
    EXPECT_EQ(0.0f, v[0].u);
    // Kind 20: B shrinks turning negative: at t = 0.25 the same corner goes to (-360, 640) * 0.75.
    auto r = Kind(20);
    ASSERT_TRUE(r->Fill(0.25f));
    v = ReadVertices<SVertex2D>(r->GetSecond());
    EXPECT_NEAR(640.0f - 270.0f, v[0].x, 1e-3);
    EXPECT_NEAR(360.0f + 480.0f, v[0].y, 1e-3);
}

TEST_F(TransitionTest, StarStartsWithRadiusZeroAndGrowsWithTheSquare) {
    EXPECT_EQ(0.0, viewtrans::CDXTransitionZoomStar::Radius(1280, 720, false, 0.0));
    // Five points: max(360 / cos 72, 640 tan 72) = 640 tan 72.
    EXPECT_NEAR(640.0 * std::tan(72.0 * M_PI / 180.0) / 4.0,
                viewtrans::CDXTransitionZoomStar::Radius(1280, 720, false, 0.5), 1e-9);
    auto k = Kind(14);
    ASSERT_TRUE(k->Fill(0.0f));
    auto v = ReadVertices<SVertex2D>(k->GetFirst());
    ASSERT_EQ(12u, v.size());
    for (const SVertex2D& p : v) {
        EXPECT_FLOAT_EQ(640.0f, p.x);
        EXPECT_FLOAT_EQ(360.0f, p.y);
    }
    // Grown fully, the star covers the whole view (so A shows everywhere); half grown, the corners
    // still show B.
    auto covered = [&](float x, float y) {
        auto v2 = ReadVertices<SVertex2D>(k->GetFirst());
        for (size_t i = 0; i + 3 <= v2.size(); i += 3) {
            auto side = [&](const SVertex2D& a, const SVertex2D& b) {
                return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
            };
            const float d0 = side(v2[i], v2[i + 1]), d1 = side(v2[i + 1], v2[i + 2]), d2 = side(v2[i + 2], v2[i]);
            if ((d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0)) return true;
        }
        return false;
    };
    ASSERT_TRUE(k->Fill(1.0f));
    for (float y = 0; y <= 720; y += 40)
        for (float x = 0; x <= 1280; x += 40) EXPECT_TRUE(covered(x, y)) << x << "," << y;
    ASSERT_TRUE(k->Fill(0.5f));
    EXPECT_TRUE(covered(640, 360));
    EXPECT_FALSE(covered(0, 0));
    // Six points: two triangles, the rest nothing.
    auto six = Kind(16);
    ASSERT_TRUE(six->Fill(0.5f));
    EXPECT_EQ(6, six->GetFirst().count);
}

TEST_F(TransitionTest, ZoomFadeGrowsBToNearlyTwiceItsSizeAndFadesItOut) {
    auto k = Kind(48);
    ASSERT_TRUE(k->Fill(1.0f));
    auto v = ReadVertices<SVertex2D>(k->GetSecond());
    EXPECT_EQ(-639.5f, v[0].x);
    EXPECT_EQ(-359.5f, v[0].y);
    EXPECT_EQ(1280.0f + 639.5f, v[3].x);
    EXPECT_EQ(0x00FFFFFFu, v[0].colour);
    ASSERT_TRUE(k->Fill(0.0f));
    v = ReadVertices<SVertex2D>(k->GetSecond());
    EXPECT_EQ(0.0f, v[0].x);
    EXPECT_EQ(kOpaque, v[0].colour);
}

TEST_F(TransitionTest, WavyFadeRollsRowsOnceAndWavesMostAtHalf) {
    auto k = Kind(39);
    auto& wave = static_cast<viewtrans::CDXTransitionCrossFadeUneuneY&>(*k);
    for (int32_t g = 0; g < 720; ++g) ASSERT_EQ(g, wave.SourceRow(g, 1.0f)) << g;  // roll = H
    EXPECT_EQ(360, wave.SourceRow(0, 0.5f));
    ASSERT_TRUE(k->Fill(1.0f));
    auto first = ReadVertices<SVertex2D>(k->GetFirst());
    ASSERT_EQ(18u * 720, first.size());
    for (int32_t g : {0, 1, 359, 719}) {
        const SVertex2D& top = first[static_cast<size_t>(g) * 18];
        EXPECT_EQ(static_cast<float>(g) / 720.0f, top.v);
        EXPECT_EQ(static_cast<float>(g), top.y);
        EXPECT_EQ(kOpaque, top.colour);  // the incoming layer at alpha 255
        EXPECT_EQ(-1280.0f, top.x);      // no wave at the end: shift 0
    }
    EXPECT_EQ(0x00FFFFFFu, ReadVertices<SVertex2D>(k->GetSecond())[0].colour);
    // The largest shift over the rows is the full amplitude (640) at t = 0.5, half of it at 0.25.
    auto largest = [&](float t) {
        int32_t m = 0;
        for (int32_t g = 0; g < 720; ++g)
            for (bool in : {false, true}) m = std::max(m, std::abs(wave.Shift(g, in, t)));
        return m;
    };
    EXPECT_GE(largest(0.5f), 639);
    EXPECT_LE(largest(0.5f), 640);
    EXPECT_NEAR(320, largest(0.25f), 1);
    EXPECT_NEAR(320, largest(0.75f), 1);
    EXPECT_EQ(0, largest(0.0f));
    // Each row is three copies side by side, so it wraps around.
    ASSERT_TRUE(k->Fill(0.5f));
    first = ReadVertices<SVertex2D>(k->GetFirst());
    const float s = first[0].x + 1280.0f;
    EXPECT_EQ(s, first[6].x);
    EXPECT_EQ(s + 1280.0f, first[12].x);
    EXPECT_EQ(s + 2560.0f, first[16].x);
    EXPECT_EQ(static_cast<float>(wave.Shift(0, true, 0.5f)), s);
    // Rows not rolling keep their source rows.
    auto still = Kind(57);
    EXPECT_EQ(5, static_cast<viewtrans::CDXTransitionCrossFadeUneuneY&>(*still).SourceRow(5, 0.5f));
}

TEST_F(TransitionTest, UnusedVerticesSitOffTheView) {
    auto k = Kind(8);
    ASSERT_TRUE(k->Fill(0.9f));
    auto v = ReadVertices<SVertex2D>(k->GetFirst());
    const size_t used = Rects(v).size() * 6;
    ASSERT_LT(used, v.size());
    for (size_t i = used; i < v.size(); ++i) EXPECT_TRUE(IsOffView(v[i])) << i;
}

// Progress far outside 0..1 gives far-away geometry and clamped alphas, never a fault.
TEST_F(TransitionTest, ExtremeProgressStaysDefined) {
    auto t = Prepared();
    for (int32_t n : {1, 7, 8, 9, 12, 13, 14, 15, 16, 20, 23, 39, 43, 44, 45, 46, 48, 57}) {
        ASSERT_TRUE(t->Begin(n)) << n;
        for (float p : {-1e30f, 1e30f, -2.0f, 2.0f, std::nanf("")}) {
            t->SetProgress(p);
            EXPECT_TRUE(t->Draw(engine)) << n << " " << p;
        }
        EXPECT_TRUE(t->End());
    }
}

// ---- 3-D kinds' geometry -----------------------------------------------------------------------

// (x, y, z, 1) times the projection, divided by w.
std::array<float, 3> Project(const math3d::SMatrix& p, float x, float y, float z) {
    float r[4];
    for (int c = 0; c < 4; ++c) r[c] = x * p.m[0][c] + y * p.m[1][c] + z * p.m[2][c] + p.m[3][c];
    return {r[0] / r[3], r[1] / r[3], r[2] / r[3]};
}

TEST_F(TransitionTest, RotateTurnsEdgeOnAtHalfAndReverseMirrorsTheTurn) {
    EXPECT_EQ(0.0f, viewtrans::CDXTransitionRotate::Angle(false, 0.0f));
    EXPECT_EQ(45.0f, viewtrans::CDXTransitionRotate::Angle(false, 0.25f));
    EXPECT_EQ(-90.0f, viewtrans::CDXTransitionRotate::Angle(false, 0.5f));
    EXPECT_EQ(-45.0f, viewtrans::CDXTransitionRotate::Angle(true, 0.25f));
    EXPECT_EQ(0.0f, viewtrans::CDXTransitionRotate::Angle(false, 1.0f));

    viewtrans::CDXTransitionRotate plain(false, false), reversed(false, true);
    ASSERT_TRUE(plain.Init(engine, 1280, 720));
    ASSERT_TRUE(reversed.Init(engine, 1280, 720));
    EXPECT_FALSE(plain.GetFirst().buffer.IsValid());
    const math3d::SMatrix& p = plain.GetProjection();
    EXPECT_EQ(1.0f, p.m[2][3]);
    EXPECT_EQ(0.0f, p.m[3][3]);
    // Flat at t = 0: the corners project onto the view's corners.
    ASSERT_TRUE(plain.Fill(0.0f));
    auto v = ReadVertices<SVertex3D>(plain.GetSecond());
    ASSERT_EQ(4u, v.size());
    const float ndc[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
    for (int i = 0; i < 4; ++i) {
        const auto q = Project(p, v[i].x, v[i].y, v[i].z);
        EXPECT_NEAR(ndc[i][0], q[0], 1e-5);
        EXPECT_NEAR(ndc[i][1], q[1], 1e-5);
        EXPECT_NEAR(55.0f, v[i].z, 1e-4);
        EXPECT_EQ(0xFFFFFFFFu, v[i].colour0);
        EXPECT_EQ(0xFFFFFFFFu, v[i].colour1);
        EXPECT_EQ(0.0f, v[i].normalTangent[0]);
    }
    EXPECT_EQ(1.0f, v[3].u);
    EXPECT_EQ(1.0f, v[3].v);
    // Edge-on at t = 0.5: every corner on the centre line.
    ASSERT_TRUE(plain.Fill(0.5f));
    for (const SVertex3D& c : ReadVertices<SVertex3D>(plain.GetSecond())) EXPECT_NEAR(0.0f, c.x, 1e-4);
    // Reverse at 0.25 turns by -45: the mirror in depth of the plain turn at 0.25.
    ASSERT_TRUE(plain.Fill(0.25f));
    ASSERT_TRUE(reversed.Fill(0.25f));
    auto a = ReadVertices<SVertex3D>(plain.GetSecond());
    auto b = ReadVertices<SVertex3D>(reversed.GetSecond());
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(a[i].x, b[i].x, 1e-4);
        EXPECT_NEAR(a[i].y, b[i].y, 1e-4);
        EXPECT_NEAR(a[i].z - 55.0f, -(b[i].z - 55.0f), 1e-4);
        EXPECT_GT(std::abs(a[i].z - 55.0f), 1.0f);
    }
    // About the horizontal axis the rows move in depth instead.
    viewtrans::CDXTransitionRotate horizontal(true, false);
    ASSERT_TRUE(horizontal.Init(engine, 1280, 720));
    ASSERT_TRUE(horizontal.Fill(0.5f));
    for (const SVertex3D& c : ReadVertices<SVertex3D>(horizontal.GetSecond())) EXPECT_NEAR(0.0f, c.y, 1e-4);
}

TEST_F(TransitionTest, ExplosionTilesBOverTheViewThenFliesPastTheNearPlane) {
    math::SeedShortRand(1234);
    viewtrans::CDXTransitionPolyExplosion k;
    ASSERT_TRUE(k.Init(engine, 1280, 720));
    ASSERT_EQ(128u, k.GetShards().size());
    EXPECT_EQ(4, k.GetFirst().count);
    EXPECT_EQ(384, k.GetSecond().count);
    ExpectFullView(ReadVertices<SVertex2D>(k.GetFirst()), kOpaque);
    EXPECT_NEAR(500.25f, k.GetPictureDepth(), 0.1f);
    for (const auto& s : k.GetShards()) {
        EXPECT_GE(s.depthSpeed, -2999);
        EXPECT_LE(s.depthSpeed, -1000);
        EXPECT_EQ(0, s.turnX % 4);
        EXPECT_GE(s.turnY, -179 * 4);
        EXPECT_LE(s.turnY, 180 * 4);
    }
    ASSERT_TRUE(k.Fill(0.0f));
    auto v = ReadVertices<SVertex3D>(k.GetSecond());
    ASSERT_EQ(384u, v.size());
    const math3d::SMatrix& p = k.GetProjection();
    double area = 0;
    for (size_t i = 0; i < v.size(); i += 3) {
        std::array<float, 3> q[3];
        for (size_t j = 0; j < 3; ++j) {
            q[j] = Project(p, v[i + j].x, v[i + j].y, v[i + j].z);
            // Where each vertex lands on the view is where its texel is: B drawn exactly over it.
            EXPECT_NEAR((q[j][0] + 1) / 2, v[i + j].u, 1e-4);
            EXPECT_NEAR((1 - q[j][1]) / 2, v[i + j].v, 1e-4);
            EXPECT_NEAR(0.999f, q[j][2], 1e-4);
        }
        area += std::abs((q[1][0] - q[0][0]) * (q[2][1] - q[0][1]) - (q[2][0] - q[0][0]) * (q[1][1] - q[0][1])) / 2;
    }
    EXPECT_NEAR(4.0, area, 1e-3);  // the shards tile the view's 2 x 2 exactly
    // Every shard moves at least 1000 toward the viewer by t = 1: all of them past the near plane.
    ASSERT_TRUE(k.Fill(1.0f));
    for (const SVertex3D& q : ReadVertices<SVertex3D>(k.GetSecond())) EXPECT_LT(q.z, k.GetNear());
}

TEST_F(TransitionTest, SuccessiveExplosionsDifferAndASeedRepeatsThem) {
    auto cuts = [&] {
        viewtrans::CDXTransitionPolyExplosion k;
        EXPECT_TRUE(k.Init(engine, 160, 90));
        std::vector<float> out;
        for (const auto& s : k.GetShards()) {
            out.push_back(s.cx);
            out.push_back(s.cy);
            out.push_back(static_cast<float>(s.turnY));
            out.push_back(static_cast<float>(s.depthSpeed));
        }
        return out;
    };
    math::SeedShortRand(77);
    const auto first = cuts();
    const auto second = cuts();
    EXPECT_NE(first, second);
    math::SeedShortRand(77);
    EXPECT_EQ(first, cuts());
    EXPECT_EQ(second, cuts());
}

}  // namespace

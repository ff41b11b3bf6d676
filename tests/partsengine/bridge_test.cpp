// The sprite-surface bridge over real CGs: trimmed CGs and their margins, display areas, the
// private copy of shared surfaces, queueing, hit tests and the clipping helpers.
#include <cstring>

#include <gtest/gtest.h>

#include "cg/graph/graph.h"
#include "foundation/common/codepage.h"
#include "partsengine/construction/raster/rastertarget.h"
#include "partsengine/sprites/bridge/heldsurfaceservices.h"
#include "partsengine/sprites/bridge/spritesurface.h"
#include "tests/partsengine/partsfixture.h"
#include "tests/partsengine/rastertestutil.h"

namespace {

using namespace partsengine;

// The trimmed CG of the Parts: 100 x 50 inside margins left 10, top 5, right 20, bottom 15, with a
// transparent 10 x 10 hole at (30, 20) of the full picture.
cgpack::Image TrimmedPicture() {
    // Picture stores a pixel's own x in channel 0 and its y in channel 1, so the tests below can
    // tell from a copied pixel which column or row of the full picture it came from.
    cgpack::Image full = partstest::Picture(130, 70);
    for (int32_t y = 0; y < 70; ++y)
        for (int32_t x = 0; x < 130; ++x) {
            // What stays opaque is columns 10 to 109 and rows 5 to 54: 130 - 10 - 20 = 100 wide
            // and 70 - 5 - 15 = 50 high.
            const bool margin = x < 10 || x >= 110 || y < 5 || y >= 55;
            const bool hole = x >= 30 && x < 40 && y >= 20 && y < 30;
            if (margin || hole) full.Pixel(x, y)[3] = 0;
        }
    return full;
}

class BridgeTest : public partstest::PartsFixture {
protected:
    // The CGs are added before the CG manager starts. They outlast it: a test below destroys the
    // manager, starts it again and still finds "plain".
    void SetUp() override {
        PartsFixture::SetUp();
        AddTrimmedCG("trim", TrimmedPicture(), {10, 5, 20, 15});
        AddCG("plain", partstest::Picture(40, 30));
        StartCGManager();
    }

    // The screen positions the engine sprite keeps: image quad, then full quad.
    static void ExpectQuad(const quabbit::SCorner v[4], float left, float top, float right, float bottom) {
        // Corners run top left, top right, bottom left, bottom right, so the left edge is corners
        // 0 and 2 and the top edge corners 0 and 1.
        const float xs[4] = {left, right, left, right}, ys[4] = {top, top, bottom, bottom};
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(v[i].x, xs[i], 1e-3f) << i;
            EXPECT_NEAR(v[i].y, ys[i], 1e-3f) << i;
        }
    }
    // The eight values are x, y pairs in the same corner order as ExpectQuad, counted in texels of
    // the engine surface and not of the full frame. They are compared exactly, and a mirrored
    // sprite is expected with left greater than right.
    static void ExpectSource(const quabbit::CSprite& s, float left, float top, float right, float bottom) {
        const float expected[8] = {left, top, right, top, left, bottom, right, bottom};
        for (int i = 0; i < 8; ++i) EXPECT_EQ(s.m_textureCoordinates[i], expected[i]) << i;
    }
};

// The bridge reports the full frame while the engine surface holds only the trimmed picture. Every
// position is therefore the picture's place plus the leading margin, 10 across and 5 down.
TEST_F(BridgeTest, TrimmedCGShowsItsFullFrameOffsetByTheMargins) {
    CSpriteSurface bridge;
    ASSERT_TRUE(bridge.LoadCG("trim", true));
    EXPECT_EQ(bridge.GetWidth(), 130);
    EXPECT_EQ(bridge.GetHeight(), 70);
    EXPECT_EQ(bridge.GetEngineSurface()->GetWidth(), 100);
    EXPECT_EQ(bridge.GetEngineSurface().Get(), cgmanager::LoadCG("trim").Get());  // shared with the cache
    bridge.ApplyDrawState(CDrawState());
    const quabbit::CSprite& s = *bridge.EngineSprite();
    // The view corners carry the picture alone, 10 + 100 = 110 and 5 + 50 = 55, while the hit quad
    // carries the whole frame with its margins.
    ExpectQuad(s.m_viewCorners, 10, 5, 110, 55);
    ExpectQuad(s.m_hitQuad, 0, 0, 130, 70);
    ExpectSource(s, 0, 0, 100, 50);
    EXPECT_EQ(s.m_projectionSize, common::CSize(kWidth, kHeight));

    // Anchored at the centre, the 130 x 70 frame is centred, not the picture.
    CDrawState centred;
    // Origin mode 5 moves the frame by half its full size, 130 / 2 = 65 and 70 / 2 = 35. The
    // picture then runs from -55 to 45 across; centring the picture itself would give -50 to 50.
    centred.originMode = 5;
    bridge.ApplyDrawState(centred);
    ExpectQuad(s.m_viewCorners, -65 + 10, -35 + 5, -65 + 110, -35 + 55);
}

// Surfaces made during a load take the services the load held; an inner scope's end keeps the
// outer one's, and once the last ends a service replaced since reaches new surfaces.
TEST_F(BridgeTest, HeldServicesServeOnlyWhileTheirOutermostScopeLives) {
    const auto before = graph::GetGraph();
    ASSERT_TRUE(before.IsValid());
    {
        // The inner scope begins and ends before any surface is made, so the surface below shows
        // whether its end wrongly let go of what the outer scope holds.
        const CHeldSurfaceServices outer;
        { const CHeldSurfaceServices inner; }
        CSpriteSurface held;
        EXPECT_EQ(held.Graph(), before.Get());
        ASSERT_TRUE(held.LoadCG("plain", true));
        EXPECT_EQ(held.GetWidth(), 40);
    }
    // The service is replaced only after the outer scope has closed. A surface made now must see
    // the new one, which the differing pointers make visible.
    ASSERT_TRUE(graph::CreateGraphImplement());
    const auto after = graph::GetGraph();
    ASSERT_NE(after.Get(), before.Get());
    CSpriteSurface fresh;
    EXPECT_EQ(fresh.Graph(), after.Get());
}

// While a scope lives each CG name is put to the CG manager once: names taken in turn keep their
// own answers, and the answers go with the scope.
TEST_F(BridgeTest, HeldScopeAnswersEachCGNameForItselfUntilItEnds) {
    {
        const CHeldSurfaceServices held;
        // Names come back after others were asked in between, and one of them has no CG. An answer
        // remembered for the latest name only, or handed to the wrong name, would show as a wrong
        // width, margin or existence.
        for (const std::string name : {"plain", "trim", "plain", "missing", "trim"}) {
            SCOPED_TRACE(name);
            const bool trimmed = name == "trim";
            EXPECT_EQ(CGExistsForSurface(name), name != "missing");
            if (name == "missing") continue;
            CSpriteSurface surface;
            ASSERT_TRUE(surface.LoadCG(name, true));
            EXPECT_EQ(surface.GetWidth(), trimmed ? 130 : 40);
            EXPECT_EQ(surface.LeadingMargin(), trimmed ? common::CSize(10, 5) : common::CSize(0, 0));
        }
    }
    // With the manager gone a new scope must answer no for "plain". A yes here would be the
    // earlier scope's answer living on.
    cgmanager::DestroyCGManager();
    {
        const CHeldSurfaceServices held;
        EXPECT_FALSE(CGExistsForSurface("plain"));
    }
    // The same check the other way round: the no given a moment ago must not outlive its scope
    // once the manager runs again.
    StartCGManager();
    const CHeldSurfaceServices held;
    EXPECT_TRUE(CGExistsForSurface("plain"));
}

TEST_F(BridgeTest, DisplayAreaKeepsTheMarginsInsideIt) {
    CSpriteSurface bridge;
    ASSERT_TRUE(bridge.LoadCG("trim", true));
    CDrawState state;
    // The area is counted in the full frame. Its 60 columns are 10 of left margin and 50 of
    // picture, and its 70 rows take in both margins and all 50 picture rows, hence a 50 x 50
    // source drawn from (10, 5).
    state.displayArea = common::CRect(0, 0, 60, 70);
    // Applying the same state again must start from the CG's own margins. If the cut margins of
    // one frame were fed into the next, the quad would drift.
    for (int frame = 0; frame < 3; ++frame) {  // the same quad on every frame
        bridge.ApplyDrawState(state);
        const quabbit::CSprite& s = *bridge.EngineSprite();
        ExpectSource(s, 0, 0, 50, 50);
        ExpectQuad(s.m_viewCorners, 10, 5, 60, 55);
        ExpectQuad(s.m_hitQuad, 0, 0, 60, 70);
    }
    // The display area belongs to the draw state, so the bridge's own margins still describe the
    // whole CG afterwards.
    EXPECT_EQ(bridge.LeadingMargin(), common::CSize(10, 5));
    EXPECT_EQ(bridge.TrailingMargin(), common::CSize(20, 15));

    // An area starting beyond the full width is ignored.
    state.displayArea = common::CRect(130, 0, 10, 10);
    bridge.ApplyDrawState(state);
    ExpectSource(*bridge.EngineSprite(), 0, 0, 100, 50);
    ExpectQuad(bridge.EngineSprite()->m_hitQuad, 0, 0, 130, 70);

    // Inside the right margin only: nothing of the picture, a frame as wide as the area.
    state.displayArea = common::CRect(115, 10, 10, 10);
    bridge.ApplyDrawState(state);
    ExpectSource(*bridge.EngineSprite(), 100, 5, 100, 15);
    ExpectQuad(bridge.EngineSprite()->m_hitQuad, 0, 0, 10, 10);
    ExpectQuad(bridge.EngineSprite()->m_viewCorners, 0, 0, 0, 10);
    // Inside the left margin only, likewise.
    state.displayArea = common::CRect(2, 0, 5, 70);
    bridge.ApplyDrawState(state);
    ExpectSource(*bridge.EngineSprite(), 0, 0, 0, 50);
    ExpectQuad(bridge.EngineSprite()->m_hitQuad, 0, 0, 5, 70);

    // A flipped state swaps the source edges.
    state.displayArea = common::CRect(0, 0, 0, 0);
    state.transform.flipLeftRight = true;
    bridge.ApplyDrawState(state);
    ExpectSource(*bridge.EngineSprite(), 100, 0, 0, 50);
}

// Values outside a byte go in on purpose, to show which fields the bridge limits on their way to
// the engine sprite and which it passes on unchanged.
TEST_F(BridgeTest, StateReachesTheEngineSprite) {
    CSpriteSurface bridge;
    ASSERT_TRUE(bridge.LoadCG("plain", true));
    CDrawState state;
    // One add colour above 0 keeps the sprite in adding mode: 300 is held to 255 and the negative
    // -20 becomes 0 instead of being subtracted.
    state.add[0] = 300;
    state.add[1] = -20;
    state.multiply[2] = 400;
    state.alpha = 300;
    state.clipOn = true;
    state.clip = common::CRect(1, 2, 3, 4);
    state.drawFilter = 3;
    state.textureFiltering = 0;
    state.textureAddressing = 1;
    state.transform.scaleX = 2.0f;
    bridge.ApplyDrawState(state);
    const quabbit::CSprite& s = *bridge.EngineSprite();
    EXPECT_EQ(s.m_add[0], 255);
    EXPECT_EQ(s.m_add[1], 0);
    EXPECT_EQ(s.m_subtract, 0);
    EXPECT_EQ(s.m_multiply[2], 255);
    EXPECT_EQ(s.m_multiply[3], 255);
    EXPECT_EQ(s.m_alpha, 300);  // not clamped
    EXPECT_EQ(s.m_clipOn, 1);
    EXPECT_EQ(s.m_clip, common::CRect(1, 2, 3, 4));
    EXPECT_EQ(s.m_blendMode, 3);
    EXPECT_EQ(s.m_linearFilter, 0);
    EXPECT_EQ(s.m_addressMode, 1);
    EXPECT_EQ(s.m_uScale, 2.0f);
    // Every add colour at or below 0: the sprite subtracts their magnitudes.
    state.add[0] = -40;
    state.add[1] = 0;
    state.add[2] = -300;
    bridge.ApplyDrawState(state);
    EXPECT_EQ(s.m_subtract, 1);
    EXPECT_EQ(s.m_add[0], 40);
    EXPECT_EQ(s.m_add[2], 255);
    // Hidden by the bridge or by the state.
    bridge.SetShow(false);
    bridge.ApplyDrawState(state);
    EXPECT_EQ(s.m_visible, 0);
}

// A CG loaded by name shares its surface with the CG cache. Writing to it directly would change
// the picture for every other user, so the first write has to move the bridge to a copy of its
// own.
TEST_F(BridgeTest, WritableSurfaceOfACachedCGIsAPrivateCopy) {
    CSpriteSurface bridge;
    ASSERT_TRUE(bridge.LoadCG("plain", true));
    const auto cached = cgmanager::LoadCG("plain");
    // The cached pixel is read before the write, and the cache's reference is kept throughout, so
    // the comparison below looks at the shared surface and not at the bridge's copy.
    const uint32_t before = cgtest::At(cached.Get(), 3, 4);
    ASSERT_TRUE(bridge.PutPixelColour(3, 4, 1, 2, 3));
    EXPECT_EQ(cgtest::At(cached.Get(), 3, 4), before);
    ISurface* own = bridge.GetEngineSurface().Get();
    EXPECT_NE(own, cached.Get());
    EXPECT_EQ(own->GetPixelAddress(3, 4)[0], 1);
    // Picture stores the row in channel 1, so a 6 at (5, 6) shows that the copy took the old
    // pixels and is not a blank surface.
    EXPECT_EQ(own->GetPixelAddress(5, 6)[1], 6);  // the rest of the picture came along
    // Held by the bridge alone, later writes go to the same surface.
    ASSERT_TRUE(bridge.PutPixelColour(5, 5, 9, 9, 9));
    EXPECT_EQ(bridge.GetEngineSurface().Get(), own);
    // Held by someone else too (a texture made from it), the next write copies again.
    const auto held = bridge.GetEngineSurface();
    ASSERT_TRUE(bridge.PutPixelColour(6, 6, 9, 9, 9));
    EXPECT_NE(bridge.GetEngineSurface().Get(), held.Get());
    EXPECT_EQ(held->GetPixelAddress(6, 6)[0], 6);
}

TEST_F(BridgeTest, WritableSurfaceAfterABackgroundLoadIsAPrivateCopy) {
    CSpriteSurface bridge;
    ASSERT_TRUE(bridge.LoadCGAsync("plain"));
    // Waiting for the job thread makes the load complete before the surface is looked at;
    // otherwise the result would depend on timing.
    ASSERT_TRUE(cgmanager::GetCGManager()->GetJobThread().WaitIdle());
    EXPECT_EQ(bridge.GetEngineSurface()->GetWidth(), 40);
    const auto cached = cgmanager::LoadCG("plain");
    const uint32_t before = cgtest::At(cached.Get(), 3, 4);
    // The placeholder is held by the bridge alone, but the picture behind it is the cache's.
    ASSERT_TRUE(bridge.PutPixelColour(3, 4, 1, 2, 3));
    EXPECT_EQ(cgtest::At(cached.Get(), 3, 4), before);
    EXPECT_EQ(bridge.GetEngineSurface()->GetPixelAddress(3, 4)[0], 1);
}

// Queueing is refused separately for alpha 0, for an invisible state and for an empty surface.
// Each step changes one condition and applies the state again, because QueueDraw goes by what the
// last ApplyDrawState left in the engine sprite.
TEST_F(BridgeTest, QueueingNeedsSomethingVisible) {
    CSpriteSurface bridge;
    // Before any load there is no engine sprite, and the call has to do nothing rather than fail.
    bridge.QueueDraw();  // no engine sprite
    ASSERT_TRUE(bridge.LoadCG("plain", true));
    CDrawState state;
    state.alpha = 0;
    bridge.ApplyDrawState(state);
    bridge.QueueDraw();
    EXPECT_TRUE(Queued().empty());
    state.alpha = 255;
    state.visible = false;
    bridge.ApplyDrawState(state);
    bridge.QueueDraw();
    EXPECT_TRUE(Queued().empty());
    state.visible = true;
    bridge.ApplyDrawState(state);
    bridge.QueueDraw();
    ASSERT_EQ(Queued().size(), 1u);
    EXPECT_EQ(Queued()[0], bridge.EngineSprite());

    // A background load that never finds its CG stays 0 x 0: nothing is queued, ever.
    quabbit::ClearFrameList();
    CSpriteSurface missing;
    // Starting a background load succeeds even for a name without a CG. The failure shows only
    // later, as an engine surface that stays empty.
    ASSERT_TRUE(missing.LoadCGAsync("nothing here"));
    ASSERT_TRUE(cgmanager::GetCGManager()->GetJobThread().WaitIdle());
    missing.ApplyDrawState(CDrawState());
    missing.QueueDraw();
    EXPECT_TRUE(missing.IsEngineSurfaceEmpty());
    EXPECT_TRUE(Queued().empty());

    // A background load that arrives is drawn from the frame after the first queueing.
    CSpriteSurface late;
    ASSERT_TRUE(late.LoadCGAsync("plain"));
    ASSERT_TRUE(cgmanager::GetCGManager()->GetJobThread().WaitIdle());
    late.ApplyDrawState(CDrawState());
    // The picture is already there when this first call runs, yet nothing is queued; the second
    // call without a further state is the one that puts it on the list.
    late.QueueDraw();
    EXPECT_TRUE(Queued().empty());
    late.QueueDraw();
    EXPECT_EQ(Queued().size(), 1u);
}

// A failed load and a load of the empty name behave differently: the first returns false and
// leaves the old picture shown, the second succeeds and takes the picture away.
TEST_F(BridgeTest, FailedLoadIsTracedAndKeepsThePicture) {
    CSpriteSurface bridge;
    ASSERT_TRUE(bridge.LoadCG("plain", true));
    const auto shown = bridge.GetEngineSurface();
    EXPECT_FALSE(bridge.LoadCG("no such cg", true));
    EXPECT_TRUE(Traced(common::Cp932("ＣＧの読み込みに失敗しました【no such cg】")));
    EXPECT_EQ(bridge.GetEngineSurface().Get(), shown.Get());
    // The empty name is a request to show nothing, so the engine sprite goes too and the size
    // falls to 0.
    EXPECT_TRUE(bridge.LoadCG("", true));
    EXPECT_EQ(bridge.EngineSprite(), nullptr);
    EXPECT_EQ(bridge.GetWidth(), 0);
}

TEST_F(BridgeTest, PaddedLoadCarriesItsMargins) {
    CSpriteSurface bridge;
    // With false as second argument the margins become real transparent pixels. The surface is
    // then as large as the frame, and there is no margin left to add when it is placed.
    ASSERT_TRUE(bridge.LoadCG("trim", false));
    const auto s = bridge.GetEngineSurface();
    ASSERT_EQ(s->GetWidth(), 130);
    ASSERT_EQ(s->GetHeight(), 70);
    EXPECT_EQ(s->GetPixelAddress(0, 0)[3], 0);
    EXPECT_EQ(s->GetPixelAddress(10, 5)[0], 10);  // the picture's own pixel (10, 5)
    EXPECT_EQ(s->GetPixelAddress(10, 5)[1], 5);
    // Shown at its full size from the anchor, not offset by the margins a second time.
    bridge.ApplyDrawState(CDrawState());
    ExpectQuad(bridge.EngineSprite()->m_viewCorners, 0, 0, 130, 70);
    ExpectSource(*bridge.EngineSprite(), 0, 0, 130, 70);
}

TEST_F(BridgeTest, AreaLoadKeepsTheMarginsInsideTheArea) {
    CSpriteSurface bridge;
    // The area is cut from the full frame, so columns 0 to 9 of the result are margin and 10 to 59
    // are picture.
    ASSERT_TRUE(bridge.LoadCGArea("trim", 0, 0, 60, 70));
    const auto s = bridge.GetEngineSurface();
    ASSERT_EQ(s->GetWidth(), 60);
    ASSERT_EQ(s->GetHeight(), 70);
    // The four pixels sit on both sides of the picture's edges: column 9 is the last of the left
    // margin and 10 the first of the picture, row 54 is the last of the picture and 55 the first
    // of the bottom margin.
    EXPECT_EQ(s->GetPixelAddress(9, 5)[3], 0);
    EXPECT_EQ(s->GetPixelAddress(10, 5)[0], 10);
    EXPECT_EQ(s->GetPixelAddress(59, 54)[0], 59);
    EXPECT_EQ(s->GetPixelAddress(59, 55)[3], 0);
    ASSERT_TRUE(bridge.LoadCGArea("trim", 0, 0, 0, 0));  // no area: the whole frame
    EXPECT_EQ(bridge.GetEngineSurface()->GetWidth(), 130);
    EXPECT_FALSE(bridge.LoadCGArea("missing", 0, 0, 5, 5));
}

// Margins left over from the trimmed CG would make the new surface 10 + 20 + 20 = 50 wide and draw
// it from (10, 5) instead of the origin.
TEST_F(BridgeTest, ClearForgetsTheMargins) {
    CSpriteSurface bridge;
    ASSERT_TRUE(bridge.LoadCG("trim", true));
    bridge.Clear();
    ASSERT_TRUE(bridge.CreateSurface(20, 10, 1, 2, 3, 255));
    EXPECT_EQ(bridge.GetWidth(), 20);
    bridge.ApplyDrawState(CDrawState());
    ExpectQuad(bridge.EngineSprite()->m_viewCorners, 0, 0, 20, 10);
}

TEST_F(BridgeTest, MirroredTrimmedCGMirrorsItsFrame) {
    CSpriteSurface bridge;
    // Kind 1 mirrors left to right, so the margins have to change sides with the pixels: the left
    // one becomes 20 and the right one 10, while top and bottom stay. The picture then lies from
    // 20 to 120.
    ASSERT_TRUE(bridge.LoadCGDeformed("trim", 1, 0, 0));
    EXPECT_EQ(bridge.LeadingMargin(), common::CSize(20, 5));
    EXPECT_EQ(bridge.TrailingMargin(), common::CSize(10, 15));
    const auto s = bridge.GetEngineSurface();
    // Column 109 of the full frame is the picture's last, 10 + 99, and the mirror brings it to the
    // front.
    EXPECT_EQ(s->GetPixelAddress(0, 0)[0], 109);  // the picture's right-most column
    bridge.ApplyDrawState(CDrawState());
    ExpectQuad(bridge.EngineSprite()->m_viewCorners, 20, 5, 120, 55);
    // Kind 2 mirrors top to bottom. Each call starts from the CG by its name, so the left margin
    // is 10 again and not the 20 of the mirrored load before. The first row is now row 54 of the
    // frame, 5 + 49.
    ASSERT_TRUE(bridge.LoadCGDeformed("trim", 2, 0, 0));
    EXPECT_EQ(bridge.LeadingMargin(), common::CSize(10, 15));
    EXPECT_EQ(bridge.GetEngineSurface()->GetPixelAddress(0, 0)[1], 54);
    EXPECT_FALSE(bridge.LoadCGDeformed("trim", 3, 0, 0));  // no target size for a stretch
    EXPECT_FALSE(bridge.LoadCGDeformed("trim", 4, 0, 0));
    // Kind 3 stretches to the size given, which is why it failed above with 0 x 0.
    ASSERT_TRUE(bridge.LoadCGDeformed("plain", 3, 80, 15));
    EXPECT_EQ(bridge.GetEngineSurface()->GetWidth(), 80);
}

// The third argument asks for a test of the pixel's alpha after the test against the frame. Points
// in the margins and in the hole tell the two apart.
TEST_F(BridgeTest, HitTestsOnThePictureAndItsMargins) {
    CSpriteSurface bridge;
    EXPECT_FALSE(bridge.HitTest(0, 0, false));
    ASSERT_TRUE(bridge.LoadCG("trim", true));
    // Hit tests use the quads that ApplyDrawState works out, so a state has to be applied before
    // the first question.
    bridge.ApplyDrawState(CDrawState());
    struct Case {
        int32_t x, y;
        bool rect, pixel;
    };
    const Case cases[] = {
        {50, 30, true, true},     // opaque picture
        {35, 25, true, false},    // the hole
        {5, 30, true, false},     // left margin: inside the frame, outside the picture
        {120, 60, true, false},   // right-bottom margin
        {130, 30, false, false},  // right of the frame
        {-1, 0, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bridge.HitTest(c.x, c.y, false), c.rect) << c.x << "," << c.y;
        EXPECT_EQ(bridge.HitTest(c.x, c.y, true), c.pixel) << c.x << "," << c.y;
    }
    // Only the leading margin shown: an image of no width has no pixel to hit.
    CDrawState state;
    // The area holds just the 10 columns of left margin. The frame is still hit, but looking up a
    // texel in a picture of width 0 must end in a miss.
    state.displayArea = common::CRect(0, 0, 10, 70);
    bridge.ApplyDrawState(state);
    EXPECT_TRUE(bridge.HitTest(5, 30, false));
    EXPECT_FALSE(bridge.HitTest(5, 30, true));
}

// On a turned sprite a screen point has to be carried back to the picture before its alpha can be
// read, so the same picture, hole and margin points are asked at their turned places.
TEST_F(BridgeTest, RotatedHitTestsMapThroughTheTriangles) {
    CSpriteSurface bridge;
    ASSERT_TRUE(bridge.LoadCG("trim", true));
    CDrawState state;
    SPartsDrawProperties turn;
    turn.angleZ = 90.0f;
    state.ApplyComponentProperties(100.0f, 0.0f, 1.0f, turn);
    bridge.ApplyDrawState(state);
    ASSERT_TRUE(bridge.IsRotated());
    // A quarter turn clockwise about (100, 0): full-picture point (x, y) lands at (100 - y, x).
    const auto at = [](int32_t x, int32_t y) { return std::pair<int32_t, int32_t>(100 - y, x); };
    const auto [ox, oy] = at(50, 30);
    EXPECT_TRUE(bridge.HitTest(ox, oy, true));
    const auto [hx, hy] = at(35, 25);
    EXPECT_TRUE(bridge.HitTest(hx, hy, false));
    EXPECT_FALSE(bridge.HitTest(hx, hy, true));
    const auto [mx, my] = at(5, 30);
    EXPECT_TRUE(bridge.HitTest(mx, my, false));
    EXPECT_FALSE(bridge.HitTest(mx, my, true));
    // Going back from screen (105, 50) gives the full-picture point (50, -5), just above the
    // frame.
    EXPECT_FALSE(bridge.HitTest(100 + 5, 50, false));
}

// The bridge keeps last frame's corners while their inputs compare equal; any input written
// directly between two frames must reach the next one as if the bridge drew it first.
TEST_F(BridgeTest, AnInputChangedBetweenFramesReachesTheCorners) {
    // A copy of all the sprite's geometry at one moment. It has to be a copy, as the next
    // ApplyDrawState writes over the sprite's arrays and some of the changes below replace the
    // sprite itself.
    struct SGeometry {
        quabbit::SCorner corners[4], view[4], hit[4];
        float source[8];
        common::CSize size;
        explicit SGeometry(const quabbit::CSprite& s) : size(s.m_projectionSize) {
            std::memcpy(corners, s.m_corners, sizeof(corners));
            std::memcpy(view, s.m_viewCorners, sizeof(view));
            std::memcpy(hit, s.m_hitQuad, sizeof(hit));
            std::memcpy(source, s.m_textureCoordinates, sizeof(source));
        }
        // The bytes are compared and not the values, so even a 0 that turned into -0 counts as a
        // difference.
        bool operator==(const SGeometry& o) const {
            return std::memcmp(corners, o.corners, sizeof(corners)) == 0 &&
                   std::memcmp(view, o.view, sizeof(view)) == 0 && std::memcmp(hit, o.hit, sizeof(hit)) == 0 &&
                   std::memcmp(source, o.source, sizeof(source)) == 0 && size == o.size;
        }
    };
    using Step = void (*)(CSpriteSurface&, CDrawState&);
    const auto plain = [](CSpriteSurface& b, CDrawState&) { ASSERT_TRUE(b.CreateSurface(32, 24, 10, 20, 30, 255)); };
    const auto trimmed = [](CSpriteSurface& b, CDrawState&) { ASSERT_TRUE(b.LoadCG("trim", true)); };
    // Turned about y: the view centre is the vanishing point (flat parts land alike for any centre).
    const auto tilted = [](CSpriteSurface& b, CDrawState& s) {
        ASSERT_TRUE(b.CreateSurface(32, 24, 10, 20, 30, 255));
        SPartsDrawProperties p;
        p.angleY = 25.0f;
        s.ApplyComponentProperties(0.0f, 0.0f, 1.0f, p);
    };
    // The shown area is smaller than the surface and anchored at its centre, so a change of its
    // size also moves the corners through the anchor.
    const auto packed = [](CSpriteSurface& b, CDrawState& s) {
        ASSERT_TRUE(b.CreateSurface(32, 24, 10, 20, 30, 255));
        b.SetArea(common::CRect(2, 3, 16, 12));
        s.originMode = 5;
    };
    // Each row prepares a bridge, then changes a single input of the corners. A new input that the
    // corners depend on needs a row here.
    const struct {
        const char* what;
        Step setUp, change;
        bool moves;  // the change moves the corners (else they only have to stay right)
    } cases[] = {
        {"matrix", plain, [](CSpriteSurface&, CDrawState& s) { s.transform.matrix.m[3][0] += 0.5f; }, true},
        {"matrix signed zero", plain, [](CSpriteSurface&, CDrawState& s) { s.transform.matrix.m[0][2] = -0.0f; },
         false},
        {"centre", tilted, [](CSpriteSurface&, CDrawState& s) { s.transform.centreX += 3.0f; }, true},
        {"flip left-right", plain, [](CSpriteSurface&, CDrawState& s) { s.transform.flipLeftRight = true; }, true},
        {"flip top-bottom", plain, [](CSpriteSurface&, CDrawState& s) { s.transform.flipTopBottom = true; }, true},
        {"display area", plain, [](CSpriteSurface&, CDrawState& s) { s.displayArea = common::CRect(3, 2, 10, 8); },
         true},
        {"origin mode", plain, [](CSpriteSurface&, CDrawState& s) { s.originMode = 9; }, true},
        {"own projection", plain,
         [](CSpriteSurface&, CDrawState& s) { s.SetProjection(CProjection(kWidth, kHeight, 45.0f)); }, true},
        {"projection size", plain,
         [](CSpriteSurface&, CDrawState& s) { s.SetProjection(CProjection(kWidth * 2, kHeight, 30.0f)); }, true},
        {"default projection replaced", plain,
         [](CSpriteSurface&, CDrawState&) { CreateDefaultProjection(kWidth * 2, kHeight * 3); }, true},
        {"area moved", packed, [](CSpriteSurface& b, CDrawState&) { b.SetArea(common::CRect(4, 3, 16, 12)); }, true},
        {"area resized", packed, [](CSpriteSurface& b, CDrawState&) { b.SetArea(common::CRect(2, 3, 18, 12)); }, true},
        {"area dropped", packed, [](CSpriteSurface& b, CDrawState&) { b.ClearArea(); }, true},
        {"larger surface", plain,
         [](CSpriteSurface& b, CDrawState&) { ASSERT_TRUE(b.CreateSurface(40, 24, 10, 20, 30, 255)); }, true},
        {"margins mirrored", trimmed, [](CSpriteSurface& b, CDrawState&) { ASSERT_TRUE(b.MirrorX()); }, true},
        {"margins dropped", trimmed,
         [](CSpriteSurface& b, CDrawState&) {
             // The surface is held in a local while the engine sprite that carried it is replaced.
             // Set again as a bare surface it has no margins, so the 130 x 70 frame shrinks to the
             // 100 x 50 picture and the corners move.
             const auto s = b.GetEngineSurface();
             b.CreateEngineSprite();
             b.SetEngineSurface(s.Get());
         },
         true},
        {"new engine sprite", plain,
         [](CSpriteSurface& b, CDrawState&) {
             // The same steps on a surface without margins change no input value. The new sprite
             // still starts without corners, so keeping the old result must not mean leaving the
             // new sprite unfilled.
             const auto s = b.GetEngineSurface();
             b.CreateEngineSprite();
             b.SetEngineSurface(s.Get());
         },
         false},
    };
    // The slight turn keeps the corners off the axes, so that a wrong input is not hidden by
    // straight edges.
    SPartsDrawProperties turned;
    turned.angleZ = 20.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CDrawState base;
        base.ApplyComponentProperties(7.0f, 9.0f, 1.0f, turned);
        CSpriteSurface drawn, fresh;
        CDrawState state = base, freshState = base;
        c.setUp(drawn, state);
        // The state is applied twice so that the second frame can take the kept corners before
        // anything changes.
        drawn.ApplyDrawState(state);
        drawn.ApplyDrawState(state);
        const SGeometry before(*drawn.EngineSprite());
        c.change(drawn, state);
        drawn.ApplyDrawState(state);
        // The fresh bridge gets the setup and the change before its first frame and so has nothing
        // kept. Its corners are the right answer for the changed input.
        c.setUp(fresh, freshState);
        c.change(fresh, freshState);
        fresh.ApplyDrawState(freshState);
        const SGeometry after(*drawn.EngineSprite()), expected(*fresh.EngineSprite());
        EXPECT_TRUE(after == expected);
        // This guards the rows themselves: a change meant to move the corners that leaves them as
        // they were would let the comparison above pass without testing anything.
        EXPECT_EQ(!(after == before), c.moves);
        // One row replaces the default projection, which all bridges share, so it is put back
        // before the next row.
        CreateDefaultProjection(kWidth, kHeight);
    }
}

// A surface without alpha has nothing transparent in it, so the pixel test comes down to the
// frame: 3 lies within the 8 pixels, 9 does not.
TEST_F(BridgeTest, ColourOnlyPictureHitsEverywhere) {
    CSpriteSurface bridge;
    ASSERT_TRUE(bridge.CreatePixelOnlySurface(8, 8));
    bridge.ApplyDrawState(CDrawState());
    EXPECT_TRUE(bridge.HitTest(3, 3, true));
    EXPECT_FALSE(bridge.HitTest(9, 3, true));
}

// ClipLine answers 1 when part of the line remains, 0 when none does, and -1 for a bridge that was
// never given a surface. Setting a null surface already turns -1 into 0.
TEST_F(BridgeTest, ClippingHelpers) {
    CSpriteSurface bridge;
    int32_t x0 = -5, y0 = 5, x1 = 15, y1 = 5;
    EXPECT_EQ(bridge.ClipLine(x0, y0, x1, y1), -1);
    EXPECT_TRUE(bridge.IsRectOutside(0, 0, 1, 1));
    bridge.SetEngineSurface(nullptr);
    EXPECT_EQ(bridge.ClipLine(x0, y0, x1, y1), 0);
    ASSERT_TRUE(bridge.CreateSurface(10, 10, 0, 0, 0, 255));
    // The ends are pixels and both belong to the line, so on a width of 10 the line from -5 to 15
    // becomes 0 to 9 and not 0 to 10.
    EXPECT_EQ(bridge.ClipLine(x0, y0, x1, y1), 1);
    EXPECT_EQ(x0, 0);
    EXPECT_EQ(x1, 9);
    // All of this line is left of column 0. That its rows cross the surface does not save it.
    x0 = -5, y0 = -5, x1 = -1, y1 = 20;
    EXPECT_EQ(bridge.ClipLine(x0, y0, x1, y1), 0);

    struct Case {
        common::CRect in;
        bool outside;
        common::CRect clipped;
    };
    // Outside means not wholly inside: a rectangle from -2 with width 5 counts as outside and is
    // clipped to width 3. Negative sizes are turned round first, so (8, 8) with -4 x -4 is the
    // square from 4 to 8. An empty width counts as outside as well. The INT32_MAX row would wrap
    // round to a negative right edge if x + width were added in 32 bits.
    const Case cases[] = {
        {{0, 0, 10, 10}, false, {0, 0, 10, 10}},     {{2, 3, 4, 5}, false, {2, 3, 4, 5}},
        {{8, 8, -4, -4}, false, {4, 4, 4, 4}},       {{-2, 0, 5, 5}, true, {0, 0, 3, 5}},
        {{5, 5, 10, 1}, true, {5, 5, 5, 1}},         {{3, 3, 0, 4}, true, {3, 3, 0, 4}},
        {{INT32_MAX, 0, 5, 5}, true, {10, 0, 0, 5}},
    };
    for (const Case& c : cases) {
        // ClipRect changes its arguments in place, so it works on copies, and IsRectOutside has to
        // be asked before it.
        int32_t x = c.in.position.x, y = c.in.position.y, w = c.in.size.width, h = c.in.size.height;
        EXPECT_EQ(bridge.IsRectOutside(x, y, w, h), c.outside) << x << "," << y << "," << w << "," << h;
        bridge.ClipRect(x, y, w, h);
        EXPECT_EQ(common::CRect(x, y, w, h), c.clipped) << c.in.position.x << "," << c.in.size.width;
    }
}

TEST_F(BridgeTest, SurfacesAndTheirKinds) {
    CSpriteSurface bridge;
    // A size of 0 on either side is refused, and the refusal leaves no engine sprite behind.
    EXPECT_FALSE(bridge.CreateSurface(0, 5, 0, 0, 0, 0));
    EXPECT_FALSE(bridge.CreatePixelOnlySurface(5, 0));
    EXPECT_EQ(bridge.EngineSprite(), nullptr);
    ASSERT_TRUE(bridge.CreateSurface(4, 3, 10, 20, 30, 40));
    EXPECT_TRUE(bridge.HasAlpha());
    // The channels lie in memory as red, green, blue, alpha, so read as one number red is the
    // lowest byte: 10, 20, 30, 40 are 0A, 14, 1E, 28 in hex.
    EXPECT_EQ(cgtest::At(bridge.GetEngineSurface().Get(), 3, 2), 0x281E140Au);
    // A compatible surface takes over which of colour and alpha its model has. A model with
    // neither gives nothing to create, so the result is invalid.
    common::CInterfacePtr<ISurface> alphaOnly(surfacefactory::NewSurface(2, 2, false, true));
    EXPECT_FALSE(bridge.CreateCompatibleSurface(alphaOnly.Get(), 3, 3)->HasColour());
    common::CInterfacePtr<ISurface> neither(surfacefactory::NewSurface(2, 2, false, false));
    EXPECT_FALSE(bridge.CreateCompatibleSurface(neither.Get(), 3, 3).IsValid());
    ASSERT_TRUE(bridge.CreatePixelOnlySurface(6, 2));
    EXPECT_FALSE(bridge.HasAlpha());
    EXPECT_TRUE(bridge.StretchToSizeSmooth(12, 4));
    EXPECT_EQ(bridge.GetWidth(), 12);
    // While an area is set the bridge reports the area's width, 5, and not the surface's 12.
    // Taking the surface away ends the area too.
    bridge.SetArea(common::CRect(2, 1, 5, 3));
    EXPECT_EQ(bridge.GetWidth(), 5);
    EXPECT_TRUE(bridge.SetEngineSurface(nullptr));
    EXPECT_FALSE(bridge.IsAreaInUse());
}

// ---- The rasteriser's target

TEST_F(BridgeTest, ShapesCopyASharedCGOnTheirFirstWrite) {
    CSpriteSurface bridge;
    ASSERT_TRUE(bridge.LoadCG("plain", true));
    const auto cached = cgmanager::LoadCG("plain");
    // The whole cached picture is kept for comparison, so a stray write anywhere in it is noticed,
    // not just one at the ellipse.
    const std::vector<uint8_t> before = rastertest::BytesOf(cached.Get());
    ASSERT_TRUE(bridge.FillEllipse(20, 15, 6, 6, 250, 0, 0, 0));
    EXPECT_EQ(rastertest::BytesOf(cached.Get()), before);
    ISurface* own = bridge.GetEngineSurface().Get();
    EXPECT_NE(own, cached.Get());
    EXPECT_EQ(own->GetPixelAddress(20, 15)[0], 250);
    // A radius of 6 about (20, 15) reaches from 14 to 26 and from 9 to 21, both ends included, so
    // each side is 2 * 6 + 1 = 13.
    EXPECT_EQ(bridge.GetDirtyRect(), common::CRect(14, 9, 13, 13));
    // One copy for the whole shape, and none for the next.
    ASSERT_TRUE(bridge.FillPolygonColour({0, 0, 10, 0, 10, 10}, 1, 2, 3, false, 0));
    EXPECT_EQ(bridge.GetEngineSurface().Get(), own);
}

TEST_F(BridgeTest, ShapesKeepToTheShownSize) {
    CSpriteSurface none;
    // With no surface the drawing calls return false, and nothing is marked as dirty.
    EXPECT_FALSE(none.FillEllipse(5, 5, 3, 3, 1, 1, 1, 0));
    EXPECT_FALSE(none.PutPixelColour(0, 0, 1, 1, 1));
    EXPECT_EQ(none.GetDirtyRect(), common::CRect(0, 0, 0, 0));

    // A trimmed CG shown as is: the frame is 130 x 70, the surface 100 x 50.
    CSpriteSurface trimmed;
    ASSERT_TRUE(trimmed.LoadCG("trim", true));
    // Writes are limited by the engine surface here. Column 100 is inside the 130-wide frame the
    // bridge reports, but past the last column of the trimmed picture.
    EXPECT_TRUE(trimmed.PutPixelColour(99, 49, 1, 1, 1));
    EXPECT_FALSE(trimmed.PutPixelColour(100, 49, 1, 1, 1));
    // The polygon runs on to 200 both ways. What was drawn, and so what is dirty, ends with the
    // surface at (100, 50), leaving 10 x 10 from (90, 40).
    ASSERT_TRUE(trimmed.FillPolygonColour({90, 40, 200, 40, 200, 200, 90, 200}, 9, 9, 9, false, 0));
    EXPECT_EQ(trimmed.GetDirtyRect(), common::CRect(90, 40, 10, 10));
    EXPECT_EQ(trimmed.GetEngineSurface()->GetPixelAddress(99, 49)[0], 9);

    // A packed surface showing an area: only the area's size counts.
    CSpriteSurface packed;
    ASSERT_TRUE(packed.CreateSurface(20, 20, 0, 0, 0, 255));
    // The surface has 20 columns, but a write at column 8 is refused because the area shown is 8
    // wide.
    packed.SetArea(common::CRect(4, 4, 8, 6));
    EXPECT_TRUE(packed.PutPixelColour(7, 5, 1, 1, 1));
    EXPECT_FALSE(packed.PutPixelColour(8, 5, 1, 1, 1));
}

// The third argument of a writer is the coverage. It scales the written colour itself and does not
// mix it with what is there: half of 200 gives 100, while mixing with the white ground would give
// about 227.
TEST_F(BridgeTest, ColourWritesScaleTowardBlack) {
    CSpriteSurface bridge;
    ASSERT_TRUE(bridge.CreateSurface(8, 8, 255, 255, 255, 255));
    CPixelWriter colour(bridge, kModeColour, 200, 100, 0, 0);
    colour(3, 3, 128);
    const uint8_t* p = bridge.GetEngineSurface()->GetPixelAddress(3, 3);
    EXPECT_EQ(p[0], 100);
    EXPECT_EQ(p[1], 50);
    EXPECT_EQ(p[2], 0);
    EXPECT_EQ(p[3], 255);
    // The two modes keep to their own channels: the colour writer above leaves alpha at 255, and
    // this one sets alpha to half of 200 and leaves the colour white.
    CPixelWriter alpha(bridge, kModeAlpha, 0, 0, 0, 200);
    alpha(4, 4, 128);
    EXPECT_EQ(bridge.GetEngineSurface()->GetPixelAddress(4, 4)[3], 100);
    EXPECT_EQ(bridge.GetEngineSurface()->GetPixelAddress(4, 4)[0], 255);
}

TEST_F(BridgeTest, CaptureViewTakesTheDrawnFrame) {
    const uint8_t red[4] = {255, 0, 0, 255};
    auto record = spritetest::Place(Keep(graphtest::SolidSurface(16, 16, red)), 8, 8, kWidth, kHeight);
    // The list is emptied first so that the captured frame holds nothing but the red square.
    quabbit::ClearFrameList();
    quabbit::QueueSpriteDraw(record);
    CSpriteSurface bridge;
    ASSERT_TRUE(bridge.CaptureView());
    const auto s = bridge.GetEngineSurface();
    ASSERT_EQ(s->GetWidth(), kWidth);
    // The 16 x 16 square placed at (8, 8) covers (10, 10) but does not reach (30, 30), where red
    // must be 0.
    EXPECT_EQ(s->GetPixelAddress(10, 10)[0], 255);
    EXPECT_EQ(s->GetPixelAddress(30, 30)[0], 0);
    // The capture can be seen at once: the sprite is visible although no draw state has been
    // applied.
    EXPECT_TRUE(bridge.IsShown());
    EXPECT_EQ(bridge.EngineSprite()->m_visible, 1);
}

}  // namespace

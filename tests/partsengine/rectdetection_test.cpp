// The rectangle-detection sprite: a rectangle that follows the part, free corners about the
// part's projected origin, its record, activity lines and keys.
#include "partsengine/sprites/rectdetection.h"

#include <gtest/gtest.h>

#include "foundation/common/codepage.h"
#include "partsengine/sprites/llparts.h"
#include "tests/partsengine/partsfixture.h"

namespace {

using namespace partsengine;
using Rect = CRectangleDetectionSprite;

// These tests drive the rectangle-detection sprite in its two modes: a rectangle whose size comes
// from the part's draw call, and four free corners placed about the part's position. Hit tests
// take the same draw state that would be passed to drawing, so each test builds one at a known
// origin first. The later tests carry the corners, the mode and the surface area through the
// binary record and the activity text and back. The fixture supplies the queued drawing and the
// activity sources.
class RectDetectionTest : public partstest::PartsFixture {};

// Only the position and the Z angle vary between tests; the other draw properties keep their
// defaults, so an expected hit can be worked out from x, y and the size alone.
CDrawState At(float x, float y, float angle = 0.0f) {
    CDrawState s;
    SPartsDrawProperties p;
    p.angleZ = angle;
    s.ApplyComponentProperties(x, y, 1.0f, p);
    return s;
}

TEST_F(RectDetectionTest, RectangleFromTheExtras) {
    common::CInterfacePtr<CLLParts> part(new CLLParts(0, nullptr, nullptr, nullptr, nullptr));
    auto sprite = part->EnsureSpriteKindAndGet(kKindRectangleDetection, kStateNormal);
    auto* rect = static_cast<Rect*>(sprite.Get());
    const CDrawState state = At(10.0f, 20.0f);
    // The sprite has no size of its own until the part is drawn, so even its origin misses here.
    // The Draw call below passes in 100 by 40.
    EXPECT_EQ(rect->GetWidth(), 0);
    EXPECT_FALSE(rect->HitTest(10, 20, state, false));
    EXPECT_TRUE(rect->HasEngineSprite());
    EXPECT_FALSE(rect->IsChanged());
    part->Draw(nullptr, state, 100, 40);
    EXPECT_EQ(rect->GetWidth(), 100);
    EXPECT_EQ(rect->GetHeight(), 40);
    struct Case {
        int32_t x, y;
        bool hit;
    };
    // From origin (10, 20) the rectangle spans x 10 to 110 and y 20 to 60. The points lie a pixel
    // or so to either side of those edges, and none lies exactly on one.
    const Case cases[] = {{11, 21, true}, {109, 59, true}, {111, 30, false}, {50, 61, false}, {9, 30, false}};
    for (const Case& c : cases) EXPECT_EQ(rect->HitTest(c.x, c.y, state, true), c.hit) << c.x << "," << c.y;
    part->UpdateStates();
    EXPECT_TRUE(Queued().empty());  // never drawn
    // The surface area limits the rectangle like a picture's.
    rect->SetSurfaceArea(common::CRect(0, 0, 30, 10));
    EXPECT_EQ(rect->GetWidth(), 30);
    EXPECT_EQ(rect->GetHeight(), 10);
}

TEST_F(RectDetectionTest, FreeCornersIgnoreTheTurn) {
    Rect rect;
    rect.SetRectangleMode(false);
    rect.SetCorner(Rect::kTopLeft, 0, 0);
    rect.SetCorner(Rect::kTopRight, 50, 0);
    rect.SetCorner(Rect::kBottomLeft, 0, 20);
    rect.SetCorner(Rect::kBottomRight, 50, 20);
    EXPECT_EQ(rect.GetWidth(), 50);
    EXPECT_EQ(rect.GetHeight(), 20);
    for (const float angle : {0.0f, 45.0f, 90.0f}) {
        // The corners span x 100 to 150 and y 50 to 70 at every angle. Were the turn applied, a
        // quarter turn would carry (149, 69) outside.
        const CDrawState state = At(100.0f, 50.0f, angle);
        EXPECT_TRUE(rect.HitTest(120, 60, state, false)) << angle;
        EXPECT_TRUE(rect.HitTest(149, 69, state, false)) << angle;
        // Relative to the origin this is (25, 10), the middle of both diagonals, so a hit test
        // that splits the shape into triangles has to count the shared edge.
        EXPECT_TRUE(rect.HitTest(125, 60, state, false)) << angle;  // on the diagonal
        EXPECT_FALSE(rect.HitTest(151, 60, state, false)) << angle;
        EXPECT_FALSE(rect.HitTest(120, 49, state, false)) << angle;
    }
}

TEST_F(RectDetectionTest, RecordAndActivityText) {
    Rect rect;
    rect.SetRectangleMode(false);
    rect.SetCorner(Rect::kTopRight, 50.5f, 0);
    rect.SetCorner(Rect::kBottomRight, 50.5f, -2.25f);
    rect.SetSurfaceArea(common::CRect(1, 2, 3, 4));
    fileimage::CFileImageMaker out;
    ASSERT_TRUE(rect.Save(out));
    // One mode byte, four corners of two floats and four area integers: 1 + 32 + 16 = 49 bytes,
    // with no padding.
    EXPECT_EQ(out.GetSize(), 1u + 8 * 4 + 4 * 4);
    EXPECT_EQ(out.GetData()[0], 0);
    Rect loaded;
    fileimage::CFileImageAnalyser in(out.GetData());
    ASSERT_TRUE(loaded.Load(45, in, false));
    EXPECT_FALSE(loaded.IsRectangleMode());
    EXPECT_EQ(loaded.GetCorner(Rect::kBottomRight).y, -2.25f);
    EXPECT_EQ(loaded.GetSurfaceArea(), common::CRect(1, 2, 3, 4));
    // Cut inside the corners: those read so far stay.
    Rect cut;
    // 17 bytes hold the mode and two corners, so Load fails at the third. It fills the sprite as
    // it reads, so a false result does not mean an unchanged sprite.
    fileimage::CFileImageAnalyser shortData(out.GetData().data(), 1 + 4 * 4);
    EXPECT_FALSE(cut.Load(45, shortData, false));
    EXPECT_EQ(cut.GetCorner(Rect::kTopRight).x, 50.5f);

    std::string text;
    ASSERT_TRUE(rect.WriteText("", text));
    EXPECT_EQ(text, common::Cp932("矩形モード = 0\r\n"
                                  "左上 = [0.000000, 0.000000]\r\n"
                                  "右上 = [50.500000, 0.000000]\r\n"
                                  "左下 = [0.000000, 0.000000]\r\n"
                                  "右下 = [50.500000, -2.250000]\r\n"
                                  "サーフェイスエリア = [1, 2, 3, 4]\r\n"));
}

TEST_F(RectDetectionTest, ActivityKeys) {
    Rect rect;
    ASSERT_TRUE(rect.IsRectangleMode());
    ASSERT_TRUE(rect.LoadFromEX(45, Activity("freeCorners"), false));
    EXPECT_FALSE(rect.IsRectangleMode());  // no 矩形モード key: off
    EXPECT_EQ(rect.GetCorner(Rect::kBottomRight).x, 50.0f);
    EXPECT_EQ(rect.GetCorner(Rect::kBottomLeft).y, 20.0f);
    EXPECT_EQ(rect.GetSurfaceArea(), common::CRect(0, 0, 0, 0));
    // Loading into the same sprite checks that the corner at 50 from the first activity does not
    // survive the second.
    ASSERT_TRUE(rect.LoadFromEX(45, Activity("rectangle"), false));
    EXPECT_TRUE(rect.IsRectangleMode());
    EXPECT_EQ(rect.GetCorner(Rect::kBottomRight).x, 0.0f);
    EXPECT_EQ(rect.GetSurfaceArea(), common::CRect(0, 0, 30, 10));
}

}  // namespace

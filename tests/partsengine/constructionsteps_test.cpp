// Running step lists: the failure rules of a run, the raster-free steps (fills, gradients, text
// layout, CG parts) and the shape steps' guards, degenerate shapes, by-rectangle conversions,
// blends and failure texts.
#include "partsengine/construction/constructionsteps.h"

#include <gtest/gtest.h>

#include "cg/textsurface/textsurfacemanager.h"
#include "tests/partsengine/constructionfixture.h"

namespace {

using namespace partsengine;
using partstest::At;
using partstest::Create;
using partstest::Fill;
using partstest::Pixels;
using partstest::Rgba;
using partstest::Step;

// Tests here build short step lists, hand them to the base fixture's Run and look at the returned
// surface, its failed flag and the trace texts. The traces pile up over the runs of one test, so
// the tests count them from a remembered size or look at the last one.
class ConstructionStepsTest : public partstest::ConstructionFixture {
protected:
    void SetUp() override {
        ConstructionFixture::SetUp();
        AddCG("ramp", partstest::Picture(40, 40));
        StartCGManager();
    }
    // Builds a text step for either text command. The command is assigned after SetDrawText so
    // that the caller's choice stands whatever the setter stored; spacing is the extra width
    // between characters, lineSpacing the extra height between lines.
    static CConstructionProcess Text(int32_t command, int32_t x, int32_t y, const std::string& text, int32_t size,
                                     int32_t spacing = 0, int32_t lineSpacing = 0) {
        CConstructionProcess s;
        s.SetDrawText(x, y, text, partstest::PackStyle(size), spacing, lineSpacing);
        s.command = command;
        return s;
    }
    // Builds a shape step with values that the failure texts below repeat: colour 200, 100, 50,
    // alpha 255 and line width 2. Changing a default here changes those expected texts. The end
    // point x2, y2 and the vertex list are not set, so lines and polygons need them from the
    // caller.
    static CConstructionProcess Shape(int32_t command, int32_t x, int32_t y, int32_t w, int32_t h, int32_t rx = 0,
                                      int32_t ry = 0) {
        CConstructionProcess s = Step(command);
        s.x = x, s.y = y, s.w = w, s.h = h, s.radiusX = rx, s.radiusY = ry;
        s.colour1 = {200, 100, 50, 255};
        s.lineWidth = 2;
        s.arcSweep = 270;
        return s;
    }
};

// The first step that fails ends the drawing, but the surface made so far still comes back, with
// failed set. An empty list is no failure although it yields no surface, whereas a fill with no
// surface to draw on is one.
TEST_F(ConstructionStepsTest, AFailingStepStopsTheDrawingButNotTheWalk) {
    auto empty = Run({});
    EXPECT_TRUE(empty.surface.IsNull());
    EXPECT_FALSE(empty.failed);

    auto noSurface = Run({Fill(0, 0, 4, 4, 255, 0, 0)});
    EXPECT_TRUE(noSurface.surface.IsNull());
    EXPECT_TRUE(noSurface.failed);
    EXPECT_TRUE(StepTraces().empty());  // no surface yet: silent

    CConstructionProcess missing;
    missing.SetCopyCG("missing", 0, 0, 5, 5, 0, 0, 5, 5, 1);
    auto partial = Run({Create(10, 10), missing, Fill(0, 0, 10, 10, 255, 0, 0)});
    ASSERT_TRUE(partial.surface.IsValid());
    EXPECT_TRUE(partial.failed);
    EXPECT_EQ(partial.surface->GetWidth(), 10);
    // Opaque black is the state Create leaves. Had the fill after the missing CG still run, this
    // pixel would be red.
    EXPECT_EQ(At(partial.surface.Get(), 5, 5), (Rgba{0, 0, 0, 255}));
    // One text for the whole run: the fill that follows the failed copy adds none of its own.
    ASSERT_EQ(StepTraces().size(), 1u);
    EXPECT_EQ(StepTraces()[0], common::Cp932("【構築手順】ＣＧ部分コピーに失敗しました。切り取りＸ：0 切り取りＹ：0 "
                                             "切り取り幅：5 切り取り高さ：5 貼り付けＸ：0 貼り付けＹ：0 貼り付け幅：5 "
                                             "貼り付け高さ：5\n"));

    // The commands 200, -1 and 300 draw nothing and fail nothing, even ahead of the creating step,
    // so an unknown number in a list does not cost the steps after it.
    auto skipped = Run({Step(200), Step(-1), Create(4, 4), Step(300), Fill(0, 0, 4, 4, 9, 8, 7)});
    ASSERT_TRUE(skipped.surface.IsValid());
    EXPECT_FALSE(skipped.failed);
    EXPECT_EQ(At(skipped.surface.Get(), 3, 3), (Rgba{9, 8, 7, 255}));
}

// A surface is no larger than a decoded picture may be: a size a save image or a script names
// (a panel laid out at 11585 x 11585 asked for half a gigabyte) fails its step, traced.
TEST_F(ConstructionStepsTest, ASurfaceLargerThanAPictureIsRefused) {
    // Two limits are probed at their edges. A side may be 16384 but not 16385, even when the other
    // side is 1. The area is bounded as well: 5792 x 5792 is 33547264 pixels and is made, while
    // 5793 x 5792 is refused though both sides are far below the side limit.
    const struct {
        int32_t w, h;
        bool made;
    } cases[] = {{11585, 11585, false}, {16385, 1, false}, {1, 16385, false},
                 {5793, 5792, false},   {16384, 1, true},  {5792, 5792, true}};
    for (const bool alpha : {true, false}) {
        for (const auto& c : cases) {
            // Refused sizes of earlier rounds have already left texts, so each round compares with
            // the count it started from.
            const size_t before = StepTraces().size();
            auto run = Run({Create(c.w, c.h, alpha)});
            EXPECT_EQ(run.surface.IsValid(), c.made) << c.w << " x " << c.h << " alpha " << alpha;
            EXPECT_EQ(run.failed, !c.made) << c.w << " x " << c.h;
            if (c.made) continue;
            ASSERT_EQ(StepTraces().size(), before + 1);
            // The failure text tells the two kinds of surface apart, so the expected wording
            // follows the alpha flag.
            const std::string what = alpha ? "サーフェイス" : "ピクセルのみサーフェイス";
            EXPECT_EQ(StepTraces().back(), common::Cp932("【構築手順】" + what + "の作成に失敗しました。幅：" +
                                                         std::to_string(c.w) + " 高さ：" + std::to_string(c.h) + "\n"));
        }
    }
}

TEST_F(ConstructionStepsTest, WholeFlagCoversTheSurfaceAndIsPrinted) {
    // The fill's own rectangle, one pixel at (50, 50), lies wholly outside the 8 x 6 surface. The
    // opposite corners checked below can take the colour only if the whole flag replaces that
    // rectangle.
    auto run = Run({Create(8, 6), Fill(50, 50, 1, 1, 1, 2, 3, true)});
    ASSERT_TRUE(run.surface.IsValid());
    EXPECT_FALSE(run.failed);
    EXPECT_EQ(At(run.surface.Get(), 0, 0), (Rgba{1, 2, 3, 255}));
    EXPECT_EQ(At(run.surface.Get(), 7, 5), (Rgba{1, 2, 3, 255}));

    // On a colour-only surface the alpha fill is skipped, and says so with the effective values.
    CConstructionProcess alpha = Step(kStepFillAlphaOnly);
    alpha.x = 40, alpha.w = 2, alpha.h = 2, alpha.whole = true;
    alpha.colour1.a = 9;
    auto pixelOnly = Run({Create(8, 6, false), Fill(0, 0, 8, 6, 4, 5, 6), alpha});
    ASSERT_TRUE(pixelOnly.surface.IsValid());
    // Skipping for want of an alpha map is not a failure, so steps after it would still run. The
    // alpha-only shapes behave differently, see AlphaOnlyShapesNeedAnAlphaMap.
    EXPECT_FALSE(pixelOnly.failed);
    EXPECT_EQ(At(pixelOnly.surface.Get(), 2, 2)[0], 4);
    ASSERT_EQ(StepTraces().size(), 1u);
    // The text gives 0, 0, 8, 6 in place of the step's x 40 and size 2 x 2: the whole flag is
    // applied before the skip is reported.
    EXPECT_EQ(StepTraces()[0],
              common::Cp932("【構築手順】サーフェイスにアルファマップが含まれていません。\n手順をスキッ"
                            "プします。Ｘ：0 Ｙ：0 幅：8 高さ：6 Ａ：9\n"));
}

TEST_F(ConstructionStepsTest, GradientsStepByTruncatedDivision) {
    CConstructionProcess colour;
    colour.SetGradient(0, 0, 2, 4, 0, 0, 0, 255, 255, 255, false);
    auto rows = Run({Create(2, 4), colour});
    ASSERT_TRUE(rows.surface.IsValid());
    // Row y gets 255 * y / 4, cut to an integer: 63.75 becomes 63, 127.5 becomes 127 and 191.25
    // becomes 191. The divisor is the height, not the height less one, so the last row stops short
    // of the end colour.
    const int expected[] = {0, 63, 127, 191};
    for (int32_t y = 0; y < 4; ++y)
        EXPECT_EQ(At(rows.surface.Get(), 1, y), (Rgba{expected[y], expected[y], expected[y], 255}));

    // The alpha gradient multiplies the alpha already there, so the base fill supplies a known
    // 200. Over two rows the factor runs 255, then 128, and 200 * 128 / 255 is 100.39, cut to 100.
    CConstructionProcess base;
    base.SetFillWithAlpha(0, 0, 2, 2, 10, 10, 10, 200, false);
    CConstructionProcess fade;
    fade.SetAlphaMapGradient(0, 0, 2, 2, 255, 0, false);
    auto faded = Run({Create(2, 2), base, fade});
    ASSERT_TRUE(faded.surface.IsValid());
    EXPECT_EQ(At(faded.surface.Get(), 0, 0)[3], 200);  // x 255 / 255
    EXPECT_EQ(At(faded.surface.Get(), 0, 1)[3], 100);  // x 128 / 255
    // The second command runs the same gradient from left to right. The value that stood in row 1
    // is now expected in column 1 of row 0.
    CConstructionProcess across = fade;
    across.command = kStepDrawAlphaMapGradient2;
    auto sideways = Run({Create(2, 2), base, across});
    EXPECT_EQ(At(sideways.surface.Get(), 1, 0)[3], 100);
}

// A line break returns to the step's x and moves down by the text height plus the line spacing.
// Drawing the two lines as separate steps at the computed positions must therefore give the same
// pixels.
TEST_F(ConstructionStepsTest, TextLinesBreakByTheTextHeightPlusSpacing) {
    const auto p = partstest::PackStyle(20);
    auto both = Run({Create(60, 60), Text(kStepDrawText, 3, 4, "ab\ncd", 20, 1, 5)});
    auto apart = Run({Create(60, 60), Text(kStepDrawText, 3, 4, "ab", 20, 1),
                      Text(kStepDrawText, 3, 4 + p.GetTextHeight() + 5, "cd", 20, 1)});
    ASSERT_TRUE(both.surface.IsValid());
    ASSERT_TRUE(apart.surface.IsValid());
    EXPECT_FALSE(both.failed);
    EXPECT_EQ(Pixels(both.surface.Get()), Pixels(apart.surface.Get()));
    // Guards the comparison above: two blank surfaces would be equal as well.
    EXPECT_NE(Pixels(both.surface.Get()), Pixels(Run({Create(60, 60)}).surface.Get()));
}

// A run of the two-byte dash character is drawn as one continuous bar, with the character spacing
// inside the run filled in. The width rule is checked by number first, then the drawn pixels
// against a bar built by hand.
TEST_F(ConstructionStepsTest, DashRunsAreOneBar) {
    textsurface::CTextSurfaceProperty plain = partstest::PackStyle(16);
    int32_t dash = 0;
    ASSERT_TRUE(textsurface::MeasureTextWidth(plain, "\x81\x5C", &dash));
    ASSERT_EQ(dash, 16);
    // Three dashes of 16 with spacing 2 take 3 * (16 + 2) - 2 = 52, as no spacing follows the last
    // one.
    EXPECT_EQ(MeasureDashRun(3, plain, 2).width, 52);

    // The bar is as tall as the text: bold and outlined text add their rows once.
    const struct {
        // The heights are those of the whole text, not the font size: a weight of 2 or an outline
        // of 1.5 both take 16 to 20. GetTextHeight is asserted against them first, so a wrong
        // height is not mistaken for a fault of the dash run.
        const char* name;
        int32_t size;
        float weight, edge;
        int32_t height;
    } cases[] = {
        {"plain", 16, 0.0f, 0.0f, 16},
        {"bold", 16, 2.0f, 0.0f, 20},
        {"outlined", 16, 0.0f, 1.5f, 20},
        {"odd size, bold", 15, 1.0f, 0.0f, 18},
    };
    for (const auto& c : cases) {
        textsurface::CTextSurfaceProperty p = partstest::PackStyle(c.size);
        p.weight = c.weight;
        p.edge = c.edge;
        ASSERT_EQ(p.GetTextHeight(), c.height) << c.name;
        // The dash is measured again for every style, because weight and edge may change its width
        // and the expected run width is derived from it.
        ASSERT_TRUE(textsurface::MeasureTextWidth(p, "\x81\x5C", &dash)) << c.name;
        const common::CSize run = MeasureDashRun(3, p, 2);
        EXPECT_EQ(run.width, 3 * (dash + 2) - 2) << c.name;
        EXPECT_EQ(run.height, c.height) << c.name;

        CConstructionProcess text;
        text.SetDrawText(0, 0, "\x81\x5C\x81\x5C\x81\x5C", p, 2, 0);
        text.command = kStepDrawText;
        auto drawn = Run({Create(80, 32), text});
        ASSERT_TRUE(drawn.surface.IsValid()) << c.name;
        EXPECT_FALSE(drawn.failed) << c.name;
        // The expected picture avoids the text step altogether: a dash surface of the measured
        // size is blended at the origin onto opaque black, the state in which Create leaves a
        // surface.
        CSpriteSurface bar;
        bar.TextProperty() = p;
        ASSERT_TRUE(bar.CreateDashSurface(run.width, c.height)) << c.name;
        CSpriteSurface expected;
        ASSERT_TRUE(expected.CreateSurface(80, 32, 0, 0, 0, 255));
        ASSERT_TRUE(expected.BlendFrom(0, 0, bar.GetEngineSurface(), 0, 0, run.width, c.height));
        EXPECT_EQ(Pixels(drawn.surface.Get()), Pixels(expected.GetEngineSurface().Get())) << c.name;
    }
}

// The same text goes onto a narrow and a wide surface. The 30 shared columns must match, so a
// character crossing the edge keeps its visible part, and running over the edge is no failure.
TEST_F(ConstructionStepsTest, TextPastTheEdgeIsCutPerCharacter) {
    auto narrow = Run({Create(30, 20), Text(kStepDrawTextCopy, 5, 0, "abcd\x81\x5C", 20)});
    auto wide = Run({Create(80, 20), Text(kStepDrawTextCopy, 5, 0, "abcd\x81\x5C", 20)});
    ASSERT_TRUE(narrow.surface.IsValid());
    EXPECT_FALSE(narrow.failed);
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 30; ++x)
            ASSERT_EQ(At(narrow.surface.Get(), x, y), At(wide.surface.Get(), x, y)) << x << "," << y;
}

TEST_F(ConstructionStepsTest, CGPartsAreCutOrScaled) {
    CConstructionProcess copy;
    // The destination is 10 x 10 and the source area 40 x 40. The plain copy ignores that mismatch
    // and takes pixels one to one from the source corner, so (9, 9) shows the picture's own pixel
    // (9, 9).
    copy.SetCopyCG("ramp", 0, 0, 10, 10, 0, 0, 40, 40, 1);
    auto cut = Run({Create(10, 10), copy});
    ASSERT_TRUE(cut.surface.IsValid());
    EXPECT_FALSE(cut.failed);
    EXPECT_EQ(At(cut.surface.Get(), 9, 9), (Rgba{9, 9, 7, 255}));

    CConstructionProcess scaled = copy;
    scaled.command = kStepCopyCGPartScaled;
    auto shrunk = Run({Create(10, 10), scaled});
    ASSERT_TRUE(shrunk.surface.IsValid());
    // Scaling by four puts source column 36 at target column 9 and column 20 at column 5. The
    // checks are lower bounds because interpolation may mix in pixels further right.
    EXPECT_GE(At(shrunk.surface.Get(), 9, 9)[0], 36);
    EXPECT_GE(At(shrunk.surface.Get(), 5, 0)[0], 20);

    // With interpolation 0 the scaling command copies one to one as well. Starting at x 2, target
    // column 9 shows source column 7, while row 9 stays row 9.
    scaled.interpolation = 0;
    scaled.x = 2;
    auto unscaled = Run({Create(10, 10), scaled});
    ASSERT_TRUE(unscaled.surface.IsValid());
    EXPECT_EQ(At(unscaled.surface.Get(), 9, 9), (Rgba{7, 9, 7, 255}));
}

// Each shape in alpha-only mode fails on a colour-only surface, and does so without a text. This
// is stricter than the alpha fill, which is skipped with a text and lets the run go on.
TEST_F(ConstructionStepsTest, AlphaOnlyShapesNeedAnAlphaMap) {
    for (int32_t shape = 0; shape < kShapeCount; ++shape) {
        // One step carries the values for all shapes at once: rectangle, radii, end point and a
        // triangle of vertices.
        CConstructionProcess s = Shape(ShapeCommand(shape, kStepAlphaOnly), 5, 5, 10, 10, 4, 3);
        s.coordinates = {1, 1, 10, 3, 4, 12};
        s.x2 = 12, s.y2 = 12;
        // The red fill is a marker: the corner staying at 0 shows that the run stopped at the
        // shape.
        auto run = Run({Create(20, 20, false), s, Fill(0, 0, 20, 20, 255, 0, 0)});
        ASSERT_TRUE(run.surface.IsValid()) << shape;
        EXPECT_TRUE(run.failed) << shape;
        EXPECT_EQ(At(run.surface.Get(), 0, 0)[0], 0) << shape;
        // The same step on a surface with alpha draws.
        auto drawn = Run({Create(20, 20), s});
        EXPECT_FALSE(drawn.failed) << shape;
    }
    EXPECT_TRUE(StepTraces().empty());
}

TEST_F(ConstructionStepsTest, DegenerateShapes) {
    // Here ok means the run does not fail and traced that it leaves a text. The two are separate
    // because a shape can fail in silence.
    struct Case {
        const char* name;
        CConstructionProcess step;
        bool ok;
        bool traced;
    };
    std::vector<Case> cases;
    for (int32_t mode = 0; mode < kStepModeCount; ++mode) {
        for (int32_t shape : {kShapeCircle, kShapeFillCircle})
            cases.push_back({"radius 0", Shape(ShapeCommand(shape, mode), 5, 5, 0, 0, 0), true, false});
        for (int32_t shape : {kShapePolyline, kShapePolygon, kShapeFillPolygon}) {
            CConstructionProcess s = Shape(ShapeCommand(shape, mode), 0, 0, 0, 0);
            // Three values make one whole vertex and a left-over number, which is too few for each
            // of these shapes.
            s.coordinates = {1, 2, 3};
            cases.push_back({"one vertex", s, false, false});
        }
        // Pixel mode is left out because a flat rectangle is not simply empty there: command 59
        // fails with a text, as the last case shows, and command 49 draws a circle from the longer
        // side, as the next test shows.
        if (mode != kStepPixel) {
            for (int32_t shape : {kShapeCircleInRect, kShapeEllipseInRect, kShapeFillSectorInRect})
                cases.push_back({"w10 h0", Shape(ShapeCommand(shape, mode), 2, 3, 10, 0), true, false});
        }
        cases.push_back({"rect w0", Shape(ShapeCommand(kShapeFillRect, mode), 2, 3, 0, 5), true, false});
    }
    // Two vertices pass the silent check that stops a single one, so this failure does leave a
    // text.
    CConstructionProcess twoPoint = Shape(93, 0, 0, 0, 0);
    twoPoint.coordinates = {0, 0, 10, 10};
    cases.push_back({"two-vertex polygon fill", twoPoint, false, true});
    // This case has to stay last, since the check after the loop reads its text as the newest
    // trace.
    cases.push_back({"ellipse by rect, w10 h0", Shape(59, 2, 3, 10, 0), false, true});
    for (const Case& c : cases) {
        const size_t before = StepTraces().size();
        auto run = Run({Create(20, 20), c.step});
        ASSERT_TRUE(run.surface.IsValid());
        EXPECT_EQ(run.failed, !c.ok) << c.name << " command " << c.step.command;
        EXPECT_EQ(StepTraces().size() > before, c.traced) << c.name << " command " << c.step.command;
        // A degenerate shape that counts as drawn must leave the surface exactly as Create made
        // it.
        if (c.ok) {
            EXPECT_EQ(Pixels(run.surface.Get()), Pixels(Run({Create(20, 20)}).surface.Get())) << c.name;
        }
    }
    EXPECT_EQ(
        StepTraces().back(),
        common::Cp932("【構築手順】楕円描画：矩形指定（ピクセル）に失敗しました。Ｘ：2 Ｙ：3 幅：10 高さ：0 Ｒ：200 "
                      "Ｇ：100 Ｂ：50 線幅：2 角度：0\n"));
    // The text of the two-vertex polygon is followed by that of the ellipse, so it is searched for
    // in the whole list.
    EXPECT_NE(
        std::find(StepTraces().begin(), StepTraces().end(),
                  common::Cp932("【構築手順】多角形塗りつぶし（ピクセル）に失敗しました。頂点数：2 Ｒ：200 Ｇ：100 "
                                "Ｂ：50 丸め：0 角度：0\n")),
        StepTraces().end());
}

// Commands given a rectangle must draw the same pixels as their partners given centre and radii.
// For the circle, x 2, y 3 and width 10 give radius 5 and centre (7, 8); for the ellipse, height 4
// gives centre (7, 5) and radii 5 and 2.
TEST_F(ConstructionStepsTest, ShapesByRectangleConvertToCentreAndRadii) {
    struct Case {
        CConstructionProcess byRect, byCentre;
    };
    const Case cases[] = {
        {Shape(49, 2, 3, 10, 0), Shape(48, 7, 8, 0, 0, 5)},     // the circle of the larger side
        {Shape(49, 2, 3, 10, 4), Shape(48, 7, 8, 0, 0, 5)},     // reaching below the rectangle
        {Shape(59, 2, 3, 10, 4), Shape(58, 7, 5, 0, 0, 5, 2)},  // the inscribed ellipse
        {Shape(99, 2, 3, 10, 4), Shape(98, 7, 8, 0, 0, 5)},
    };
    for (const Case& c : cases) {
        auto a = Run({Create(20, 20), c.byRect});
        auto b = Run({Create(20, 20), c.byCentre});
        EXPECT_FALSE(a.failed) << c.byRect.command;
        EXPECT_EQ(Pixels(a.surface.Get()), Pixels(b.surface.Get())) << c.byRect.command;
        // Rules out that both sides agree merely because neither drew.
        EXPECT_NE(Pixels(a.surface.Get()), Pixels(Run({Create(20, 20)}).surface.Get())) << c.byRect.command;
    }
    // A vertex list of five values is two vertices.
    CConstructionProcess five = Shape(34, 0, 0, 0, 0), four = Shape(34, 0, 0, 0, 0);
    five.coordinates = {2, 2, 15, 9, 99};
    four.coordinates = {2, 2, 15, 9};
    EXPECT_EQ(Pixels(Run({Create(20, 20), five}).surface.Get()), Pixels(Run({Create(20, 20), four}).surface.Get()));
}

TEST_F(ConstructionStepsTest, BlendModesCompositeOverTheTarget) {
    CConstructionProcess disc = Shape(104, 10, 10, 0, 0, 5);  // fill circle, blend
    disc.colour1 = {255, 255, 255, 255};
    auto withAlpha = Run({Create(20, 20), disc});
    ASSERT_TRUE(withAlpha.surface.IsValid());
    // Full white at alpha 255 does not arrive as 255, since the blend shifts by 8 bits instead of
    // dividing by 255: 255 * 255 >> 8 is 254. A colour-only surface ends one lower still.
    EXPECT_EQ(At(withAlpha.surface.Get(), 10, 10), (Rgba{254, 254, 254, 255}));
    EXPECT_EQ(At(withAlpha.surface.Get(), 0, 0), (Rgba{0, 0, 0, 255}));

    auto colourOnly = Run({Create(20, 20, false), disc});
    ASSERT_TRUE(colourOnly.surface.IsValid());
    EXPECT_EQ(At(colourOnly.surface.Get(), 10, 10)[0], 253);

    // Lowers the alpha map to 200 first, so that the check can tell a target alpha that is kept
    // from one that is overwritten.
    CConstructionProcess alpha200 = Step(kStepFillAlphaOnly);
    alpha200.whole = true;
    alpha200.colour1.a = 200;
    CConstructionProcess over = Shape(106, 10, 10, 0, 0, 5);  // fill circle, alpha blend
    over.colour1 = {255, 0, 0, 100};
    auto kept = Run({Create(20, 20), alpha200, over});
    ASSERT_TRUE(kept.surface.IsValid());
    const Rgba centre = At(kept.surface.Get(), 10, 10);
    EXPECT_EQ(centre[3], 200);
    // Over black the target adds nothing, which leaves 25500 >> 8 = 99.
    EXPECT_EQ(centre[0], 255 * 100 >> 8);

    // Nothing of the shape on the target: text and false.
    CConstructionProcess outside = Shape(54, 100, 100, 0, 0, 3);
    auto missed = Run({Create(20, 20), outside});
    EXPECT_TRUE(missed.failed);
    ASSERT_FALSE(StepTraces().empty());
    EXPECT_EQ(StepTraces().back(),
              common::Cp932("【構築手順】円描画（ブレンド）に失敗しました。Ｘ：100 Ｙ：100 半径：3 Ｒ："
                            "200 Ｇ：100 Ｂ：50 Ａ：255 線幅：2\n"));
}

// The shapes lie outside the 20 x 20 surface, so each run fails and leaves one text. The texts
// vary with the writing mode: pixel mode prints no alpha, the blending modes add it.
TEST_F(ConstructionStepsTest, FailureTextsNameShapeAndMode) {
    const struct {
        CConstructionProcess step;
        const char* text;
    } cases[] = {
        {Shape(88, 50, 50, 5, 5),
         "【構築手順】矩形塗りつぶし（ピクセル）に失敗しました。Ｘ：50 Ｙ：50 幅：5 高さ：5 Ｒ：200 Ｇ：100 Ｂ：50 角丸め：0 "
         "角度：0\n"},
        {Shape(92, 50, 50, 5, 5),
         "【構築手順】矩形塗りつぶし（アルファブレンド）に失敗しました。Ｘ：50 Ｙ：50 幅：5 高さ：5 Ｒ：200 Ｇ：100 Ｂ：50 "
         "Ａ：255 角丸め：0 角度：0\n"},
        {Shape(33, 50, 50, 0, 0),
         "【構築手順】線の描画（アルファブレンド）に失敗しました。Ｘ１：50 Ｙ１：50 Ｘ２：0 Ｙ２：0 Ｒ：200 Ｇ：100 Ｂ：50 "
         "Ａ：255 線幅：2 丸め：0 角度：0\n"},
    };
    for (const auto& c : cases) {
        CConstructionProcess s = c.step;
        // The helper takes no end point, so the line gets it here. That is why its text is
        // compared further down with 60 and 60 as the second point.
        if (s.command == 33) s.x2 = 60, s.y2 = 60;
        Run({Create(20, 20), s});
    }
    CConstructionProcess line = Shape(18, -50, -50, 0, 0);
    line.x2 = -40, line.y2 = -45;
    Run({Create(20, 20), line});
    // Four runs, four texts, in the order the steps ran. The direct calls of ShapeStepFailureText
    // below do not touch this copy.
    std::vector<std::string> texts = StepTraces();
    ASSERT_EQ(texts.size(), 4u);
    // The wording is not uniform across modes: command 18 calls the line 線描画 where command 33 says
    // 線の描画. The texts must be kept as they are and not be composed from one shared name.
    EXPECT_EQ(texts[3],
              common::Cp932("【構築手順】線描画（ピクセル）に失敗しました。Ｘ１：-50 Ｙ１：-50 Ｘ２：-40 Ｙ２：-45 "
                            "Ｒ：200 Ｇ：100 Ｂ：50 線幅：2 丸め：0 角度：0\n"));
    // Steps that rarely fail keep their texts all the same.
    EXPECT_EQ(
        ShapeStepFailureText(Shape(103, 1, 2, 6, 4)),
        common::Cp932("【構築手順】円塗りつぶし：矩形指定（アルファのみ）に失敗しました。Ｘ：1 Ｙ：2 幅：6 高さ：4 "
                      "Ａ：255\n"));
    // Five values are counted as two vertices here too, and the rounding flag is printed as a
    // number, 1 for true.
    CConstructionProcess polyline = Shape(36, 0, 0, 0, 0);
    polyline.coordinates = {1, 2, 3, 4, 5};
    polyline.endRounding = true;
    EXPECT_EQ(
        ShapeStepFailureText(polyline),
        common::Cp932("【構築手順】連続線描画（アルファ）に失敗しました。頂点数：2 Ａ：255 線幅：2 端丸め：1 角丸め：0 "
                      "角度：0\n"));
    EXPECT_EQ(texts[0], common::Cp932(cases[0].text));
    EXPECT_EQ(texts[1], common::Cp932(cases[1].text));
    EXPECT_EQ(
        texts[2],
        common::Cp932("【構築手順】線の描画（アルファブレンド）に失敗しました。Ｘ１：50 Ｙ１：50 Ｘ２：60 Ｙ２：60 "
                      "Ｒ：200 Ｇ：100 Ｂ：50 Ａ：255 線幅：2 丸め：0 角度：0\n"));
}

}  // namespace

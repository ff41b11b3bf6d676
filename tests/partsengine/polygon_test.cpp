// Shape paths and the scan-line polygon fill.
#include <cmath>
#include <map>
#include <utility>

#include <gtest/gtest.h>

#include "partsengine/construction/raster/polygonraster.h"
#include "partsengine/construction/raster/rastertarget.h"
#include "tests/partsengine/rastertestutil.h"

namespace {

using namespace partsengine;
using rastertest::CCanvas;

using CoverageMap = std::map<std::pair<int32_t, int32_t>, int32_t>;

CoverageMap FillRecorded(CRasterTarget& target, const CShapePath& path, bool* ok = nullptr) {
    CoverageMap seen;
    auto record = [&seen](int32_t x, int32_t y, int32_t c) { seen[{x, y}] = c; };
    CPolygonRaster raster;
    raster.owner = &target;
    raster.path = path;
    const bool result = raster.Fill(record);
    if (ok) *ok = result;
    return seen;
}

TEST(ShapePath, PointListsAndRepeats) {
    const auto points = MakePointList({1, 2, 3, 4, 5});
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0], common::CPoint(1, 2));
    EXPECT_EQ(points[1], common::CPoint(3, 4));
    CShapePath path;
    path.AddPolylinePath({0, 0, 0, 0, 5, 5, 5, 5, 9, 1}, false);
    ASSERT_EQ(path.Size(), 3u);  // consecutive repeats dropped
    EXPECT_EQ(path.At(1), (CPointD{5.5, 5.5}));
    CShapePath segment;
    segment.AddSegment(3, 3, 3, 3);
    EXPECT_EQ(segment.Size(), 2u);  // the second point always
}

TEST(ShapePath, ChamferCutsAQuarterOfEachEdgeUpToFour) {
    // A corner at (40, 0) between an edge of length 40 (from (0, 0)) and one of 10 (to (40, 10)).
    CShapePath path;
    path.AddChamferedSegment({0, 0}, {40, 0}, false, true);
    path.AddChamferedSegment({40, 0}, {40, 10}, true, false);
    ASSERT_EQ(path.Size(), 4u);
    EXPECT_NEAR(path.xs[1], 40 - 4 - 0.5, 1e-9);  // 4 along the long edge
    EXPECT_NEAR(path.ys[1], -0.5, 1e-9);
    EXPECT_NEAR(path.xs[2], 40 - 0.5, 1e-9);  // 2 along the short one
    EXPECT_NEAR(path.ys[2], 2 + 0.5, 1e-9);
    // An edge of 3 pixels cuts nothing: the corner point itself, without the half-pixel offset.
    CShapePath shortEdge;
    shortEdge.AddChamferedSegment({10, 10}, {13, 10}, true, true);
    ASSERT_EQ(shortEdge.Size(), 2u);
    EXPECT_EQ(shortEdge.At(0), (CPointD{10, 10}));
    EXPECT_EQ(shortEdge.At(1), (CPointD{13, 10}));
}

TEST(ShapePath, RotatesAboutTheCentreOfItsPixelBlock) {
    CShapePath path;
    path.AddPoint(10, 10, true);
    path.AddPoint(20, 10, true);
    path.AddPoint(20, 14, true);
    path.Rotate(90);
    // Pivot (15.5, 12.5): (10.5, 10.5) turns to (17.5, 7.5).
    EXPECT_NEAR(path.xs[0], 17.5, 1e-9);
    EXPECT_NEAR(path.ys[0], 7.5, 1e-9);
    EXPECT_NEAR(path.xs[1], 17.5, 1e-9);
    EXPECT_NEAR(path.ys[1], 17.5, 1e-9);
    CShapePath line;
    line.AddSegment(0, 0, 10, 0);
    line.Rotate(90);  // about (5.5, 0.5): a vertical line
    EXPECT_NEAR(line.xs[0], 5.5, 1e-9);
    EXPECT_NEAR(line.ys[0], -4.5, 1e-9);
    EXPECT_NEAR(line.xs[1], 5.5, 1e-9);
    EXPECT_NEAR(line.ys[1], 5.5, 1e-9);
}

TEST(PolygonFill, RectangleOfCornerPixels) {
    CCanvas canvas(40, 40);
    CShapePath rect;
    rect.AddRectPath(10, 10, 11, 11, false);
    const CoverageMap seen = FillRecorded(canvas.Target(), rect);
    // Across: half, ten full, half.
    EXPECT_EQ(seen.at({10, 15}), 127);
    for (int32_t x = 11; x <= 20; ++x) EXPECT_EQ(seen.at({x, 15}), 255) << x;
    EXPECT_EQ(seen.at({21, 15}), 127);
    EXPECT_EQ(seen.count({22, 15}), 0u);
    // Down: the first row has 4 of 8 sub-scan-lines (10.5 .. 10.875); no row below 20.
    EXPECT_EQ(seen.at({15, 10}), 4 * 255 / 8);
    EXPECT_EQ(seen.count({15, 9}), 0u);
    EXPECT_EQ(seen.count({15, 21}), 0u);
    EXPECT_GT(seen.at({15, 20}), 0);
}

TEST(PolygonFill, CrossingRules) {
    CCanvas canvas(40, 40);
    CPolygonRaster raster;
    raster.owner = &canvas.Target();
    ASSERT_TRUE(raster.PrepareRow({0, 0, 30, 30}, 40));
    // A triangle's apex on the sub-scan-line only touches it: nothing there.
    raster.path.AddPointExact(20, 10, false);
    raster.path.AddPointExact(30, 20, false);
    raster.path.AddPointExact(10, 20, false);
    std::vector<double> crossings;
    raster.FindCrossings(10.0, crossings);
    EXPECT_TRUE(crossings.empty());
    raster.FindCrossings(15.0, crossings);
    EXPECT_EQ(crossings, (std::vector<double>{15, 25}));
    // An inner vertex touching the line between two crossings cancels out.
    std::vector<double> inner{2, 5, 5, 9};
    CPolygonRaster::RemoveCoincidentCrossings(inner);
    EXPECT_EQ(inner, (std::vector<double>{2, 9}));
    std::vector<double> ends{3, 3, 7, 8, 8};
    CPolygonRaster::RemoveCoincidentCrossings(ends);
    EXPECT_EQ(ends, (std::vector<double>{3, 7, 8}));
    // A rectangle's top edge on the line: left side, run and right side make one span.
    CPolygonRaster rect;
    rect.owner = &canvas.Target();
    rect.path.AddRectPath(4, 4, 6, 6, false);
    ASSERT_TRUE(rect.PrepareRow({0, 0, 30, 30}, 40));
    rect.FindCrossings(4.5, crossings);
    EXPECT_EQ(crossings, (std::vector<double>{4.5, 9.5}));
}

TEST(PolygonFill, FailuresAndFlatPaths) {
    CCanvas canvas(20, 20);
    CShapePath two;
    two.AddPoint(1, 1, true);
    two.AddPoint(8, 8, true);
    bool ok = true;
    EXPECT_TRUE(FillRecorded(canvas.Target(), two, &ok).empty());
    EXPECT_FALSE(ok);  // fewer than 3 points, even distinct ones
    CShapePath off;
    off.AddRectPath(40, 40, 5, 5, false);
    FillRecorded(canvas.Target(), off, &ok);
    EXPECT_FALSE(ok);
    CShapePath flat;
    flat.AddPoint(1, 5, true);
    flat.AddPoint(9, 5, true);
    flat.AddPoint(4, 5, true);
    EXPECT_TRUE(FillRecorded(canvas.Target(), flat, &ok).empty());
    EXPECT_TRUE(ok);
    CSurfaceTarget empty;
    CShapePath tri;
    tri.AddPoint(0, 0, true);
    tri.AddPoint(5, 0, true);
    tri.AddPoint(0, 5, true);
    EXPECT_FALSE(empty.FillShapeColour(tri, 1, 2, 3));
    // Far-off coordinates are clamped, not overflowed.
    CShapePath huge;
    huge.AddPointExact(-1e15, -1e15, false);
    huge.AddPointExact(1e15, -1e15, false);
    huge.AddPointExact(0, 1e15, false);
    EXPECT_TRUE(canvas.Target().FillShapeColour(huge, 9, 9, 9));
    EXPECT_EQ(canvas.At(10, 10).r, 9);
}

TEST(PolygonFill, TwoSpansMeetingInOnePixelStayAtFullCoverage) {
    // A U open at the bottom: on its rows every sub-scan-line has spans (2, 5.2) and (5.6, 9),
    // both reaching into pixel 5 (255 + 102 per sub-scan-line).
    CShapePath u;
    for (const auto& p : std::vector<CPointD>{{2, 0}, {9, 0}, {9, 8}, {5.6, 8}, {5.6, 1}, {5.2, 1}, {5.2, 8}, {2, 8}}) {
        u.AddPointExact(p.x, p.y, false);
    }
    CCanvas canvas(12, 10);
    const CoverageMap seen = FillRecorded(canvas.Target(), u);
    EXPECT_EQ(seen.at({5, 4}), 255);
    ASSERT_TRUE(canvas.Target().FillShapeColour(u, 200, 100, 50));
    EXPECT_EQ(canvas.At(5, 4), (rastertest::Pixel{200, 100, 50, 0}));  // not over-bright
}

TEST(PolygonFill, TipsOnOneLineAreNotJoined) {
    // A W: its two bottom tips lie on the same sub-scan-line (y 30.5). Touches at the two ends
    // of the crossing list must not pair up into a bar between the tips.
    CCanvas canvas(60, 40);
    ASSERT_TRUE(canvas.Target().FillPolygonColour({10, 10, 20, 30, 30, 10, 40, 30, 50, 10}, 200, 100, 50, false, 0));
    EXPECT_EQ(canvas.At(30, 30).r, 0);
    EXPECT_EQ(canvas.At(25, 30).r, 0);
    EXPECT_GT(canvas.At(20, 30).r, 0);
    EXPECT_EQ(canvas.At(20, 20).r, 200);
    // An inner vertex touching the line between crossings still cancels out.
    CCanvas notch(60, 40);
    ASSERT_TRUE(notch.Target().FillPolygonColour({10, 10, 30, 20, 50, 10, 30, 35}, 200, 100, 50, false, 0));
    EXPECT_EQ(notch.At(30, 21).r, 200);
    EXPECT_EQ(notch.At(30, 15).r, 0);
}

TEST(PolygonFill, MaskLimitsCoverage) {
    CCanvas canvas(30, 30);
    CShapePath square;
    square.AddRectPath(0, 0, 30, 30, false);
    const CCoverageMask disc = MakeDiscMask(15, 15, 5, 5, 1, 0);
    CPolygonRaster raster;
    raster.owner = &canvas.Target();
    raster.path = square;
    raster.mask = &disc;
    CoverageMap seen;
    auto record = [&seen](int32_t x, int32_t y, int32_t c) { seen[{x, y}] = c; };
    ASSERT_TRUE(raster.Fill(record));
    EXPECT_EQ(seen.at({15, 15}), 255);
    EXPECT_EQ(seen.count({2, 2}), 0u);
    for (const auto& [at, c] : seen) EXPECT_LE(c, disc.Evaluate(at.first, at.second));
}

// Covered runs reach the writer as spans; the writer must leave the very bytes and dirty box
// that the same coverages written pixel by pixel leave, in every mode, with and without an alpha
// map, with the shape cut by every edge of the surface, and into the span batch.
TEST(PolygonFill, SpansWriteWhatPixelByPixelWrites) {
    CShapePath star;
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 ? 9.0 : 30.0, a = -M_PI / 2 + i * M_PI / 5;
        star.AddPointExact(20 + r * std::cos(a), 18 + r * std::sin(a), false);
    }
    for (const bool alpha : {true, false}) {
        for (const int32_t mode : {kModeColour, kModeAlpha, kModeColourAlpha, kModeBatch}) {
            CCanvas spans(40, 36, alpha, 7, 9), pixels(40, 36, alpha, 7, 9);
            const auto draw = [&](CRasterTarget& target, bool bySpans) {
                if (mode == kModeBatch) {
                    ASSERT_TRUE(target.PrepareSpanBatch());
                    target.SpanBatch().AddCoverage(3, 3, 200);  // a pixel a span must not lower
                }
                CPolygonRaster raster;
                raster.owner = &target;
                raster.path = star;
                CPixelWriter writer(target, mode, 200, 120, 40, 180);
                auto onePixel = [&writer](int32_t x, int32_t y, int32_t c) { writer(x, y, c); };
                ASSERT_TRUE(bySpans ? raster.Fill(writer) : raster.Fill(onePixel));
                if (mode == kModeBatch) {
                    ASSERT_TRUE(target.FlushSpanBatch(kModeColourAlpha, 200, 120, 40, 180));
                    target.ClearSpanBatch();
                }
            };
            draw(spans.Target(), true);
            draw(pixels.Target(), false);
            const std::string what = "mode " + std::to_string(mode) + (alpha ? " with alpha" : " without alpha");
            EXPECT_EQ(spans.Bytes(), pixels.Bytes()) << what;
            EXPECT_EQ(spans.Target().GetDirtyRect(), pixels.Target().GetDirtyRect()) << what;
            // Alpha alone on a surface without an alpha map writes nothing, either way.
            if (alpha || mode != kModeAlpha) {
                EXPECT_NE(spans.Bytes(), CCanvas(40, 36, alpha, 7, 9).Bytes()) << what;
            }
        }
    }
}

TEST(PolygonOps, ChamferedAndRotatedFills) {
    CCanvas plain(40, 40), chamfered(40, 40), turned(40, 40);
    const std::vector<int32_t> rect{8, 8, 31, 8, 31, 31, 8, 31};
    ASSERT_TRUE(plain.Target().FillPolygonColour(rect, 50, 60, 70, false, 0));
    ASSERT_TRUE(chamfered.Target().FillPolygonColour(rect, 50, 60, 70, true, 0));
    EXPECT_EQ(plain.At(8, 8).r, 50 * 63 / 255);  // quarter pixel at the corner
    EXPECT_EQ(chamfered.At(9, 9).r, 0);          // cut off
    EXPECT_EQ(chamfered.At(20, 20).r, 50);
    // A square turned by 90 degrees about its own centre covers the same pixels.
    ASSERT_TRUE(turned.Target().FillPolygonColour(rect, 50, 60, 70, false, 90));
    EXPECT_EQ(turned.Bytes(), plain.Bytes());
    ASSERT_TRUE(plain.Target().FillPolygonAlpha(rect, 200, false, 0));
    EXPECT_EQ(plain.At(20, 20).a, 200);
    EXPECT_FALSE(plain.Target().FillPolygonColour({1, 1, 5, 5}, 1, 1, 1, false, 0));
}

}  // namespace

// Lines, polylines, closed outlines and sector outlines.
#include <cstdint>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/thread/fatalend.h"
#include "partsengine/construction/raster/polygonraster.h"
#include "partsengine/construction/raster/rastertarget.h"
#include "partsengine/construction/raster/roundraster.h"
#include "partsengine/construction/raster/strokeraster.h"
#include "tests/partsengine/rastertestutil.h"

namespace {

using namespace partsengine;
using rastertest::CCanvas;

int32_t CountSet(CCanvas& canvas) {
    const auto bytes = canvas.Bytes();
    int32_t n = 0;
    for (size_t i = 0; i < bytes.size(); i += 4) n += bytes[i] != 0;
    return n;
}

bool Inside(const common::CRect& r, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    return r.position.x >= x0 && r.position.y >= y0 && r.position.x + r.size.width - 1 <= x1 &&
           r.position.y + r.size.height - 1 <= y1;
}

TEST(Bars, AxisAlignedBarsAreIntegerRectangles) {
    CShapePath bar;
    ASSERT_TRUE(bar.AddBar(4, kCapHalf, kCapHalf, 10.5, 10.5, 20.5, 10.5));
    // x = trunc(10.5 - 2) = 8, y = 8, width 14, height 4: corner pixels 8..21 and 8..11.
    ASSERT_EQ(bar.Size(), 4u);
    EXPECT_EQ(bar.At(0), (CPointD{8.5, 8.5}));
    EXPECT_EQ(bar.At(1), (CPointD{21.5, 8.5}));
    EXPECT_EQ(bar.At(2), (CPointD{21.5, 11.5}));
    EXPECT_EQ(bar.At(3), (CPointD{8.5, 11.5}));
    CShapePath vertical;
    ASSERT_TRUE(vertical.AddBar(3, kCapWhole, kCapNone, 5.5, 20.5, 5.5, 10.5));
    EXPECT_EQ(vertical.At(0), (CPointD{4.5, 10.5}));  // x = trunc(5.5 - 1.5), from the top end
    EXPECT_EQ(vertical.At(2), (CPointD{6.5, 22.5}));  // 10 + 3 long, the whole cap at the bottom
    CShapePath none;
    EXPECT_FALSE(none.AddBar(4, kCapRound, kCapRound, 10.5, 10.5, 10.5, 10.5));
    EXPECT_TRUE(none.Empty());
    CShapePath oblique;
    // Built from the left end, (0, 0), which carries the end cap: (-2, -1) turned by atan2(4, 3).
    ASSERT_TRUE(oblique.AddBar(2, kCapNone, kCapWhole, 3, 4, 0, 0));
    ASSERT_EQ(oblique.Size(), 4u);
    EXPECT_NEAR(oblique.xs[0], -2 * 0.6 + 0.8, 1e-12);
    EXPECT_NEAR(oblique.ys[0], -2 * 0.8 - 0.6, 1e-12);
    EXPECT_NEAR(oblique.xs[1], 5 * 0.6 + 0.8, 1e-12);  // no extension at (3, 4)
}

TEST(Lines, CapsAndZeroLength) {
    CCanvas round(40, 40), composed(40, 40);
    ASSERT_TRUE(CStrokeRaster::DrawLineColour(round.Target(), 10, 10, 20, 10, 200, 100, 50, 4, true, 0));
    // The same from its pieces: the bar without extension and discs of radius 2 at both ends.
    CSurfaceTarget& t = composed.Target();
    ASSERT_TRUE(t.PrepareSpanBatch());
    CShapePath bar;
    ASSERT_TRUE(bar.AddBar(4, kCapRound, kCapRound, 10.5, 10.5, 20.5, 10.5));
    ASSERT_TRUE(t.FillShapeWithValue(bar, nullptr));
    for (double x : {10.5, 20.5}) {
        CCircleRaster disc;
        disc.owner = &t;
        disc.cx = x;
        disc.cy = 10.5;
        disc.radius = 2;
        CPixelWriter batch(t, kModeBatch, 0, 0, 0, 0);
        ASSERT_TRUE(disc.Fill(batch));
    }
    ASSERT_TRUE(t.FlushSpanBatch(kModeColour, 200, 100, 50, 0));
    EXPECT_EQ(round.Bytes(), composed.Bytes());

    CCanvas dot(20, 20);
    ASSERT_TRUE(CStrokeRaster::DrawLineColour(dot.Target(), 10, 10, 10, 10, 200, 100, 50, 4, false, 0));
    // A 4 x 4 square of corner centres 8.5 .. 11.5: half pixels at 8 and 12 across, rows 8 .. 11.
    EXPECT_EQ(dot.Target().GetDirtyRect(), common::CRect(8, 8, 5, 4));
    EXPECT_EQ(dot.At(10, 10).r, 200);
    CCanvas none(20, 20);
    EXPECT_FALSE(CStrokeRaster::DrawLineColour(none.Target(), 10, 10, 10, 10, 200, 100, 50, 4, true, 0));
    EXPECT_FALSE(none.Target().StrokeSegmentColour(200, 100, 50, 4, kCapNone, kCapNone, 10.5, 10.5, 10.5, 10.5));
    EXPECT_EQ(CountSet(none), 0);
}

TEST(Lines, NarrowLinesAreOnePixelLines) {
    for (int32_t width : {0, 1}) {
        CCanvas line(20, 20), thin(20, 20);
        ASSERT_TRUE(CStrokeRaster::DrawLineColour(line.Target(), 2, 3, 17, 9, 200, 100, 50, width, true, 0));
        ASSERT_TRUE(thin.Target().DrawThinLineColour(2, 3, 17, 9, 200, 100, 50));
        EXPECT_EQ(line.Bytes(), thin.Bytes());
        EXPECT_EQ(line.Target().GetDirtyRect(), common::CRect(2, 3, 16, 7));  // the end points
    }
    // Turned by 90 degrees about (5.5, 0.5): from (5.5, -4.5) to (5.5, 5.5).
    CCanvas turned(12, 12);
    ASSERT_TRUE(CStrokeRaster::DrawLineColour(turned.Target(), 0, 0, 10, 0, 9, 9, 9, 1, false, 90));
    for (int32_t y = 0; y <= 5; ++y) EXPECT_EQ(turned.At(5, y).r, 9) << y;
    EXPECT_EQ(CountSet(turned), 6);
    CSurfaceTarget empty;
    EXPECT_FALSE(CStrokeRaster::DrawLineColour(empty, 0, 0, 5, 5, 1, 1, 1, 4, false, 0));
}

TEST(Polylines, CornersByWidth) {
    const std::vector<int32_t> corner{10, 10, 40, 10, 40, 40};
    CCanvas chamfered(50, 50), square(50, 50);
    ASSERT_TRUE(CStrokeRaster::DrawPolylineColour(chamfered.Target(), corner, 200, 100, 50, 3, false, true, 0));
    ASSERT_TRUE(CStrokeRaster::DrawPolylineColour(square.Target(), corner, 200, 100, 50, 3, false, false, 0));
    EXPECT_EQ(square.At(40, 10).r, 200);
    EXPECT_LT(chamfered.At(40, 10).r, square.At(40, 10).r);  // the corner is cut
    // From width 4 round corners are disc joins on an unchamfered path.
    CCanvas discs(50, 50), mitre(50, 50);
    ASSERT_TRUE(CStrokeRaster::DrawPolylineColour(discs.Target(), corner, 200, 100, 50, 4, false, true, 0));
    ASSERT_TRUE(CStrokeRaster::DrawPolylineColour(mitre.Target(), corner, 200, 100, 50, 4, false, false, 0));
    EXPECT_EQ(discs.At(40, 10).r, 200);
    EXPECT_EQ(mitre.At(42, 8).r, 200 * 63 / 255);  // square outer corner, a quarter pixel
    EXPECT_LT(discs.At(42, 8).r, mitre.At(42, 8).r);
}

TEST(Polylines, RightAngleGetsASquareOuterCorner) {
    CCanvas canvas(40, 40);
    ASSERT_TRUE(
        CStrokeRaster::DrawPolylineColour(canvas.Target(), {10, 10, 30, 10, 30, 30}, 200, 100, 50, 4, false, false, 0));
    EXPECT_EQ(canvas.At(31, 9).r, 200);
    EXPECT_EQ(canvas.At(31, 20).r, 200);
    EXPECT_EQ(canvas.At(20, 20).r, 0);
}

TEST(Polylines, MitresAndParallelEdges) {
    CCanvas acute(60, 60);
    ASSERT_TRUE(
        CStrokeRaster::DrawPolylineColour(acute.Target(), {10, 50, 30, 10, 50, 50}, 200, 100, 50, 6, false, false, 0));
    EXPECT_GT(acute.At(30, 7).r, 0);  // the mitre reaches past the vertex
    // Straight on and straight back: the cutting edge runs parallel to the bar.
    for (const std::vector<int32_t>& points :
         {std::vector<int32_t>{10, 10, 20, 15, 30, 20}, std::vector<int32_t>{10, 10, 30, 20, 10, 10, 10, 30}}) {
        CCanvas canvas(60, 60);
        ASSERT_TRUE(CStrokeRaster::DrawPolylineColour(canvas.Target(), points, 200, 100, 50, 4, false, false, 0));
        const common::CRect dirty = canvas.Target().GetDirtyRect();
        EXPECT_TRUE(Inside(dirty, 5, 5, 36, 36))
            << dirty.position.x << "," << dirty.position.y << " " << dirty.size.width << "x" << dirty.size.height;
        EXPECT_EQ(canvas.At(20, 15).r, 200);
    }
}

TEST(Polylines, ThinAndFailures) {
    CCanvas thin(30, 30), lines(30, 30);
    ASSERT_TRUE(CStrokeRaster::DrawPolylineAlpha(thin.Target(), {1, 1, 20, 5, 8, 25}, 150, 1, false, false, 0));
    lines.Target().DrawThinLineAlpha(1, 1, 20, 5, 150);
    lines.Target().DrawThinLineAlpha(20, 5, 8, 25, 150);
    EXPECT_EQ(thin.Bytes(), lines.Bytes());
    EXPECT_FALSE(CStrokeRaster::DrawPolylineColour(thin.Target(), {1, 1}, 1, 1, 1, 4, false, false, 0));
    CSurfaceTarget empty;
    EXPECT_FALSE(CStrokeRaster::DrawPolylineColour(empty, {1, 1, 5, 5, 9, 1}, 1, 1, 1, 4, false, false, 0));
}

// Pieces kept back and filled row by row at the flush give what filling them into the batch's
// plane gives: the same results, bytes and dirty box, with and without a cap already in the
// batch, in every mode, on targets used again and again.
TEST(SpanBatch, KeptBackPiecesFlushAsThePlaneDoes) {
    struct SCase {
        std::vector<std::vector<double>> pieces;  // x0, y0, x1, y1, ... each
        bool cap;
        int32_t mode;
    };
    const std::vector<double> bar{4.5, 30.2, 40.7, 3.1, 44.9, 8.6, 8.7, 35.5};
    const std::vector<double> crossing{3.3, 4.1, 50.5, 30.8, 47.2, 35.6, 1.4, 9.9};
    const std::vector<double> offLeftTop{-9.5, -4.2, 20.25, 6.5, 3.75, 22.125};
    const std::vector<double> offRightBottom{50.5, 20.5, 70.5, 30.5, 56.5, 48.5};
    const std::vector<double> sliver{10.1, 12.2, 40.3, 12.9, 40.4, 13.1};
    const std::vector<double> missed{70.5, 1.5, 90.5, 2.5, 80.5, 9.5};
    const SCase cases[] = {
        {{bar, crossing}, false, kModeColour},
        {{offLeftTop, offRightBottom, sliver}, false, kModeAlpha},
        {{crossing, missed, bar}, false, kModeColourAlpha},
        {{bar, sliver}, true, kModeColour},
        {{missed}, false, kModeColour},
        {{offRightBottom, bar, crossing, sliver}, true, kModeColourAlpha},
        {{sliver, offLeftTop}, false, kModeColour},
    };
    CCanvas kept(56, 40, true, 30, 200), plane(56, 40, true, 30, 200);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const SCase& c = cases[i];
        std::vector<bool> filled[2];
        bool flushed[2] = {};
        for (int k = 0; k < 2; ++k) {
            CSurfaceTarget& t = (k == 0 ? kept : plane).Target();
            ASSERT_TRUE(t.PrepareSpanBatch());
            std::optional<CKeptBatchFills> pieces;
            if (k == 0) pieces.emplace(t);
            if (c.cap) t.SpanBatch().AddCoverage(20, 20, 90);
            for (const std::vector<double>& piece : c.pieces) {
                CShapePath path;
                for (size_t j = 0; j + 1 < piece.size(); j += 2) path.AddPointExact(piece[j], piece[j + 1], true);
                filled[k].push_back(t.FillShapeWithValue(path, nullptr));
            }
            const int32_t r = 40 + 30 * static_cast<int32_t>(i), g = 220, b = 7, a = 130;
            flushed[k] = k == 0 ? pieces->Flush(c.mode, r, g, b, a) : t.FlushSpanBatch(c.mode, r, g, b, a);
            pieces.reset();
            t.ClearSpanBatch();
        }
        EXPECT_EQ(filled[0], filled[1]) << "case " << i;
        EXPECT_EQ(flushed[0], flushed[1]) << "case " << i;
        EXPECT_EQ(kept.Bytes(), plane.Bytes()) << "case " << i;
        EXPECT_EQ(kept.Target().GetDirtyRect(), plane.Target().GetDirtyRect()) << "case " << i;
    }
    EXPECT_NE(kept.At(20, 20), (rastertest::Pixel{30, 30, 30, 200}));  // something was drawn
}

// A stroke whose bars pass the kept budget sends the bars kept so far into the batch's plane
// before it records the next: the same results, bytes and dirty box as the stroke kept whole,
// wherever the budget falls among its bars (from below one bar to above them all), for open
// polylines and closed outlines, mitred and round, in every mode, some bars past the surface.
TEST(SpanBatch, BarsPastTheKeptBudgetGiveTheWholeStrokesPixels) {
    struct SRestore {
        ~SRestore() { CKeptBatchFills::SetBudgetForTests(0); }
    } restore;
    // Zigzags across the width, so that each bar's rows are about as wide as the surface.
    const std::vector<int32_t> zigzag{2, 3, 117, 9, 4, 20, 110, 31, 9, 44, 100, 52, 3, 61, 118, 60};
    const std::vector<int32_t> offSurface{-30, 10, 150, 14, 60, -20, 70, 90, -5, 40, 125, 33};
    using Draw = bool (*)(CSurfaceTarget&, const std::vector<int32_t>&);
    const std::pair<const std::vector<int32_t>*, Draw> cases[] = {
        {&zigzag,
         [](CSurfaceTarget& t, const std::vector<int32_t>& p) {
             return CStrokeRaster::DrawPolylineColour(t, p, 200, 100, 50, 5, false, false, 0);
         }},
        {&zigzag,
         [](CSurfaceTarget& t, const std::vector<int32_t>& p) {
             return CStrokeRaster::DrawPolylineAlpha(t, p, 170, 6, true, true, 0);
         }},
        {&offSurface,
         [](CSurfaceTarget& t, const std::vector<int32_t>& p) {
             return CStrokeRaster::DrawPolylineColourAlpha(t, p, 20, 240, 90, 150, 9, false, false, 15);
         }},
        {&zigzag,
         [](CSurfaceTarget& t, const std::vector<int32_t>& p) {
             return CClosedStrokeRaster::DrawPolygonColourAlpha(t, p, 90, 30, 220, 210, 4, false, 0);
         }},
        {&offSurface,
         [](CSurfaceTarget& t, const std::vector<int32_t>& p) {
             return CClosedStrokeRaster::DrawPolygonColour(t, p, 250, 250, 10, 7, true, 40);
         }},
        {&zigzag,
         [](CSurfaceTarget& t, const std::vector<int32_t>&) {
             return CClosedStrokeRaster::DrawRectColour(t, 10, 8, 100, 46, 60, 200, 140, 5, false, 30);
         }},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& [points, draw] = cases[i];
        CKeptBatchFills::SetBudgetForTests(SIZE_MAX);
        CCanvas whole(120, 64, true, 30, 200);
        const bool drawn = draw(whole.Target(), *points);
        const auto bytes = whole.Bytes();
        // A bar here keeps about 1.5 KB: the budgets run from below one bar to past them all.
        for (size_t budget = 1; budget < 40000; budget += 733) {
            CKeptBatchFills::SetBudgetForTests(budget);
            CCanvas pieces(120, 64, true, 30, 200);
            EXPECT_EQ(draw(pieces.Target(), *points), drawn) << "case " << i << ", budget " << budget;
            EXPECT_EQ(pieces.Bytes(), bytes) << "case " << i << ", budget " << budget;
            EXPECT_EQ(pieces.Target().GetDirtyRect(), whole.Target().GetDirtyRect())
                << "case " << i << ", budget " << budget;
        }
        EXPECT_NE(bytes, CCanvas(120, 64, true, 30, 200).Bytes()) << "case " << i << " drew nothing";
    }
}

int g_drawEnds = 0;
void CountDrawEnd(const fatalend::SEscape&) { ++g_drawEnds; }

// A stroke or fill of millions of points runs for minutes while the machine's loop waits for the
// build: an end handed over meanwhile is taken inside the draw, at a bar or a row.
TEST(Strokes, AnEndHandedOverIsTakenInsideTheDraw) {
    const std::vector<int32_t> points{2, 3, 37, 9, 4, 20, 30, 31};
    using Draw = bool (*)(CSurfaceTarget&, const std::vector<int32_t>&);
    const std::pair<const char*, Draw> draws[] = {
        {"thin polyline",
         [](CSurfaceTarget& t, const std::vector<int32_t>& p) {
             return CStrokeRaster::DrawPolylineColour(t, p, 200, 100, 50, 1, false, false, 0);
         }},
        {"mitred polyline",
         [](CSurfaceTarget& t, const std::vector<int32_t>& p) {
             return CStrokeRaster::DrawPolylineColour(t, p, 200, 100, 50, 5, false, false, 0);
         }},
        {"round polyline",
         [](CSurfaceTarget& t, const std::vector<int32_t>& p) {
             return CStrokeRaster::DrawPolylineAlpha(t, p, 170, 6, true, true, 0);
         }},
        {"mitred outline",
         [](CSurfaceTarget& t, const std::vector<int32_t>& p) {
             return CClosedStrokeRaster::DrawPolygonColour(t, p, 200, 100, 50, 5, false, 0);
         }},
        {"round outline",
         [](CSurfaceTarget& t, const std::vector<int32_t>& p) {
             return CClosedStrokeRaster::DrawPolygonColour(t, p, 200, 100, 50, 6, true, 0);
         }},
        {"filled polygon",
         [](CSurfaceTarget& t, const std::vector<int32_t>& p) {
             return t.FillPolygonColour(p, 200, 100, 50, false, 0);
         }},
    };
    for (const auto& [what, draw] : draws) {
        CCanvas canvas(40, 40);
        g_drawEnds = 0;
        fatalend::InstallEnd(&CountDrawEnd);
        std::thread([] { fatalend::RequestEnd(6); }).join();
        const bool drawn = draw(canvas.Target(), points);
        const int taken = g_drawEnds;
        fatalend::EndIfHandedOver();  // one the draw did not take, so that no backstop ends the test
        fatalend::InstallEnd(nullptr);
        EXPECT_TRUE(drawn) << what;
        EXPECT_EQ(taken, 1) << what;
    }
}

TEST(ClosedOutlines, TwoPointsAreOneSegmentWithHalfCaps) {
    CCanvas polygon(40, 40), line(40, 40);
    ASSERT_TRUE(CClosedStrokeRaster::DrawPolygonColour(polygon.Target(), {5, 8, 30, 20}, 200, 100, 50, 4, false, 0));
    ASSERT_TRUE(CStrokeRaster::DrawLineColour(line.Target(), 5, 8, 30, 20, 200, 100, 50, 4, false, 0));
    EXPECT_EQ(polygon.Bytes(), line.Bytes());
}

TEST(ClosedOutlines, RectanglesAndPolygons) {
    CCanvas rect(40, 40);
    ASSERT_TRUE(CClosedStrokeRaster::DrawRectColour(rect.Target(), 5, 5, 20, 10, 200, 100, 50, 4, false, 0));
    EXPECT_EQ(rect.At(5, 5).r, 200);    // square corner
    EXPECT_EQ(rect.At(15, 10).r, 0);    // hollow
    EXPECT_EQ(rect.At(24, 14).r, 200);  // the closing edge's corner too
    CCanvas thin(40, 40);
    ASSERT_TRUE(CClosedStrokeRaster::DrawRectAlpha(thin.Target(), 5, 5, 20, 10, 90, 1, false, 0));
    EXPECT_EQ(thin.At(5, 14).a, 90);  // closing edge drawn
    EXPECT_EQ(thin.At(10, 10).a, 0);
    CCanvas dot(10, 10);
    EXPECT_FALSE(CClosedStrokeRaster::DrawRectColour(dot.Target(), 3, 3, 1, 1, 1, 1, 1, 4, false, 0));
    CCanvas round(40, 40);
    ASSERT_TRUE(CClosedStrokeRaster::DrawPolygonColourAlpha(round.Target(), {5, 5, 30, 8, 20, 30}, 200, 100, 50, 150, 5,
                                                            true, 0));
    EXPECT_EQ(round.At(18, 6).r, 200);
    EXPECT_EQ(round.At(18, 6).a, 150);
}

TEST(SectorOutlines, WideOutlineHasRingAndRadii) {
    CCanvas canvas(64, 64);
    ASSERT_TRUE(CSectorOutlineRaster::DrawSectorColour(canvas.Target(), 32, 32, 20, 20, 0, 90, 200, 100, 50, 4, 0));
    EXPECT_EQ(canvas.At(32, 32).r, 200);  // the radii meet at the centre
    EXPECT_EQ(canvas.At(42, 32).r, 200);  // radius along 0 degrees
    EXPECT_EQ(canvas.At(32, 42).r, 200);  // radius along 90 degrees
    EXPECT_EQ(canvas.At(20, 20).r, 0);    // outside the sweep
    EXPECT_EQ(canvas.At(40, 40).r, 0);    // hollow
    EXPECT_EQ(canvas.At(56, 32).r, 0);    // the radius is cut at the ring's outer edge
    CSurfaceTarget empty;
    EXPECT_FALSE(CSectorOutlineRaster::DrawSectorColour(empty, 32, 32, 20, 20, 0, 90, 1, 1, 1, 4, 0));
}

}  // namespace

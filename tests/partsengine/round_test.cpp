// Circles, ellipses, arcs and sectors, and the shape operations that choose between them.
#include <array>
#include <cmath>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "partsengine/construction/raster/rastertarget.h"
#include "partsengine/construction/raster/roundraster.h"
#include "partsengine/construction/raster/strokeraster.h"
#include "tests/partsengine/rastertestutil.h"

namespace {

using namespace partsengine;
using rastertest::CCanvas;

using CoverageMap = std::map<std::pair<int32_t, int32_t>, int32_t>;

// The tests check round shapes at two levels. Rasters called directly hand each pixel and its
// coverage to a callback, which this recorder stores, while the drawing operations write to
// canvases whose bytes are compared. Most expectations set one path against another that must
// agree, such as a full sweep against a ring or a quick angle test against the exact one. The
// recorder keeps one coverage per pixel, so a repeated visit overwrites the earlier one and
// visiting order is lost; a test that needs either must keep a list.
struct CRecorder {
    CoverageMap seen;
    int32_t minX = INT32_MAX, maxX = INT32_MIN;
    void operator()(int32_t x, int32_t y, int32_t c) {
        seen[{x, y}] = c;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
    }
};

// The raster holds a plain pointer to the target, so the target must outlive it. Coordinates are
// continuous: the drawing operations' pixel 30 corresponds to a centre of 30.5 here.
CCircleRaster Circle(CRasterTarget& t, double cx, double cy, double radius, int32_t width) {
    CCircleRaster c;
    c.owner = &t;
    c.cx = cx;
    c.cy = cy;
    c.radius = radius;
    c.lineWidth = width;
    return c;
}

// The radii belong to the ellipse's own axes before the turn, and the angle is in whole degrees.
CEllipseRaster Ellipse(CRasterTarget& t, double cx, double cy, double rx, double ry, int32_t width, int32_t angle) {
    CEllipseRaster e;
    e.owner = &t;
    e.cx = cx;
    e.cy = cy;
    e.rx = rx;
    e.ry = ry;
    e.lineWidth = width;
    e.angle = angle;
    return e;
}

// Looks at the first byte of each four-byte pixel only. It therefore needs a canvas cleared to 0
// and a colour with non-zero red, and does not notice a change to alpha alone.
template <class Canvas>
int32_t CountSet(Canvas& canvas) {
    const auto bytes = canvas.Bytes();
    int32_t n = 0;
    for (size_t i = 0; i < bytes.size(); i += 4) n += bytes[i] != 0;
    return n;
}

TEST(Circles, RingGridAndRadii) {
    CCanvas canvas(220, 220);
    CRecorder rec;
    ASSERT_TRUE(Circle(canvas.Target(), 100.5, 100.5, 10, 1).DrawRing(rec));
    // Positions 90.0 .. 111.0 inclusive; inner radius 9.5, outer 10.5.
    EXPECT_EQ(rec.minX, 90);
    EXPECT_EQ(rec.maxX, 111);
    // RingCoverage takes offsets from the centre and squared radii. This pixel is about 10.51 from
    // the centre, just past the outer radius of 10.5, yet still has some coverage because the edge
    // is softened.
    EXPECT_EQ(rec.seen.at({90, 100}), RingCoverage(90 - 100.5, 100 - 100.5, 9.5 * 9.5, 10.5 * 10.5));
    // The offset is (-0.5, -0.5), about 0.71 from the centre and far inside the inner radius, so
    // the callback is not called at all, not even with coverage 0.
    EXPECT_EQ(rec.seen.count({100, 100}), 0u);
}

// Circles skip the stretches of each row that the kernel rejects whole; what they hand on must
// be exactly what visiting every position of the grid gives, in the same order.
TEST(Circles, RowSkipsMatchTheFullWalk) {
    CCanvas canvas(120, 90);
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int k = 0; k < 400; ++k) {
        // Centres range from 20 pixels before the surface to about 20 beyond it, so many circles
        // are cut by an edge. Half of them sit at a .5 in x, where the two sides of a row are
        // symmetric and distances tie.
        const double cx = unit(rng) * 160 - 20 + (k % 2 ? 0.5 : unit(rng));
        const double cy = unit(rng) * 130 - 20 + (k % 3 ? 0.5 : 0.0);
        // Every ninth radius is below 2, where a row may have no stretch to skip; the rest spread
        // from 1 to about 90, evenly in the logarithm, so small circles are not crowded out.
        const double radius = k % 9 == 0 ? unit(rng) * 2 : std::exp(unit(rng) * 4.5);
        const int32_t width = static_cast<int32_t>(rng() % 12);
        for (const bool fill : {false, true}) {
            const CCircleRaster circle = Circle(canvas.Target(), cx, cy, radius, width);
            std::vector<std::array<int32_t, 3>> got, want;
            // A list rather than a map, because a pixel handed on twice or out of order has to
            // fail the comparison.
            auto record = [&got](int32_t x, int32_t y, int32_t c) { got.push_back({x, y, c}); };
            ASSERT_TRUE(fill ? circle.Fill(record) : circle.DrawRing(record));
            const double half = fill ? 0.0 : width / 2.0;
            // The clamp matters when the width exceeds the diameter: radius 1 with width 6 gives
            // -2, which squared would become 4 and cut a hole of radius 2.
            const double inner = std::max(0.0, radius - half), outer = radius + half;
            // A fill has no hole, and no squared distance is below 0, so -1 keeps even the exact
            // centre clear of the inner edge.
            const double inner2 = fill ? -1.0 : inner * inner;
            const CGridRun rows = ClipGridWalk(cy - radius - half, cy + radius + half, 90);
            const CGridRun cols = ClipGridWalk(cx - radius - half, cx + radius + half, 120);
            double y = rows.first;
            for (int64_t j = 0; j < rows.count; ++j, y += 1.0) {
                double x = cols.first;
                for (int64_t i = 0; i < cols.count; ++i, x += 1.0) {
                    // Coverage is taken at the fractional grid position, and only the pixel
                    // written to is truncated. Positions with coverage 0 are dropped, as the
                    // raster must not report them.
                    const int32_t c = RingCoverage(x - cx, y - cy, inner2, outer * outer);
                    if (c > 0) want.push_back({TruncToInt(x), TruncToInt(y), c});
                }
            }
            ASSERT_EQ(got, want) << cx << " " << cy << " " << radius << " " << width << " " << fill;
        }
    }
}

TEST(Circles, WidthBeyondTheDiameterMakesADisc) {
    CCanvas canvas(40, 40);
    CRecorder ring, disc;
    // The inner radius 3 - 5 is held at 0 and the outer is 3 + 5 = 8, the radius of the disc. The
    // grid starts at 12.5 and so lands on 20.5 itself, which means distance 0 must also be covered
    // by the ring.
    ASSERT_TRUE(Circle(canvas.Target(), 20.5, 20.5, 3, 10).DrawRing(ring));
    ASSERT_TRUE(Circle(canvas.Target(), 20.5, 20.5, 8, 0).Fill(disc));
    EXPECT_EQ(ring.seen, disc.seen);
}

TEST(Ellipses, TurnedAQuarterIsTheSwappedEllipse) {
    CCanvas canvas(60, 60);
    CRecorder turned, swapped, turnedFill, swappedFill;
    ASSERT_TRUE(Ellipse(canvas.Target(), 30.5, 30.5, 14, 6, 3, 90).DrawRing(turned));
    ASSERT_TRUE(Ellipse(canvas.Target(), 30.5, 30.5, 6, 14, 3, 0).DrawRing(swapped));
    // The maps include coverage, so the quarter turn has to be exact: a rounding residue from its
    // sine or cosine that changed an edge value would fail here.
    EXPECT_EQ(turned.seen, swapped.seen);
    ASSERT_TRUE(Ellipse(canvas.Target(), 30.5, 30.5, 14, 6, 0, 90).Fill(turnedFill));
    ASSERT_TRUE(Ellipse(canvas.Target(), 30.5, 30.5, 6, 14, 0, 0).Fill(swappedFill));
    EXPECT_EQ(turnedFill.seen, swappedFill.seen);
}

TEST(Ellipses, IndexGridStopsHalfAPixelShort) {
    CCanvas canvas(220, 220);
    CRecorder ellipse, circle;
    // M = 10.5: offsets -10.5 .. 9.5, so the last column is trunc(100.5 + 9.5) = 110 while the
    // circle's walk reaches 111.
    ASSERT_TRUE(Ellipse(canvas.Target(), 100.5, 100.5, 10, 8, 1, 0).DrawRing(ellipse));
    ASSERT_TRUE(Circle(canvas.Target(), 100.5, 100.5, 10, 1).DrawRing(circle));
    // The ellipse takes 21 columns and the circle 22 for the same horizontal extent. Sharing one
    // walk between them would change the right edge of one shape.
    EXPECT_EQ(ellipse.maxX, 110);
    EXPECT_EQ(ellipse.minX, 90);
    EXPECT_EQ(circle.maxX, 111);
}

TEST(Arcs, LimitsAndCaps) {
    CArcOutline outline;
    outline.kind = CArcOutline::kArc;
    outline.SetAngleLimits(350, 20);
    // Angles become units of 65536 to a turn, truncated: 350 degrees is 63715.6, and the end, 370
    // degrees taken as 10, is 1820.4. The start is then above the end, so the range runs through
    // 0, and 30000, about 165 degrees, is outside.
    EXPECT_EQ(outline.startLimit, 63715);
    EXPECT_EQ(outline.endLimit, 1820);
    EXPECT_TRUE(outline.InLimits(0));
    EXPECT_TRUE(outline.InLimits(65536));
    EXPECT_FALSE(outline.InLimits(30000));
    CArcOutline unset;
    unset.kind = CArcOutline::kArc;
    unset.SetAngleLimits(-5, 20);
    // A negative start leaves the limits unset, marked by -1, and an outline in that state
    // contains no angle.
    EXPECT_EQ(unset.startLimit, -1);
    EXPECT_FALSE(unset.InLimits(0));
    // A cap reaches a little past half the line width, 16.5 against 15 and 6.0 against 5, while a
    // line of width 1 gets a radius of 0 and so no cap.
    EXPECT_DOUBLE_EQ(CArcRaster::CapRadius(30), 16.5);
    EXPECT_DOUBLE_EQ(CArcRaster::CapRadius(10), 6.0);
    EXPECT_DOUBLE_EQ(CArcRaster::CapRadius(1), 0.0);
    CCanvas round(64, 64), flat(64, 64);
    ASSERT_TRUE(round.Target().DrawArcColour(32, 32, 20, 14, 30, 120, 200, 100, 50, 1, true, 0));
    ASSERT_TRUE(flat.Target().DrawArcColour(32, 32, 20, 14, 30, 120, 200, 100, 50, 1, false, 0));
    EXPECT_EQ(round.Bytes(), flat.Bytes());  // width 1: no caps
    // These go over the thin arcs already drawn. Both canvases were just shown to be equal, so the
    // difference in count comes from the caps alone.
    ASSERT_TRUE(round.Target().DrawArcColour(32, 32, 20, 14, 30, 120, 200, 100, 50, 6, true, 0));
    ASSERT_TRUE(flat.Target().DrawArcColour(32, 32, 20, 14, 30, 120, 200, 100, 50, 6, false, 0));
    EXPECT_GT(CountSet(round), CountSet(flat));
}

// The cross-product angle test must answer as the atan2 one everywhere, most of all at points
// on and beside the limit rays, on the axes and at the centre.
TEST(Arcs, QuickAngleTestMatchesTheAngle) {
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int decided = 0;
    for (int k = 0; k < 3000; ++k) {
        CArcOutline outline;
        outline.kind = k % 2 ? CArcOutline::kArc : CArcOutline::kSector;
        outline.cx = std::round(unit(rng) * 100) + (k % 3 ? 0.5 : unit(rng));
        outline.cy = std::round(unit(rng) * 100) + (k % 4 ? 0.5 : 0.0);
        // Sweeps run up to 799 degrees to include more than two turns. Every fiftieth outline
        // keeps its limits unset, so both tests must also agree on that state.
        if (k % 50 != 0) outline.SetAngleLimits(static_cast<int32_t>(rng() % 360), static_cast<int32_t>(rng() % 800));
        const CAngleTest test(outline);
        for (int i = 0; i < 100; ++i) {
            double px, py;
            const double r = i % 10 == 0 ? unit(rng) : unit(rng) * 300;
            if (i % 3 == 0) {  // on or beside a limit ray
                // Limits are inclusive in whole units, so the answer changes on the ray of the
                // start limit itself but only at the unit after the end limit.
                const int32_t units = i % 2 ? outline.startLimit : outline.endLimit + 1;
                // The offset is at most 1.5e-6 radians either way, and exactly 0 when i is a
                // multiple of 4, so points fall on the ray and just beside it.
                const double a = units * (2 * M_PI / kAngleUnitsPerTurn) + (unit(rng) - 0.5) * 1e-6 * (i % 4);
                px = outline.cx + r * std::cos(a);
                py = outline.cy + r * std::sin(a);
            } else if (i % 7 == 0) {  // on an axis through the centre, or the centre itself
                // Odd i moves along x and even i along y, from -150 to 150. The signs of zero
                // offsets and the centre itself are where an angle and a cross product are
                // likeliest to differ.
                px = outline.cx + (i % 2 ? std::round(r) - 150 : 0.0);
                py = outline.cy + (i % 2 ? 0.0 : std::round(r) - 150);
            } else {
                px = std::round(outline.cx + r * (unit(rng) - 0.5) * 2);
                py = std::round(outline.cy + r * (unit(rng) - 0.5) * 2) + 0.5 * (i % 2);
            }
            ASSERT_EQ(outline.ContainsAngleQuick(test, px, py), outline.ContainsAngle(px, py))
                << outline.startLimit << " " << outline.endLimit << " " << px - outline.cx << " " << py - outline.cy;
            // A negative result from Decide means it could not tell and the exact angle is needed.
            // Counting the others shows that the agreement above was not reached by deferring
            // every point.
            decided += test.Decide(px - outline.cx, py - outline.cy) >= 0;
        }
    }
    // Half of the 3000 * 100 points tried.
    EXPECT_GT(decided, 150000);  // most points never need the atan2
}

TEST(Arcs, ATurnOrMoreDrawsTheWholeRing) {
    CCanvas ring(64, 64);
    ASSERT_TRUE(ring.Target().DrawEllipse(32, 32, 20, 14, 200, 100, 50, 3, 25));
    // Past a turn too: a sweep is not taken modulo 360.
    for (int32_t sweep : {360, 361, 370, 720, 730}) {
        // A fresh canvas for each sweep, since pixels left by an earlier one would hide a gap in
        // the arc.
        CCanvas arc(64, 64);
        ASSERT_TRUE(arc.Target().DrawArcColour(32, 32, 20, 14, 40, sweep, 200, 100, 50, 3, false, 25));
        EXPECT_EQ(arc.Bytes(), ring.Bytes()) << sweep;
    }
    // A sweep of 0 keeps the equal limits: only positions on the start angle.
    CCanvas none(64, 64);
    ASSERT_TRUE(none.Target().DrawArcColour(32, 32, 20, 14, 40, 0, 200, 100, 50, 3, false, 25));
    // Not 0, because the limits are inclusive and the one unit at the start angle still lets
    // through any position that falls on it.
    EXPECT_LT(CountSet(none), CountSet(ring) / 10);
}

TEST(Arcs, AnEndWithoutATracedPointGetsNoCap) {
    // Radius 1 traces only points at 0, 90, 180 and 270 degrees: none near 20..25 degrees.
    CCanvas canvas(32, 32);
    ASSERT_TRUE(canvas.Target().DrawArcColour(20, 20, 1, 1, 20, 5, 200, 100, 50, 6, true, 0));
    // A missing end reads as coordinate 0, so a cap drawn without checking would appear around the
    // surface's corner.
    EXPECT_EQ(canvas.At(0, 0).r, 0);  // nothing at the origin
    EXPECT_EQ(canvas.At(1, 1).r, 0);
    CArcOutline outline;
    double cx = 20.5, cy = 20.5;
    ASSERT_TRUE(PrepareArcOutline(&canvas.Target(), CArcOutline::kArc, cx, cy, 1, 1, 20, 5, 0, outline));
    // Preparing succeeds although no traced point lies within the limits. StartX is 0 in that
    // case, which could also be a real coordinate, so callers have to ask HasStart first.
    EXPECT_FALSE(outline.HasStart());
    EXPECT_EQ(outline.StartX(), 0);
}

TEST(Arcs, FlushOfAnEmptyBatchLeavesTheDirtyBox) {
    CCanvas canvas(32, 32);
    // The shape lies wholly off the surface. That counts as success, but the dirty box must stay
    // empty rather than take in the bounds of a batch with no pixels.
    ASSERT_TRUE(canvas.Target().DrawArcColour(-100, -100, 10, 10, 0, 90, 1, 2, 3, 4, false, 0));
    EXPECT_EQ(canvas.Target().GetDirtyRect(), common::CRect());
    ASSERT_TRUE(canvas.Target().DrawArcColour(0, 0, 10, 10, 0, 90, 1, 2, 3, 4, false, 0));
    EXPECT_NE(canvas.Target().GetDirtyRect(), common::CRect());
}

TEST(Sectors, ATurnOrMoreAndNegativeRotation) {
    CCanvas disc(64, 64);
    ASSERT_TRUE(disc.Target().FillEllipse(30, 32, 22, 15, 200, 100, 50, 10));
    // 725 degrees would be a 5-degree sliver if reduced by whole turns; it must fill the same
    // pixels as the disc.
    for (int32_t sweep : {360, 361, 725}) {
        CCanvas sector(64, 64);
        ASSERT_TRUE(sector.Target().FillSector(30, 32, 22, 15, 100, sweep, 200, 100, 50, 10));
        EXPECT_EQ(sector.Bytes(), disc.Bytes()) << sweep;
    }
    CCanvas minus(64, 64), plus(64, 64);
    // The rotation, unlike the sweep, does wrap: -90 and 270 degrees are the same turn.
    ASSERT_TRUE(minus.Target().FillSector(30, 32, 22, 15, 45, 90, 200, 100, 50, -90));
    ASSERT_TRUE(plus.Target().FillSector(30, 32, 22, 15, 45, 90, 200, 100, 50, 270));
    EXPECT_EQ(minus.Bytes(), plus.Bytes());
    CCanvas unset(64, 64);
    EXPECT_TRUE(unset.Target().FillSector(30, 32, 22, 15, -10, 90, 200, 100, 50, 0));
    EXPECT_EQ(CountSet(unset), 0);  // no limits: nothing drawn, still true
}

TEST(Sectors, ThinOutlineLeavesItsGapOpen) {
    // Limits 60 .. 0 degrees: the first quadrant keeps its 0-degree point and 60..90. The gap
    // between them is the sector's missing wedge; the midpoint of that chord stays empty.
    CCanvas canvas(64, 64);
    ASSERT_TRUE(CSectorOutlineRaster::DrawSectorColour(canvas.Target(), 30, 30, 20, 20, 60, 300, 200, 100, 50, 1, 0));
    // With centre 30 and radius 20 the ends are (50, 30) at 0 degrees and about (40, 47.3) at 60,
    // so the middle of the chord is (45, 38.7). Joining the traced points across the gap would
    // colour this pixel.
    EXPECT_EQ(canvas.At(45, 39).r, 0);
    EXPECT_EQ(canvas.At(50, 30).r, 200);  // the radius to the end point at 0 degrees
    EXPECT_GT(CountSet(canvas), 100);
}

// The shape operations on a plain surface target and through a sprite-surface bridge.
template <class Canvas>
class BridgeShapes : public ::testing::Test {};
using ShapeTargets = ::testing::Types<CCanvas, rastertest::CBridgeCanvas>;
// Each test below runs once per canvas type, so both must offer the same constructor arguments,
// Target and Bytes.
TYPED_TEST_SUITE(BridgeShapes, ShapeTargets);

TYPED_TEST(BridgeShapes, CircleOrEllipsePath) {
    TypeParam a(64, 64), b(64, 64);
    // Equal radii take the circle path, which the direct circle raster below confirms byte for
    // byte. The half added to its centre is the one the operation adds to pixel coordinates.
    ASSERT_TRUE(a.Target().DrawEllipse(30, 30, 10, 10, 200, 100, 50, 2, 0));
    ASSERT_TRUE(b.Target().DrawEllipse(30, 30, 10, 10, 200, 100, 50, 2, 37));
    EXPECT_EQ(a.Bytes(), b.Bytes());  // circles ignore the angle
    CCanvas direct(64, 64);
    CPixelWriter writer(direct.Target(), kModeColour, 200, 100, 50, 0);
    ASSERT_TRUE(Circle(direct.Target(), 30.5, 30.5, 10, 2).DrawRing(writer));
    EXPECT_EQ(a.Bytes(), direct.Bytes());
    TypeParam c(64, 64), d(64, 64);
    // One pixel of difference in the radii is enough to select the ellipse path, where the angle
    // does count.
    ASSERT_TRUE(c.Target().DrawEllipse(30, 30, 10, 11, 200, 100, 50, 2, 0));
    ASSERT_TRUE(d.Target().DrawEllipse(30, 30, 10, 11, 200, 100, 50, 2, 37));
    EXPECT_NE(c.Bytes(), d.Bytes());
    CCanvas e(64, 64);
    CPixelWriter ew(e.Target(), kModeColour, 200, 100, 50, 0);
    ASSERT_TRUE(Ellipse(e.Target(), 30.5, 30.5, 10, 11, 2, 37).DrawRing(ew));
    EXPECT_EQ(d.Bytes(), e.Bytes());
}

TYPED_TEST(BridgeShapes, InscribedCircleAndDirtyRect) {
    TypeParam inRect(16, 16);
    CCanvas direct(16, 16);
    ASSERT_TRUE(inRect.Target().FillEllipseInRect(0, 0, 9, 9, 200, 100, 50, 0));
    CPixelWriter writer(direct.Target(), kModeColour, 200, 100, 50, 0);
    // A 9 by 9 rectangle gives radius 9 / 2 = 4.5 and centre 4.5 + 0.5 = 5.0, so the centre of an
    // inscribed circle is not always at a .5.
    ASSERT_TRUE(Circle(direct.Target(), 5.0, 5.0, 4.5, 0).Fill(writer));
    EXPECT_EQ(inRect.Bytes(), direct.Bytes());
    TypeParam left(32, 32);
    // The disc would reach from x = -11 to 5; the dirty rectangle must be cut to the surface and
    // start at 0, not at a negative column.
    ASSERT_TRUE(left.Target().FillEllipse(-3, 10, 8, 8, 200, 100, 50, 0));
    const common::CRect dirty = left.Target().GetDirtyRect();
    EXPECT_EQ(dirty.position.x, 0);
    EXPECT_GT(dirty.size.width, 0);
    TypeParam colourOnly(16, 16, false);
    // On a surface made without alpha, an alpha-only fill reports success. The count reads the red
    // byte, so it shows that no colour was written in its place.
    EXPECT_TRUE(colourOnly.Target().FillEllipseToAlpha(8, 8, 5, 5, 200, 0));
    EXPECT_EQ(CountSet(colourOnly), 0);
}

TYPED_TEST(BridgeShapes, FailuresAndHugeShapes) {
    TypeParam canvas(16, 16);
    EXPECT_FALSE(canvas.Target().DrawEllipse(8, 8, 0, 0, 1, 1, 1, 1, 0));
    EXPECT_FALSE(canvas.Target().FillEllipse(8, 8, 5, -1, 1, 1, 1, 0));
    // An arc of this radius is refused, while the fills at the end of the test accept twice that.
    // The limit belongs to the arc's outline, not to round shapes in general.
    EXPECT_FALSE(canvas.Target().DrawArcColour(8, 8, 100000000, 5, 0, 90, 1, 1, 1, 3, false, 0));
    // Angles at the ends of the int range stay defined.
    EXPECT_TRUE(canvas.Target().FillSector(8, 8, 5, 6, INT32_MAX, INT32_MAX, 1, 1, 1, INT32_MIN));
    EXPECT_TRUE(canvas.Target().DrawArcColour(8, 8, 5, 6, INT32_MAX, 10, 1, 1, 1, 3, true, INT32_MAX));
    // A target with no surface makes the operations return false, unlike a shape that merely
    // misses its surface.
    CSurfaceTarget empty;
    EXPECT_FALSE(empty.FillEllipse(8, 8, 5, 5, 1, 1, 1, 0));
    EXPECT_FALSE(empty.FillSector(8, 8, 5, 5, 0, 90, 1, 1, 1, 0));
    // Far larger than the surface: only what lands on it is visited.
    ASSERT_TRUE(canvas.Target().FillEllipse(0, 0, 200000000, 200000000, 9, 9, 9, 0));
    // Unequal radii send this one through the ellipse path, so both paths must limit their walk to
    // the surface. The circle has already set all 256 pixels, so what this call shows is that it
    // finishes and succeeds.
    ASSERT_TRUE(canvas.Target().FillEllipse(0, 0, 200000000, 100000000, 9, 9, 9, 0));
    EXPECT_EQ(CountSet(canvas), 16 * 16);
}

}  // namespace

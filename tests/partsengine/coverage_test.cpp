// Coverage model, pixel writers, span batch, dirty box, angle helpers and one-pixel lines.
#include "partsengine/construction/raster/coverage.h"

#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "partsengine/construction/raster/rastertarget.h"
#include "tests/partsengine/rastertestutil.h"

namespace {

using namespace partsengine;
using rastertest::CCanvas;
using rastertest::Pixel;

TEST(Coverage, SampleCountsScaleTo255) {
    EXPECT_EQ(DiscCoverage(0, 0, 100), 255);        // all 64 samples
    EXPECT_EQ(DiscCoverage(0, 0, 0), 3);            // only the sample at the grid corner
    EXPECT_EQ(RingCoverage(0, 0, 1e-9, 100), 251);  // all but that one
    EXPECT_EQ(DiscCoverage(5, 5, 1), 0);            // none
}

TEST(Coverage, BoundariesOfRingsCount) {
    // Samples at X = -1..-0.125, Y = 0: exactly on inner radius 1 (X = -1) and outer radius 1.
    EXPECT_EQ(RingCoverage(-1, 0, 1, 1), 255 * 1 / 64);
    // An elliptic ring with the sample (1, 0) on its inner ellipse counts it; a zero inner radius
    // in either axis means no hole at all.
    EXPECT_EQ(EllipseRingCoverage(1, 1, 1, 0, -1, 0, 1, 1), 3);
    EXPECT_EQ(EllipseRingCoverage(3, 3, 1, 0, -0.5, -0.5, 0, 2), 255);
    EXPECT_LT(EllipseRingCoverage(3, 3, 1, 0, -0.5, -0.5, 2, 2), 255);
}

// The elliptic kernels settle whole cells from their corners; every cell they settle must get
// the count that sampling it gives. Cells are drawn near the ellipse (where the shortcuts are
// tightest), on the walks' grid positions and anywhere, at turned and unturned angles.
TEST(Coverage, WholeCellShortcutsMatchEverySample) {
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const auto radius = [&] { return std::exp(unit(rng) * 8 - 2); };  // about 0.14 .. 400
    int settled = 0;
    for (int k = 0; k < 60000; ++k) {
        const double rx = radius();
        const double ry = k % 4 == 0 ? rx : radius();
        const double theta = k % 3 == 0 ? DegreesToRadians(static_cast<int32_t>(rng() % 360)) : unit(rng) * 7;
        const double c = std::cos(theta), s = std::sin(theta);
        const double phi = unit(rng) * 7;
        const double stretch = k % 2 ? 1 + (unit(rng) - 0.5) * 0.05 : unit(rng) * 1.5;
        double dx = (rx * std::cos(phi) * c + ry * std::sin(phi) * s) * stretch - unit(rng);
        double dy = (ry * std::sin(phi) * c - rx * std::cos(phi) * s) * stretch - unit(rng);
        if (k % 5 == 0) {
            dx = std::round(dx) - 0.5 * (k % 10 == 0);
            dy = std::round(dy);
        }
        const int32_t disc = EllipseDiscSamples(c, s, dx, dy, rx, ry);
        ASSERT_EQ(EllipseDiscCoverage(c, s, dx, dy, rx, ry), disc)
            << rx << " " << ry << " " << theta << " " << dx << " " << dy;
        settled += disc == 0 || disc == 255;
        const double irx = k % 7 == 0 ? 0.0 : rx * unit(rng);
        const double iry = k % 7 == 0 ? 0.0 : ry * unit(rng);
        ASSERT_EQ(EllipseRingCoverage(rx, ry, c, s, dx, dy, irx, iry),
                  EllipseRingSamples(rx, ry, c, s, dx, dy, irx, iry))
            << rx << " " << ry << " " << theta << " " << dx << " " << dy << " " << irx << " " << iry;
    }
    EXPECT_GT(settled, 10000);  // the draws reach the shortcuts, not only mixed cells
    // Sizes outside the range the shortcuts were worked out for go straight to the samples.
    EXPECT_EQ(EllipseDiscCoverage(1, 0, 0, 0, 1e-120, 1), EllipseDiscSamples(1, 0, 0, 0, 1e-120, 1));
    EXPECT_EQ(EllipseDiscCoverage(1, 0, 1e200, 0, 1, 1), 0);
    EXPECT_EQ(EllipseDiscCoverage(1, 0, NAN, 0, 1, 1), EllipseDiscSamples(1, 0, NAN, 0, 1, 1));
}

// The disc rows settle whole stretches of a row from the ellipse's extent across it; every cell
// of the walks' grid must get the count that sampling it gives, for round, flat and thin
// ellipses at any angle, whole and half radii, and grid rows through the ellipse's top and bottom.
TEST(Coverage, DiscRowStretchesMatchEverySample) {
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int k = 0; k < 300; ++k) {
        const auto radius = [&] { return 0.5 * static_cast<double>(1 + rng() % (k % 3 == 0 ? 300 : 60)); };
        const double rx = radius();
        const double ry = k % 5 == 0 ? 0.5 * static_cast<double>(1 + rng() % 4) : k % 4 == 0 ? rx : radius();
        const double theta = k % 2 ? DegreesToRadians(static_cast<int32_t>(rng() % 360)) : unit(rng) * 7;
        const double c = std::cos(theta), s = std::sin(theta);
        CEllipseDiscRows rows(c, s, rx, ry);
        const double m = std::max(rx, ry);
        const auto n = static_cast<int64_t>(std::trunc(2 * m));
        // Every row, but only some of the cells of the larger ellipses.
        const int64_t step = n > 100 ? 11 : n > 40 ? 3 : 1;
        for (int64_t j = 0; j < n; ++j) {
            const double dy = static_cast<double>(j) - m;
            rows.SetRow(dy);
            for (int64_t i = (j * 3) % step; i < n; i += step) {
                const double dx = static_cast<double>(i) - m;
                const int32_t want = EllipseDiscSamples(c, s, dx, dy, rx, ry);
                ASSERT_EQ(rows.Coverage(dx, dy), want) << rx << " " << ry << " " << theta << " " << dx << " " << dy;
            }
        }
    }
    // Outside the sizes the margins were worked out for, every cell goes to the kernel.
    CEllipseDiscRows tiny(1, 0, 1e-3, 1);
    tiny.SetRow(-1);
    EXPECT_EQ(tiny.Coverage(-1, -1), EllipseDiscSamples(1, 0, -1, -1, 1e-3, 1));
}

TEST(SpanBatch, AddCoverageClampsAndKeepsTheMaximum) {
    CSpanBatch batch;
    ASSERT_TRUE(batch.Init(10, 10));
    EXPECT_TRUE(batch.AddCoverage(1, 1, 300));
    EXPECT_EQ(batch.At(1, 1), 255);
    EXPECT_TRUE(batch.AddCoverage(2, 2, -5));
    EXPECT_EQ(batch.At(2, 2), 0);  // touched
    EXPECT_EQ(batch.At(3, 3), -1);
    CSpanBatch one;
    ASSERT_TRUE(one.Init(10, 10));
    EXPECT_TRUE(one.AddCoverage(4, 5, 100));
    EXPECT_TRUE(one.AddCoverage(4, 5, 80));
    EXPECT_EQ(one.At(4, 5), 100);
    EXPECT_EQ(one.Box().left, 4);
    EXPECT_EQ(one.Box().right, 4);
    EXPECT_EQ(one.Box().top, 5);
    EXPECT_EQ(one.Box().bottom, 5);
    EXPECT_FALSE(one.AddCoverage(10, 0, 50));
    EXPECT_FALSE(one.AddCoverage(-1, 0, 50));
    EXPECT_FALSE(batch.Init(0, 5));
    EXPECT_FALSE(batch.IsPrepared());
}

// A thread's batches share their coverage planes: whatever one batch touched, the next batch
// on this thread, of any size, starts with every pixel untouched.
TEST(SpanBatch, ABatchStartsUntouchedAfterAnotherOnTheSameThread) {
    const auto expectUntouched = [](const CSpanBatch& b) {
        for (int32_t y = 0; y < b.Height(); ++y)
            for (int32_t x = 0; x < b.Width(); ++x)
                if (b.At(x, y) != -1) {
                    ADD_FAILURE() << "pixel " << x << "," << y << " holds " << b.At(x, y);
                    return;
                }
    };
    const int32_t sizes[][2] = {{30, 20}, {20, 30}, {45, 41}, {7, 3}, {30, 20}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size[0] << " x " << size[1]);
        CSpanBatch batch;
        ASSERT_TRUE(batch.Init(size[0], size[1]));
        expectUntouched(batch);
        // Corners, a span past both sides, a touched 0 and one stray pixel in the middle.
        batch.AddCoverage(0, 0, 10);
        batch.AddCoverage(size[0] - 1, size[1] - 1, 255);
        batch.AddCoverageSpan(-5, size[1] / 2, size[0] + 10, 77);
        batch.AddCoverage(size[0] / 3, 1, 0);
        batch.AddCoverage(size[0] / 2, size[1] - 2, 3);
        batch.Clear();
        EXPECT_FALSE(batch.IsPrepared());
    }
    CSpanBatch last;
    ASSERT_TRUE(last.Init(50, 50));
    expectUntouched(last);
}

TEST(SpanBatch, FlushWritesTouchedPixelsByMode) {
    struct Case {
        const char* name;
        bool alphaMap;
        int32_t mode;
        Pixel expect;
        bool result;
    };
    // Coverage 255 at (1, 1), 0 (touched) at (2, 1); colour (300, -4, 128), alpha 200.
    const Case cases[] = {
        {"colour", true, kModeColour, {255, 0, 128, 9}, true},
        {"alpha", true, kModeAlpha, {7, 7, 7, 200}, true},
        {"alpha on colour-only", false, kModeAlpha, {7, 7, 7, 9}, true},
        {"colour and alpha", true, kModeColourAlpha, {255, 0, 128, 200}, true},
        {"colour and alpha on colour-only", false, kModeColourAlpha, {255, 0, 128, 9}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCanvas canvas(4, 3, c.alphaMap, 7, 9);
        CSpanBatch& batch = canvas.Target().SpanBatch();
        ASSERT_TRUE(canvas.Target().PrepareSpanBatch());
        batch.AddCoverage(1, 1, 255);
        batch.AddCoverage(2, 1, 0);
        EXPECT_EQ(canvas.Target().FlushSpanBatch(c.mode, 300, -4, 128, 200), c.result);
        EXPECT_EQ(canvas.At(1, 1), c.expect);
        EXPECT_EQ(canvas.At(0, 0), (Pixel{7, 7, 7, 9}));  // untouched
        if (c.mode == kModeColour) {
            EXPECT_EQ(canvas.At(2, 1), (Pixel{0, 0, 0, 9}));
        }
    }
}

TEST(SpanBatch, FlushWithoutBatchFailsAndReleasesTheSurface) {
    auto surface = rastertest::MakeSurface(4, 4);
    const int32_t before = rastertest::RefCount(surface.get());
    CSpanBatch batch;
    EXPECT_FALSE(batch.FlushColour(1, 2, 3, common::CInterfacePtr<ISurface>(surface.get(), true)));
    EXPECT_FALSE(batch.FlushAlpha(1, common::CInterfacePtr<ISurface>(surface.get(), true)));
    EXPECT_EQ(rastertest::RefCount(surface.get()), before);
    ASSERT_TRUE(batch.Init(4, 4));
    EXPECT_FALSE(batch.FlushColour(1, 2, 3, common::CInterfacePtr<ISurface>()));
    EXPECT_TRUE(batch.FlushColour(1, 2, 3, common::CInterfacePtr<ISurface>(surface.get(), true)));
    EXPECT_EQ(rastertest::RefCount(surface.get()), before);
    CCanvas canvas(4, 4);
    EXPECT_FALSE(canvas.Target().FlushSpanBatch(kModeColour, 1, 2, 3, 4));  // never prepared
    ASSERT_TRUE(canvas.Target().PrepareSpanBatch());
    EXPECT_FALSE(canvas.Target().FlushSpanBatch(5, 1, 2, 3, 4));
}

TEST(DirtyBox, ClippedRect) {
    struct Case {
        CDirtyBox box;
        int32_t w, h;
        common::CRect expect;
    };
    const Case cases[] = {
        {{-5, -5, 3, 2}, 10, 10, {0, 0, 4, 3}},
        {{12, 0, 20, 5}, 10, 10, {0, 0, 0, 0}},
        {{2, 3, 4, 5}, 10, 10, {2, 3, 3, 3}},
        {{2, 3, 40, 50}, 10, 10, {2, 3, 8, 7}},
        {{}, 10, 10, {0, 0, 0, 0}},
        {{0, 0, 3, 3}, 0, 10, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.box.GetClippedRect(c.w, c.h), c.expect);
}

TEST(Angles, NormaliseAndConvert) {
    EXPECT_EQ(NormaliseDegrees(-1), 359);
    EXPECT_EQ(NormaliseDegrees(360), 0);
    EXPECT_EQ(NormaliseDegrees(-721), 359);
    EXPECT_EQ(NormaliseDegrees(-360), 0);
    EXPECT_EQ(NormaliseDegrees(725), 5);
    EXPECT_EQ(NormaliseDegrees(INT32_MIN), ((INT32_MIN % 360) + 360) % 360);
    EXPECT_EQ(DegreesToAngleUnits(350), 63715);
    EXPECT_EQ(DegreesToAngleUnits(370), 1820);
    EXPECT_EQ(DegreesToAngleUnits(0), 0);
    EXPECT_EQ(AngleBetweenPoints(10, 0, 0, 0), 0);
    EXPECT_EQ(AngleBetweenPoints(0, 10, 0, 0), 90);  // +y is clockwise on screen
    EXPECT_EQ(AngleBetweenPoints(0, -10, 0, 0), 270);
    EXPECT_NEAR(PointAngleUnits(0, 10, 0, 0), 16384, 1e-6);
    EXPECT_NEAR(PointAngleUnits(10, -1e-12, 0, 0), 65536, 1e-3);  // just below a full turn
}

TEST(PixelWrites, ClampBoundsAndDirtyBox) {
    CCanvas canvas(8, 4);
    CSurfaceTarget& t = canvas.Target();
    EXPECT_FALSE(t.PutPixelColour(-1, 0, 1, 2, 3));
    EXPECT_FALSE(t.PutPixelColour(8, 0, 1, 2, 3));
    EXPECT_FALSE(t.PutPixelColour(0, 4, 1, 2, 3));
    EXPECT_EQ(t.GetDirtyRect(), common::CRect());
    EXPECT_TRUE(t.PutPixelColour(0, 0, 300, -20, 40));
    EXPECT_EQ(canvas.At(0, 0), (Pixel{255, 0, 40, 0}));
    EXPECT_EQ(t.GetDirtyRect(), common::CRect(0, 0, 1, 1));
    EXPECT_TRUE(t.PutPixelColourAlpha(3, 2, 1, 2, 3, 999));
    EXPECT_EQ(canvas.At(3, 2), (Pixel{1, 2, 3, 255}));
    EXPECT_EQ(t.GetDirtyRect(), common::CRect(0, 0, 4, 3));

    CCanvas colourOnly(4, 4, false, 0, 77);
    EXPECT_TRUE(colourOnly.Target().PutPixelAlpha(1, 1, 200));
    EXPECT_EQ(colourOnly.At(1, 1).a, 77);
    EXPECT_EQ(colourOnly.Target().GetDirtyRect(), common::CRect());
    EXPECT_TRUE(colourOnly.Target().PutPixelColourAlpha(1, 1, 5, 6, 7, 200));
    EXPECT_EQ(colourOnly.At(1, 1), (Pixel{5, 6, 7, 77}));

    CSurfaceTarget empty;
    EXPECT_FALSE(empty.PutPixelColour(0, 0, 1, 2, 3));
    EXPECT_FALSE(empty.DrawThinLineColour(0, 0, 3, 3, 1, 2, 3));
    int32_t x0 = 0, y0 = 0, x1 = 1, y1 = 1;
    EXPECT_EQ(empty.ClipLine(x0, y0, x1, y1), -1);
}

TEST(PixelWriter, ScalesByModeAndCoverage) {
    struct Case {
        int32_t mode;
        int32_t coverage;
        Pixel expect;
    };
    const Case cases[] = {
        {kModeColour, 128, {100, 50, 0, 9}},  // edges darken toward black, nothing blended
        {kModeColour, 255, {200, 100, 0, 9}},
        {kModeAlpha, 128, {7, 7, 7, 90}},
        {kModeColourAlpha, 128, {200, 100, 0, 90}},
    };
    for (const Case& c : cases) {
        CCanvas canvas(3, 3, true, 7, 9);
        CPixelWriter writer(canvas.Target(), c.mode, 200, 100, 0, 180);
        writer(1, 1, c.coverage);
        writer(-1, 1, c.coverage);
        writer(3, 1, c.coverage);
        EXPECT_EQ(canvas.At(1, 1), c.expect) << c.mode;
        EXPECT_EQ(canvas.Target().GetDirtyRect(), common::CRect(1, 1, 1, 1));
    }
}

TEST(ThinLines, EightEightStepping) {
    CCanvas canvas(16, 8);
    ASSERT_TRUE(canvas.Target().DrawThinLineColour(0, 0, 10, 3, 9, 9, 9));
    for (int32_t x = 0; x <= 10; ++x) {
        const int32_t y = (x * 76) >> 8;
        for (int32_t row = 0; row < 8; ++row) EXPECT_EQ(canvas.At(x, row).r, row == y ? 9 : 0) << x << "," << row;
    }
    EXPECT_EQ(canvas.At(10, 2).r, 9);
    EXPECT_EQ(canvas.At(11, 2).r, 0);
    EXPECT_EQ(canvas.Target().GetDirtyRect(), common::CRect());  // thin lines leave the box

    CCanvas dot(8, 8);
    ASSERT_TRUE(dot.Target().DrawThinLineColour(5, 5, 5, 5, 1, 2, 3));
    const auto bytes = dot.Bytes();
    int32_t set = 0;
    for (size_t i = 0; i < bytes.size(); i += 4) set += bytes[i] != 0;
    EXPECT_EQ(set, 1);
    EXPECT_EQ(dot.At(5, 5), (Pixel{1, 2, 3, 0}));
}

TEST(ThinLines, ClippingAndAlpha) {
    CCanvas canvas(10, 10);
    CSurfaceTarget& t = canvas.Target();
    EXPECT_TRUE(t.DrawThinLineColour(-20, 3, -5, 8, 1, 1, 1));  // wholly outside: nothing, true
    EXPECT_EQ(canvas.Bytes(), CCanvas(10, 10).Bytes());
    EXPECT_TRUE(t.DrawThinLineColour(-10, 5, 20, 5, 4, 4, 4));
    for (int32_t x = 0; x < 10; ++x) EXPECT_EQ(canvas.At(x, 5).r, 4);
    EXPECT_TRUE(t.DrawThinLineAlpha(2, -100000000, 2, 100000000, 99));  // far ends: no overflow
    for (int32_t y = 0; y < 10; ++y) EXPECT_EQ(canvas.At(2, y).a, 99);
    int32_t x0 = -10, y0 = 0, x1 = 10, y1 = 10;
    EXPECT_EQ(t.ClipLine(x0, y0, x1, y1), 1);
    EXPECT_EQ(x0, 0);
    EXPECT_EQ(y0, 5);
    EXPECT_EQ(x1, 8);  // moved along the segment in integer steps
    EXPECT_EQ(y1, 9);
    CCanvas colourOnly(4, 4, false);
    EXPECT_TRUE(colourOnly.Target().DrawThinLineAlpha(0, 0, 3, 3, 50));
    EXPECT_EQ(colourOnly.At(1, 1).a, 0);
}

TEST(GridWalk, StepsMatchARunningSum) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> start(-3000.0, 3000.0);
    for (int k = 0; k < 200; ++k) {
        double x = start(rng);
        if (k % 3 == 0) x = std::ldexp(std::floor(x * 1024), -10);  // coarse grains too
        const int64_t n = static_cast<int64_t>(rng() % 7000);
        double sum = x;
        for (int64_t i = 0; i < n; ++i) sum += 1.0;
        EXPECT_EQ(StepUnits(x, n), sum) << x << " " << n;
        // The clipped walk keeps exactly the positions of the full walk that land on 0..99.
        const double end = x + static_cast<double>(n);
        const CGridRun run = ClipGridWalk(x, end, 100);
        std::vector<double> kept;
        for (double p = x; p <= end; p += 1.0) {
            const int32_t px = TruncToInt(p);
            if (px >= 0 && px < 100) kept.push_back(p);
        }
        ASSERT_EQ(run.count, static_cast<int64_t>(kept.size()));
        if (!kept.empty()) {
            EXPECT_EQ(run.first, kept.front());
        }
    }
    // A walk far to the left skips straight to the surface: its first position there lies in
    // (-1, 0) (truncated to pixel 0), and 65 positions land on 0..63.
    const CGridRun far = ClipGridWalk(-1.0e9 + 0.3, 5.0e8, 64);
    EXPECT_EQ(far.count, 65);
    EXPECT_GT(far.first, -1.0);
    EXPECT_LT(far.first, 0.0);
    EXPECT_EQ(far.first, StepUnits(-1.0e9 + 0.3, 999999999));
}

}  // namespace

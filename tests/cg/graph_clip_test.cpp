// Rectangles that reach outside their surfaces only touch the part inside both, with the
// same pixels an in-range call would give; the exact-size test surfaces let the sanitizer
// see any stray access.
#include <climits>
#include <functional>

#include <gtest/gtest.h>

#include "tests/cg/graphtestutil.h"

namespace {

using namespace graphtest;
using G = graph::CGraphImplement;
using PairOp = std::function<void(G*, ISurface*, int32_t, int32_t, ISurface*, int32_t, int32_t, int32_t, int32_t)>;

// Gives the two-surface operations one call shape, so the clipping and overlap tests can run the
// same loops over all of them.
struct NamedOp {
    const char* name;
    PairOp run;
    // Set where the operation flips columns or rows, so the test can work out which source pixel a
    // destination pixel takes.
    bool mirrorX = false, mirrorY = false;
};

// The mirror flags of an entry must match what its operation does, because the clipping test
// derives the expected source pixel from them. The fixed rate and colour are used on both sides of
// each comparison.
std::vector<NamedOp> PairOps() {
    using S = ISurface*;
    using I = int32_t;
    return {
        {"CopyColour",
         [](G* g, S d, I dx, I dy, S s, I sx, I sy, I w, I h) { g->CopyColour(d, dx, dy, s, sx, sy, w, h); }},
        {"CopyAlpha",
         [](G* g, S d, I dx, I dy, S s, I sx, I sy, I w, I h) { g->CopyAlpha(d, dx, dy, s, sx, sy, w, h); }},
        {"BlendRate",
         [](G* g, S d, I dx, I dy, S s, I sx, I sy, I w, I h) { g->BlendRate(d, dx, dy, s, sx, sy, w, h, 90); }},
        {"AddSaturate",
         [](G* g, S d, I dx, I dy, S s, I sx, I sy, I w, I h) { g->AddSaturate(d, dx, dy, s, sx, sy, w, h); }},
        {"BlendAlpha",
         [](G* g, S d, I dx, I dy, S s, I sx, I sy, I w, I h) { g->BlendAlpha(d, dx, dy, s, sx, sy, w, h); }},
        {"FillColourThroughAlpha", [](G* g, S d, I dx, I dy, S s, I sx, I sy, I w,
                                      I h) { g->FillColourThroughAlpha(d, dx, dy, s, sx, sy, w, h, 1, 2, 3); }},
        {"BlendAlphaMax",
         [](G* g, S d, I dx, I dy, S s, I sx, I sy, I w, I h) { g->BlendAlphaMax(d, dx, dy, s, sx, sy, w, h); }},
        {"Multiply", [](G* g, S d, I dx, I dy, S s, I sx, I sy, I w, I h) { g->Multiply(d, dx, dy, s, sx, sy, w, h); }},
        {"CopyRect", [](G* g, S d, I dx, I dy, S s, I sx, I sy, I w, I h) { g->CopyRect(d, dx, dy, s, sx, sy, w, h); }},
        {"CopyAlphaRect",
         [](G* g, S d, I dx, I dy, S s, I sx, I sy, I w, I h) { g->CopyAlphaRect(d, dx, dy, s, sx, sy, w, h); }},
        {"CopyMirrorXColour",
         [](G* g, S d, I dx, I dy, S s, I sx, I sy, I w, I h) { g->CopyMirrorXColour(d, dx, dy, s, sx, sy, w, h); },
         true, false},
        {"CopyMirrorYColour",
         [](G* g, S d, I dx, I dy, S s, I sx, I sy, I w, I h) { g->CopyMirrorYColour(d, dx, dy, s, sx, sy, w, h); },
         false, true},
        {"CopyMirrorXAlpha",
         [](G* g, S d, I dx, I dy, S s, I sx, I sy, I w, I h) { g->CopyMirrorXAlpha(d, dx, dy, s, sx, sy, w, h); },
         true, false},
        {"CopyMirrorYAlpha",
         [](G* g, S d, I dx, I dy, S s, I sx, I sy, I w, I h) { g->CopyMirrorYAlpha(d, dx, dy, s, sx, sy, w, h); },
         false, true},
    };
}

struct Rect {
    // Destination corner, source corner and shared size. The scaled test reads just dx, dy, w and
    // h.
    int32_t dx, dy, sx, sy, w, h;
};

// Chosen against a 7 x 4 source and a 6 x 5 destination. The huge entries make a corner plus a
// size overflow 32 bits: 2147483000 + 2147483647 is far above INT32_MAX, so clipping by adding in
// int32_t would go wrong. The last entry has a negative width and must draw nothing.
const Rect kRects[] = {
    {-2, 0, 0, 0, 4, 2},     // left of the destination
    {3, 3, 0, 0, 10, 10},    // past both surfaces' ends
    {0, 0, -3, -1, 5, 3},    // before the source
    {1, 1, 5, 2, 4, 4},      // past the source's end
    {-1, -1, -1, -1, 9, 9},  // around both
    {6, 0, 0, 0, 3, 3},      // wholly right of the destination
    {0, 0, 0, 4, 3, 3},      // wholly below the source
    {-10, 0, 0, 0, 5, 2},    // wholly left
    {0, 0, 0, 0, INT32_MAX, INT32_MAX},
    {INT32_MIN, INT32_MIN, 0, 0, INT32_MAX, INT32_MAX},
    {-2147483000, 0, 2147483000, 0, 2147483647, 2},
    {0, 0, 0, 0, -3, 2},
};

// Each op with an outside-reaching rectangle equals the same op applied one in-range
// pixel at a time, on exactly the pixels whose destination and source both exist.
TEST(GraphClip, PairOperationsMatchPixelwiseInRange) {
    std::mt19937 rng(42);
    Graph g = MakeGraph();
    for (const NamedOp& op : PairOps()) {
        for (const Rect& r : kRects) {
            for (bool dstAlpha : {true, false}) {
                SCOPED_TRACE(testing::Message() << op.name << " rect " << r.dx << "," << r.dy << " " << r.sx << ","
                                                << r.sy << " " << r.w << "x" << r.h << " dstAlpha=" << dstAlpha);
                Surface src = MakeRandom(7, 4, true, rng);
                Surface got = MakeRandom(6, 5, dstAlpha, rng);
                Surface want = Clone(got.get(), dstAlpha);
                op.run(g.get(), got.get(), r.dx, r.dy, src.get(), r.sx, r.sy, r.w, r.h);
                for (int64_t j = 0; j < std::min<int64_t>(r.h, 64); ++j)
                    for (int64_t i = 0; i < std::min<int64_t>(r.w, 64); ++i) {
                        // Near-huge rectangles: only the first pixels can be inside.
                        int64_t x = int64_t{r.dx} + i, y = int64_t{r.dy} + j;
                        // A mirrored operation reads from the far end of the unclipped rectangle:
                        // with sx 0, w 4 and dx -2, step i = 2 lands on destination column 0 and
                        // takes source column 0 + 4 - 1 - 2 = 1. Clipping on the left therefore
                        // trims the source on the right. 64-bit sums keep the huge entries from
                        // overflowing.
                        int64_t u = op.mirrorX ? int64_t{r.sx} + r.w - 1 - i : int64_t{r.sx} + i;
                        int64_t v = op.mirrorY ? int64_t{r.sy} + r.h - 1 - j : int64_t{r.sy} + j;
                        if (x < 0 || y < 0 || x >= 6 || y >= 5 || u < 0 || v < 0 || u >= 7 || v >= 4) continue;
                        op.run(g.get(), want.get(), int32_t(x), int32_t(y), src.get(), int32_t(u), int32_t(v), 1, 1);
                    }
                ASSERT_EQ(got->Bytes(), want->Bytes());
            }
        }
    }
}

// Each fill runs twice from the same start, once with the full rectangle and once with the part
// worked out by hand.
TEST(GraphClip, FillsMatchClippedRectangle) {
    struct Fill {
        int32_t x, y, w, h;
        int32_t cx, cy, cw, ch;  // the part inside a 6 x 5 surface
    };
    // For example -2, -1 with size 4 x 3 covers columns -2 to 1 and rows -1 to 1, which leaves 2 x
    // 2 at the origin. INT32_MIN + INT32_MAX is -1, so the last rectangle ends before the surface
    // begins and its visible size is 0.
    const Fill fills[] = {{-2, -1, 4, 3, 0, 0, 2, 2},
                          {4, 3, 10, 10, 4, 3, 2, 2},
                          {-5, 0, 3, 3, 0, 0, 0, 0},
                          {0, 0, INT32_MAX, INT32_MAX, 0, 0, 6, 5},
                          {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 0, 0, 0, 0}};
    using Op = std::function<void(G*, ISurface*, int32_t, int32_t, int32_t, int32_t)>;
    const Op ops[] = {
        [](G* g, ISurface* d, int32_t x, int32_t y, int32_t w, int32_t h) { g->FillRect(d, x, y, w, h, 1, 2, 3); },
        [](G* g, ISurface* d, int32_t x, int32_t y, int32_t w, int32_t h) { g->FillAlpha(d, x, y, w, h, 4); },
        [](G* g, ISurface* d, int32_t x, int32_t y, int32_t w, int32_t h) {
            g->FillRectBlendRate(d, x, y, w, h, 1, 2, 3, 100);
        },
        [](G* g, ISurface* d, int32_t x, int32_t y, int32_t w, int32_t h) {
            g->FillRectAlpha(d, x, y, w, h, 1, 2, 3, 4);
        },
    };
    std::mt19937 rng(3);
    Graph g = MakeGraph();
    for (const Op& op : ops)
        for (const Fill& f : fills) {
            SCOPED_TRACE(testing::Message() << f.x << "," << f.y << " " << f.w << "x" << f.h);
            Surface got = MakeRandom(6, 5, true, rng);
            Surface want = Clone(got.get(), true);
            op(g.get(), got.get(), f.x, f.y, f.w, f.h);
            op(g.get(), want.get(), f.cx, f.cy, f.cw, f.ch);
            ASSERT_EQ(got->Bytes(), want->Bytes());
        }
}

// Scaled copies map the whole rectangle first and then draw only the destination pixels
// that exist: the visible part equals the same call on a larger destination.
TEST(GraphClip, ScaledCopiesDrawTheVisiblePart) {
    using S = ISurface*;
    using Op = std::function<void(G*, S, int32_t, int32_t, int32_t, int32_t, S)>;
    // Each entry fixes its own source rectangle. The exact entry also ignores w and h: it draws 7
    // x 4 as 14 x 8, a factor of two in both directions, wherever the corner lies.
    const std::pair<const char*, Op> ops[] = {
        {"CopyStretch", [](G* g, S d, int32_t x, int32_t y, int32_t w, int32_t h,
                           S s) { g->CopyStretch(d, x, y, w, h, s, 0.5f, 1, 5, 3); }},
        {"CopyStretch exact", [](G* g, S d, int32_t x, int32_t y, int32_t w, int32_t h,
                                 S s) { g->CopyStretch(d, x, y, 14, 8, s, 0, 0, 7, 4); }},
        {"CopyStretchColour", [](G* g, S d, int32_t x, int32_t y, int32_t w, int32_t h,
                                 S s) { g->CopyStretchColour(d, x, y, w, h, s, 1, 0, 6, 4); }},
        {"CopyShrinkAverage", [](G* g, S d, int32_t x, int32_t y, int32_t w, int32_t h,
                                 S s) { g->CopyShrinkAverage(d, x, y, w, h, s, 1, 1, 5, 3); }},
        {"CopyShrinkAverageAlpha", [](G* g, S d, int32_t x, int32_t y, int32_t w, int32_t h,
                                      S s) { g->CopyShrinkAverageAlpha(d, x, y, w, h, s, 0, 0, 7, 4); }},
        {"CopyStretchBilinear",
         [](G* g, S d, int32_t x, int32_t y, int32_t w, int32_t h, S s) {
             g->CopyStretchBilinear(d, float(x), float(y), float(w), float(h), s, 0.25f, 0.5f, 6, 3);
         }},
    };
    const Rect rects[] = {{-3, -2, 0, 0, 9, 7}, {4, 3, 0, 0, 8, 8}, {-8, 1, 0, 0, 3, 3}, {2, 2, 0, 0, 3, 2}};
    // Margin around the visible area of the larger surface, wide enough for each shifted rectangle
    // to land inside: the smallest corner is -8 + 20 = 12, and the furthest column end is 4 + 20 +
    // 14 = 38 of 46.
    constexpr int32_t M = 20;
    std::mt19937 rng(11);
    Graph g = MakeGraph();
    for (const auto& [name, op] : ops)
        for (const Rect& r : rects) {
            SCOPED_TRACE(testing::Message() << name << " at " << r.dx << "," << r.dy << " " << r.w << "x" << r.h);
            Surface src = MakeRandom(7, 4, true, rng);
            Surface small = MakeRandom(6, 5, true, rng);
            Surface big = Make(6 + 2 * M, 5 + 2 * M);
            // Copies the starting pixels into the middle of the larger surface, 24 bytes being 6
            // pixels of 4, so that areas the operation leaves untouched also compare equal.
            for (int y = 0; y < 5; ++y) std::memcpy(big->GetPixelAddress(M, M + y), small->GetPixelAddress(0, y), 24);
            op(g.get(), small.get(), r.dx, r.dy, r.w, r.h, src.get());
            // Nothing is clipped here, so the scale comes from the whole rectangle. Had the small
            // call worked out its scale from the visible part, the rows would differ.
            op(g.get(), big.get(), r.dx + M, r.dy + M, r.w, r.h, src.get());
            for (int y = 0; y < 5; ++y)
                ASSERT_EQ(0, std::memcmp(big->GetPixelAddress(M, M + y), small->GetPixelAddress(0, y), 24))
                    << "row " << y;
        }
}

// Sources reaching outside are held at the source's edges; nothing is read outside it.
TEST(GraphClip, ScaledSourcesOutsideStayInside) {
    std::mt19937 rng(12);
    Graph g = MakeGraph();
    Surface src = MakeRandom(3, 2, true, rng);
    Surface d = Make(5, 4);
    const float origins[][2] = {{-4, -3}, {2.5f, 1.5f}, {10, 10}, {-1e9f, 1e9f}};
    for (const auto& o : origins) {
        // No results are compared in this loop; it relies on the exact-size surfaces to expose a
        // read outside the source.
        g->CopyStretch(d.get(), 0, 0, 5, 4, src.get(), o[0], o[1], 7, 9);
        g->CopyStretchColour(d.get(), 0, 0, 5, 4, src.get(), o[0], o[1], 1, 1);
        g->CopyStretchBilinear(d.get(), 0, 0, 5, 4, src.get(), o[0], o[1], 6, 5);
        g->CopyShrinkAverage(d.get(), 0, 0, 5, 4, src.get(), int32_t(o[0]), int32_t(o[1]), 4, 4);
    }
    // Corner pixel of a source far below and right of the surface: its last pixel.
    g->CopyStretch(d.get(), 0, 0, 1, 1, src.get(), 50, 50, 1, 1);
    EXPECT_EQ(Get(d.get(), 0, 0), Get(src.get(), 2, 1));
    // Sizes and positions no surface has are ignored.
    const float bad[] = {NAN, INFINITY, -INFINITY, 1e30f};
    // None of these fits an int32_t, and converting such a float is undefined in C++, so the calls
    // have to turn them away before any conversion.
    for (float b : bad) {
        g->CopyStretch(d.get(), 0, 0, 5, 4, src.get(), b, 0, 3, 2);
        g->CopyStretchBilinear(d.get(), b, 0, 5, 4, src.get(), 0, 0, 3, 2);
        g->CopyStretchBilinear(d.get(), 0, 0, 5, 4, src.get(), 0, 0, b, 2);
    }
}

// A blurred pixel depends on its neighbours, so the result cannot be built one pixel at a time as
// for the other operations; the whole call is compared with one whose rectangle is already cut.
TEST(GraphClip, BlurUsesTheClippedRectangle) {
    std::mt19937 rng(13);
    Graph g = MakeGraph();
    for (bool horizontal : {true, false}) {
        Surface src = MakeRandom(7, 6, true, rng);
        Surface got = MakeRandom(6, 5, true, rng);
        Surface want = Clone(got.get(), true);
        auto blur = [&](ISurface* d, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t w, int32_t h) {
            if (horizontal)
                g->BlurX(d, dx, dy, src.get(), sx, sy, w, h, 2);
            else
                g->BlurY(d, dx, dy, src.get(), sx, sy, w, h, 2);
        };
        blur(got.get(), -2, -1, 0, 0, 12, 12);
        // Cutting 2 columns and 1 row from the destination's left and top moves the source corner
        // to 2, 1. The destination has room for 6 x 5, while the source has 7 - 2 = 5 columns
        // left, so its right edge limits both calls.
        blur(want.get(), 0, 0, 2, 1, 6, 5);
        EXPECT_EQ(got->Bytes(), want->Bytes());
    }
}

// Surfaces of 8 bits per pixel and null surfaces are tried as source and as destination; the calls
// must return without writing.
TEST(GraphClip, UnusableSurfacesAreLeftAlone) {
    Graph g = MakeGraph();
    Surface ok = Make(4, 4);
    Surface eightBit(new CExactSurface(4, 4, true, 8));
    // A value other than zero, so a stray write of zeros from ok would show too.
    for (uint8_t& b : eightBit->Bytes()) b = 9;
    const std::vector<uint8_t> before = eightBit->Bytes();
    g->CopyRect(eightBit.get(), 0, 0, ok.get(), 0, 0, 4, 4);
    g->BlendAlpha(ok.get(), 0, 0, eightBit.get(), 0, 0, 4, 4);
    g->FillRectAlpha(eightBit.get(), 0, 0, 4, 4, 1, 2, 3, 4);
    g->CopyStretch(eightBit.get(), 0, 0, 4, 4, ok.get(), 0, 0, 4, 4);
    g->BlurX(eightBit.get(), 0, 0, ok.get(), 0, 0, 4, 4, 1);
    EXPECT_EQ(eightBit->Bytes(), before);
    EXPECT_EQ(ok->Bytes(), std::vector<uint8_t>(64, 0));
    g->CopyRect(nullptr, 0, 0, ok.get(), 0, 0, 4, 4);
    g->CopyRect(ok.get(), 0, 0, nullptr, 0, 0, 4, 4);
    g->FillRect(nullptr, 0, 0, 1, 1, 1, 1, 1);
    g->CopyStretchBilinear(ok.get(), 0, 0, 4, 4, nullptr, 0, 0, 4, 4);
}

// Overlapping areas of one surface read the pixels as they were before the call.
TEST(GraphClip, OverlappingAreasOfOneSurface) {
    std::mt19937 rng(21);
    Graph g = MakeGraph();
    // Down and right, up and left, right, and down, all within 6 x 5 so that clipping plays no
    // part. A plain copy could pick its direction to suit the shift, but a mirrored one can
    // overwrite pixels it still needs whichever end it starts from.
    const Rect shifts[] = {{1, 1, 0, 0, 5, 4}, {0, 0, 1, 1, 5, 4}, {2, 0, 0, 0, 4, 5}, {0, 1, 0, 0, 6, 4}};
    for (const NamedOp& op : PairOps())
        for (const Rect& r : shifts) {
            SCOPED_TRACE(testing::Message()
                         << op.name << " " << r.dx << "," << r.dy << " from " << r.sx << "," << r.sy);
            Surface got = MakeRandom(6, 5, true, rng);
            Surface want = Clone(got.get(), true);
            // Never written to, so the second call reads the pixels as they were at the start,
            // free of overlap.
            Surface snapshot = Clone(got.get(), true);
            op.run(g.get(), got.get(), r.dx, r.dy, got.get(), r.sx, r.sy, r.w, r.h);
            op.run(g.get(), want.get(), r.dx, r.dy, snapshot.get(), r.sx, r.sy, r.w, r.h);
            ASSERT_EQ(got->Bytes(), want->Bytes());
        }
}

}  // namespace

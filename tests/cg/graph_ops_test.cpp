// The per-pixel, fill, mirror, scaled and blur operations on small surfaces.
#include <gtest/gtest.h>

#include "tests/cg/graphtestutil.h"

namespace {

using namespace graphtest;
using Px = std::vector<uint8_t>;

// Two-surface colour operations on one pixel pair.
TEST(GraphOps, PixelOperations) {
    struct Case {
        const char* name;
        void (*run)(graph::CGraphImplement*, ISurface*, ISurface*);
        Px dst, src, want;
    };
    // T[a][v] in the notes below is a * v / 255 with the fraction dropped. Each product is cut
    // before the sum: 128 * 200 / 255 = 100.4 gives 100 and 127 * 10 / 255 = 4.98 gives 4, so 104,
    // while one division of the whole sum would give 105. The two alphas differ in every row, so a
    // fourth byte taken from the wrong surface shows.
    const Case cases[] = {
        {"BlendRate 0 keeps dst",
         [](auto* g, auto* d, auto* s) { g->BlendRate(d, 0, 0, s, 0, 0, 1, 1, 0); },
         {10, 20, 30, 40},
         {200, 100, 50, 9},
         {10, 20, 30, 40}},
        {"BlendRate 255 copies colour",
         [](auto* g, auto* d, auto* s) { g->BlendRate(d, 0, 0, s, 0, 0, 1, 1, 255); },
         {10, 20, 30, 40},
         {200, 100, 50, 9},
         {200, 100, 50, 40}},
        {"BlendRate 128",  // T[128][200] + T[127][10] = 100 + 4
         [](auto* g, auto* d, auto* s) { g->BlendRate(d, 0, 0, s, 0, 0, 1, 1, 128); },
         {10, 10, 10, 40},
         {200, 200, 200, 9},
         {104, 104, 104, 40}},
        {"BlendRate clamps rate",
         [](auto* g, auto* d, auto* s) { g->BlendRate(d, 0, 0, s, 0, 0, 1, 1, 999); },
         {10, 20, 30, 40},
         {200, 100, 50, 9},
         {200, 100, 50, 40}},
        {"AddSaturate",
         [](auto* g, auto* d, auto* s) { g->AddSaturate(d, 0, 0, s, 0, 0, 1, 1); },
         {200, 20, 0, 40},
         {100, 30, 0, 200},
         {255, 50, 0, 40}},
        {"Multiply",  // T[128][255] = 128, T[255][7] = 7
         [](auto* g, auto* d, auto* s) { g->Multiply(d, 0, 0, s, 0, 0, 1, 1); },
         {255, 7, 0, 40},
         {128, 255, 99, 1},
         {128, 7, 0, 40}},
        {"FillColourThroughAlpha alpha 0",
         [](auto* g, auto* d, auto* s) { g->FillColourThroughAlpha(d, 0, 0, s, 0, 0, 1, 1, 1, 2, 3); },
         {10, 20, 30, 40},
         {0, 0, 0, 0},
         {10, 20, 30, 40}},
        {"FillColourThroughAlpha alpha 255",
         [](auto* g, auto* d, auto* s) { g->FillColourThroughAlpha(d, 0, 0, s, 0, 0, 1, 1, 1, 2, 3); },
         {10, 20, 30, 40},
         {0, 0, 0, 255},
         {1, 2, 3, 40}},
        {"FillColourThroughAlpha alpha 128",  // T[127][255] + T[128][0] = 127
         [](auto* g, auto* d, auto* s) { g->FillColourThroughAlpha(d, 0, 0, s, 0, 0, 1, 1, 0, 255, 255); },
         {255, 0, 255, 40},
         {0, 0, 0, 128},
         {127, 128, 255, 40}},
        {"BlendAlphaMax raises alpha",
         [](auto* g, auto* d, auto* s) { g->BlendAlphaMax(d, 0, 0, s, 0, 0, 1, 1); },
         {0, 0, 0, 10},
         {255, 255, 255, 255},
         {254, 254, 254, 255}},
        {"BlendAlphaMax never lowers alpha",
         [](auto* g, auto* d, auto* s) { g->BlendAlphaMax(d, 0, 0, s, 0, 0, 1, 1); },
         {0, 0, 0, 200},
         {255, 255, 255, 0},
         {0, 0, 0, 200}},
        {"CopyAlpha",
         [](auto* g, auto* d, auto* s) { g->CopyAlpha(d, 0, 0, s, 0, 0, 1, 1); },
         {1, 2, 3, 4},
         {5, 6, 7, 8},
         {1, 2, 3, 8}},
        {"CopyAlphaRect",
         [](auto* g, auto* d, auto* s) { g->CopyAlphaRect(d, 0, 0, s, 0, 0, 1, 1); },
         {1, 2, 3, 4},
         {5, 6, 7, 8},
         {1, 2, 3, 8}},
        {"CopyRect",
         [](auto* g, auto* d, auto* s) { g->CopyRect(d, 0, 0, s, 0, 0, 1, 1); },
         {1, 2, 3, 4},
         {5, 6, 7, 8},
         {5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Graph g = MakeGraph();
        Surface d = Make(1, 1), s = Make(1, 1);
        Set(d.get(), 0, 0, c.dst[0], c.dst[1], c.dst[2], c.dst[3]);
        Set(s.get(), 0, 0, c.src[0], c.src[1], c.src[2], c.src[3]);
        c.run(g.get(), d.get(), s.get());
        EXPECT_EQ(Get(d.get(), 0, 0), c.want);
    }
}

// What CopyColour and FillRect put in the fourth byte depends on the destination kind
// and the SIMD flag.
TEST(GraphOps, FourthByteBySimdAndKind) {
    struct Case {
        bool dstAlpha, simd;
        uint8_t copyA, fillA;
    };
    // The destination starts with alpha 4 and the source has 8. Three of the combinations keep the
    // 4; only a destination without alpha and with SIMD on expects the byte to be overwritten, by
    // the source's 8 in the copy and by 255 in the fill.
    const Case cases[] = {{true, true, 4, 4}, {true, false, 4, 4}, {false, true, 8, 255}, {false, false, 4, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "alpha=" << c.dstAlpha << " simd=" << c.simd);
        Graph g = MakeGraph();
        g->SetUseSIMD(c.simd);
        Surface d = Make(1, 1, c.dstAlpha), s = Make(1, 1);
        Set(d.get(), 0, 0, 1, 2, 3, 4);
        Set(s.get(), 0, 0, 5, 6, 7, 8);
        g->CopyColour(d.get(), 0, 0, s.get(), 0, 0, 1, 1);
        EXPECT_EQ(Get(d.get(), 0, 0), (Px{5, 6, 7, c.copyA}));
        // The copy may have left 8 in the fourth byte, so the pixel is put back to alpha 4 before
        // the fill is judged.
        Set(d.get(), 0, 0, 1, 2, 3, 4);
        g->FillRect(d.get(), 0, 0, 1, 1, 9, 10, 11);
        EXPECT_EQ(Get(d.get(), 0, 0), (Px{9, 10, 11, c.fillA}));
    }
}

TEST(GraphOps, Fills) {
    Graph g = MakeGraph();
    Surface d = Make(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) Set(d.get(), x, y, 100, 100, 100, 50);
    // Bytes() returns a reference, so this has to be a copy; bound as a reference it would be
    // compared with itself and pass whatever the fills did.
    const std::vector<uint8_t> before = d->Bytes();
    // Zero width and negative height both count as an empty area and must write nothing.
    g->FillRect(d.get(), 0, 0, 0, 2, 1, 2, 3);
    g->FillRect(d.get(), 0, 0, 3, -1, 1, 2, 3);
    g->FillRectAlpha(d.get(), 0, 0, 0, 2, 1, 2, 3, 4);
    EXPECT_EQ(d->Bytes(), before);

    // Position 1, 0 and size 2 x 1 cover columns 1 and 2 of row 0, so column 0 checks the left
    // edge and the 50 left in column 2 checks that alpha is kept.
    g->FillRect(d.get(), 1, 0, 2, 1, 1, 2, 3);
    EXPECT_EQ(Get(d.get(), 0, 0), (Px{100, 100, 100, 50}));
    EXPECT_EQ(Get(d.get(), 2, 0), (Px{1, 2, 3, 50}));
    // 300 is 256 + 44, so 44 is stored; in the same way -147 + 256 = 109 below. A clamp would give
    // 255 and 0.
    g->FillAlpha(d.get(), 0, 1, 1, 1, 300);  // the low 8 bits, not a clamp
    EXPECT_EQ(Get(d.get(), 0, 1), (Px{100, 100, 100, 44}));
    g->FillAlpha(d.get(), 0, 1, 1, 1, -147);
    EXPECT_EQ(Get(d.get(), 0, 1), (Px{100, 100, 100, 109}));
    g->FillRectAlpha(d.get(), 1, 1, 1, 1, 5, 6, 7, 8);
    EXPECT_EQ(Get(d.get(), 1, 1), (Px{5, 6, 7, 8}));
    // T[128][255] + T[127][100] = 128 + 49
    g->FillRectBlendRate(d.get(), 2, 1, 1, 1, 255, 0, 255, 128);
    // Green mixes 0 with the old 100, so only the second term, 49, remains; alpha stays 50.
    EXPECT_EQ(Get(d.get(), 2, 1), (Px{177, 49, 177, 50}));
}

TEST(GraphOps, Mirrors) {
    Graph g = MakeGraph();
    Surface s = Make(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            // The six values 0, 1, 2, 10, 11, 12 are all different, and alpha is 100 higher, so a
            // wrong row, column or channel cannot match by chance.
            auto v = static_cast<uint8_t>(10 * y + x);
            Set(s.get(), x, y, v, v, v, static_cast<uint8_t>(100 + v));
        }
    struct Case {
        const char* name;
        void (graph::CGraphImplement::*op)(ISurface*, int32_t, int32_t, ISurface*, int32_t, int32_t, int32_t, int32_t);
        bool x, alpha;
    };
    const Case cases[] = {
        {"X colour", &graph::CGraphImplement::CopyMirrorXColour, true, false},
        {"Y colour", &graph::CGraphImplement::CopyMirrorYColour, false, false},
        {"X alpha", &graph::CGraphImplement::CopyMirrorXAlpha, true, true},
        {"Y alpha", &graph::CGraphImplement::CopyMirrorYAlpha, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Surface d = Make(3, 2);
        ((*g).*c.op)(d.get(), 0, 0, s.get(), 0, 0, 3, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                // With 3 columns and 2 rows, column x comes from 2 - x or row y from 1 - y: for
                // the X mirror pixel (0, 1) takes the value 12 from (2, 1), for the Y mirror 0
                // from (0, 0).
                Px from = Get(s.get(), c.x ? 2 - x : x, c.x ? y : 1 - y);
                Px want = c.alpha ? Px{0, 0, 0, from[3]} : Px{from[0], from[1], from[2], 0};
                EXPECT_EQ(Get(d.get(), x, y), want) << x << "," << y;
            }
        // In place on the very same area: the mirror reads the old pixels.
        Surface inPlace = Clone(s.get(), true);
        ((*g).*c.op)(inPlace.get(), 0, 0, inPlace.get(), 0, 0, 3, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                // The surface s is not written here and serves as the record of the old pixels. An
                // X mirror that overwrote as it went would put 2 in column 0 of the first row and
                // then read that 2 back for column 2, where 0 is expected.
                Px from = Get(s.get(), c.x ? 2 - x : x, c.x ? y : 1 - y);
                Px old = Get(s.get(), x, y);
                Px want = c.alpha ? Px{old[0], old[1], old[2], from[3]} : Px{from[0], from[1], from[2], old[3]};
                EXPECT_EQ(Get(inPlace.get(), x, y), want) << x << "," << y;
            }
    }
}

TEST(GraphStretch, ExactIntegerEnlargement) {
    Graph g = MakeGraph();
    Surface s = Make(2, 2);
    Set(s.get(), 0, 0, 1, 1, 1, 1);
    Set(s.get(), 1, 0, 2, 2, 2, 2);
    Set(s.get(), 0, 1, 3, 3, 3, 3);
    Set(s.get(), 1, 1, 4, 4, 4, 4);
    Surface d = Make(8, 5);
    // The 2 x 2 source becomes 6 x 4 at position 1, 1: each pixel is repeated three times across
    // and twice down. Column 0, column 7 and row 0 lie outside and must stay zero.
    g->CopyStretch(d.get(), 1, 1, 6, 4, s.get(), 0.0f, 0.0f, 2.0f, 2.0f);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 8; ++x) {
            uint8_t want = 0;
            if (x >= 1 && x < 7 && y >= 1) want = static_cast<uint8_t>(1 + (x - 1) / 3 + 2 * ((y - 1) / 2));
            EXPECT_EQ(Get(d.get(), x, y), (Px{want, want, want, want})) << x << "," << y;
        }
}

TEST(GraphStretch, NearestSampling) {
    Graph g = MakeGraph();
    Surface s = Make(4, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) Set(s.get(), x, y, uint8_t(x), uint8_t(y), 7, uint8_t(50 + x));
    struct Case {
        const char* name;
        float sx, sy, sw, sh;
        int32_t w, h;
        std::vector<int> xs, ys;  // sampled source columns and rows
    };
    // Destination pixel i samples at origin + i * (source size / destination size), rounded down.
    // For three quarters the step is 3 / 4 = 0.75, giving 0.5, 1.25, 2.0 and 2.75, so columns 0,
    // 1, 2, 2. For past the end the rows fall at 1 and 3, and 3 is held at row 1.
    const Case cases[] = {
        {"halve", 0, 0, 4, 2, 2, 1, {0, 2}, {0}},
        {"double", 0, 0, 4, 2, 8, 4, {0, 0, 1, 1, 2, 2, 3, 3}, {0, 0, 1, 1}},
        {"offset area", 1, 1, 2, 1, 2, 1, {1, 2}, {1}},
        {"three quarters", 0.5f, 0, 3, 2, 4, 2, {0, 1, 2, 2}, {0, 1}},
        // Samples past the source are held at its last column and row.
        {"past the end", 2, 1, 4, 4, 4, 2, {2, 3, 3, 3}, {1, 1}},
        // Negative origins are held at the first column and row.
        {"before the start", -2, -1, 4, 2, 4, 2, {0, 0, 0, 1}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool all : {false, true}) {
            Surface d = Make(c.w, c.h);
            // No source byte is 200, the largest being 53, so a byte that was not written is
            // recognisable.
            for (uint8_t& b : d->Bytes()) b = 200;
            if (all)
                g->CopyStretch(d.get(), 0, 0, c.w, c.h, s.get(), c.sx, c.sy, c.sw, c.sh);
            else
                g->CopyStretchColour(d.get(), 0, 0, c.w, c.h, s.get(), c.sx, c.sy, c.sw, c.sh);
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x) {
                    Px want = Get(s.get(), c.xs[x], c.ys[y]);
                    if (!all) want[3] = 200;
                    EXPECT_EQ(Get(d.get(), x, y), want) << "all=" << all << " " << x << "," << y;
                }
        }
    }
}

TEST(GraphShrinkAverage, AreaAverages) {
    Graph g = MakeGraph();
    {
        Surface s = Make(2, 1), d = Make(1, 1);
        Set(s.get(), 0, 0, 0, 0, 0, 0);
        Set(s.get(), 1, 0, 255, 255, 255, 255);
        Set(d.get(), 0, 0, 9, 9, 9, 9);
        g->CopyShrinkAverage(d.get(), 0, 0, 1, 1, s.get(), 0, 0, 2, 1);
        // The mean 127.5 is rounded down. This variant leaves the destination's alpha of 9; the
        // next one averages alpha as well.
        EXPECT_EQ(Get(d.get(), 0, 0), (Px{127, 127, 127, 9}));
        g->CopyShrinkAverageAlpha(d.get(), 0, 0, 1, 1, s.get(), 0, 0, 2, 1);
        EXPECT_EQ(Get(d.get(), 0, 0), (Px{127, 127, 127, 127}));
    }
    {
        // 3 -> 2 columns: weights (2,1) and (1,2) of 3; 4x4 -> 2x2 block means.
        Surface s = Make(4, 4), d = Make(3, 2);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) Set(s.get(), x, y, uint8_t(30 * x), uint8_t(60 * y), 0, 10);
        g->CopyShrinkAverageAlpha(d.get(), 0, 0, 2, 2, s.get(), 0, 0, 4, 4);
        EXPECT_EQ(Get(d.get(), 0, 0), (Px{15, 30, 0, 10}));
        EXPECT_EQ(Get(d.get(), 1, 1), (Px{75, 150, 0, 10}));
        // Source columns 1 to 3 hold red 30, 60 and 90. Each result covers one and a half of them,
        // so the middle column is shared: (60 + 60) / 3 = 40 and (60 + 180) / 3 = 80. The alpha of
        // 10 was put there by the previous call, so the order of the two matters.
        g->CopyShrinkAverage(d.get(), 0, 0, 2, 1, s.get(), 1, 0, 3, 1);
        EXPECT_EQ(Get(d.get(), 0, 0), (Px{(2 * 30 + 60) / 3, 0, 0, 10}));
        EXPECT_EQ(Get(d.get(), 1, 0), (Px{(60 + 2 * 90) / 3, 0, 0, 10}));
    }
    {
        // Enlargement: 1 -> 3 repeats the pixel.
        Surface s = Make(1, 1), d = Make(3, 3);
        Set(s.get(), 0, 0, 11, 22, 33, 44);
        g->CopyShrinkAverageAlpha(d.get(), 0, 0, 3, 3, s.get(), 0, 0, 1, 1);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) EXPECT_EQ(Get(d.get(), x, y), (Px{11, 22, 33, 44}));
    }
}

TEST(GraphBilinear, Values) {
    Graph g = MakeGraph();
    Surface s = Make(2, 2);
    Set(s.get(), 0, 0, 0, 0, 0, 0);
    Set(s.get(), 1, 0, 255, 100, 0, 255);
    Set(s.get(), 0, 1, 0, 200, 0, 0);
    Set(s.get(), 1, 1, 255, 0, 0, 255);
    {
        // Columns sample at 0, 128, 256, 384 (8.8): 0, half way, then the last column.
        Surface d = Make(4, 1);
        g->CopyStretchBilinear(d.get(), 0, 0, 4, 1, s.get(), 0, 0, 2, 1);
        EXPECT_EQ(Get(d.get(), 0, 0), (Px{0, 0, 0, 0}));
        EXPECT_EQ(Get(d.get(), 1, 0), (Px{127, 50, 0, 127}));
        EXPECT_EQ(Get(d.get(), 2, 0), (Px{255, 100, 0, 255}));
        // Position 384 is column 1.5, which has no column 2 to mix with, so the last column's
        // value stands unmixed.
        EXPECT_EQ(Get(d.get(), 3, 0), (Px{255, 100, 0, 255}));
    }
    {
        // Origin 0.5, 0.5: the first pixel mixes all four.
        // top: 0 + (255*128 >> 8) = 127, G 50; bottom: R 127, G 200 + (-200*128 >> 8) = 100;
        // result G: 50 + ((100 - 50) * 128 >> 8) = 75.
        Surface d = Make(1, 1);
        g->CopyStretchBilinear(d.get(), 0, 0, 1, 1, s.get(), 0.5f, 0.5f, 2, 2);
        EXPECT_EQ(Get(d.get(), 0, 0), (Px{127, 75, 0, 127}));
    }
    {
        // A negative fraction samples row and column 0 without a neighbour.
        Surface d = Make(1, 1);
        g->CopyStretchBilinear(d.get(), 0, 0, 1, 1, s.get(), -0.5f, -0.5f, 2, 2);
        EXPECT_EQ(Get(d.get(), 0, 0), (Px{0, 0, 0, 0}));
    }
    {
        // The destination position and size are truncated to whole pixels.
        Surface d = Make(3, 1);
        // 1.7 becomes 1 and 2.9 becomes 2, so columns 1 and 2 are written with a step of exactly 1
        // and column 2 reads source column 1 unmixed. A step of 2 / 2.9 would land between the
        // columns and blend.
        g->CopyStretchBilinear(d.get(), 1.7f, 0, 2.9f, 1, s.get(), 0, 0, 2, 1);
        EXPECT_EQ(Get(d.get(), 0, 0), (Px{0, 0, 0, 0}));
        EXPECT_EQ(Get(d.get(), 2, 0), (Px{255, 100, 0, 255}));
    }
}

// The box blur written out: radius r, ends repeated.
std::vector<uint8_t> BoxBlurLine(const std::vector<uint8_t>& in, int r) {
    const int n = static_cast<int>(in.size());
    std::vector<uint8_t> out(in.size());
    for (int x = 0; x < n; ++x) {
        int sum = 0;
        // For 10, 20, 60 and radius 1 the first value sums 10 + 10 + 20 = 40 and gives 13, the end
        // counted twice.
        for (int k = x - r; k <= x + r; ++k) sum += in[static_cast<size_t>(std::clamp(k, 0, n - 1))];
        out[static_cast<size_t>(x)] = static_cast<uint8_t>(sum / (2 * r + 1));
    }
    return out;
}

TEST(GraphBlur, RadiusClampAndValues) {
    struct Case {
        int32_t n, radius, effective;  // effective -1: copied
    };
    // A request of 0 or less is expected to become 1, even for a length of 1. A positive one is
    // lowered until the window 2r + 1 is shorter than the line: length 10 allows 4 (9 pixels) and
    // length 4 allows 1. Lengths 2 and 3 leave no positive radius and the pixels are copied, yet 3
    // with a request of 0 is still blurred with 1.
    const Case cases[] = {{10, 7, 4}, {10, 4, 4}, {10, 5, 4}, {10, 3, 3}, {10, 0, 1}, {10, -3, 1},
                          {3, 0, 1},  {1, 0, 1},  {2, 5, -1}, {3, 1, -1}, {4, 2, 1}};
    std::mt19937 rng(5);
    Graph g = MakeGraph();
    for (const Case& c : cases) {
        for (bool horizontal : {true, false}) {
            SCOPED_TRACE(testing::Message() << "n=" << c.n << " radius=" << c.radius << " horizontal=" << horizontal);
            const int32_t w = horizontal ? c.n : 2, h = horizontal ? 2 : c.n;
            Surface s = MakeRandom(w, h, true, rng);
            Surface d = MakeRandom(w, h, true, rng);
            // The destination holds random bytes of its own, and this copy tells later whether its
            // alpha survived.
            Surface before = Clone(d.get(), true);
            if (horizontal)
                g->BlurX(d.get(), 0, 0, s.get(), 0, 0, w, h, c.radius);
            else
                g->BlurY(d.get(), 0, 0, s.get(), 0, 0, w, h, c.radius);
            for (int32_t line = 0; line < 2; ++line)
                for (int ch = 0; ch < 4; ++ch) {
                    // Each channel of each line is pulled out along the blur direction, so one
                    // reference function serves BlurX and BlurY.
                    std::vector<uint8_t> in, got, old;
                    for (int32_t t = 0; t < c.n; ++t) {
                        int32_t x = horizontal ? t : line, y = horizontal ? line : t;
                        in.push_back(s->GetPixelAddress(x, y)[ch]);
                        got.push_back(d->GetPixelAddress(x, y)[ch]);
                        old.push_back(before->GetPixelAddress(x, y)[ch]);
                    }
                    if (ch == 3) {
                        EXPECT_EQ(got, old) << "alpha kept";
                    } else {
                        EXPECT_EQ(got, c.effective < 0 ? in : BoxBlurLine(in, c.effective));
                    }
                }
        }
    }
}

TEST(GraphBlur, InPlaceMatchesSeparateDestination) {
    std::mt19937 rng(8);
    Graph g = MakeGraph();
    for (bool horizontal : {true, false}) {
        Surface s = MakeRandom(12, 12, true, rng);
        Surface separate = Make(12, 12);
        Surface inPlace = Clone(s.get(), true);
        // Both destinations start with the same bytes, so whole buffers can be compared, including
        // alpha and the pixels outside the 8 x 8 area.
        separate->Bytes() = s->Bytes();
        // Same area, then an overlapping shifted area.
        auto blur = [&](ISurface* d, ISurface* src, int32_t dx, int32_t sx) {
            if (horizontal)
                g->BlurX(d, dx, 1, src, sx, 2, 8, 8, 2);
            else
                g->BlurY(d, dx, 1, src, sx, 2, 8, 8, 2);
        };
        // The separate run reads from a frozen copy and so gives the result that overlapping
        // writes must not disturb.
        Surface copy = Clone(s.get(), true);
        blur(separate.get(), copy.get(), 1, 1);
        blur(inPlace.get(), inPlace.get(), 1, 1);
        EXPECT_EQ(inPlace->Bytes(), separate->Bytes());
        // The first blur changed inPlace, so the second round needs a new copy of its current
        // pixels.
        Surface copy2 = Clone(inPlace.get(), true);
        blur(separate.get(), copy2.get(), 3, 2);
        blur(inPlace.get(), inPlace.get(), 3, 2);
        EXPECT_EQ(inPlace->Bytes(), separate->Bytes());
    }
}

TEST(GraphGlobal, CreateGetRelease) {
    // Start without a global graph, whatever earlier tests in the program left.
    graph::ReleaseGraphImplement();
    EXPECT_TRUE(graph::GetGraph().IsNull());
    EXPECT_TRUE(graph::CreateGraphImplement());
    auto first = graph::GetGraph();
    ASSERT_TRUE(first.IsValid());
    EXPECT_TRUE(graph::CreateGraphImplement());
    // A second create makes a new object. Holding first keeps the old one alive, so its address
    // cannot be reused and the comparison is meaningful.
    EXPECT_NE(graph::GetGraph().Get(), first.Get());
    // A held reference stays usable after teardown.
    graph::ReleaseGraphImplement();
    Surface d = Make(1, 1);
    first->FillRectAlpha(d.get(), 0, 0, 1, 1, 1, 2, 3, 4);
    EXPECT_EQ(Get(d.get(), 0, 0), (Px{1, 2, 3, 4}));
}

}  // namespace

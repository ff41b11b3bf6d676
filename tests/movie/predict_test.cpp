// Motion-compensated prediction and the kernels: how vectors split into full and half samples for
// luma and chroma, the truncating averages, 16-bit wrap-around, windows past the right edge and
// out of the plane, and every vector level bit for bit against the scalar oracle (prediction,
// inverse DCT, packing).
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "movie/kernels.h"
#include "movie/picture.h"
#include "movie/prediction.h"

namespace {

using graph::SimdLevel;
using ovek::CPicture;
namespace kernel = ovek::kernel;

constexpr SimdLevel kLevels[] = {SimdLevel::Scalar, SimdLevel::SSE2, SimdLevel::AVX2};

TEST(MoviePrediction, VectorsSplitIntoTheCasesOfLumaAndChroma) {
    struct Case {
        int32_t v;
        ovek::prediction::SPart luma, chroma;
    };
    for (const Case c :
         {Case{1, {0, 1}, {0, 0}}, Case{-1, {-1, 1}, {0, 0}}, Case{3, {1, 1}, {0, 1}}, Case{-3, {-2, 1}, {-1, 1}},
          Case{-2, {-1, 0}, {-1, 1}}, Case{2, {1, 0}, {0, 1}}, Case{6, {3, 0}, {1, 1}}, Case{0, {0, 0}, {0, 0}}}) {
        const auto l = ovek::prediction::LumaPart(c.v), ch = ovek::prediction::ChromaPart(c.v);
        EXPECT_EQ(l.full, c.luma.full) << c.v;
        EXPECT_EQ(l.half, c.luma.half) << c.v;
        EXPECT_EQ(ch.full, c.chroma.full) << c.v;
        EXPECT_EQ(ch.half, c.chroma.half) << c.v;
    }
}

// A 32 x 32 picture whose samples are given by f(plane, x, y).
template <class F>
void Fill(CPicture& p, F f) {
    p.Prepare(32, 32);
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x) p.luma[y * 32 + x] = static_cast<int16_t>(f(0, x, y));
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x) {
            p.cb[y * 16 + x] = static_cast<int16_t>(f(1, x, y));
            p.cr[y * 16 + x] = static_cast<int16_t>(f(2, x, y));
        }
}

TEST(MoviePrediction, CasesPickTheirSamplesAtEveryLevel) {
    for (const SimdLevel level : kLevels) {
        SCOPED_TRACE(static_cast<int>(level));
        ovek::SetSimdLevel(level);
        CPicture ref, dst;
        Fill(ref, [](int plane, uint32_t x, uint32_t y) { return plane * 1000 + static_cast<int>(y * 32 + x); });
        // Macroblock 1 has its origin at (16, 0), its chroma at (8, 0). Vector (1, 1): luma the
        // four-sample average at the same place, chroma (c = 0, 0) the co-located sample.
        const int32_t a = 16, c = 8;
        Fill(dst, [](int, uint32_t, uint32_t) { return 0; });
        ASSERT_TRUE(dst.AddPrediction(1, ref, 1, 1));
        EXPECT_EQ(dst.luma[a], (a + (a + 1) + (a + 32) + (a + 33) + 2) / 4);
        EXPECT_EQ(dst.cb[c], 1000 + c);
        // Horizontal -1: luma averages the left neighbour and the sample; chroma unmoved.
        Fill(dst, [](int, uint32_t, uint32_t) { return 0; });
        ASSERT_TRUE(dst.AddPrediction(1, ref, -1, 0));
        EXPECT_EQ(dst.luma[a], (a - 1 + a + 1) / 2);
        EXPECT_EQ(dst.cr[c], 2000 + c);
        // Component -3: luma full -2 and a half; chroma full -1 and a half.
        Fill(dst, [](int, uint32_t, uint32_t) { return 0; });
        ASSERT_TRUE(dst.AddPrediction(1, ref, -3, 0));
        EXPECT_EQ(dst.luma[a], (a - 2 + a - 1 + 1) / 2);
        EXPECT_EQ(dst.cb[c], (1000 + c - 1 + 1000 + c + 1) / 2);
        // Component -2: luma full -1; chroma full -1 and a half.
        Fill(dst, [](int, uint32_t, uint32_t) { return 0; });
        ASSERT_TRUE(dst.AddPrediction(1, ref, -2, 0));
        EXPECT_EQ(dst.luma[a], a - 1);
        EXPECT_EQ(dst.cb[c], (1000 + c - 1 + 1000 + c + 1) / 2);
        // The residual is added to: a zero vector adds the co-located sample.
        Fill(dst, [](int, uint32_t, uint32_t) { return 5; });
        ASSERT_TRUE(dst.AddPrediction(1, ref, 0, 0));
        EXPECT_EQ(dst.luma[a], a + 5);
        EXPECT_EQ(dst.luma[0], 5);  // other macroblocks untouched
        // The copy overwrites whatever the area held.
        ASSERT_TRUE(dst.CopyMacroBlock(1, ref, 7, 7));
        EXPECT_EQ(dst.luma[a], a);
        EXPECT_EQ(dst.cr[c], 2000 + c);
    }
    ovek::SetSimdLevel(SimdLevel::AVX2);
}

TEST(MoviePrediction, AveragesTruncateTowardZeroAndSumsWrap) {
    for (const SimdLevel level : kLevels) {
        SCOPED_TRACE(static_cast<int>(level));
        const kernel::SKernels& k = kernel::KernelsFor(level);
        // 8 x 9 windows with stride 16; each case reads the samples below and to the right.
        auto run = [&](auto kernelFn, std::vector<int16_t> ref, int16_t start) {
            std::vector<int16_t> d(16 * 8, start);
            kernelFn(d.data(), ref.data(), 16);
            return d[0];
        };
        auto window = [](int16_t a, int16_t b, int16_t c, int16_t e) {
            std::vector<int16_t> r(16 * 10, 0);
            r[0] = a, r[1] = b, r[16] = c, r[17] = e;
            return r;
        };
        EXPECT_EQ(run(k.add[1], window(-2, 0, 0, 0), 0), 0);   // -1 / 2
        EXPECT_EQ(run(k.add[1], window(-4, 0, 0, 0), 0), -1);  // a + b + 1 = -3
        EXPECT_EQ(run(k.add[2], window(-4, 0, 0, 0), 0), -1);
        // Four samples summing to 5, 6, -3, -7 predict 1, 2, 0, -1.
        EXPECT_EQ(run(k.add[3], window(2, 3, 0, 0), 0), 1);
        EXPECT_EQ(run(k.add[3], window(2, 2, 1, 1), 0), 2);
        EXPECT_EQ(run(k.add[3], window(-3, 0, 0, 0), 0), 0);
        EXPECT_EQ(run(k.add[3], window(-4, -3, 0, 0), 0), -1);
        EXPECT_EQ(run(k.add[0], window(1, 0, 0, 0), 32767), -32768);
        EXPECT_EQ(run(k.add[0], window(-1, 0, 0, 0), -32768), 32767);
        EXPECT_EQ(run(k.add[1], window(32767, 32767, 0, 0), 0), 32767);
        EXPECT_EQ(run(k.add[3], window(-32768, -32768, -32768, -32768), 0), -32767);
        // Two references: (pf + pb + 1) / 2, each rounded on its own first.
        auto both = [&](int kase, int16_t f, int16_t b) {
            std::vector<int16_t> fr(16 * 10, 0), br(16 * 10, 0), d(16 * 8, 0);
            fr[0] = f, br[0] = b;
            k.bidirectional[kase](d.data(), fr.data(), br.data(), 16);
            return d[0];
        };
        EXPECT_EQ(both(0, -10, -11), -10);
        EXPECT_EQ(both(0, 10, 11), 11);
        EXPECT_EQ(both(0, -2, 0), 0);
        EXPECT_EQ(both(0, 3, 4), 4);
        EXPECT_EQ(both(0, 3, 3), 3);
        // Case 4 (forward half-x, backward full) is case 1 with the references exchanged.
        std::vector<int16_t> fr(16 * 10, 0), br(16 * 10, 0);
        fr[0] = -5, fr[1] = 2, br[0] = 9;
        std::vector<int16_t> d1(16 * 8, 0), d4(16 * 8, 0);
        k.bidirectional[4](d4.data(), fr.data(), br.data(), 16);
        k.bidirectional[1](d1.data(), br.data(), fr.data(), 16);
        EXPECT_EQ(d1, d4);
        k.bidirectional[1](d1.data(), fr.data(), br.data(), 16);
        EXPECT_NE(d1, d4);
    }
}

TEST(MoviePrediction, WindowsPastTheRightEdgeReadTheNextRowAndOutsideThePlaneFail) {
    CPicture ref, dst;
    Fill(ref, [](int plane, uint32_t x, uint32_t y) { return plane * 1000 + static_cast<int>(y * 32 + x); });
    Fill(dst, [](int, uint32_t, uint32_t) { return 0; });
    // Macroblock 1 (origin 16, 0) moved 4 samples right: its last columns are row 1's first.
    ASSERT_TRUE(dst.AddPrediction(1, ref, 8, 0));
    EXPECT_EQ(dst.luma[31], 32 + 3);
    EXPECT_EQ(dst.luma[28], 28 + 4);
    // A half sample at the right edge reads the next row's first sample too.
    Fill(dst, [](int, uint32_t, uint32_t) { return 0; });
    ASSERT_TRUE(dst.AddPrediction(1, ref, 1, 0));
    EXPECT_EQ(dst.luma[31], (31 + 32 + 1) / 2);
    // Above the first row, or past the plane's last sample: the macroblock fails untouched.
    Fill(dst, [](int, uint32_t, uint32_t) { return 9; });
    EXPECT_FALSE(dst.AddPrediction(0, ref, 0, -2));
    EXPECT_FALSE(dst.AddPrediction(3, ref, 0, 1));  // the half row below the last
    EXPECT_FALSE(dst.AddPrediction(3, ref, 2, 0));  // one sample past the plane's end
    EXPECT_FALSE(dst.AddBidirectionalPrediction(0, ref, 0, 0, ref, -1, 0));
    EXPECT_FALSE(dst.AddPrediction(4, ref, 0, 0));  // no such macroblock
    EXPECT_EQ(dst.luma, std::vector<int16_t>(32 * 32, 9));
    // Exactly at the plane's end is still inside.
    EXPECT_TRUE(dst.AddPrediction(0, ref, 32, 32));
}

TEST(MovieKernels, EveryLevelEqualsTheScalarOracleOnRandomData) {
    std::mt19937 rng(72);
    std::uniform_int_distribution<int32_t> sample(-32768, 32767), small(-300, 600);
    const kernel::SKernels& scalar = kernel::KernelsFor(SimdLevel::Scalar);
    for (const SimdLevel level : {SimdLevel::SSE2, SimdLevel::AVX2}) {
        SCOPED_TRACE(static_cast<int>(level));
        const kernel::SKernels& k = kernel::KernelsFor(level);
        for (int round = 0; round < 200; ++round) {
            auto& dist = round % 2 ? sample : small;
            std::vector<int16_t> f(24 * 10), b(24 * 10), d(24 * 8);
            for (auto& v : f) v = static_cast<int16_t>(dist(rng));
            for (auto& v : b) v = static_cast<int16_t>(dist(rng));
            for (auto& v : d) v = static_cast<int16_t>(dist(rng));
            for (int kase = 0; kase < 4; ++kase) {
                std::vector<int16_t> x = d, y = d;
                scalar.add[kase](x.data(), f.data(), 24);
                k.add[kase](y.data(), f.data(), 24);
                ASSERT_EQ(x, y) << "case " << kase;
            }
            for (int kase = 0; kase < 16; ++kase) {
                std::vector<int16_t> x = d, y = d;
                scalar.bidirectional[kase](x.data(), f.data(), b.data(), 24);
                k.bidirectional[kase](y.data(), f.data(), b.data(), 24);
                ASSERT_EQ(x, y) << "two-reference case " << kase;
            }
            // The transform: small coefficients as dequantisation makes them, and any 32-bit
            // values (the arithmetic wraps the same way everywhere).
            int32_t c[64], c2[64], c3[64];
            std::uniform_int_distribution<int32_t> any(INT32_MIN, INT32_MAX), coefficient(-2049 * 62, 2047 * 62);
            for (int i = 0; i < 64; ++i) c[i] = round % 3 == 0 ? any(rng) : (rng() % 4 == 0 ? coefficient(rng) : 0);
            std::copy(c, c + 64, c2);
            std::copy(c, c + 64, c3);
            int16_t oracle[64], scalarBlock[64], levelBlock[64];
            ovek::InverseDCT(c, oracle);
            scalar.inverseDCT(c2, scalarBlock);
            k.inverseDCT(c3, levelBlock);
            ASSERT_EQ(std::vector<int16_t>(oracle, oracle + 64), std::vector<int16_t>(scalarBlock, scalarBlock + 64));
            ASSERT_EQ(std::vector<int16_t>(oracle, oracle + 64), std::vector<int16_t>(levelBlock, levelBlock + 64));
            // Packing rows of 37 words (the vector loops and their tails).
            std::vector<int16_t> py(37), pcb(37), pcr(37);
            for (auto* v : {&py, &pcb, &pcr})
                for (auto& s : *v) s = static_cast<int16_t>(small(rng));
            std::vector<uint32_t> w1(37), w2(37);
            scalar.packRow(w1.data(), py.data(), pcb.data(), pcr.data(), 37);
            k.packRow(w2.data(), py.data(), pcb.data(), pcr.data(), 37);
            ASSERT_EQ(w1, w2);
            scalar.packLumaRow(w1.data(), py.data(), 37);
            k.packLumaRow(w2.data(), py.data(), 37);
            ASSERT_EQ(w1, w2);
        }
    }
}

}  // namespace

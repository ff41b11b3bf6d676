// The blend formulas and their vector versions.
#include <string>

#include <gtest/gtest.h>

#include "cg/graph/blendkernels.h"
#include "tests/cg/graphtestutil.h"

namespace graph {
// Readable parameter names in test listings.
inline void PrintTo(SimdLevel level, std::ostream* os) { *os << static_cast<int>(level); }
}  // namespace graph

namespace {

using namespace graphtest;
using graph::SimdLevel;

// Becomes the suffix of the test's name, as in FormulaByPath/SSE2, so it returns plain letters and
// digits, which GoogleTest accepts there.
std::string LevelName(const testing::TestParamInfo<SimdLevel>& info) {
    switch (info.param) {
    case SimdLevel::SSE2: return "SSE2";
    case SimdLevel::AVX2: return "AVX2";
    default: return "Scalar";
    }
}

// Compares the levels as numbers, so SimdLevel has to list them in rising order; running a kernel
// above the detected level would hit instructions the processor lacks.
bool Supported(SimdLevel level) { return static_cast<int>(graph::DetectSimdLevel()) >= static_cast<int>(level); }

// The product is i * j / 255 rounded down: 1 * 254 / 255 gives 0, and 255 leaves the other factor
// unchanged.
TEST(GraphTables, ProductTable) {
    Graph g = MakeGraph();
    EXPECT_EQ(g->Product(128, 255), 128);
    EXPECT_EQ(g->Product(1, 254), 0);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(g->Product(255, i), i);
        EXPECT_EQ(g->Product(0, i), 0);
        for (int j = 0; j < 256; ++j) ASSERT_EQ(g->Product(i, j), i * j / 255) << i << "," << j;
    }
}

// One pixel through BlendAlpha: which formula runs depends on the destination's alpha
// and the SIMD flag, never on the kernel level.
struct BlendCase {
    const char* name;
    // Says whether the destination is made with alpha; with it, or with simd off, the scalar
    // formula runs.
    bool dstAlpha;
    bool simd;
    uint8_t s, d, a;  // source colour, destination colour, source alpha
    uint8_t dstA;     // destination alpha before
    uint8_t want, wantA;
};

class BlendAlphaPaths : public testing::TestWithParam<SimdLevel> {};

// The scalar formula is d + ((s - d) * a >> 8) and keeps the destination's alpha; the other halves
// alpha first, d + ((s - d) * (a >> 1) >> 7), and clears it. For 255 over 0 at alpha 255 they give
// 65025 >> 8 = 254 and 32385 >> 7 = 253. A negative product is rounded down: from 200 to 10,
// -48450 >> 8 = -190 gives 10, and -24130 >> 7 = -189 gives 11.
TEST_P(BlendAlphaPaths, FormulaByPath) {
    if (!Supported(GetParam())) GTEST_SKIP() << "processor lacks this level";
    const BlendCase cases[] = {
        {"scalar path, dst with alpha", true, true, 255, 0, 255, 77, 254, 77},
        {"scalar path, simd off", false, false, 255, 0, 255, 77, 254, 77},
        {"simd path", false, true, 255, 0, 255, 77, 253, 0},
        {"scalar, source darker", true, true, 10, 200, 255, 9, 10, 9},
        {"simd, source darker", false, true, 10, 200, 255, 9, 11, 0},
        {"scalar, alpha 0", true, true, 255, 40, 0, 9, 40, 9},
        {"simd, alpha 0 keeps colour, clears A", false, true, 255, 40, 0, 9, 40, 0},
        // Odd alpha: 100 + (100 * 129 >> 8) = 150; 100 + (100 * 64 >> 7) = 150.
        {"scalar, odd alpha", true, true, 200, 100, 129, 1, 150, 1},
        {"simd, odd alpha", false, true, 200, 100, 129, 1, 150, 0},
        // 0 + (255 * 3 >> 8) = 2; half alpha 1: 0 + (255 >> 7) = 1.
        {"scalar, alpha 3", true, true, 255, 0, 3, 1, 2, 1},
        {"simd, alpha 3", false, true, 255, 0, 3, 1, 1, 0},
    };
    for (const BlendCase& c : cases) {
        SCOPED_TRACE(c.name);
        Graph g = MakeGraph();
        g->SetSimdLevel(GetParam());
        g->SetUseSIMD(c.simd);
        Surface dst = Make(1, 1, c.dstAlpha), src = Make(1, 1);
        Set(dst.get(), 0, 0, c.d, c.d, c.d, c.dstA);
        Set(src.get(), 0, 0, c.s, c.s, c.s, c.a);
        g->BlendAlpha(dst.get(), 0, 0, src.get(), 0, 0, 1, 1);
        EXPECT_EQ(Get(dst.get(), 0, 0), (std::vector<uint8_t>{c.want, c.want, c.want, c.wantA}));
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, BlendAlphaPaths, testing::Values(SimdLevel::Scalar, SimdLevel::SSE2, SimdLevel::AVX2),
                         LevelName);

// Each vector kernel against the scalar formula it implements, on random rows whose
// lengths leave every possible tail.
struct KernelCase {
    const char* name;
    // The scalar row function and the two vector versions that must give the same bytes; their
    // last argument counts pixels, not bytes.
    graph::kernel::BlendRowFunc oracle, sse2, avx2;
};

TEST(BlendKernels, VectorMatchesScalarFormula) {
    using namespace graph::kernel;
    const KernelCase kernels[] = {
        {"formula A", BlendAlphaRowScalar, BlendAlphaRowSSE2, BlendAlphaRowAVX2},
        {"formula B", BlendAlphaHalfRowScalar, BlendAlphaHalfRowSSE2, BlendAlphaHalfRowAVX2},
        {"max alpha", BlendAlphaMaxRowScalar, BlendAlphaMaxRowSSE2, BlendAlphaMaxRowAVX2},
    };
    std::mt19937 rng(1234);
    for (const KernelCase& k : kernels) {
        // From an empty row up to 41 pixels: below and above the 4 pixels of an SSE2 register and
        // the 8 of an AVX2 one, with each remainder between.
        for (int32_t n = 0; n <= 41; ++n) {
            SCOPED_TRACE(testing::Message() << k.name << " n=" << n);
            // Exactly n pixels long, so a kernel that handled its tail with a full-width access
            // would go past the end of the buffer.
            std::vector<uint8_t> src(static_cast<size_t>(n) * 4), dst(src.size());
            for (int round = 0; round < 20; ++round) {
                for (uint8_t& b : src) b = static_cast<uint8_t>(rng());
                for (uint8_t& b : dst) b = static_cast<uint8_t>(rng());
                // Extreme alphas are where the formulas differ most.
                for (int32_t i = 0; i < n; i += 3) src[i * 4 + 3] = (round & 1) ? 255 : 0;
                // The kernels blend in place, so each one needs its own copy of the same starting
                // row.
                std::vector<uint8_t> want = dst, viaSse2 = dst, viaAvx2 = dst;
                k.oracle(want.data(), src.data(), n);
                k.sse2(viaSse2.data(), src.data(), n);
                ASSERT_EQ(viaSse2, want) << "SSE2";
                if (Supported(SimdLevel::AVX2)) {
                    k.avx2(viaAvx2.data(), src.data(), n);
                    ASSERT_EQ(viaAvx2, want) << "AVX2";
                }
            }
        }
    }
}

TEST(BlendKernels, FormulaBExhaustiveAgainstDefinition) {
    // Every (s, d, a) through the vector kernels, against the formula written out.
    std::vector<uint8_t> src, dst;
    // d takes 16 values from 0 to 255 in steps of 17, which makes 256 * 256 * 16 = 1048576 pixels.
    for (int a = 0; a < 256; ++a)
        for (int s = 0; s < 256; ++s)
            for (int d = 0; d < 256; d += 17) {
                // The channels get different pairs of s and d, so a kernel that mixes them up is
                // caught, and the destination alpha of 99 shows whether it was kept or cleared.
                src.insert(src.end(), {uint8_t(s), uint8_t(255 - s), uint8_t(s), uint8_t(a)});
                dst.insert(dst.end(), {uint8_t(d), uint8_t(d), uint8_t(255 - d), 99});
            }
    const auto n = static_cast<int32_t>(src.size() / 4);
    std::vector<uint8_t> wantA = dst, wantB = dst;
    for (int32_t i = 0; i < n; ++i) {
        int a = src[i * 4 + 3];
        for (int c = 0; c < 3; ++c) {
            int s = src[i * 4 + c], d = dst[i * 4 + c];
            wantA[i * 4 + c] = static_cast<uint8_t>(d + (((s - d) * a) >> 8));
            // Halving drops alpha's lowest bit, so 128 and 129 both weigh 64. The weight is at
            // most 127 of 128, so the sum stays between s and d and the clamp does not alter it.
            wantB[i * 4 + c] = static_cast<uint8_t>(std::clamp(d + (((s - d) * (a >> 1)) >> 7), 0, 255));
        }
        wantB[i * 4 + 3] = 0;
    }
    auto check = [&](graph::kernel::BlendRowFunc fnA, graph::kernel::BlendRowFunc fnB) {
        std::vector<uint8_t> outA = dst, outB = dst;
        fnA(outA.data(), src.data(), n);
        fnB(outB.data(), src.data(), n);
        ASSERT_EQ(outA, wantA);
        ASSERT_EQ(outB, wantB);
    };
    using namespace graph::kernel;
    check(BlendAlphaRowScalar, BlendAlphaHalfRowScalar);
    check(BlendAlphaRowSSE2, BlendAlphaHalfRowSSE2);
    if (Supported(SimdLevel::AVX2)) check(BlendAlphaRowAVX2, BlendAlphaHalfRowAVX2);
}

// Whole surfaces of odd widths through IGraph at each forced level, against the scalar
// level, for both destination kinds; sub-rectangles shift the row starts off alignment.
class BlendLevels : public testing::TestWithParam<SimdLevel> {};

TEST_P(BlendLevels, SurfacesMatchScalar) {
    if (!Supported(GetParam())) GTEST_SKIP() << "processor lacks this level";
    std::mt19937 rng(99);
    Graph scalar = MakeGraph(), forced = MakeGraph();
    scalar->SetSimdLevel(SimdLevel::Scalar);
    forced->SetSimdLevel(GetParam());
    // If the level were not taken, the comparison could be scalar against scalar and prove
    // nothing.
    ASSERT_EQ(forced->GetSimdLevel(), GetParam());
    for (int32_t w : {1, 3, 5, 7, 9, 15, 17, 31, 33, 67}) {
        for (bool dstAlpha : {true, false}) {
            SCOPED_TRACE(testing::Message() << "w=" << w << " dstAlpha=" << dstAlpha);
            // Two columns wider than the destination, because the calls below start at source
            // columns 1 and 2.
            Surface src = MakeRandom(w + 2, 5, true, rng);
            Surface want = MakeRandom(w, 5, dstAlpha, rng);
            Surface got = Clone(want.get(), dstAlpha);
            scalar->BlendAlpha(want.get(), 0, 0, src.get(), 1, 0, w, 5);
            forced->BlendAlpha(got.get(), 0, 0, src.get(), 1, 0, w, 5);
            ASSERT_EQ(got->Bytes(), want->Bytes());
            scalar->BlendAlphaMax(want.get(), 0, 1, src.get(), 2, 0, w, 4);
            forced->BlendAlphaMax(got.get(), 0, 1, src.get(), 2, 0, w, 4);
            ASSERT_EQ(got->Bytes(), want->Bytes());
        }
    }
}

// Scalar is left out, as it would be compared with itself.
INSTANTIATE_TEST_SUITE_P(Levels, BlendLevels, testing::Values(SimdLevel::SSE2, SimdLevel::AVX2), LevelName);

// The flag and the level move together: off reports Scalar, on again returns the detected level,
// and a level set afterwards replaces that.
TEST(GraphSimdFlag, SimdOffMeansScalar) {
    Graph g = MakeGraph();
    g->SetUseSIMD(false);
    EXPECT_FALSE(g->GetUseSIMD());
    EXPECT_EQ(g->GetSimdLevel(), SimdLevel::Scalar);
    g->SetUseSIMD(true);
    EXPECT_TRUE(g->GetUseSIMD());  // every x86-64 processor has SSE2
    EXPECT_EQ(g->GetSimdLevel(), graph::DetectSimdLevel());
    g->SetSimdLevel(SimdLevel::SSE2);
    EXPECT_EQ(g->GetSimdLevel(), SimdLevel::SSE2);
}

}  // namespace

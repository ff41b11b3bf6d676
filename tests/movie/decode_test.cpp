// Picture decoding against results worked out by hand: the code tables read back what ovekpack
// writes (every code of every table), vector components, DC differences, escapes, dequantisation
// limits, the inverse DCT's two roundings and its DC shortcut, skip runs of P and B pictures, a
// coefficient past position 63, and data that ends before the last macroblock. Fixtures come from
// ovekpack descriptions (tests/movie/fixtures).
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "movie/bitreader.h"
#include "movie/kernels.h"
#include "movie/macroblock.h"
#include "movie/picturedecoder.h"
#include "tests/movie/moviefixture.h"

namespace {

using ovekpack::CBitWriter;

// A reader over what the writer put down.
struct SBits {
    explicit SBits(CBitWriter& w) : bytes(w.Bytes()), reader(bytes.data(), static_cast<uint32_t>(bytes.size())) {}
    std::vector<uint8_t> bytes;
    ovek::CBitReader reader;
};

TEST(MovieCodes, EveryCodeOfEveryTableReadsBackWhatTheWriterWrote) {
    for (const char type : {'P', 'B'})
        for (int32_t kind = 0; kind < 32; ++kind) {
            CBitWriter w;
            if (!ovekpack::WriteKind(w, type, kind)) continue;
            SBits b(w);
            EXPECT_EQ(type == 'P' ? ovek::codes::ReadPKind(b.reader) : ovek::codes::ReadBKind(b.reader), kind);
            EXPECT_EQ(b.reader.GetPosition(), w.BitCount());
        }
    for (int32_t run = 0; run < 200; ++run) {
        CBitWriter w;
        ASSERT_TRUE(ovekpack::WriteSkipRun(w, run));
        SBits b(w);
        EXPECT_EQ(ovek::codes::ReadSkipRun(b.reader), run);
        EXPECT_EQ(b.reader.GetPosition(), w.BitCount());
    }
    int32_t patterns = 0;
    for (int32_t pattern = 0; pattern < 64; ++pattern) {
        CBitWriter w;
        if (!ovekpack::WritePattern(w, pattern)) continue;
        ++patterns;
        SBits b(w);
        EXPECT_EQ(ovek::codes::ReadBlockPattern(b.reader), pattern);
    }
    EXPECT_EQ(patterns, 63);  // every pattern but 0
    CBitWriter all;
    ovekpack::WritePattern(all, 63, true);
    SBits allBits(all);
    EXPECT_EQ(ovek::codes::ReadBlockPattern(allBits.reader), 63);
    EXPECT_EQ(allBits.reader.GetPosition(), 8u);
    for (const bool luma : {true, false})
        for (int32_t diff = -255; diff <= 255; ++diff) {
            CBitWriter w;
            ASSERT_TRUE(ovekpack::WriteDCDifference(w, diff, luma));
            SBits b(w);
            const int32_t size = luma ? ovek::codes::ReadLumaDCSize(b.reader) : ovek::codes::ReadChromaDCSize(b.reader);
            EXPECT_EQ(ovek::ReadDCDifference(b.reader, size), diff);
            EXPECT_EQ(b.reader.GetPosition(), w.BitCount());
        }
    // Every run/level pair: a code of the table or an escape, the level's sign on either.
    int32_t tableCodes = 0;
    for (int32_t run = 0; run < 64; ++run)
        for (int32_t level = -256; level <= 255; ++level) {
            CBitWriter w;
            ASSERT_TRUE(ovekpack::WriteCoefficient(w, {run, level, false}, false));
            tableCodes += w.BitCount() < 17 ? 1 : 0;
            SBits b(w);
            const ovek::codes::SCoefficient c = ovek::codes::ReadCoefficient(b.reader);
            EXPECT_FALSE(c.end);
            EXPECT_EQ(c.run, run);
            EXPECT_EQ(c.level, level);
            EXPECT_EQ(b.reader.GetPosition(), w.BitCount());
        }
    EXPECT_EQ(tableCodes, 2 * 111);
    CBitWriter end;
    ovekpack::WriteEndOfBlock(end);
    SBits endBits(end);
    EXPECT_TRUE(ovek::codes::ReadCoefficient(endBits.reader).end);
}

TEST(MovieCodes, TheFormatsOddCases) {
    struct Case {
        const char* bits;
        int32_t run, level;
        uint32_t length;
    };
    // The last code of the table; escapes whose level takes a second byte (0 and 128); a 0 and a
    // sign as the first coefficient of a non-intra block.
    for (const Case c :
         {Case{"1111 1111 1111 111 0", 31, 1, 16}, Case{"1111 1111 1111 111 1", 31, -1, 16},
          Case{"110110 000011 00000000 11001000", 3, 200, 28}, Case{"110110 000000 10000000 00000101", 0, -251, 28},
          Case{"110110 111111 00000001", 63, 1, 20}, Case{"110110 000001 11111111", 1, -1, 20}}) {
        CBitWriter w;
        ASSERT_TRUE(w.PutText(c.bits));
        SBits b(w);
        const ovek::codes::SCoefficient k = ovek::codes::ReadCoefficient(b.reader);
        EXPECT_EQ(k.run, c.run) << c.bits;
        EXPECT_EQ(k.level, c.level) << c.bits;
        EXPECT_EQ(b.reader.GetPosition(), c.length) << c.bits;
    }
    for (const auto& [bits, level] : {std::pair<const char*, int32_t>{"00", 1}, {"01", -1}}) {
        CBitWriter w;
        w.PutText(bits);
        SBits b(w);
        const ovek::codes::SCoefficient k = ovek::codes::ReadFirstInterCoefficient(b.reader);
        EXPECT_EQ(k.run, 0);
        EXPECT_EQ(k.level, level);
        EXPECT_EQ(b.reader.GetPosition(), 2u);
    }
    // Skip runs: one escape and 0 is 35, two escapes and 2 are 72.
    for (const auto& [bits, run] :
         {std::pair<const char*, int32_t>{"1111 1111 0", 35}, {"1111 1111 1111 1111 101", 72}}) {
        CBitWriter w;
        w.PutText(bits);
        SBits b(w);
        EXPECT_EQ(ovek::codes::ReadSkipRun(b.reader), run);
    }
}

TEST(MovieCodes, VectorComponentsWrapIntoTheirRange) {
    struct Case {
        int32_t stored, delta, shift, expected;
    };
    // Range shift 0 holds -16 .. 15; shift 2 holds -64 .. 63.
    for (const Case c : {Case{15, 1, 0, -16}, Case{-16, -1, 0, 15}, Case{3, -5, 0, -2}, Case{63, 1, 2, -64},
                         Case{-64, -1, 2, 63}, Case{10, 37, 2, 47}, Case{0, 0, 3, 0}}) {
        CBitWriter w;
        ASSERT_TRUE(ovekpack::WriteMotionDelta(w, c.delta, c.shift));
        SBits b(w);
        int32_t v = c.stored;
        ovek::ReadMotionVector(b.reader, v, c.shift);
        EXPECT_EQ(v, c.expected) << c.stored << " + " << c.delta;
        EXPECT_EQ(b.reader.GetPosition(), w.BitCount());
    }
}

TEST(MovieCodes, LimitAndPrescale) {
    for (const auto& [v, limited] : std::vector<std::pair<int32_t, int32_t>>{
             {0, -1}, {2046, 2047}, {3000, 2047}, {-2048, -2049}, {-5000, -2048}, {7, 7}, {-4, -5}, {2047, 2047}})
        EXPECT_EQ(ovek::Limit(v), limited) << v;
    EXPECT_EQ(std::vector<int32_t>(ovek::kPrescale, ovek::kPrescale + 8),
              (std::vector<int32_t>{32, 44, 42, 38, 32, 25, 17, 9}));
    EXPECT_EQ(std::vector<int32_t>(ovek::kPrescale + 56, ovek::kPrescale + 64),
              (std::vector<int32_t>{9, 12, 12, 10, 9, 7, 5, 2}));
}

TEST(MovieTransform, RoundingsOfTheTwoPassesAndTheDCShortcut) {
    auto transform = [](std::vector<std::pair<int, int32_t>> coefficients) {
        int32_t c[64] = {};
        for (const auto& [n, v] : coefficients) c[n] = v;
        std::vector<int16_t> block(64);
        ovek::InverseDCT(c, block.data());
        return block;
    };
    EXPECT_EQ(transform({{0, 32800}}), std::vector<int16_t>(64, 128));
    EXPECT_EQ(transform({{0, 160}}), std::vector<int16_t>(64, 1));
    // C[0] = 128 keeps every sample at a rounding boundary. With C[8] = -1 the column pass floors
    // R(362 x -1) to -1: column 0 becomes 128 + (-1, 0, -1, 1, -1, 1, 0, 1), and each row repeats
    // its sample. With C[1] = -1 the row pass truncates it to 0: each row is 127, 128 x 6, 129.
    std::vector<int16_t> floored(64), truncated(64);
    const int16_t rows[8] = {0, 1, 0, 1, 0, 1, 1, 1};
    for (int r = 0; r < 8; ++r)
        for (int k = 0; k < 8; ++k) {
            floored[r * 8 + k] = rows[r];
            truncated[r * 8 + k] = k == 0 ? 0 : 1;
        }
    EXPECT_EQ(transform({{0, 128}, {8, -1}}), floored);
    EXPECT_EQ(transform({{0, 128}, {1, -1}}), truncated);
}

class DecodeTest : public movietest::MovieTest {
protected:
    // The pictures of a build-time fixture, decoded in file order into the pool.
    std::vector<ovek::CPicture*> Decode(const std::string& fixture) {
        for (ovek::CPicture& p : m_pool) p.reference.store(false);
        m_decoder = std::make_unique<ovek::COvekDecoder>();
        EXPECT_TRUE(m_decoder->Open(movietest::Fixture(fixture)));
        std::vector<ovek::CPicture*> out;
        for (ovek::CPicture& p : m_pool) {
            p.Prepare(m_decoder->Header().width, m_decoder->Header().height);
            int32_t stamp = 0;
            if (!m_decoder->DecodeNextPicture(p, stamp)) break;
            out.push_back(&p);
        }
        return out;
    }
    static int16_t Luma(const ovek::CPicture& p, uint32_t x, uint32_t y) { return p.luma[y * p.width + x]; }

    std::unique_ptr<ovek::COvekDecoder> m_decoder;
};

TEST_F(DecodeTest, ADCOnlyPictureAndItsPacking) {
    const std::vector<ovek::CPicture*> pictures = Decode("dc_only.ovk");
    ASSERT_EQ(pictures.size(), 1u);
    const ovek::CPicture& p = *pictures[0];
    EXPECT_EQ(p.luma, std::vector<int16_t>(256, 128));
    EXPECT_EQ(p.cb, std::vector<int16_t>(64, 128));
    EXPECT_EQ(p.cr, std::vector<int16_t>(64, 128));
    std::vector<uint32_t> words(256);
    p.PackForSurface(reinterpret_cast<uint8_t*>(words.data()), 64, 16, 16);
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x)
            EXPECT_EQ(words[y * 16 + x], x < 10 && y < 10 ? 0xFF808080u : 0xFF000080u) << x << "," << y;
}

TEST_F(DecodeTest, TheDCShortcutDropsWhatTheTransformWouldKeep) {
    const std::vector<ovek::CPicture*> pictures = Decode("shortcut.ovk");
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[1]->luma, std::vector<int16_t>(256, 128));
}

TEST_F(DecodeTest, ACoefficientPastPosition63StopsThePictureAndItIsStillDelivered) {
    const std::vector<ovek::CPicture*> pictures = Decode("past63.ovk");
    ASSERT_EQ(pictures.size(), 1u);
    const ovek::CPicture& p = *pictures[0];
    EXPECT_EQ(Luma(p, 0, 0), 138);
    EXPECT_EQ(Luma(p, 15, 15), 138);
    EXPECT_EQ(Luma(p, 16, 0), 0);  // the failed macroblock was never stored
    EXPECT_FALSE(p.reference.load());
    EXPECT_EQ(m_decoder->Pictures().Newer(), nullptr);
}

// Bits past a picture's data read as 0 for the look-ahead, but a macroblock that takes them fails
// the picture: a chunk of a few bytes would otherwise decode every macroblock of a large picture
// from zeros.
TEST_F(DecodeTest, APictureWhoseDataEndsEarlyStopsWhereItEnds) {
    const std::vector<ovek::CPicture*> pictures = Decode("shortdata.ovk");
    ASSERT_EQ(pictures.size(), 1u);
    const ovek::CPicture& p = *pictures[0];
    EXPECT_EQ(Luma(p, 15, 15), 138);
    EXPECT_EQ(Luma(p, 16, 0), 0);
    EXPECT_FALSE(p.reference.load());
}

TEST_F(DecodeTest, PSkipRunsCopyTheReferenceAndStopAtTheLastMacroblock) {
    const std::vector<ovek::CPicture*> pictures = Decode("skip_p.ovk");
    ASSERT_EQ(pictures.size(), 3u);
    EXPECT_EQ(Luma(*pictures[0], 0, 0), 138);
    EXPECT_EQ(Luma(*pictures[0], 16, 0), 148);
    EXPECT_EQ(Luma(*pictures[0], 32, 0), 158);
    EXPECT_EQ(Luma(*pictures[1], 0, 0), 60);
    EXPECT_EQ(Luma(*pictures[1], 16, 0), 148);
    EXPECT_EQ(Luma(*pictures[1], 47, 15), 158);
    // The run past the end: the picture is whole and becomes the newer reference.
    EXPECT_EQ(Luma(*pictures[2], 0, 0), 30);
    EXPECT_EQ(Luma(*pictures[2], 16, 0), 148);
    EXPECT_EQ(Luma(*pictures[2], 32, 0), 158);
    EXPECT_EQ(m_decoder->Pictures().Newer(), pictures[2]);
    EXPECT_TRUE(pictures[2]->reference.load());
}

TEST_F(DecodeTest, BSkipRunsRepeatTheVectorsUnlessTheyReachTheEnd) {
    const std::vector<ovek::CPicture*> pictures = Decode("skip_b.ovk");
    ASSERT_EQ(pictures.size(), 4u);
    auto columns = [&](const ovek::CPicture& p) {
        std::vector<int16_t> c;
        for (uint32_t x = 0; x < 64; x += 8) c.push_back(Luma(p, x, 7));
        return c;
    };
    EXPECT_EQ(columns(*pictures[0]), (std::vector<int16_t>{40, 60, 80, 100, 120, 140, 160, 180}));
    EXPECT_EQ(columns(*pictures[1]), columns(*pictures[0]));
    // First macroblock 8 samples on; the run reaching the end with zero vectors.
    EXPECT_EQ(columns(*pictures[2]), (std::vector<int16_t>{60, 80, 80, 100, 120, 140, 160, 180}));
    // A run of one repeats the vector; the next run reaches the end.
    EXPECT_EQ(columns(*pictures[3]), (std::vector<int16_t>{60, 80, 100, 120, 120, 140, 160, 180}));
    EXPECT_TRUE(pictures[2]->displayReady.load());
}

TEST_F(DecodeTest, A100By50MovieHas28MacroblocksAndDecodesWhole) {
    ovekpack::SEncodeOptions o;
    o.width = 100;
    o.height = 50;
    o.pictures = 4;
    o.motion = 3;
    ovekpack::SMovieFile movie;
    std::string error;
    ASSERT_TRUE(ovekpack::Encode(o, {}, movie, error)) << error;
    ovek::COvekDecoder decoder;
    ASSERT_TRUE(decoder.Open(Write("small.ovk", movie)));
    EXPECT_EQ(decoder.Pictures().MacroBlockCount(), 28u);
    ovek::CPicture p;
    p.Prepare(100, 50);
    EXPECT_EQ(p.width, 112u);
    EXPECT_EQ(p.height, 64u);
    int32_t stamp = 0;
    ASSERT_TRUE(decoder.DecodeNextPicture(p, stamp));
    EXPECT_TRUE(p.reference.load());
    // The bars come back: luma of white in the first bar, of black in the last.
    EXPECT_NEAR(p.luma[10 * 112 + 5], 235, 2);
    EXPECT_NEAR(p.luma[10 * 112 + 95], 16, 2);
}

}  // namespace

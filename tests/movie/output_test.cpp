// Packing a decoded picture for the drawing side: the clamps, the chroma quarter with its two
// repeated samples and rows, the clip to a target of the movie's own size, and the player's size
// check with its notice.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "cg/graph/graph.h"
#include "cg/graph/surface.h"
#include "foundation/common/codepage.h"
#include "movie/kernels.h"
#include "movie/picture.h"
#include "movie/player.h"
#include "tests/movie/moviefixture.h"

namespace {

using ovek::CPicture;

// The pitch counts 32-bit words, while PackForSurface takes its pitch in bytes.
uint32_t w(const std::vector<uint32_t>& words, uint32_t pitch, uint32_t x, uint32_t y) { return words[y * pitch + x]; }

// Every word starts as 0xDEADBEEF, so a pixel the packing leaves out can't pass for a packed one.
// Rows are w * 4 bytes apart with no padding: 128 bytes at a width of 32.
std::vector<uint32_t> Pack(const CPicture& p, uint32_t w, uint32_t h) {
    std::vector<uint32_t> words(static_cast<size_t>(w) * h, 0xDEADBEEFu);
    p.PackForSurface(reinterpret_cast<uint8_t*>(words.data()), static_cast<int32_t>(w * 4), w, h);
    return words;
}

TEST(MoviePacking, SamplesAreClampedToTheirVideoRanges) {
    // The expected words are the same at each level, which holds the kernels to one result.
    for (const auto level : {graph::SimdLevel::Scalar, graph::SimdLevel::SSE2, graph::SimdLevel::AVX2}) {
        SCOPED_TRACE(static_cast<int>(level));
        ovek::SetSimdLevel(level);
        CPicture p;
        p.Prepare(32, 32);
        // One value below the range, one above and one inside. Cr takes them in reverse, so
        // swapped chroma bytes would show in the first and third words: pixel 0 has Cb -5, clamped
        // to 16, but Cr 128.
        const int16_t values[3] = {-5, 300, 128};
        for (int i = 0; i < 3; ++i) {
            p.luma[static_cast<size_t>(i)] = values[i];
            p.cb[static_cast<size_t>(i)] = values[i];
            p.cr[static_cast<size_t>(i)] = values[2 - i];
        }
        const std::vector<uint32_t> w = Pack(p, 32, 32);
        EXPECT_EQ(w[0], 0xFF801010u);  // Y 16, Cb 16, Cr 128
        EXPECT_EQ(w[1], 0xFFF0F0EBu);  // Y 235, Cb 240, Cr 240
        EXPECT_EQ(w[2], 0xFF108080u);  // Y 128, Cb 128, Cr 16
    }
    ovek::SetSimdLevel(graph::SimdLevel::AVX2);
}

TEST(MoviePacking, TheChromaQuarterAndItsTwoSampleBorder) {
    CPicture p;
    p.Prepare(32, 32);
    // Cb grows along x and Cr along y, so a repeated column shows in Cb and a repeated row in Cr.
    // The last sample of each ramp is 20 + 15 = 35.
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x) {
            p.cb[y * 16 + x] = static_cast<int16_t>(20 + x);
            p.cr[y * 16 + x] = static_cast<int16_t>(20 + y);
        }
    const std::vector<uint32_t> w = Pack(p, 32, 32);
    auto cb = [&](uint32_t x, uint32_t y) { return (w[y * 32 + x] >> 8) & 0xFF; };
    auto cr = [&](uint32_t x, uint32_t y) { return (w[y * 32 + x] >> 16) & 0xFF; };
    // Column 15 holds the last real sample, 16 and 17 repeat it, and 18 has no chroma.
    EXPECT_EQ(cb(15, 0), 35u);
    EXPECT_EQ(cb(16, 0), 35u);
    EXPECT_EQ(cb(17, 0), 35u);
    EXPECT_EQ(cb(18, 0), 0u);
    EXPECT_EQ(cr(3, 15), 35u);
    EXPECT_EQ(cr(3, 16), 35u);
    EXPECT_EQ(cr(3, 17), 35u);
    // The corner takes both repeats at once: row 17 and column 17 still give the sample of column
    // 15.
    EXPECT_EQ(cb(17, 17), 35u);
    EXPECT_EQ(cr(3, 18), 0u);
    EXPECT_EQ(cb(3, 18), 0u);
    // Chroma outside the quarter and its border stays 0; it is not raised to 16 as luma is.
    EXPECT_EQ(w[31 * 32 + 31], 0xFF000010u);  // luma alone, clamped up from 0
}

TEST(MoviePacking, AMovieOfNoMultipleOf16PacksIntoItsOwnSize) {
    CPicture p;
    p.Prepare(100, 50);
    std::fill(p.luma.begin(), p.luma.end(), int16_t{200});
    // The surface's rows with a guard word after each, and a guard row below.
    constexpr uint32_t kPitch = 101;
    // Word 100 of each row and the whole of row 50 are guards; a packer that wrote whole 16-pixel
    // blocks would run to 112 x 64 and overwrite them.
    std::vector<uint32_t> words(kPitch * 51, 0xDEADBEEFu);
    p.PackForSurface(reinterpret_cast<uint8_t*>(words.data()), static_cast<int32_t>(kPitch * 4), 100, 50);
    for (uint32_t y = 0; y < 51; ++y)
        for (uint32_t x = 0; x < kPitch; ++x) {
            const bool inside = x < 100 && y < 50;
            if (inside) {
                // Only the luma byte is compared, because chroma fills just part of the target.
                // 200 lies within 16 to 235, so the clamp leaves it as it is.
                ASSERT_EQ(w(words, kPitch, x, y) & 0xFF, 200u) << x << "," << y;
            } else {
                ASSERT_EQ(w(words, kPitch, x, y), 0xDEADBEEFu) << x << "," << y;
            }
        }
    // Pictures below 16 x 16 write nothing.
    CPicture none;
    // A picture that was not prepared still reports success.
    EXPECT_TRUE(none.PackForSurface(reinterpret_cast<uint8_t*>(words.data()), 4, 1, 1));
}

class MovieSizeCheckTest : public movietest::MovieTest {
protected:
    void SetUp() override {
        surfacefactory::CreateSurfaceFactory();
        graph::CreateGraphImplement();
    }
    void TearDown() override {
        graph::ReleaseGraphImplement();
        surfacefactory::ReleaseSurfaceFactory();
    }
    testing_shell::NoticeRecorder m_notices;
};

TEST_F(MovieSizeCheckTest, ATargetSmallerThanTheMovieIsRefusedWithOneNoticeThenTraceLines) {
    ovek::COvekPlayer player;
    // Without a main system there is no clock, but the header is read.
    player.Open(Write("m.ovk", movietest::Describe("ovek width=16 height=16 length=40\n" + movietest::FlatIPicture(0))),
                0, 0);
    ASSERT_EQ(player.GetWidth(), 16);
    CPicture p;
    p.Prepare(16, 16);
    // The narrow surface is one column short and has the full height, so width alone causes the
    // refusals.
    const common::CInterfacePtr<ISurface> exact(surfacefactory::NewSurface(16, 16, true, false));
    const common::CInterfacePtr<ISurface> narrow(surfacefactory::NewSurface(15, 16, true, false));
    EXPECT_TRUE(player.DrawPicture(exact.Get(), p));
    EXPECT_FALSE(player.DrawPicture(narrow.Get(), p));
    EXPECT_FALSE(player.DrawPicture(narrow.Get(), p));
    // Drawing and copying share the one notice: the first refusal above used it up, so this one is
    // traced.
    EXPECT_FALSE(player.CopySurface(narrow.Get(), exact.Get()));
    const std::string text = common::Cp932("サーフェスのサイズが足りません");
    EXPECT_EQ(testing_shell::NoticeRecorder::Lines(), std::vector<std::string>{"E:" + text});
    // The later refusals went to the trace.
    size_t traced = 0;
    for (size_t at = m_guard.debugger.find("サーフェスのサイズが足りません"); at != std::string::npos;
         at = m_guard.debugger.find("サーフェスのサイズが足りません", at + 1))
        ++traced;
    EXPECT_EQ(traced, 2u);
    // The size check looks at the target, the first argument; a source smaller than the movie is
    // accepted.
    EXPECT_TRUE(player.CopySurface(exact.Get(), narrow.Get()));
    EXPECT_FALSE(player.DrawPicture(nullptr, p));
}

}  // namespace

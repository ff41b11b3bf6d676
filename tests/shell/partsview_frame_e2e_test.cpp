// A parts-view frame end to end (script tests/shell/fixtures/construction_movie.s): a part built
// from construction steps the script handed over as arrays, a movie part stopped at 1000 ms and a
// CG part, drawn in one frame and saved through SystemService. The constructed and CG parts are
// checked pixel by pixel against what they must show, the movie part against its fill colour,
// and the whole screenshot byte for byte against its golden hash.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/shell/gamerun.h"
#include "tools/cgpack/cgpack.h"

namespace {

using gamerun::Fnv1a;
using gamerun::Picture;

constexpr int32_t kW = 1280, kH = 720;

class PartsViewFrameTest : public gamerun::GameRunTest {
protected:
    PartsViewFrameTest() : GameRunTest("partsviewframe") {
        for (const char* file : {"codeCG.zpk", "clip.ovk"})
            std::filesystem::copy_file(std::string(TAMSEL_FIXTURE_DIR) + "/shell/" + file,
                                       N(std::string("game/") + file));
    }

    // The screenshot's RGB pixel at a view position.
    static std::vector<int> At(const Picture& p, int32_t x, int32_t y) {
        const uint8_t* s = &p[(static_cast<size_t>(y) * kW + x) * 3];
        return {s[0], s[1], s[2]};
    }
};

TEST_F(PartsViewFrameTest, AConstructedPartAMovieAtOneSecondAndACG) {
    ASSERT_EQ(GameRunTest::RunGame(std::string(TAMSEL_FIXTURE_DIR) + "/shell/construction_movie.okb"), 0);
    EXPECT_EQ(testing_shell::NoticeRecorder::Lines(), std::vector<std::string>{});
    const std::string bytes = Slurp(N("game/shot.bmp"));
    int32_t w = 0, h = 0;
    const Picture shot = gamerun::ReadBMP(bytes, w, h);
    ASSERT_FALSE(shot.empty());
    ASSERT_EQ(w, kW);
    ASSERT_EQ(h, kH);

    // Part 1 at (100, 100): black 64 x 32 with the red rectangle (8, 4, 24, 12).
    int wrong = 0;
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            const bool red = x >= 8 && x < 32 && y >= 4 && y < 16;
            if (At(shot, 100 + x, 100 + y) != (red ? std::vector<int>{255, 0, 0} : std::vector<int>{0, 0, 0})) ++wrong;
        }
    EXPECT_EQ(wrong, 0) << "pixels of the constructed part";

    // Part 2 at (300, 100): a picture of the movie, not its orange fill (200, 100, 50), which the colour bars never show.
    int fill = 0;
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x)
            if (At(shot, 300 + x, 100 + y) == std::vector<int>{200, 100, 50}) ++fill;
    EXPECT_EQ(fill, 0) << "movie pixels still showing the fill";

    // Part 3 at (500, 100): the right character (cgpack's picture of seed 3); its opaque pixels
    // come through exactly.
    const cgpack::Image cg = cgpack::MakeTestImage(360, 480, true, true, 3);
    int cgWrong = 0, opaque = 0;
    for (int32_t y = 0; y < cg.height && 100 + y < kH; ++y)
        for (int32_t x = 0; x < cg.width; ++x) {
            const uint8_t* s = cg.Pixel(x, y);
            if (s[3] != 255) continue;
            ++opaque;
            if (At(shot, 500 + x, 100 + y) != std::vector<int>{s[0], s[1], s[2]}) ++cgWrong;
        }
    EXPECT_GT(opaque, 0);
    EXPECT_EQ(cgWrong, 0) << "opaque pixels of the CG part";

    const uint64_t hash = Fnv1a(bytes);
    EXPECT_EQ(hash, 0xedd3325a45d1e23bull) << std::hex << hash;
}

}  // namespace

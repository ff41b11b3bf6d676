// A parts-view frame end to end (script tests/shell/fixtures/construction_movie.s): a part built
// from construction steps the script handed over as arrays, a movie part stopped at 1000 ms, a CG
// part and a 3-D layer part showing a one-triangle model made from script arrays (drawn by the
// 3-D renderer with the model programs of our shader archive), drawn in one frame and saved
// through SystemService. The constructed and CG parts and the triangle are checked pixel by pixel
// against what they must show, the movie part against its fill colour, and the whole screenshot
// byte for byte against its golden hash.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/shell/gamerun.h"
#include "tests/support/buildpaths.h"
#include "tools/cgpack/cgpack.h"

namespace {

using gamerun::Fnv1a;
using gamerun::Picture;

constexpr int32_t kW = 1280, kH = 720;

class PartsViewFrameTest : public gamerun::GameRunTest {
protected:
    PartsViewFrameTest() : GameRunTest("partsviewframe") {
        for (const char* file : {"codeCG.zpk", "code3D.zpk", "clip.ovk"})
            std::filesystem::copy_file(std::string(TAMSEL_FIXTURE_DIR) + "/shell/" + file,
                                       N(std::string("game/") + file));
        std::filesystem::create_directories(N("game/Data"));
        std::filesystem::copy_file(TAMSEL_SHADER_SLK, N("game/Data/Shader.slk"));
    }

    // The screenshot's RGB pixel at a view position.
    static std::vector<int> At(const Picture& p, int32_t x, int32_t y) {
        const uint8_t* s = &p[(static_cast<size_t>(y) * kW + x) * 3];
        return {s[0], s[1], s[2]};
    }
};

TEST_F(PartsViewFrameTest, AConstructedPartAMovieAtOneSecondACGAndA3DLayer) {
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

    // Part 4: the 3-D layer's view (900, 100, 320, 240), projection 320 x 240 with a 45 degree
    // horizontal field of view, default camera. The triangle (-4, -3), (4, -3), (0, 4) at z = 20
    // lands where the perspective divide puts it; its face looks at the camera, so with the default
    // light it is lit to its full vertex colour, yellow. Pixels whose centres lie a pixel or more
    // inside are yellow, those a pixel or more outside show the black screen.
    const double scale = 160.0 / (20.0 * std::tan(22.5 * 3.14159265358979323846 / 180.0));  // pixels per unit
    const double corner[3][2] = {{900 + 160 - 4 * scale, 100 + 120 + 3 * scale},
                                 {900 + 160 + 4 * scale, 100 + 120 + 3 * scale},
                                 {900 + 160, 100 + 120 - 4 * scale}};
    int inside = 0, triWrong = 0;
    for (int32_t y = 100; y < 340; ++y)
        for (int32_t x = 900; x < 1220; ++x) {
            // The least signed distance of the pixel's centre to the three edges, positive inside.
            double least = 1e9;
            for (int e = 0; e < 3; ++e) {
                const double* a = corner[e];
                const double* b = corner[(e + 1) % 3];
                const double ex = b[0] - a[0], ey = b[1] - a[1];
                const double d = ((x + 0.5 - a[0]) * ey - (y + 0.5 - a[1]) * ex) / std::hypot(ex, ey);
                least = std::min(least, d);
            }
            if (least >= 1.0) {
                ++inside;
                if (At(shot, x, y) != std::vector<int>{255, 255, 0}) ++triWrong;
            } else if (least <= -1.0 && At(shot, x, y) != std::vector<int>{0, 0, 0}) {
                ++triWrong;
            }
        }
    EXPECT_GT(inside, 9000);
    EXPECT_EQ(triWrong, 0) << "pixels of the 3-D layer's triangle and around it";

    const uint64_t hash = Fnv1a(bytes);
    EXPECT_EQ(hash, 0x3e5909170fd83eebull) << std::hex << hash;
}

}  // namespace

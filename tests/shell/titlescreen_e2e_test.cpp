// A title screen end to end: the script tests/shell/fixtures/title.s runs in the main system as
// okbrun runs it and builds the screen from the parts view's sprites (a CG, a loop CG at a fixed
// time, a gauge, a numeral, text with a highlight and a rectangle detection), then saves it with
// SystemService function 21. The CG pixels are checked against a model composed from the
// fixture's pictures, the whole frame against its golden hash.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/shell/gamerun.h"
#include "tests/support/buildpaths.h"
#include "tools/cgpack/cgpack.h"

namespace {

constexpr int32_t kW = 1280, kH = 720;

using gamerun::Picture;

// Copies columns sx..sx+w-1 of an opaque picture to the view at (vx, vy).
void Put(Picture& p, const cgpack::Image& im, int32_t sx, int32_t w, int32_t vx, int32_t vy) {
    for (int32_t y = 0; y < im.height; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* s = im.Pixel(sx + x, y);
            uint8_t* d = &p[(static_cast<size_t>(vy + y) * kW + vx + x) * 3];
            for (int c = 0; c < 3; ++c) d[c] = s[c];
        }
}

class TitleScreenTest : public gamerun::GameRunTest {
protected:
    TitleScreenTest() : GameRunTest("title") {
        const std::string fixtures = std::string(TAMSEL_FIXTURE_DIR) + "/shell/";
        for (const char* file : {"codeCG.zpk", "codeFont.fnl"})
            std::filesystem::copy_file(fixtures + "title/" + file, N(std::string("game/") + file));
    }
    int RunGame() { return GameRunTest::RunGame(std::string(TAMSEL_FIXTURE_DIR) + "/shell/title.okb"); }
};

TEST_F(TitleScreenTest, PicturesTextAGaugeAndANumeralOnOneScreen) {
    ASSERT_EQ(RunGame(), 0);
    EXPECT_EQ(testing_shell::NoticeRecorder::Lines(), std::vector<std::string>{});
    const std::string bytes = Slurp(N("game/title.bmp"));
    int32_t w = 0, h = 0;
    const Picture shot = gamerun::ReadBMP(bytes, w, h);
    ASSERT_FALSE(shot.empty()) << "title.bmp is not the window's BMP";
    ASSERT_EQ(w, kW);
    ASSERT_EQ(h, kH);

    // The pictures cgpack wrote into the archive at build time (tests/okbrun/partsview).
    const cgpack::Image bg = cgpack::MakeTestImage(kW, kH, true, false, 21);
    const cgpack::Image bar = cgpack::MakeTestImage(200, 20, true, false, 22);
    const cgpack::Image ef02 = cgpack::MakeTestImage(64, 64, true, false, 24);
    const cgpack::Image digits = cgpack::MakeTestImage(116, 16, true, false, 26);
    Picture model(static_cast<size_t>(kW) * kH * 3);
    Put(model, bg, 0, kW, 0, 0);
    Put(model, ef02, 0, 64, 40, 40);
    Put(model, bar, 0, 60, 40, 600);  // 30 of 100: the left 60 columns
    // 1,234: glyphs 1, comma, 2, 3, 4 of the strip (widths 10, 10, 12, 10, 10, ..., 8, 6).
    const int32_t starts[12] = {0, 10, 20, 32, 42, 52, 62, 72, 82, 92, 102, 110};
    const int32_t widths[12] = {10, 10, 12, 10, 10, 10, 10, 10, 10, 10, 8, 6};
    int32_t x = 900;
    for (const int32_t glyph : {1, 11, 2, 3, 4}) {
        Put(model, digits, starts[glyph], widths[glyph], x, 40);
        x += widths[glyph];
    }
    // The text's box is left to the hash; everything else, the detection part included, is model.
    const auto inText = [](int32_t px, int32_t py) { return px >= 300 && px < 600 && py >= 300 && py < 400; };
    int32_t wrong = 0, textInk = 0;
    for (int32_t py = 0; py < kH; ++py)
        for (int32_t px = 0; px < kW; ++px) {
            const size_t i = (static_cast<size_t>(py) * kW + px) * 3;
            const bool same = shot[i] == model[i] && shot[i + 1] == model[i + 1] && shot[i + 2] == model[i + 2];
            if (inText(px, py))
                textInk += same ? 0 : 1;
            else
                wrong += same ? 0 : 1;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(textInk, 0) << "no text was drawn";
    // The file byte for byte: its golden hash was taken from a screenshot that met the model and
    // showed both lines with their highlight.
    const uint64_t hash = gamerun::Fnv1a(bytes);
    EXPECT_EQ(hash, 0x3152bcec60a75c2eull) << std::hex << hash;
}

}  // namespace

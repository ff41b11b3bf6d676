// First pixels end to end: scripts assembled by okbasm run in the main system as okbrun runs it
// (headless window, no single-instance lock, the game folder as the working folder), put CGs of
// codeCG.zpk on screen as parts through the PartsEngine library, draw frames and transitions
// through QuabbitSpriteEngine and SystemService, and save screenshots with SystemService
// function 21.
// Each screenshot or frame is checked pixel by pixel against the CGs composed here, and byte for
// byte against its golden hash; the window shows what was saved.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/codepage.h"
#include "partsengine/gui/guiengine.h"
#include "partsengine/gui/partsview.h"
#include "platform/window.h"
#include "tests/shell/gamerun.h"
#include "tests/support/buildpaths.h"
#include "tools/cgpack/cgpack.h"

namespace {

using gamerun::Fnv1a;
using gamerun::Picture;
using gamerun::ReadBMP;

constexpr int32_t kW = 1280, kH = 720;

// ---- the second scene -------------------------------------------------------------------------------

// Part 1 of the second scene showing a CG at the view's origin. No library function reaches that
// scene, so the test puts it there between the start and the run.
bool ShowSubSceneCG(const std::string& name) {
    partsengine::CGUIEngine* engine = partsengine::GetGUIEngine();
    const auto part = engine ? engine->GetSecondScene().GetOrCreateComponent(1) : nullptr;
    partsengine::CGUIPartsView* view = part ? part->GetPartsView() : nullptr;
    return view && view->SetCG(name, 0, partsengine::kStateNormal);
}

// ---- pictures ----------------------------------------------------------------------------------------

// A CG as a part shows it: the view position of its top-left pixel, its alpha, and mirrored left
// to right or not.
struct SCG {
    const char* name;
    int32_t x, y;
    cgpack::Image image;
    int32_t alpha = 255;
    bool mirrored = false;

    const uint8_t* Source(int32_t sx, int32_t sy) const {
        return image.Pixel(mirrored ? image.width - 1 - sx : sx, sy);
    }
    // The pixel's coverage, 0..1.
    float Coverage(const uint8_t* s) const {
        return (image.hasAlpha ? s[3] / 255.0f : 1.0f) * static_cast<float>(alpha) / 255.0f;
    }
};

// The CGs over one another as the sprite shader draws them: the background copied, the others
// blended by their alpha.
Picture Compose(const std::vector<const SCG*>& cgs) {
    Picture p(static_cast<size_t>(kW) * kH * 3, 0);
    for (const SCG* cg : cgs) {
        const cgpack::Image& im = cg->image;
        for (int32_t y = 0; y < im.height; ++y)
            for (int32_t x = 0; x < im.width; ++x) {
                const int32_t vx = cg->x + x, vy = cg->y + y;
                if (vx < 0 || vy < 0 || vx >= kW || vy >= kH) continue;
                const uint8_t* s = cg->Source(x, y);
                uint8_t* d = &p[(static_cast<size_t>(vy) * kW + vx) * 3];
                if (cg->alpha == 255) {
                    const int32_t a = im.hasAlpha ? s[3] : 255;
                    for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((s[c] * a + d[c] * (255 - a) + 127) / 255);
                    continue;
                }
                const float a = cg->Coverage(s);
                for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(s[c] * a + d[c] * (1.0f - a) + 0.5f);
            }
    }
    return p;
}

Picture Mix(const Picture& from, const Picture& to, float t) {
    Picture p(from.size());
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = static_cast<uint8_t>(std::clamp(from[i] + (to[i] - from[i]) * t + 0.5f, 0.0f, 255.0f));
    return p;
}

// The view pixels no CG of the list covers with a translucent pixel.
std::vector<bool> Solid(const std::vector<const SCG*>& cgs) {
    std::vector<bool> solid(static_cast<size_t>(kW) * kH, true);
    for (const SCG* cg : cgs)
        for (int32_t y = 0; y < cg->image.height; ++y)
            for (int32_t x = 0; x < cg->image.width; ++x) {
                const int32_t vx = cg->x + x, vy = cg->y + y;
                if (vx >= 0 && vy >= 0 && vx < kW && vy < kH && cg->Coverage(cg->Source(x, y)) < 1.0f)
                    solid[static_cast<size_t>(vy) * kW + vx] = false;
            }
    return solid;
}

// The largest difference of any channel, over the pixels `only` marks (all without it).
int MaxDifference(const Picture& a, const Picture& b, const std::vector<bool>* only = nullptr) {
    if (a.size() != b.size()) return 256;
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (!only || (*only)[i / 3]) worst = std::max(worst, std::abs(a[i] - b[i]));
    return worst;
}

// ---- the game --------------------------------------------------------------------------------------

class FrameEndToEndTest : public gamerun::GameRunTest {
protected:
    FrameEndToEndTest() : GameRunTest("frame") {
        // The pictures cgpack wrote into the archive at build time (tests/CMakeLists.txt).
        m_cgs.push_back({"bg", 0, 0, cgpack::MakeTestImage(kW, kH, true, false, 1)});
        m_cgs.push_back({"chara\\left", 80, 120, cgpack::MakeTestImage(400, 500, true, true, 2)});
        m_cgs.push_back({"chara\\right", 760, 200, cgpack::MakeTestImage(360, 480, true, true, 3)});
        std::filesystem::copy_file(std::string(TAMSEL_FIXTURE_DIR) + "/shell/codeCG.zpk", N("game/codeCG.zpk"));
    }
    int RunGame(const char* fixture, const std::function<bool()>& setUp = {}) {
        return GameRunTest::RunGame(std::string(TAMSEL_FIXTURE_DIR) + "/shell/" + fixture + ".okb", setUp);
    }

    // The screenshot as a picture, checked to be the window's BMP of the whole view.
    Picture Screenshot(const std::string& name, uint64_t& hash) {
        const std::string bytes = Slurp(N("game/" + name));
        hash = Fnv1a(bytes);
        int32_t w = 0, h = 0;
        Picture p = ReadBMP(bytes, w, h);
        EXPECT_FALSE(p.empty()) << name << " is not the window's BMP";
        EXPECT_EQ(w, kW);
        EXPECT_EQ(h, kH);
        return p;
    }

    // The last frame the window presented, as RGB.
    static Picture Presented() {
        const platform::window::headless::Frame& f = platform::window::headless::LastFrame();
        Picture p(static_cast<size_t>(f.width) * f.height * 3);
        for (size_t i = 0; i < static_cast<size_t>(f.width) * f.height; ++i)
            for (int c = 0; c < 3; ++c) p[i * 3 + c] = f.pixels[i * 4 + c];
        return p;
    }

    std::vector<SCG> m_cgs;
};

TEST_F(FrameEndToEndTest, ThreeCGsOnScreenAndTheirScreenshot) {
    EXPECT_EQ(RunGame("three_cgs"), 0);
    EXPECT_EQ(testing_shell::NoticeRecorder::Lines(), std::vector<std::string>{});
    uint64_t hash = 0;
    const Picture shot = Screenshot("shot.bmp", hash);
    const Picture expected = Compose({&m_cgs[0], &m_cgs[1], &m_cgs[2]});
    EXPECT_LE(MaxDifference(shot, expected), 1);
    // Opaque pixels come through exactly.
    const std::vector<bool> solid = Solid({&m_cgs[1], &m_cgs[2]});
    EXPECT_EQ(MaxDifference(shot, expected, &solid), 0);
    EXPECT_EQ(hash, 0x5212e307c50756ebull) << std::hex << hash;
    EXPECT_EQ(platform::window::headless::LastFrame().width, kW);
    EXPECT_EQ(MaxDifference(Presented(), shot), 0);
}

TEST_F(FrameEndToEndTest, ACrossFadeSavedHalfWay) {
    EXPECT_EQ(RunGame("crossfade"), 0);
    EXPECT_EQ(testing_shell::NoticeRecorder::Lines(), std::vector<std::string>{});
    const Picture before = Compose({&m_cgs[0], &m_cgs[1]});
    const Picture after = Compose({&m_cgs[0], &m_cgs[2]});
    // Both scenes are composed opaque, as the screen shows them: where a top sprite is
    // translucent the mix is still of the two screens (docs/transitions.md).
    uint64_t hash = 0;
    const Picture half = Screenshot("fade.bmp", hash);
    EXPECT_LE(MaxDifference(half, Mix(before, after, 0.5f)), 2);
    EXPECT_EQ(hash, 0x1d1528515ea5fa69ull) << std::hex << hash;
    // The screenshot took nothing from the fade: it still ends on the new scene.
    uint64_t endHash = 0;
    EXPECT_LE(MaxDifference(Screenshot("end.bmp", endHash), after), 1);
    EXPECT_EQ(endHash, 0x45c30fb674da4515ull) << std::hex << endHash;
}

// The draw order of the GUI engine's frame: the second scene beneath the stacked layers (bottom
// first), the base layer on top, whatever the parts' depths.
TEST_F(FrameEndToEndTest, TheSecondSceneUnderTwoStackedLayersAndTheBaseLayer) {
    EXPECT_EQ(RunGame("layers", [] { return ShowSubSceneCG("bg"); }), 0);
    EXPECT_EQ(testing_shell::NoticeRecorder::Lines(), std::vector<std::string>{});
    const SCG leftAgain{"chara\\left", 560, 150, m_cgs[1].image};
    const SCG right{"chara\\right", 300, 200, m_cgs[2].image};
    uint64_t hash = 0;
    const Picture shot = Screenshot("layers.bmp", hash);
    const Picture expected = Compose({&m_cgs[0], &m_cgs[1], &right, &leftAgain});
    EXPECT_LE(MaxDifference(shot, expected), 1);
    const std::vector<bool> solid = Solid({&m_cgs[1], &right, &leftAgain});
    EXPECT_EQ(MaxDifference(shot, expected, &solid), 0);
    // Any other order differs where the characters overlap.
    EXPECT_GT(MaxDifference(shot, Compose({&m_cgs[0], &leftAgain, &right, &m_cgs[1]}), &solid), 0);
    EXPECT_EQ(hash, 0xbfec418916c6e055ull) << std::hex << hash;
    EXPECT_EQ(MaxDifference(Presented(), shot), 0);
}

// Transition 45 from tests/okbrun: the soft wipe from the left. At progress 0.6 of a 1280-pixel
// view the band ends at s = trunc(1534 * 0.6) = 920 and starts at c = s - 254 = 666: left of c
// the new scene alone, right of s the old one, between them the new scene fading out.
TEST_F(FrameEndToEndTest, TheSoftWipeFromTheLeftAtSixTenths) {
    EXPECT_EQ(RunGame("wipe45"), 0);
    EXPECT_EQ(testing_shell::NoticeRecorder::Lines(), std::vector<std::string>{});
    ASSERT_EQ(platform::window::headless::LastFrame().width, kW);
    const Picture frame = Presented();
    const Picture before = Compose({&m_cgs[0], &m_cgs[1]});
    const Picture after = Compose({&m_cgs[0], &m_cgs[2]});
    constexpr int32_t kC = 666, kS = 920;
    Picture model(frame.size());
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            const float a = x <= kC ? 1.0f : x >= kS ? 0.0f : static_cast<float>(kS - x) / (kS - kC);
            for (int c = 0; c < 3; ++c) {
                const size_t i = (static_cast<size_t>(y) * kW + x) * 3 + c;
                model[i] = static_cast<uint8_t>(before[i] + (after[i] - before[i]) * a + 0.5f);
            }
        }
    // Translucent sprite pixels too: the scenes are composed opaque (see the cross-fade).
    std::vector<bool> outside(frame.size() / 3), band(frame.size() / 3);
    for (size_t i = 0; i < outside.size(); ++i) {
        const int32_t x = static_cast<int32_t>(i % kW);
        outside[i] = x < kC || x > kS;
        band[i] = x >= kC && x <= kS;
    }
    EXPECT_EQ(MaxDifference(frame, model, &outside), 0);
    EXPECT_LE(MaxDifference(frame, model, &band), 2);
    // The headless frame byte for byte: its golden hash was taken from a frame that met the model.
    const std::vector<uint8_t>& pixels = platform::window::headless::LastFrame().pixels;
    const uint64_t golden = Fnv1a(std::string(pixels.begin(), pixels.end()));
    EXPECT_EQ(golden, 0x743c994b18044bbdull) << std::hex << golden;
    // The capture of that frame through SystemService is the same picture.
    uint64_t hash = 0;
    EXPECT_EQ(MaxDifference(Screenshot("wipe.bmp", hash), frame), 0);
}

// Three parts placed by the script: the left character centred on (400, 360) by origin mode 5 at
// alpha 128 over the right character, which is mirrored about its position (700, 150) and so
// spans x 340..699; depths, not the order of making, put the left one on top.
TEST_F(FrameEndToEndTest, ThreePlacedPartsAndTheirScreenshot) {
    EXPECT_EQ(RunGame("placement"), 0);
    EXPECT_EQ(testing_shell::NoticeRecorder::Lines(), std::vector<std::string>{});
    SCG left{"chara\\left", 400 - 200, 360 - 250, m_cgs[1].image};
    left.alpha = 128;
    SCG right{"chara\\right", 700 - 360, 150, m_cgs[2].image};
    right.mirrored = true;
    uint64_t hash = 0;
    const Picture shot = Screenshot("placement.bmp", hash);
    const Picture expected = Compose({&m_cgs[0], &right, &left});
    EXPECT_LE(MaxDifference(shot, expected), 1);
    const std::vector<bool> solid = Solid({&right, &left});
    EXPECT_EQ(MaxDifference(shot, expected, &solid), 0);
    // Unmirrored, or in the order of making, the picture differs.
    SCG unmirrored = right;
    unmirrored.mirrored = false;
    EXPECT_GT(MaxDifference(shot, Compose({&m_cgs[0], &unmirrored, &left}), &solid), 1);
    EXPECT_GT(MaxDifference(shot, Compose({&m_cgs[0], &left, &right})), 1);
    EXPECT_EQ(hash, 0x8633edeb191cb717ull) << std::hex << hash;
    EXPECT_EQ(platform::window::headless::LastFrame().width, kW);
    EXPECT_EQ(MaxDifference(Presented(), shot), 0);
}

}  // namespace

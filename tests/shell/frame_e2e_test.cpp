// First pixels end to end: scripts assembled by okbasm run in the main system as okbrun runs it
// (headless window, no single-instance lock, the game folder as the working folder), put CGs of
// codeCG.zpk on screen as parts of the GUI engine (through a stand-in for the parts engine's
// library), draw frames and transitions through QuabbitSpriteEngine and SystemService, and save
// screenshots with SystemService function 21.
// Each screenshot or frame is checked pixel by pixel against the CGs composed here, and byte for
// byte against its golden hash; the window shows what was saved.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/codepage.h"
#include "foundation/fileimage/fileimage.h"
#include "libraries/binding/binding.h"
#include "libraries/enginelibs/enginelibs.h"
#include "libraries/savedata/savedata.h"
#include "partsengine/gui/guiengine.h"
#include "partsengine/gui/partsview.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/window.h"
#include "shell/mainsystem/mainsystem.h"
#include "tests/support/shell_fakes.h"
#include "tests/support/tempdir.h"
#include "tools/cgpack/cgpack.h"
#include "vm/hllvalue.h"

namespace {

using vormelvm::ArgAt;
using vormelvm::CHLLArg;
using vormelvm::CHLLValue;

constexpr int32_t kW = 1280, kH = 720;

// ---- the stand-in for the parts engine library ---------------------------------------------------

// A slot's part of a scene showing a CG at a view position, its depth the slot.
bool ShowCGOn(partsengine::CGUIScene& scene, int32_t slot, const std::string& name, int32_t x, int32_t y) {
    const auto part = scene.GetOrCreateComponent(slot + 1);
    partsengine::CGUIPartsView* view = part ? part->GetPartsView() : nullptr;
    if (!view || !view->SetCG(name, 0, partsengine::kStateNormal)) return false;
    part->SetPosition(static_cast<float>(x), static_cast<float>(y));
    part->GetModel().z = slot;
    return true;
}

// 0 ShowCG(slot, name, x, y) → bool; 1 HideCG(slot); 2 QueueFrame(); 3 PushLayer() → root;
// 4 BaseLayer() → root; 5 MoveToLayer(slot, root) → bool; 6 SetDepth(slot, z);
// 7 ShowSubSceneCG(slot, name, x, y) → bool. The parts are the GUI engine's own.
CHLLValue* PartsStandIn(CHLLValue* result, uint32_t function, std::vector<CHLLArg>& args) {
    partsengine::CGUIEngine* engine = partsengine::GetGUIEngine();
    if (!engine) {
        result->InitInvalid();
        return result;
    }
    partsengine::CGUIScene& main = engine->GetMainScene();
    partsengine::CGUIControllerStack& stack = main.GetControllerStack();
    const auto slotPart = [&](size_t i) { return main.FindComponent(ArgAt(args, i).ToInt() + 1); };
    switch (function) {
    case 0:
        result->InitBool(ShowCGOn(main, ArgAt(args, 0).ToInt(), ArgAt(args, 1).ToString(), ArgAt(args, 2).ToInt(),
                                  ArgAt(args, 3).ToInt()));
        break;
    case 1:
        stack.DeleteComponent(ArgAt(args, 0).ToInt() + 1);
        result->InitVoid();
        break;
    case 2:
        partsengine::UpdateGUIEngine(0, 0, true, 1.0f, 1.0f);
        result->InitVoid();
        break;
    case 3: {
        const int32_t root = stack.GetRegistry().AllocateSystemNumber();
        const int32_t auxiliary = stack.GetRegistry().AllocateSystemNumber();
        result->InitInt(stack.PushController(auxiliary, root, -1) ? root : 0);
        break;
    }
    case 4: result->InitInt(stack.GetBaseRootNumber()); break;
    case 5: {
        const auto part = slotPart(0);
        const auto root = main.FindComponent(ArgAt(args, 1).ToInt());
        result->InitBool(part && root && root->GetRelation().AddChild(part->GetPartsNumber()));
        break;
    }
    case 6:
        if (const auto part = slotPart(0)) part->GetModel().z = ArgAt(args, 1).ToInt();
        result->InitVoid();
        break;
    case 7:
        result->InitBool(ShowCGOn(engine->GetSecondScene(), ArgAt(args, 0).ToInt(), ArgAt(args, 1).ToString(),
                                  ArgAt(args, 2).ToInt(), ArgAt(args, 3).ToInt()));
        break;
    default: result->InitInvalid(); break;
    }
    return result;
}

// ---- pictures ----------------------------------------------------------------------------------------

struct SCG {
    const char* name;
    int32_t x, y;
    cgpack::Image image;
};

// An RGB picture of the view, rows top first.
using Picture = std::vector<uint8_t>;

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
                const uint8_t* s = im.Pixel(x, y);
                const int32_t a = im.hasAlpha ? s[3] : 255;
                uint8_t* d = &p[(static_cast<size_t>(vy) * kW + vx) * 3];
                for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((s[c] * a + d[c] * (255 - a) + 127) / 255);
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

// A 24-bit BMP as the window writes it, back to an RGB picture; empty when it is not one.
Picture ReadBMP(const std::string& bytes, int32_t& width, int32_t& height) {
    const std::vector<uint8_t> data(bytes.begin(), bytes.end());
    fileimage::CFileImageAnalyser in(data);
    char magic[2];
    int32_t size = 0, reserved = -1, offset = 0, info = 0;
    int16_t planes = 0, bits = 0;
    if (!in.ReadBytes(magic, 2) || magic[0] != 'B' || magic[1] != 'M' || !in.ReadInt32(size) ||
        !in.ReadInt32(reserved) || !in.ReadInt32(offset) || !in.ReadInt32(info) || !in.ReadInt32(width) ||
        !in.ReadInt32(height))
        return {};
    uint8_t word[2];
    in.ReadBytes(word, 2);
    planes = static_cast<int16_t>(word[0] | word[1] << 8);
    in.ReadBytes(word, 2);
    bits = static_cast<int16_t>(word[0] | word[1] << 8);
    const size_t rowBytes = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
    if (offset != 54 || info != 40 || planes != 1 || bits != 24 || reserved != 0 || width < 1 || height < 1 ||
        static_cast<size_t>(size) != data.size() || data.size() != 54 + rowBytes * height)
        return {};
    Picture p(static_cast<size_t>(width) * height * 3);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = data.data() + 54 + rowBytes * (height - 1 - y);
        for (int32_t x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) p[(static_cast<size_t>(y) * width + x) * 3 + c] = row[x * 3 + 2 - c];
    }
    return p;
}

// The view pixels no CG of the list covers with a translucent pixel.
std::vector<bool> Solid(const std::vector<const SCG*>& cgs) {
    std::vector<bool> solid(static_cast<size_t>(kW) * kH, true);
    for (const SCG* cg : cgs)
        for (int32_t y = 0; y < cg->image.height; ++y)
            for (int32_t x = 0; x < cg->image.width; ++x) {
                const int32_t vx = cg->x + x, vy = cg->y + y;
                if (vx >= 0 && vy >= 0 && vx < kW && vy < kH && cg->image.hasAlpha && cg->image.Pixel(x, y)[3] != 255)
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

uint64_t Fnv1a(const std::string& bytes) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    return h;
}

// ---- the game --------------------------------------------------------------------------------------

class FrameEndToEndTest : public testsupport::TempDirTest {
protected:
    FrameEndToEndTest() : TempDirTest("frame") {
        platform::SetBackend(platform::Backend::Headless);
        platform::window::headless::Reset();
        platform::files::SetSpecialFolderRoot(N("home").string());
        std::filesystem::create_directories(N("game"));
        std::filesystem::create_directories(N("save"));
        mainsystem::SetGameFolder(E(N("game")));
        enginelibs::RegisterEngineLibraries();
        // The stand-in goes in only while the parts engine has no dispatcher of its own.
        m_partsBefore = hllbinder::CHLLBinder("PartsEngine").Bind();
        if (hllbinder::IsNotBuilt(m_partsBefore))
            EXPECT_TRUE(hllbinder::SetBuiltinDispatcher("PartsEngine", &PartsStandIn));
        else
            ADD_FAILURE() << "the parts engine is built: put the CGs on screen through its own functions";
        platform::files::GetCurrentFolder(m_folderBefore);
        EXPECT_TRUE(platform::files::SetCurrentFolder(E(N("game"))));

        // The pictures cgpack wrote into the archive at build time (tests/CMakeLists.txt).
        m_cgs.push_back({"bg", 0, 0, cgpack::MakeTestImage(kW, kH, true, false, 1)});
        m_cgs.push_back({"chara\\left", 80, 120, cgpack::MakeTestImage(400, 500, true, true, 2)});
        m_cgs.push_back({"chara\\right", 760, 200, cgpack::MakeTestImage(360, 480, true, true, 3)});
        std::filesystem::copy_file(std::string(TAMSEL_FIXTURE_DIR) + "/shell/codeCG.zpk", N("game/codeCG.zpk"));
    }
    ~FrameEndToEndTest() override {
        hllbinder::SetBuiltinDispatcher("PartsEngine", m_partsBefore);
        platform::files::SetCurrentFolder(m_folderBefore);
        platform::window::headless::Reset();
        platform::files::SetSpecialFolderRoot(std::nullopt);
        mainsystem::SetGameFolder("");
        mainsystem::SetGameName("");
        savedata::SetSaveFolder("");
    }

    // The script's exit code; the run must end through the script's own EndGame.
    int RunGame(const char* fixture) {
        std::filesystem::copy_file(std::string(TAMSEL_FIXTURE_DIR) + "/shell/" + fixture + ".okb", N("game/code.okb"),
                                   std::filesystem::copy_options::overwrite_existing);
        mainsystem::SMainSystemOptions o;
        o.takeBootLock = false;
        o.iniOptional = true;
        o.saveFolder = E(N("save"));
        o.skipUnbuiltEngines = true;
        mainsystem::CMainSystem system(o);
        if (!system.Init(0, "")) {
            system.Shutdown();
            ADD_FAILURE() << "the start failed";
            return -1;
        }
        return system.Run();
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

    testing_shell::ShellStateGuard m_guard;
    testing_shell::NoticeRecorder m_notices;
    platform::VirtualClock m_clock{1000};
    platform::ScopedClock m_scopedClock{m_clock};
    std::string m_folderBefore;
    vormelvm::HLLDispatchFunc m_partsBefore = nullptr;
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
    EXPECT_EQ(RunGame("layers"), 0);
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

}  // namespace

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

#include "foundation/fileimage/fileimage.h"
#include "libraries/enginelibs/enginelibs.h"
#include "libraries/savedata/savedata.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/window.h"
#include "shell/mainsystem/mainsystem.h"
#include "tests/support/shell_fakes.h"
#include "tests/support/tempdir.h"
#include "tools/cgpack/cgpack.h"

namespace {

constexpr int32_t kW = 1280, kH = 720;

// An RGB picture of the view, rows top first.
using Picture = std::vector<uint8_t>;

// A 24-bit BMP as the window writes it, back to an RGB picture; empty when it is not one.
Picture ReadBMP(const std::string& bytes) {
    const std::vector<uint8_t> data(bytes.begin(), bytes.end());
    fileimage::CFileImageAnalyser in(data);
    char magic[2];
    int32_t size = 0, reserved = -1, offset = 0, info = 0, width = 0, height = 0;
    if (!in.ReadBytes(magic, 2) || magic[0] != 'B' || magic[1] != 'M' || !in.ReadInt32(size) ||
        !in.ReadInt32(reserved) || !in.ReadInt32(offset) || !in.ReadInt32(info) || !in.ReadInt32(width) ||
        !in.ReadInt32(height))
        return {};
    const size_t rowBytes = (static_cast<size_t>(kW) * 3 + 3) & ~size_t{3};
    if (offset != 54 || width != kW || height != kH || data.size() != 54 + rowBytes * kH) return {};
    Picture p(static_cast<size_t>(kW) * kH * 3);
    for (int32_t y = 0; y < kH; ++y) {
        const uint8_t* row = data.data() + 54 + rowBytes * (kH - 1 - y);
        for (int32_t x = 0; x < kW; ++x)
            for (int c = 0; c < 3; ++c) p[(static_cast<size_t>(y) * kW + x) * 3 + c] = row[x * 3 + 2 - c];
    }
    return p;
}

uint64_t Fnv1a(const std::string& bytes) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    return h;
}

// Copies columns sx..sx+w-1 of an opaque picture to the view at (vx, vy).
void Put(Picture& p, const cgpack::Image& im, int32_t sx, int32_t w, int32_t vx, int32_t vy) {
    for (int32_t y = 0; y < im.height; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* s = im.Pixel(sx + x, y);
            uint8_t* d = &p[(static_cast<size_t>(vy + y) * kW + vx + x) * 3];
            for (int c = 0; c < 3; ++c) d[c] = s[c];
        }
}

class TitleScreenTest : public testsupport::TempDirTest {
protected:
    TitleScreenTest() : TempDirTest("title") {
        platform::SetBackend(platform::Backend::Headless);
        platform::window::headless::Reset();
        platform::files::SetSpecialFolderRoot(N("home").string());
        std::filesystem::create_directories(N("game"));
        std::filesystem::create_directories(N("save"));
        mainsystem::SetGameFolder(E(N("game")));
        enginelibs::RegisterEngineLibraries();
        platform::files::GetCurrentFolder(m_folderBefore);
        EXPECT_TRUE(platform::files::SetCurrentFolder(E(N("game"))));
        const std::string fixtures = std::string(TAMSEL_FIXTURE_DIR) + "/shell/";
        for (const char* file : {"codeCG.zpk", "codeFont.fnl"})
            std::filesystem::copy_file(fixtures + "title/" + file, N(std::string("game/") + file));
        std::filesystem::copy_file(fixtures + "title.okb", N("game/code.okb"));
    }
    ~TitleScreenTest() override {
        platform::files::SetCurrentFolder(m_folderBefore);
        platform::window::headless::Reset();
        platform::files::SetSpecialFolderRoot(std::nullopt);
        mainsystem::SetGameFolder("");
        mainsystem::SetGameName("");
        savedata::SetSaveFolder("");
    }

    int RunGame() {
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

    testing_shell::ShellStateGuard m_guard;
    testing_shell::NoticeRecorder m_notices;
    platform::VirtualClock m_clock{1000};
    platform::ScopedClock m_scopedClock{m_clock};
    std::string m_folderBefore;
};

TEST_F(TitleScreenTest, PicturesTextAGaugeAndANumeralOnOneScreen) {
    ASSERT_EQ(RunGame(), 0);
    EXPECT_EQ(testing_shell::NoticeRecorder::Lines(), std::vector<std::string>{});
    const std::string bytes = Slurp(N("game/title.bmp"));
    const Picture shot = ReadBMP(bytes);
    ASSERT_FALSE(shot.empty()) << "title.bmp is not the window's BMP of the view";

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
    const uint64_t hash = Fnv1a(bytes);
    EXPECT_EQ(hash, 0x3152bcec60a75c2eull) << std::hex << hash;
}

}  // namespace

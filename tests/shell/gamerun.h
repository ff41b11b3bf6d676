// What the end-to-end screen tests share: a game run in the main system as okbrun runs it
// (headless window, no single-instance lock, the game folder as the working folder), and the
// window's BMP screenshots read back as pictures.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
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

namespace gamerun {

// An RGB picture, rows top first.
using Picture = std::vector<uint8_t>;

// A 24-bit BMP as the window writes it, back to an RGB picture; empty when it is not one.
inline Picture ReadBMP(const std::string& bytes, int32_t& width, int32_t& height) {
    const std::vector<uint8_t> data(bytes.begin(), bytes.end());
    fileimage::CFileImageAnalyser in(data);
    char magic[2];
    int32_t size = 0, reserved = -1, offset = 0, info = 0;
    if (!in.ReadBytes(magic, 2) || magic[0] != 'B' || magic[1] != 'M' || !in.ReadInt32(size) ||
        !in.ReadInt32(reserved) || !in.ReadInt32(offset) || !in.ReadInt32(info) || !in.ReadInt32(width) ||
        !in.ReadInt32(height))
        return {};
    uint8_t word[2];
    in.ReadBytes(word, 2);
    const int16_t planes = static_cast<int16_t>(word[0] | word[1] << 8);
    in.ReadBytes(word, 2);
    const int16_t bits = static_cast<int16_t>(word[0] | word[1] << 8);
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

inline uint64_t Fnv1a(const std::string& bytes) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    return h;
}

// A game folder "game" (the working folder while the test runs) and a save folder in a
// temporary folder, on the headless window with a virtual clock.
class GameRunTest : public testsupport::TempDirTest {
protected:
    explicit GameRunTest(const char* name) : TempDirTest(name) {
        platform::SetBackend(platform::Backend::Headless);
        platform::window::headless::Reset();
        platform::files::SetSpecialFolderRoot(N("home").string());
        std::filesystem::create_directories(N("game"));
        std::filesystem::create_directories(N("save"));
        mainsystem::SetGameFolder(E(N("game")));
        enginelibs::RegisterEngineLibraries();
        platform::files::GetCurrentFolder(m_folderBefore);
        EXPECT_TRUE(platform::files::SetCurrentFolder(E(N("game"))));
    }
    ~GameRunTest() override {
        platform::files::SetCurrentFolder(m_folderBefore);
        platform::window::headless::Reset();
        platform::files::SetSpecialFolderRoot(std::nullopt);
        mainsystem::SetGameFolder("");
        mainsystem::SetGameName("");
        savedata::SetSaveFolder("");
    }

    // Runs `okb` as the game's code.okb; the script's exit code. The run must end through the
    // script's own EndGame. The set-up runs after the start, before the script.
    int RunGame(const std::string& okb, const std::function<bool()>& setUp = {}) {
        std::filesystem::copy_file(okb, N("game/code.okb"), std::filesystem::copy_options::overwrite_existing);
        mainsystem::SMainSystemOptions o;
        o.takeBootLock = false;
        o.iniOptional = true;
        o.saveFolder = E(N("save"));
        mainsystem::CMainSystem system(o);
        if (!system.Init(0, "")) {
            system.Shutdown();
            ADD_FAILURE() << "the start failed";
            return -1;
        }
        EXPECT_TRUE(!setUp || setUp());
        return system.Run();
    }

    testing_shell::ShellStateGuard m_guard;
    testing_shell::NoticeRecorder m_notices;
    platform::VirtualClock m_clock{1000};
    platform::ScopedClock m_scopedClock{m_clock};
    std::string m_folderBefore;
};

}  // namespace gamerun

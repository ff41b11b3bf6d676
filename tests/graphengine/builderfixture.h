// A graph engine on the headless device with a game folder of its own (for Data\Shader.slk), the
// notices recorded, and shader archives written with slkpack.
#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "foundation/common/codepage.h"
#include "foundation/shellapi/processwide.h"
#include "graphengine/device/softdevice.h"
#include "graphengine/graphengine/shaderbuilder.h"
#include "tests/graphengine/enginefixture.h"
#include "tests/support/buildpaths.h"
#include "tests/support/shell_fakes.h"
#include "tools/slkpack/slkpack.h"

namespace buildertest {

// The archive our filters ship with: key 1 and every filter key, each naming its native program.
inline std::vector<slkpack::SEntry> FilterEntries() {
    std::vector<slkpack::SEntry> entries;
    entries.push_back({1, graphengine::NativeBytecodeForKey(1, false), 1});
    for (uint32_t n = 1; n <= 13; ++n) {
        const uint32_t key = n << 4 | 5;
        entries.push_back({static_cast<int32_t>(key), graphengine::NativeBytecodeForKey(key, true), 1});
    }
    return entries;
}

// What a game's archive holds: bytes our device does not run.
inline std::vector<uint8_t> GameBytecode(uint32_t key) {
    std::vector<uint8_t> b = {'D', 'X', 'B', 'C'};
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(key >> (8 * i)));
    b.resize(64, 0xAB);
    return b;
}

// A fresh game folder for the test (with its Data folder), made the game folder for its lifetime.
class TempGameFolder {
public:
    TempGameFolder() {
        static std::atomic<int> counter{0};
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = std::filesystem::path(TAMSEL_TEST_TMP) / (std::string("shaderbuilder_") + info->name() + "_" +
                                                         std::to_string(getpid()) + "_" + std::to_string(counter++));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "Data");
        savedFolder = mainsystem::GameFolder();
        mainsystem::SetGameFolder(root.string());
    }
    ~TempGameFolder() {
        mainsystem::SetGameFolder(savedFolder);
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    TempGameFolder(const TempGameFolder&) = delete;
    TempGameFolder& operator=(const TempGameFolder&) = delete;

    void WriteFile(const std::string& rel, const std::vector<uint8_t>& bytes) const {
        std::filesystem::create_directories((root / rel).parent_path());
        std::ofstream(root / rel, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void WriteArchive(const std::vector<slkpack::SEntry>& entries) const {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(slkpack::BuildArchive(entries, bytes));
        WriteFile("Data/Shader.slk", bytes);
    }

    std::filesystem::path root;
    std::string savedFolder;
};

class BuilderFixture : public graphtest::EngineFixture {
protected:
    void WriteArchive(const std::vector<slkpack::SEntry>& entries) { folder.WriteArchive(entries); }
    void WriteGameFile(const std::string& rel, const std::vector<uint8_t>& bytes) { folder.WriteFile(rel, bytes); }

    graphengine::CShaderBuilder* Builder() { return engine->GetShaderBuilder(); }
    std::vector<std::string>& Notices() { return testing_shell::NoticeRecorder::Lines(); }

    TempGameFolder folder;
    testing_shell::NoticeRecorder notices;
};

}  // namespace buildertest

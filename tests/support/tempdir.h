// A fresh folder for each file test, and the small helpers those tests share to set up and
// read back what lies in it.
#pragma once

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/files.h"
#include "tests/support/buildpaths.h"

namespace testsupport {

// Fixture base. root_ is an empty folder under TAMSEL_TEST_TMP (the environment's, else the build
// tree's) made for this test alone: it is
// named after the test, the process and a counter, so parallel runs and repeated tests never
// share one. It is removed after TearDown.
class TempDirTest : public ::testing::Test {
protected:
    // prefix names the test file's area, so a folder left behind shows where it came from.
    explicit TempDirTest(const std::string& prefix) : root_(MakeRoot(prefix)) {}
    ~TempDirTest() override {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    // Native path of a name below the root; rel is UTF-8 with '/' separators.
    std::filesystem::path N(const std::string& rel) const { return root_ / std::filesystem::u8path(rel); }

    // The engine form of a native path (cp932, backslashes).
    static std::string E(const std::filesystem::path& p) {
        std::string engine;
        EXPECT_TRUE(platform::files::ToEnginePath(p.string(), engine));
        return engine;
    }

    // Writes text to rel, making the folders on the way.
    void Touch(const std::string& rel, const std::string& text = "x") const {
        std::filesystem::create_directories(N(rel).parent_path());
        std::ofstream(N(rel), std::ios::binary) << text;
    }

    // The whole file, byte for byte; empty when it cannot be read.
    static std::string Slurp(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    const std::filesystem::path root_;

private:
    static std::filesystem::path MakeRoot(const std::string& prefix) {
        static std::atomic<int> counter{0};
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // $TAMSEL_TEST_TMP stands in for the build tree's folder: a run can place the scratch
        // folders as deep as a contributor's build tree may lie.
        const char* moved = std::getenv("TAMSEL_TEST_TMP");
        std::filesystem::path root =
            std::filesystem::path(moved && *moved ? moved : TAMSEL_TEST_TMP) /
            (prefix + "_" + info->name() + "_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        return root;
    }
};

// A private folder (mode 0700) whose path stays short whatever the build folder: what must hold
// a Unix socket (107 bytes of path at most) is made under it. It lies under $TMPDIR when that is
// short, else under /tmp, and is removed with its contents at the end.
class CShortTempFolder {
public:
    CShortTempFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string folder = base && *base == '/' && std::strlen(base) <= kLongestBase ? base : "/tmp";
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        std::string pattern = folder + "/tamsel-XXXXXX";
        if (const char* made = mkdtemp(pattern.data())) path_ = made;
    }
    ~CShortTempFolder() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    CShortTempFolder(const CShortTempFolder&) = delete;
    CShortTempFolder& operator=(const CShortTempFolder&) = delete;

    bool Ok() const { return !path_.empty(); }
    // Native, no trailing '/'; empty when no folder could be made.
    const std::string& Path() const { return path_; }

private:
    // Room is left for the folders and socket names the tests put below it.
    static constexpr size_t kLongestBase = 40;
    std::string path_;
};

}  // namespace testsupport

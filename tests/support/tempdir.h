// A fresh folder for each file test, and the small helpers those tests share to set up and
// read back what lies in it.
#pragma once

#include <atomic>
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

// Fixture base. root_ is an empty folder under TAMSEL_TEST_TMP made for this test alone: it is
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
        std::filesystem::path root =
            std::filesystem::path(TAMSEL_TEST_TMP) /
            (prefix + "_" + info->name() + "_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        return root;
    }
};

}  // namespace testsupport

// Where activity files are found: loose files only in debug mode, 01_First before 02_Last, a
// name with another extension tried as ".pact", and a missing file refused.
#include "partsengine/gui/activityengine.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "foundation/shellapi/processwide.h"

namespace {

using partsengine::CActivityEngine;

// Runs the engine's file lookup against a small tree of real files in a temp folder. SetUp points
// the process-wide game folder at that tree before a test makes its engine, and TearDown puts the
// old folder back before deleting the tree.
class ActivityEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's folders.
        m_root = std::filesystem::temp_directory_path() / ("tamsel_activityengine_" + std::to_string(getpid()));
        std::filesystem::remove_all(m_root);
        m_saved = mainsystem::GameFolder();
        mainsystem::SetGameFolder(m_root.string());
        // "a.pact" lies in both folders with different text, so reading "first a" proves the
        // order; "b.pact" lies only in 02_Last, so finding it proves the search goes on past
        // 01_First.
        Write("DebugData/01_First/Activity/a.pact", "first a");
        Write("DebugData/02_Last/Activity/a.pact", "last a");
        Write("DebugData/02_Last/Activity/b.pact", "last b");
    }
    void TearDown() override {
        mainsystem::SetGameFolder(m_saved);
        std::filesystem::remove_all(m_root);
    }
    void Write(const std::string& rel, const std::string& text) {
        std::filesystem::create_directories((m_root / rel).parent_path());
        std::ofstream(m_root / rel, std::ios::binary) << text;
    }

    std::filesystem::path m_root;
    std::string m_saved;
};

TEST_F(ActivityEngineTest, LooseFilesInDebugModeOnlyFirstBeforeLast) {
    CActivityEngine engine;
    ASSERT_TRUE(engine.Initialize(true));
    std::string bytes;
    ASSERT_TRUE(engine.ReadFile("a.pact", bytes));
    EXPECT_EQ(bytes, "first a");
    ASSERT_TRUE(engine.ReadFile("b.txt", bytes));  // another extension: tried as ".pact"
    EXPECT_EQ(bytes, "last b");
    EXPECT_TRUE(engine.Exists("b"));
    EXPECT_FALSE(engine.ReadFile("c.pact", bytes));
    EXPECT_FALSE(engine.Exists("c.pact"));

    // The files are still on disk, so only the false given to Initialize makes these lookups fail.
    CActivityEngine release;
    ASSERT_TRUE(release.Initialize(false));
    EXPECT_FALSE(release.ReadFile("a.pact", bytes));
    EXPECT_FALSE(release.Exists("a.pact"));
}

}  // namespace

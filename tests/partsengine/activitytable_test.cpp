// A scene's activity table: taken names refused without reading or making anything, loads from
// files and texts, the root part's comment, saving only in debug mode, and release.
#include "partsengine/gui/activitytable.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/codepage.h"
#include "foundation/filesystem/filesystem.h"
#include "partsengine/gui/controllerstack.h"
#include "partsengine/gui/guicomponent.h"
#include "partsengine/gui/guidebugflag.h"
#include "tests/partsengine/guifixture.h"

namespace {

using namespace partsengine;
using common::Cp932;

// Drives an activity table with a map in place of the disk for reads and a part stack that holds
// the parts its loads make. The tests compare the table's entries with the number of parts in the
// stack, so a refused call that still made parts would show. Saving is the exception: it writes a
// real file, in a temp folder, and depends on the store's debug flag.
class CMapStore : public IActivityFileStore {
public:
    bool ReadFile(const std::string& fileName, std::string& bytes) override {
        const auto it = files.find(fileName);
        if (it == files.end()) return false;
        bytes = it->second;
        return true;
    }
    bool Exists(const std::string& fileName) override { return files.count(fileName) != 0; }
    bool IsDebugMode() const override { return debug; }
    std::map<std::string, std::string> files;
    bool debug = false;
};

class ActivityTableTest : public guitest::GUIFixture {
protected:
    void SetUp() override {
        GUIFixture::SetUp();
        m_stack = std::make_unique<CGUIControllerStack>(&m_messages, &m_services);
        m_table.SetFileStore(&m_store);
        // Gives two parts: the root, and "b", which is named in the child list but has no block of
        // its own.
        m_store.files["menu.pact"] =
            Cp932("アクティビティ\r\n\r\n*\t\"ルートパーツ\"\r\n*\t*\t子パーツリスト = [\"b\", ]\r\n");
    }
    // The GUI debug flag outlives the test, so it is switched off here. The stack holds pointers
    // to the fixture's messages and services and goes before the base class tears down.
    void TearDown() override {
        SetGUIDebugMode(false);
        m_stack.reset();
        GUIFixture::TearDown();
    }
    int32_t PartCount() {
        int32_t n = 0;
        m_stack->ForEachComponent([&](const auto&) { ++n; });
        return n;
    }

    CMapStore m_store;
    CActivityTable m_table;
    std::unique_ptr<CGUIControllerStack> m_stack;
};

TEST_F(ActivityTableTest, TakenNamesAreRefusedWithoutMakingParts) {
    // This flag is separate from m_store.debug, which stays false in this test.
    SetGUIDebugMode(true);
    ASSERT_TRUE(m_table.LoadFromFile("m", "menu.pact", m_stack.get(), false));
    const CActivityData* menu = m_table.Find("m");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetPartsCount(), 2);
    EXPECT_EQ(m_table.GetSourceName("m"), "menu.pact");
    EXPECT_EQ(m_stack->FindComponent(menu->GetPartsNumber(Cp932("ルートパーツ")))->GetModel().GetComment(),
              "menu.pact");
    // Taken before the three refused calls: an equal count afterwards shows they left no parts
    // behind, and the unchanged pointer from Find shows the first entry was not replaced.
    const int32_t parts = PartCount();
    EXPECT_FALSE(m_table.LoadFromFile("m", "menu.pact", m_stack.get(), false));
    EXPECT_FALSE(m_table.LoadFromEXText("m", m_store.files["menu.pact"], m_stack.get(), false));
    EXPECT_FALSE(m_table.AddEmpty("m"));
    EXPECT_EQ(PartCount(), parts);
    EXPECT_EQ(m_table.Find("m"), menu);
    EXPECT_EQ(m_table.GetCount(), 1);

    ASSERT_TRUE(m_table.LoadFromEXText("t", m_store.files["menu.pact"], m_stack.get(), false));
    EXPECT_EQ(m_table.GetSourceName("t"), "");
    const CActivityData* text = m_table.Find("t");
    EXPECT_EQ(m_stack->FindComponent(text->GetPartsNumber(Cp932("ルートパーツ")))->GetModel().GetComment(),
              Cp932("EXText直読み"));
    // A missing file and a text that does not read enter nothing.
    EXPECT_FALSE(m_table.LoadFromFile("x", "none.pact", m_stack.get(), false));
    EXPECT_FALSE(m_table.LoadFromEXText("y", "not an activity", m_stack.get(), false));
    // Only "m" and "t" are in the table; "x" and "y" were not entered.
    EXPECT_EQ(m_table.GetCount(), 2);
}

TEST_F(ActivityTableTest, SaveWritesOnlyInDebugModeAndReleaseErases) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tamsel_activitytable_test";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "out.pact").string();
    // A file left by an earlier run would make the check that nothing was written fail.
    std::filesystem::remove(path);
    ASSERT_TRUE(m_table.LoadFromFile("m", "menu.pact", m_stack.get(), false));
    EXPECT_FALSE(m_table.Save("m", path, m_stack.get()));
    EXPECT_FALSE(std::filesystem::exists(path));
    m_store.debug = true;
    ASSERT_TRUE(m_table.Save("m", path, m_stack.get()));
    // A successful save also changes the activity's source name, here from "menu.pact" to the path
    // written.
    EXPECT_EQ(m_table.GetSourceName("m"), path);
    std::string written;
    ASSERT_TRUE(m_table.WriteText("m", &written, m_stack.get()));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(filesystem::ReadWholeFile(path, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), written);
    EXPECT_FALSE(m_table.Save("none", path, m_stack.get()));

    // The number is fetched while the entry exists, since after Release the name can no longer be
    // looked up.
    const int32_t root = m_table.Find("m")->GetPartsNumber(Cp932("ルートパーツ"));
    std::vector<int32_t> tags;
    ASSERT_TRUE(m_table.Release("m", m_stack.get(), tags));
    // One tag for each of the two parts, root and "b", both -1 as neither was given a tag.
    EXPECT_EQ(tags, (std::vector<int32_t>{-1, -1}));
    EXPECT_EQ(m_stack->FindComponent(root), nullptr);
    EXPECT_EQ(m_table.Find("m"), nullptr);
    EXPECT_FALSE(m_table.Release("m", m_stack.get(), tags));
    std::filesystem::remove_all(dir);
}

}  // namespace

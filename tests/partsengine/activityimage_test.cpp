// Activities in the parts save image: the record's bytes, older and damaged records, the table's
// image with and without source files, and the restore that reconciles a record with the current
// text of its file (parts gone, parts new, detached names, names holding "."), and the
// extension's MainEXFile handle.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exfile/exreaderwrap.h"
#include "exfile/mainexfile.h"
#include "foundation/common/codepage.h"
#include "foundation/fileimage/fileimage.h"
#include "partsengine/gui/activity.h"
#include "partsengine/gui/activitytable.h"
#include "partsengine/gui/controllerstack.h"
#include "partsengine/gui/guicomponent.h"
#include "tests/partsengine/guifixture.h"

namespace {

using namespace partsengine;
using common::Cp932;

class CMapStore : public IActivityFileStore {
public:
    bool ReadFile(const std::string& fileName, std::string& bytes) override {
        const auto it = files.find(fileName);
        if (it == files.end()) return false;
        bytes = it->second;
        return true;
    }
    bool Exists(const std::string& fileName) override { return files.count(fileName) != 0; }
    bool IsDebugMode() const override { return false; }
    std::map<std::string, std::string> files;
};

// A record written field by field, as the layout gives it.
struct SRecord {
    fileimage::CFileImageMaker m;
    SRecord& I(int32_t v) { return m.WriteInt32(v), *this; }
    SRecord& S(const std::string& v) { return m.WriteString(v), *this; }
    std::vector<uint8_t> Bytes() const { return m.GetData(); }
};

class ActivityImageTest : public guitest::GUIFixture {
protected:
    void SetUp() override {
        GUIFixture::SetUp();
        ASSERT_TRUE(mainexfile::CreateMainEXFile());
        m_stack = std::make_unique<CGUIControllerStack>(&m_messages, &m_services);
        m_table.SetFileStore(&m_store);
    }
    void TearDown() override {
        m_table.Clear();
        m_stack.reset();
        mainexfile::DestroyMainEXFile();
        GUIFixture::TearDown();
    }
    static std::vector<uint8_t> Image(const CActivityData& activity) {
        fileimage::CFileImageMaker out;
        EXPECT_TRUE(activity.SaveImage(out));
        return out.GetData();
    }
    static bool Load(CActivityData& activity, const std::vector<uint8_t>& bytes) {
        fileimage::CFileImageAnalyser in(bytes);
        return activity.LoadImage(in) && in.IsEnd();
    }
    int32_t PartCount() {
        int32_t n = 0;
        m_stack->ForEachComponent([&](const auto&) { ++n; });
        return n;
    }
    std::shared_ptr<CGUIComponent> Part(const CActivityData& activity, const std::string& name) {
        return m_stack->FindComponent(activity.GetPartsNumber(name));
    }

    CMapStore m_store;
    CActivityTable m_table;
    std::unique_ptr<CGUIControllerStack> m_stack;
};

TEST_F(ActivityImageTest, TheRecordKeepsTableOrderDetachedNamesAndEndKeys) {
    CActivityData activity;
    ASSERT_TRUE(activity.AddPart("b", 1000010001));
    ASSERT_TRUE(activity.AddPart("a", 1000010000));
    ASSERT_TRUE(activity.AddPart("z", 7));
    activity.DetachPart("z");
    activity.AddEndKey(27);
    activity.AddEndKey(13);
    activity.SetClosed("a");  // not part of the record
    const std::vector<uint8_t> bytes = Image(activity);
    EXPECT_EQ(bytes,
              SRecord().I(6).I(2).S("b").I(1000010001).S("a").I(1000010000).I(1).S("z").I(2).I(13).I(27).Bytes());

    CActivityData loaded;
    ASSERT_TRUE(Load(loaded, bytes));
    std::string name;
    int32_t number = 0;
    ASSERT_TRUE(loaded.GetEntry(0, name, number));
    EXPECT_EQ(name, "b");
    EXPECT_TRUE(loaded.IsDetached("z"));
    EXPECT_TRUE(loaded.HasEndKey(13) && loaded.HasEndKey(27));
    EXPECT_FALSE(loaded.IsClosed("a"));
    EXPECT_EQ(Image(loaded), bytes);
}

TEST_F(ActivityImageTest, OlderRecordsReadAndDamagedOnesFail) {
    struct SCase {
        const char* what;
        std::vector<uint8_t> bytes;
        bool ok;
        int32_t parts, detached, keys;
    };
    const std::vector<SCase> cases = {
        {"version 2: no detached names, the old block",
         SRecord().I(2).I(1).S("a").I(5).I(1).S("o").I(2).S("p").S("q").I(9).I(1).I(4).Bytes(), true, 1, 0, 1},
        {"version 5: detached names and the old block",
         SRecord().I(5).I(1).S("a").I(5).I(1).S("d").I(1).S("o").I(0).I(3).I(0).Bytes(), true, 1, 1, 0},
        {"version 5: an empty old block", SRecord().I(5).I(0).I(0).I(-1).I(-3).Bytes(), true, 0, 0, 0},
        {"version 6", SRecord().I(6).I(1).S("a").I(5).I(0).I(1).I(4).Bytes(), true, 1, 0, 1},
        {"version 0", SRecord().I(0).I(0).I(0).I(0).Bytes(), false, 0, 0, 0},
        {"version 7", SRecord().I(7).I(0).I(0).I(0).Bytes(), false, 0, 0, 0},
        {"a name twice", SRecord().I(6).I(2).S("a").I(5).S("a").I(6).I(0).I(0).Bytes(), false, 0, 0, 0},
        {"a number twice", SRecord().I(6).I(2).S("a").I(5).S("b").I(5).I(0).I(0).Bytes(), false, 0, 0, 0},
        {"a huge count over no bytes", SRecord().I(6).I(0x7FFFFFFF).Bytes(), false, 0, 0, 0},
        {"a huge old-block count", SRecord().I(4).I(0).I(0).I(1).S("o").I(0x7FFFFFFF).Bytes(), false, 0, 0, 0},
    };
    for (const SCase& c : cases) {
        CActivityData activity;
        EXPECT_EQ(Load(activity, c.bytes), c.ok) << c.what;
        if (!c.ok) continue;
        EXPECT_EQ(activity.GetPartsCount(), c.parts) << c.what;
        EXPECT_EQ(activity.IsDetached("d"), c.detached == 1) << c.what;
        EXPECT_EQ(activity.GetEndKeyCount(), c.keys) << c.what;
    }
    // Every cut of a good record fails.
    const std::vector<uint8_t> good = cases[1].bytes;
    for (size_t size = 0; size < good.size(); ++size) {
        CActivityData activity;
        fileimage::CFileImageAnalyser in(good.data(), size);
        EXPECT_FALSE(activity.LoadImage(in)) << size;
    }
}

// A text that fails part-way (a second block of a name already read) enters nothing and leaves no
// part behind that no activity could release; the name stays free.
TEST_F(ActivityImageTest, AFailedLoadLeavesNoPartsBehind) {
    m_stack->GetOrCreateComponent(5);
    const int32_t before = PartCount();
    const std::string twice = Cp932("アクティビティ\r\n*\t\"a\"\r\n*\t*\t子パーツリスト = [\"b\", \"a\", ]\r\n");
    EXPECT_FALSE(m_table.LoadFromEXText("t", twice, m_stack.get(), false));
    EXPECT_EQ(PartCount(), before);
    EXPECT_EQ(m_table.Find("t"), nullptr);
    ASSERT_TRUE(m_table.LoadFromEXText("t", Cp932("アクティビティ\r\n*\t\"a\"\r\n"), m_stack.get(), false));
    EXPECT_EQ(PartCount(), before + 1);
    EXPECT_NE(m_stack->FindComponent(5), nullptr);
}

TEST_F(ActivityImageTest, TheTableComesBackInOrderWithOrWithoutASource) {
    const std::string menu = Cp932("アクティビティ\r\n*\t\"ルートパーツ\"\r\n*\t*\t子パーツリスト = [\"b\", ]\r\n");
    m_store.files["menu.pact"] = menu;
    ASSERT_TRUE(m_table.LoadFromFile("m", "menu.pact", m_stack.get(), false));
    ASSERT_TRUE(m_table.AddEmpty("e"));
    ASSERT_TRUE(m_table.LoadFromEXText("t", menu, m_stack.get(), false));
    fileimage::CFileImageMaker out;
    ASSERT_TRUE(m_table.SaveImage(out));
    const std::vector<uint8_t> bytes = out.GetData();
    const std::vector<uint8_t> mRecord = Image(*m_table.Find("m"));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 4, bytes.begin() + 4 + 2 + 10 + mRecord.size()), [&] {
        SRecord head;
        head.S("m").S("menu.pact");
        std::vector<uint8_t> v = head.Bytes();
        v.insert(v.end(), mRecord.begin(), mRecord.end());
        return v;
    }());

    // The parts are still there, as the parts image would have brought them back.
    const int32_t parts = PartCount();
    const int32_t root = m_table.Find("m")->GetPartsNumber(Cp932("ルートパーツ"));
    CActivityTable restored(&m_store);
    fileimage::CFileImageAnalyser in(bytes);
    ASSERT_TRUE(restored.LoadImage(in, m_stack.get()));
    EXPECT_TRUE(in.IsEnd());
    EXPECT_EQ(PartCount(), parts);
    EXPECT_EQ(restored.GetCount(), 3);
    EXPECT_EQ(restored.Find("m")->GetPartsNumber(Cp932("ルートパーツ")), root);
    EXPECT_EQ(restored.Find("m")->GetPartsCount(), 2);  // "b" has no block of its own and stays
    EXPECT_EQ(restored.GetSourceName("m"), "menu.pact");
    // Without a source the record alone brings it back.
    EXPECT_EQ(restored.Find("e")->GetPartsCount(), 0);
    EXPECT_EQ(restored.Find("t")->GetPartsCount(), 2);
    EXPECT_EQ(restored.GetSourceName("t"), "");
    fileimage::CFileImageMaker again;
    ASSERT_TRUE(restored.SaveImage(again));
    EXPECT_EQ(again.GetData(), bytes);

    // A source that is gone fails the load; the activities before it stay.
    m_store.files.erase("menu.pact");
    fileimage::CFileImageAnalyser missing(bytes);
    EXPECT_FALSE(restored.LoadImage(missing, m_stack.get()));
    EXPECT_EQ(restored.GetCount(), 0);
    // An image naming one activity twice fails at the second.
    SRecord twice;
    twice.I(2).S("x").S("").I(6).I(0).I(0).I(0).S("x").S("").I(6).I(0).I(0).I(0);
    fileimage::CFileImageAnalyser dup(twice.m.GetData());
    EXPECT_FALSE(restored.LoadImage(dup, m_stack.get()));
    EXPECT_EQ(restored.GetCount(), 1);
    // A count of 0 or below is an empty table.
    const std::vector<uint8_t> none = SRecord().I(-5).Bytes();
    fileimage::CFileImageAnalyser empty(none);
    EXPECT_TRUE(restored.LoadImage(empty, m_stack.get()));
    EXPECT_EQ(restored.GetCount(), 0);
}

TEST_F(ActivityImageTest, ARestoreReconcilesTheRecordWithTheCurrentText) {
    const std::string before = Cp932(
        "アクティビティ\r\n"
        "*\t\"r\"\r\n"
        "*\t*\t子パーツリスト = [\"gone\", \"kept\", \"det\", ]\r\n"
        "*\t*\t子パーツ\r\n"
        "*\t*\t*\t\"gone\"\r\n"
        "*\t*\t*\t\"kept\"\r\n"
        "*\t*\t*\t\"det\"\r\n");
    CActivityData saved;
    ASSERT_TRUE(saved.ReadText(before, m_stack.get(), false));
    saved.DetachPart("det");
    const int32_t r = saved.GetPartsNumber("r"), kept = saved.GetPartsNumber("kept");
    const int32_t gone = saved.GetPartsNumber("gone");
    const std::vector<uint8_t> record = Image(saved);

    // The file changed since: "gone" left it, "a.b" (with a child) came in, "det" is still there.
    const std::string after = Cp932(
        "終了キー = [9, ]\r\n"
        "アクティビティ\r\n"
        "*\t\"r\"\r\n"
        "*\t*\t子パーツリスト = [\"a.b\", \"kept\", \"det\", ]\r\n"
        "*\t*\t子パーツ\r\n"
        "*\t*\t*\t\"a.b\"\r\n"
        "*\t*\t*\t*\t座標 = [5.000000, 6.000000, 0]\r\n"
        "*\t*\t*\t*\t子パーツリスト = [\"c\", ]\r\n"
        "*\t*\t*\t*\t子パーツ\r\n"
        "*\t*\t*\t*\t*\t\"c\"\r\n"
        "*\t*\t*\t*\t*\t*\tロックしている = 1\r\n"
        "*\t*\t*\t\"kept\"\r\n"
        "*\t*\t*\t\"det\"\r\n"
        "拡張 = \"K = 3\"\r\n"
        "背景画像 = \"bg\"\r\n");
    CActivityData restored;
    ASSERT_TRUE(Load(restored, record));
    ASSERT_TRUE(restored.RestoreFromText(after, m_stack.get()));

    EXPECT_EQ(restored.GetPartsNumber("r"), r);
    EXPECT_EQ(restored.GetPartsNumber("kept"), kept);
    EXPECT_FALSE(restored.HasName("gone"));
    EXPECT_FALSE(restored.HasName("det"));
    // The lost part was deleted: the first new part takes its freed number.
    EXPECT_EQ(restored.GetPartsNumber("a.b"), gone);
    // Found name by name although it holds the character EX keys split on.
    const auto ab = Part(restored, "a.b");
    ASSERT_NE(ab, nullptr);
    EXPECT_EQ(ab->GetModel().x, 5.0f);
    EXPECT_EQ(ab->GetModel().parent, r);
    EXPECT_EQ(ab->GetModel().children, std::vector<int32_t>{restored.GetPartsNumber("c")});
    EXPECT_TRUE(restored.IsLocked("c"));
    EXPECT_EQ(restored.GetEndKeyCount(), 1);
    EXPECT_TRUE(restored.HasEndKey(9));
    EXPECT_EQ(restored.GetBackgroundPicture(), "bg");
    // The extension's keys are readable by the script again.
    EXPECT_EQ(restored.GetExtension(), "K = 3");
    const auto reader = mainexfile::GetReader(restored.GetExtensionReaderNumber());
    ASSERT_TRUE(reader.IsValid());
    EXPECT_EQ(common::CEXTreeReader(GetEXTreeFace(reader.Get())).GetInt("K", 0), 3);

    // The restored activity writes like one freshly loaded from that text would.
    std::string text;
    EXPECT_TRUE(restored.WriteText(&text, m_stack.get()));
    EXPECT_EQ(text.find("\"det\""), std::string::npos);
    EXPECT_NE(text.find("\"a.b\""), std::string::npos);

    CActivityData bad;
    ASSERT_TRUE(Load(bad, record));
    EXPECT_FALSE(bad.RestoreFromText("short", m_stack.get()));
}

TEST_F(ActivityImageTest, TheExtensionHandleIsReplacedAndReleased) {
    CActivityData activity;
    activity.SetExtension("A = 1");
    const int32_t first = activity.GetExtensionReaderNumber();
    ASSERT_GE(first, 2);
    activity.SetExtension("A = 2");
    const int32_t second = activity.GetExtensionReaderNumber();
    EXPECT_NE(second, first);
    EXPECT_TRUE(mainexfile::GetReader(first).IsNull());
    EXPECT_TRUE(mainexfile::GetReader(second).IsValid());
    // Text that does not read keeps the text but no handle.
    activity.SetExtension("A = ");
    EXPECT_EQ(activity.GetExtensionReaderNumber(), -1);
    EXPECT_EQ(activity.GetExtension(), "A = ");
    EXPECT_TRUE(mainexfile::GetReader(second).IsNull());
    activity.SetExtension("A = 3");
    const int32_t third = activity.GetExtensionReaderNumber();
    std::vector<int32_t> tags;
    activity.ReleaseParts(m_stack.get(), tags);
    EXPECT_EQ(activity.GetExtensionReaderNumber(), -1);
    EXPECT_TRUE(mainexfile::GetReader(third).IsNull());
}

}  // namespace

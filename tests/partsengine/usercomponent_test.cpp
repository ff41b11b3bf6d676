// The user component: its size from its first child, its data by key, its record (cut at every
// field, a huge pair count) and its activity lines read back through the EX text reader.
#include "partsengine/widgets/usercomponent.h"

#include <gtest/gtest.h>

#include "exfile/exloader.h"
#include "foundation/common/codepage.h"
#include "partsengine/gui/guicomponent.h"
#include "partsengine/widgets/containerkinds.h"
#include "partsengine/widgets/layoutbox.h"
#include "tests/partsengine/containerfixture.h"
#include "tests/partsengine/guifixture.h"

namespace {

using namespace partsengine;
using common::Cp932;
using containertest::CSizedView;

constexpr int32_t kSizedKind = 7;

class UserComponentTest : public guitest::GUIFixture {
protected:
    void SetUp() override {
        GUIFixture::SetUp();
        RegisterContainerViewKinds();
        RegisterViewKind(kSizedKind, containertest::MakeSized);
    }
    void TearDown() override {
        RegisterViewKind(kViewKindLayoutBox, nullptr);
        RegisterViewKind(kSizedKind, nullptr);
        GUIFixture::TearDown();
    }
    CGUIUserComponentView* User(int32_t number) {
        return static_cast<CGUIUserComponentView*>(Part(number)->GetWidgetView(kViewKindUserComponent));
    }
};

TEST_F(UserComponentTest, MeasuresAsItsFirstChildWhichTakesItsOriginMode) {
    int32_t w = 0, h = 0;
    User(1)->GetSize(&w, &h, 2);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 200);
    ASSERT_TRUE(Part(1)->GetRelation().AddChild(5));
    ASSERT_TRUE(Part(1)->GetRelation().AddChild(6));
    auto* first = static_cast<CSizedView*>(Part(5)->GetWidgetView(kSizedKind));
    first->width = 64, first->height = 32;
    static_cast<CSizedView*>(Part(6)->GetWidgetView(kSizedKind))->width = 500;
    User(1)->GetSize(&w, &h, 3);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 32);
    EXPECT_EQ(User(1)->GetWidth(1), 64);
    Part(1)->GetModel().originMode = 5;
    CDrawState state;
    User(1)->Update(16, &state, 0, 0);
    EXPECT_EQ(Part(5)->GetModel().originMode, 5);
    EXPECT_EQ(Part(6)->GetModel().originMode, 1);
}

TEST(UserComponentModelTest, DataByKey) {
    CGUIUserComponentModel m;
    m.SetData("k", "1");
    m.SetData("k", "2");
    EXPECT_EQ(m.GetAllData().size(), 1u);
    EXPECT_EQ(m.GetData("k"), "2");
    EXPECT_EQ(m.GetData("never"), "");
}

CGUIUserComponentModel Full() {
    CGUIUserComponentModel m;
    m.SetName(Cp932("名前\"\\"));
    m.SetData("zeta", "last");
    m.SetData("alpha", Cp932("値\n\"x\""));
    m.SetData("", "");
    return m;
}

TEST(UserComponentModelTest, RecordRoundTripsInKeyOrderAndCutRecordsFail) {
    const CGUIUserComponentModel full = Full();
    fileimage::CFileImageMaker out;
    ASSERT_TRUE(full.SaveImage(out));
    const auto bytes = out.GetData();
    CGUIUserComponentModel loaded;
    fileimage::CFileImageAnalyser in(bytes);
    ASSERT_TRUE(loaded.LoadImage(in));
    EXPECT_EQ(in.GetRemaining(), 0u);
    EXPECT_EQ(loaded.GetName(), full.GetName());
    EXPECT_EQ(loaded.GetAllData(), full.GetAllData());
    fileimage::CFileImageMaker again;
    ASSERT_TRUE(loaded.SaveImage(again));
    EXPECT_EQ(again.GetData(), bytes);
    for (size_t n = 0; n < bytes.size(); ++n) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        CGUIUserComponentModel part;
        fileimage::CFileImageAnalyser cutIn(cut);
        EXPECT_FALSE(part.LoadImage(cutIn)) << n;
    }
    // A count far past the data fails without reserving for it; 0 and below are an empty map.
    for (int32_t count : {0x7FFFFFFF, 0, -3}) {
        fileimage::CFileImageMaker record;
        record.WriteString("n");
        record.WriteInt32(count);
        CGUIUserComponentModel m = Full();
        fileimage::CFileImageAnalyser recordIn(record.GetData());
        EXPECT_EQ(m.LoadImage(recordIn), count <= 0) << count;
        EXPECT_EQ(m.GetName(), "n");
        EXPECT_TRUE(m.GetAllData().empty());
    }
}

CGUIUserComponentModel ReadBack(const std::string& text, bool* ok) {
    auto ex = exfile::CreateEXReaderFromText(text.data(), static_cast<int32_t>(text.size()));
    IEXTreeReader* root = GetEXTreeFace(ex.Get());
    CGUIUserComponentModel read = Full();
    *ok = root && read.ReadEX(common::CEXTreeReader(root->GetTree("c")));
    return read;
}

TEST(UserComponentModelTest, ActivityLinesReadBack) {
    const CGUIUserComponentModel full = Full();
    std::string text = "c\r\n";
    ASSERT_TRUE(full.WriteText("*\t", text));
    EXPECT_EQ(text, Cp932("c\r\n*\tユーザコンポーネント名 = \"名前\\\"\\\\\"\r\n"
                          "*\tデータ = [\"\", \"\", \"alpha\", \"値\\n\\\"x\\\"\", \"zeta\", \"last\", ]\r\n"));
    bool ok = false;
    CGUIUserComponentModel read = ReadBack(text, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(read.GetName(), full.GetName());
    EXPECT_EQ(read.GetAllData(), full.GetAllData());

    // No data: no "データ" line.
    CGUIUserComponentModel bare;
    bare.SetName("b");
    std::string bareText;
    ASSERT_TRUE(bare.WriteText("", bareText));
    EXPECT_EQ(bareText, Cp932("ユーザコンポーネント名 = \"b\"\r\n"));

    // Three elements are refused; the name read stays, the data are gone. A key given twice keeps
    // its first value.
    read = ReadBack(Cp932("c\r\n*\tユーザコンポーネント名 = \"n\"\r\n*\tデータ = [\"a\", \"1\", \"b\", ]\r\n"), &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(read.GetName(), "n");
    EXPECT_TRUE(read.GetAllData().empty());
    read = ReadBack(Cp932("c\r\n*\tデータ = [\"a\", \"1\", \"a\", \"2\", ]\r\n"), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(read.GetData("a"), "1");
    EXPECT_EQ(read.GetName(), "");
}

}  // namespace

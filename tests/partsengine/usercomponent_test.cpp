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

// Child lists as a damaged record leaves them before the relink drops the loop: a part listed under
// itself, or two under each other. Sizing answers (the loop's inner ask counts as 0 x 0) and the
// layout runs, instead of recursing until the stack runs out.
TEST_F(UserComponentTest, ChildListsLeadingBackStillMeasure) {
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, std::vector<int32_t>>> lists;
        int32_t asked;
        int32_t width, height;
    };
    // Per case from its own base: 1 and 2 are layout boxes, 3 a user component, 10 a 30 x 10 part.
    const Case cases[] = {
        {"box_under_itself", {{1, {1, 10}}}, 1, 30, 10},
        {"boxes_under_each_other", {{1, {2, 10}}, {2, {1}}}, 2, 30, 10},
        {"user_component_under_itself", {{3, {3}}}, 3, 0, 0},
        {"user_component_and_box", {{3, {1}}, {1, {3, 10}}}, 3, 30, 10},
    };
    int32_t base = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        base += 100;
        for (int32_t box : {1, 2}) Part(base + box)->GetWidgetView(kViewKindLayoutBox);
        User(base + 3);
        auto* sized = static_cast<CSizedView*>(Part(base + 10)->GetWidgetView(kSizedKind));
        sized->width = 30, sized->height = 10;
        for (const auto& [number, children] : c.lists) {
            std::vector<int32_t>& list = Part(base + number)->GetModel().children;
            list.clear();
            for (int32_t child : children) list.push_back(base + child);
        }
        int32_t w = -1, h = -1;
        Part(base + c.asked)->GetView()->GetSize(&w, &h, 1);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        CDrawState state;
        for (const auto& list : c.lists) Part(base + list.first)->GetView()->Update(16, &state, 0, 0);
    }
}

}  // namespace

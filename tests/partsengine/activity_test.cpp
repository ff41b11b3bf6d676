// Activities: the text an activity writes (golden lines, trees, end keys, escaping), reading it
// back into parts (numbers, hidden blocks, missing child blocks, bad bytes), text that survives
// load-then-write byte for byte, and the name table (detaching, release).
#include "partsengine/gui/activity.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/codepage.h"
#include "partsengine/gui/controllerstack.h"
#include "partsengine/gui/guicomponent.h"
#include "partsengine/gui/partstypes.h"
#include "partsengine/widgets/guiview.h"
#include "tests/partsengine/guifixture.h"
#include "tests/support/buildpaths.h"

namespace {

using namespace partsengine;
using common::Cp932;

// Every test gets an empty controller stack built on the message and service objects of
// GUIFixture. Parts live in that stack by number, while an activity holds only names and their
// numbers, so the helpers below have to keep the two in step.
class ActivityTest : public guitest::GUIFixture {
protected:
    void SetUp() override {
        GUIFixture::SetUp();
        // The stack takes pointers to members of the base fixture, so it is made after the base
        // set-up and reset before the base teardown.
        m_stack = std::make_unique<CGUIControllerStack>(&m_messages, &m_services);
    }
    void TearDown() override {
        m_stack.reset();
        GUIFixture::TearDown();
    }
    // Makes the part when the number is free, so a bare P(13) creates one. Use FindComponent to
    // check that a part is absent.
    std::shared_ptr<CGUIComponent> P(int32_t number) { return m_stack->GetOrCreateComponent(number); }
    std::string Write(const CActivityData& activity) {
        std::string out;
        // An EXPECT, since gtest's ASSERT macros only work in functions returning void. After a
        // failed write the caller still gets whatever text was produced.
        EXPECT_TRUE(activity.WriteText(&out, m_stack.get()));
        return out;
    }
    // A part at the number, entered under the name.
    void Enter(CActivityData& activity, const std::string& name, int32_t number) {
        // AddPart is given no stack and accepts a number without a part, so the part is made here
        // for the later write to find.
        P(number);
        // A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_TRUE(activity.AddPart(name, number));
    }
    static size_t Count(const std::string& text, const std::string& what) {
        size_t n = 0;
        // The search resumes one byte after each hit, so overlapping matches count too: "aa" is
        // found twice in "aaa".
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }

    std::unique_ptr<CGUIControllerStack> m_stack;
};

TEST_F(ActivityTest, ABareBlockWritesTheHeaderModelKindAndFlags) {
    CActivityData activity;
    Enter(activity, "a", 10);
    const std::string text = Write(activity);
    const std::string head = Cp932("パーツバージョン = 45\r\nバージョン = 6\r\nアクティビティ\r\n*\t\"a\"\r\n");
    // Fatal on mismatch, because the substr from head.size() below would throw on a shorter text.
    ASSERT_EQ(text.substr(0, head.size()), head);
    // The model's 43 lines, then the kind record with its quoted type name.
    const size_t kind = text.find(Cp932("*\t*\t種類別情報\r\n*\t*\t*\tパーツタイプ = \""));
    ASSERT_NE(kind, std::string::npos);
    // Both ends of the slice fall on line starts, so counting line ends counts whole lines. A
    // property added to or dropped from the written model changes this number.
    EXPECT_EQ(Count(text.substr(head.size(), kind - head.size()), "\r\n"), 43u);
    const std::string tail =
        Cp932("*\t*\t閉じている = 0\r\n*\t*\tロックしている = 0\r\n拡張 = \"\"\r\n背景画像 = \"\"\r\n");
    // Without this check a short text would make the unsigned subtraction in the next line wrap
    // around.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    // End keys and children are left out altogether when there are none, whereas an empty
    // extension or background picture is still written as "".
    EXPECT_EQ(text.find(Cp932("終了キー")), std::string::npos);
    EXPECT_EQ(text.find(Cp932("子パーツ")), std::string::npos);
}

TEST_F(ActivityTest, WithoutPartsTheHeaderGetsItsOwnLineEnd) {
    CActivityData activity;
    activity.SetExtension("x = 1;");
    activity.SetBackgroundPicture("bg");
    EXPECT_EQ(Write(activity), Cp932("パーツバージョン = 45\r\nバージョン = 6\r\nアクティビティ\r\n"
                                     "拡張 = \"x = 1;\"\r\n背景画像 = \"bg\"\r\n"));
    std::string out;
    // A null stack fails the write even though there are no parts to look up.
    EXPECT_FALSE(activity.WriteText(&out, nullptr));
    CActivityData loaded;
    ASSERT_TRUE(loaded.ReadText(Write(activity), m_stack.get(), false));
    EXPECT_EQ(Write(loaded), Write(activity));
}

TEST_F(ActivityTest, EndKeysAreWrittenAscendingEachFollowedByAComma) {
    CActivityData activity;
    activity.AddEndKey(27);
    activity.AddEndKey(13);
    // The keys go in as 27, 13 and come out as 13, 27. Their line stands between the version line
    // and the activity line.
    EXPECT_NE(Write(activity).find(Cp932("\r\n終了キー = [13, 27, ]\r\nアクティビティ")), std::string::npos);
    // The result tells whether the key was there: 0 for the absent 99, 1 for 27.
    EXPECT_EQ(activity.RemoveEndKey(99), 0);
    EXPECT_EQ(activity.RemoveEndKey(27), 1);
    EXPECT_EQ(activity.GetEndKeyCount(), 1);
}

TEST_F(ActivityTest, ARootWithTwoChildrenWritesOneListAndTheChildBlocksTwoLevelsDeeper) {
    CActivityData activity;
    Enter(activity, "root", 10);
    Enter(activity, "b", 12);
    Enter(activity, "a", 11);
    P(13);  // a child outside the activity is not saved with it
    // The children are attached as 12, 13, 11, an order that follows neither number nor name, so
    // the expected list "b", "a" shows that child order is kept and the unnamed 13 is skipped.
    for (int32_t child : {12, 13, 11}) ASSERT_TRUE(P(10)->GetRelation().AddChild(child));
    activity.SetClosed("b");
    const std::string text = Write(activity);
    // One star before the quoted name marks a top-level block. Child names stand behind three
    // stars and do not match, so only the root is counted.
    EXPECT_EQ(Count(text, "\r\n*\t\""), 1u);
    EXPECT_NE(
        text.find(Cp932("\r\n*\t*\t子パーツリスト = [\"b\", \"a\", ]\r\n*\t*\t子パーツ\r\n\r\n*\t*\t*\t\"b\"\r\n")),
        std::string::npos);
    EXPECT_NE(text.find("\r\n\r\n*\t*\t*\t\"a\"\r\n"), std::string::npos);
    // Four stars is the depth of a child's own fields, so this is the flag of "b" and not the
    // root's.
    EXPECT_NE(text.find(Cp932("*\t*\t*\t*\t閉じている = 1\r\n")), std::string::npos);
    // Parts without children write no list, not even an empty one.
    EXPECT_EQ(Count(text, Cp932("子パーツリスト")), 1u);
}

TEST_F(ActivityTest, APartDeletedByOtherMeansFailsTheWriteAndIsNotMadeAgain) {
    CActivityData activity;
    Enter(activity, "a", 10);
    // The part is deleted behind the activity's back, so its table still maps "a" to 10.
    ASSERT_TRUE(m_stack->GetRegistry().DeleteComponent(10));
    std::string out;
    EXPECT_FALSE(activity.WriteText(&out, m_stack.get()));
    // Looked up with FindComponent, since P(10) would create the very part whose absence is
    // checked.
    EXPECT_EQ(m_stack->FindComponent(10), nullptr);
}

TEST_F(ActivityTest, LoadThenWriteIsByteIdenticalAndKeepsTheTree) {
    CActivityData source;
    Enter(source, "root", 10);
    Enter(source, "kid", 11);
    Enter(source, "other", 20);
    ASSERT_TRUE(P(10)->GetRelation().AddChild(11));
    source.SetLocked("kid");
    source.AddEndKey(5);
    source.SetExtension("k = \"v\";");
    const std::string text = Write(source);

    CActivityData loaded;
    // The source's parts still occupy 10, 11 and 20 in this stack, so the loaded parts get numbers
    // of their own. The bytes can match only because the text refers to parts by name.
    ASSERT_TRUE(loaded.ReadText(text, m_stack.get(), false));
    EXPECT_EQ(Write(loaded), text);
    EXPECT_EQ(loaded.GetPartsCount(), 3);
    EXPECT_TRUE(loaded.IsLocked("kid"));
    EXPECT_TRUE(loaded.HasEndKey(5));
    EXPECT_EQ(loaded.GetExtension(), "k = \"v\";");
    const int32_t root = loaded.GetPartsNumber("root"), kid = loaded.GetPartsNumber("kid");
    // The child list holds the newly allotted number of "kid", not the 11 it had in the source.
    EXPECT_EQ(P(root)->GetModel().children, std::vector<int32_t>{kid});
}

// Random activities (names of any characters, trees, places, closed and locked parts, end keys,
// an extension): the written text reads into a fresh stack with the same names and children and
// writes again to the same bytes.
TEST_F(ActivityTest, RandomActivitiesReadBackAndWriteTheSameText) {
    // The fixed seed lets a failing round be repeated; the trace gives its index.
    std::mt19937 random(133);
    // Quotes, backslashes and newlines need escaping, and one two-byte character ends in the
    // backslash's code. Names are joined from whole pieces, so a two-byte character is never
    // split.
    const std::string pieces[] = {"a", "Z", "0", " ", "\\", "\"", "\n", "\t", Cp932("表"), Cp932("ア"), "\xB1"};
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        // Numbering restarts at 10 each round, so the parts of the round before must be gone.
        m_stack = std::make_unique<CGUIControllerStack>(&m_messages, &m_services);
        CActivityData source;
        std::vector<std::string> names;
        std::vector<int32_t> numbers;
        for (int n = 1 + static_cast<int>(random() % 12); n > 0; --n) {
            std::string name;
            for (int k = 1 + static_cast<int>(random() % 8); k > 0; --k) name += pieces[random() % std::size(pieces)];
            // A name can be entered only once, so repeats are dropped and a round may have fewer
            // parts than drawn. The first name always stays, so there is at least one.
            if (std::find(names.begin(), names.end(), name) != names.end()) continue;
            const int32_t number = 10 + static_cast<int32_t>(names.size());
            Enter(source, name, number);
            // The parent is drawn from parts made earlier and each part is attached at most once,
            // so the result is a forest without cycles. About a third of the later parts stay
            // roots.
            if (!numbers.empty() && random() % 3 != 0)
                ASSERT_TRUE(P(numbers[random() % numbers.size()])->GetRelation().AddChild(number));
            // The cast to a signed type comes before the subtraction, which would otherwise wrap.
            // Quarter steps from -100 to 99.75 are exact in a float: a draw of 3 gives -397 / 4 =
            // -99.25.
            P(number)->SetPosition(static_cast<float>(static_cast<int32_t>(random() % 800) - 400) / 4.0f,
                                   static_cast<float>(random() % 600));
            if (random() % 4 == 0) source.SetClosed(name);
            if (random() % 4 == 0) source.SetLocked(name);
            names.push_back(name);
            numbers.push_back(number);
        }
        for (int n = static_cast<int>(random() % 4); n > 0; --n) source.AddEndKey(static_cast<int32_t>(random() % 256));
        if (random() % 2)
            source.SetExtension("k" + std::to_string(random() % 100) + " = " + std::to_string(random()) + ";");
        const std::string text = Write(source);

        // Replacing the stack removes the source's parts, so the load cannot lean on them. The
        // source must not be written after this point.
        m_stack = std::make_unique<CGUIControllerStack>(&m_messages, &m_services);
        CActivityData loaded;
        ASSERT_TRUE(loaded.ReadText(text, m_stack.get(), false));
        EXPECT_EQ(loaded.GetPartsCount(), static_cast<int32_t>(names.size()));
        for (const std::string& name : names) EXPECT_TRUE(loaded.HasName(name)) << name;
        // Compared inside EXPECT_TRUE, so a mismatch does not print both long texts.
        EXPECT_TRUE(Write(loaded) == text);
    }
}

TEST_F(ActivityTest, NamesWithEscapesAndBackslashTrailBytesReadBackTheSame) {
    const std::string odd = "x\\y\nz\"w";
    const std::string trail = Cp932("表示");  // 0x95 0x5C: the trail byte is a backslash's code
    CActivityData source;
    Enter(source, odd, 10);
    Enter(source, trail, 11);
    const std::string text = Write(source);
    // The backslash, the newline and the quote each come out as a two-character escape.
    EXPECT_NE(text.find("*\t\"x\\\\y\\nz\\\"w\"\r\n"), std::string::npos);
    // The trail byte 0x5C must stay single, so the writer has to escape by character and not by
    // byte; doubling it would change the name.
    EXPECT_NE(text.find("*\t\"" + trail + "\"\r\n"), std::string::npos);
    CActivityData loaded;
    ASSERT_TRUE(loaded.ReadText(text, m_stack.get(), false));
    EXPECT_TRUE(loaded.HasName(odd));
    EXPECT_TRUE(loaded.HasName(trail));
    EXPECT_EQ(Write(loaded), text);
}

TEST_F(ActivityTest, ReadingNumbersHiddenBlocksAndChildrenWithoutBlocks) {
    const std::string text = Cp932(
        "アクティビティ\r\n"
        "*\t\"a\"\r\n"
        "*\t*\t子パーツリスト = [\"b\", \"h\", ]\r\n"
        "*\t*\t子パーツ\r\n"
        "*\t*\t*\t\"h\"\r\n"
        "*\t*\t*\t*\tエディタ上表示 = 0\r\n"
        "*\t*\t*\t*\t子パーツリスト = [\"hk\", ]\r\n"
        "*\t\"c\"\r\n");
    P(1);  // the default layer takes its two numbers with the first part
    // Taking a number and giving it back reveals which one the load will be given first. This
    // relies on a released number being the next one handed out.
    const int32_t first = m_stack->GetRegistry().AllocateSystemNumber();
    m_stack->GetRegistry().ReleaseSystemNumber(first);
    CActivityData shown;
    ASSERT_TRUE(shown.ReadText(text, m_stack.get(), false));
    // Create order: a, its children in list order (b has no block: made from defaults), then c.
    EXPECT_EQ(shown.GetPartsNumber("a"), first);
    EXPECT_EQ(shown.GetPartsNumber("b"), first + 1);
    // The numbers run on without a gap, so the hidden "h" and its child "hk" used none.
    EXPECT_EQ(shown.GetPartsNumber("c"), first + 2);
    EXPECT_FALSE(shown.HasName("h"));
    // "hk" carries no hidden mark itself; it is left out because its parent is.
    EXPECT_FALSE(shown.HasName("hk"));
    // "h" is dropped from the child list as well, leaving no reference to a part that was not
    // made.
    EXPECT_EQ(P(first)->GetModel().children, std::vector<int32_t>{first + 1});

    CActivityData all;
    // The same text loads again into the same stack, since names belong to the activity. With
    // hidden blocks included the five parts are a, b, h, hk and c.
    ASSERT_TRUE(all.ReadText(text, m_stack.get(), true));
    EXPECT_EQ(all.GetPartsCount(), 5);
    EXPECT_EQ(P(all.GetPartsNumber("h"))->GetModel().children, std::vector<int32_t>{all.GetPartsNumber("hk")});
}

TEST_F(ActivityTest, BadBytesFailAndTakenNamesFailTheLoad) {
    CActivityData activity;
    EXPECT_FALSE(activity.ReadText("short", m_stack.get(), false));
    // The quote around the name is never closed.
    EXPECT_FALSE(activity.ReadText(Cp932("アクティビティ\r\n*\t\"a\r\n"), m_stack.get(), false));
    // Two blocks of one name: the second cannot be entered.
    CActivityData twice;
    // The list of "a" names "a" itself, so the clash comes from a child entry and not from a
    // second top-level block.
    EXPECT_FALSE(twice.ReadText(Cp932("アクティビティ\r\n*\t\"a\"\r\n*\t*\t子パーツリスト = [\"a\", ]\r\n"),
                                m_stack.get(), false));
    // A text without the tree loads as an activity without parts.
    CActivityData empty;
    ASSERT_TRUE(empty.ReadText(Cp932("バージョン = 6\r\n背景画像 = \"bg\"\r\n"), m_stack.get(), false));
    EXPECT_EQ(empty.GetPartsCount(), 0);
    EXPECT_EQ(empty.GetBackgroundPicture(), "bg");
}

TEST_F(ActivityTest, DetachedNamesLeaveTableAndTextAndReleaseSparesLayerParts) {
    CActivityData activity;
    Enter(activity, "a", 10);
    Enter(activity, "b", 11);
    // A recognisable tag, to be found again in the list that ReleaseParts fills.
    P(11)->GetModel().tagA = 3;
    ASSERT_TRUE(activity.DetachPart("a"));
    // Detaching a name that was never entered also succeeds, so the result does not show whether
    // it existed.
    EXPECT_TRUE(activity.DetachPart("never"));
    EXPECT_FALSE(activity.HasName("a"));
    EXPECT_TRUE(activity.IsDetached("a"));
    EXPECT_EQ(Write(activity).find("\"a\""), std::string::npos);
    std::string name;
    int32_t number = 0;
    // Indexes close up after a detach: "b" was second and is now entry 0, and index 1 is out of
    // range.
    ASSERT_TRUE(activity.GetEntry(0, name, number));
    EXPECT_EQ(name, "b");
    EXPECT_FALSE(activity.GetEntry(1, name, number));
    EXPECT_FALSE(activity.GetEntry(-1, name, number));

    // A vanished part gives -1; a layer's own part is not deleted.
    const int32_t layerRoot = m_stack->GetBaseRootNumber();
    ASSERT_TRUE(activity.AddPart("layer", layerRoot));
    // No part 30 is ever made, so this entry stands for one that has vanished.
    ASSERT_TRUE(activity.AddPart("gone", 30));
    std::vector<int32_t> tags;
    activity.ReleaseParts(m_stack.get(), tags);
    // One tag per entry still in the table, in the order entered: "b", "layer", "gone". The
    // detached "a" adds none.
    EXPECT_EQ(tags.size(), 3u);
    EXPECT_EQ(tags[0], 3);
    EXPECT_EQ(tags[2], -1);
    EXPECT_EQ(m_stack->FindComponent(11), nullptr);
    EXPECT_NE(m_stack->FindComponent(layerRoot), nullptr);
    EXPECT_EQ(activity.GetPartsCount(), 0);
    // Releasing also clears the record of detached names.
    EXPECT_FALSE(activity.IsDetached("a"));
}

TEST_F(ActivityTest, TheBinaryFormReadsLikeTheText) {
    const auto read = [](const char* name) {
        // Binary mode keeps line ends and raw bytes as stored. A file that cannot be opened reads
        // as an empty string, which the checks below catch.
        std::ifstream in(std::string(TAMSEL_PARTS_FIXTURES) + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string text = read("activity_tree.pact"), binary = read("activity_tree.ex");
    // Makes sure the second fixture really is in the binary form; otherwise the test could compare
    // text with text.
    ASSERT_EQ(binary.substr(0, 4), "HEAD");
    CActivityData fromText, fromBinary;
    ASSERT_TRUE(fromText.ReadText(text, m_stack.get(), false));
    ASSERT_TRUE(fromBinary.ReadText(binary, m_stack.get(), false));
    EXPECT_EQ(fromText.GetPartsCount(), 3);
    EXPECT_TRUE(fromBinary.IsLocked("root"));
    EXPECT_EQ(P(fromBinary.GetPartsNumber("root"))->GetModel().x, 3.0f);
    EXPECT_EQ(fromBinary.GetExtension(), "K = 1");
    // Both activities live in one stack under different numbers, so writing them out is the way to
    // compare all their content at once.
    EXPECT_EQ(Write(fromBinary), Write(fromText));
    CActivityData tooShort;
    // Eleven bytes keep the "HEAD" mark but cut the data off soon after it, and the load must
    // fail.
    EXPECT_FALSE(tooShort.ReadText(binary.substr(0, 11), m_stack.get(), false));
}

TEST_F(ActivityTest, VersionThreeAndOlderReadNumericKinds) {
    struct SCase {
        const char* kind;
        bool loads;
        int32_t type;
    };
    // Below 10 a widget kind as it is, from 10 on six more: 10 is the low-level part, 11 beyond.
    for (const SCase& c : {SCase{"0", true, 0}, SCase{"10", true, kKindLLParts}, SCase{"11", false, -1}}) {
        // The version line selects the numeric reading. The kind stands here as a bare number,
        // while version 6 writes a quoted type name.
        const std::string text =
            Cp932("バージョン = 3\r\nアクティビティ\r\n*\t\"a\"\r\n*\t*\t種類別情報\r\n*\t*\t*\tパーツタイプ = ") +
            c.kind + "\r\n";
        CActivityData activity;
        EXPECT_EQ(activity.ReadText(text, m_stack.get(), false), c.loads) << c.kind;
        // A failed load leaves no part to look at, so the -1 in the last case is never compared.
        if (!c.loads) continue;
        const auto view = P(activity.GetPartsNumber("a"))->GetView();
        // Fatal, because the next line goes through the view.
        ASSERT_TRUE(view.IsValid()) << c.kind;
        EXPECT_EQ(view->GetType(), c.type) << c.kind;
    }
}

}  // namespace

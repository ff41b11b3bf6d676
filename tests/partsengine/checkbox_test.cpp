// The check box and the radio-button box: state names, records (cut at every field, the old
// layouts), activity lines, the order of the ChangedFlg events, the CG that sizes the box, button
// mode, and how a radio box keeps one box of its group checked.
#include "partsengine/widgets/checkbox.h"

#include <gtest/gtest.h>

#include "exfile/exloader.h"
#include "foundation/common/codepage.h"
#include "partsengine/gui/guicomponent.h"
#include "partsengine/gui/partsview.h"
#include "partsengine/sprites/constructionsprite.h"
#include "partsengine/widgets/buttonview.h"
#include "partsengine/widgets/radiobox.h"
#include "tests/partsengine/guifixture.h"

namespace {

using namespace partsengine;
using common::Cp932;

// Sets each field to something other than its default, so that a field lost in a record or an
// activity shows up in ExpectSame. A new field of the model has to be added in both functions.
CGUICheckBoxModel Full() {
    CGUICheckBoxModel m;
    m.SetSize(30, 40);
    m.SetEnabled(false);
    m.SetCheckedValue(true);
    // The colours 300 and -5 lie outside 0 to 255 on purpose: the model and its records keep them
    // unclamped.
    m.SetColour(10, 300, -5);
    textsurface::CTextSurfaceProperty p;
    // The order is font type, size, colour (1, 2, 3), weight 1.5, edge 2.0 and edge colour (4, 5,
    // 6), as the activity lines further down show.
    p.ConstructFromValues(256, 20, 1, 2, 3, 1.5f, 2.0f, 4, 5, 6);
    m.SetTextProperty(p);
    m.SetCGName("box");
    m.SetOverrideCGName("ov");
    m.SetOverrideCheckCGName("ovc");
    m.SetFlatName("fl");
    m.SetOverrideFlatName("ovf");
    m.SetOverrideCheckFlatName("ovcf");
    // The line break and the quotes make the activity text depend on escaping, and the first
    // characters need the code page.
    m.SetText(Cp932("選ぶ\n\"x\""));
    m.SetTextPosition(7);
    m.SetButtonMode(true);
    m.SetCharacterSpacing(-2);
    m.SetLineSpacing(9);
    return m;
}

// Compares field by field with EXPECT, so one run reports every difference. It leaves out the
// changed flag, which the callers check where it matters.
void ExpectSame(const CGUICheckBoxModel& a, const CGUICheckBoxModel& b) {
    EXPECT_EQ(a.GetWidth(), b.GetWidth());
    EXPECT_EQ(a.GetHeight(), b.GetHeight());
    EXPECT_EQ(a.IsEnabled(), b.IsEnabled());
    EXPECT_EQ(a.IsChecked(), b.IsChecked());
    // The extra parentheses keep the commas inside the braces from being taken as separate macro
    // arguments.
    EXPECT_EQ((std::array{a.GetRed(), a.GetGreen(), a.GetBlue()}), (std::array{b.GetRed(), b.GetGreen(), b.GetBlue()}));
    EXPECT_TRUE(a.GetTextProperty() == b.GetTextProperty());
    EXPECT_EQ(a.GetCGName(), b.GetCGName());
    EXPECT_EQ(a.GetOverrideCGName(), b.GetOverrideCGName());
    EXPECT_EQ(a.GetOverrideCheckCGName(), b.GetOverrideCheckCGName());
    EXPECT_EQ(a.GetFlatName(), b.GetFlatName());
    EXPECT_EQ(a.GetOverrideFlatName(), b.GetOverrideFlatName());
    EXPECT_EQ(a.GetOverrideCheckFlatName(), b.GetOverrideCheckFlatName());
    EXPECT_EQ(a.GetText(), b.GetText());
    EXPECT_EQ(a.GetTextPosition(), b.GetTextPosition());
    EXPECT_EQ(a.IsButtonMode(), b.IsButtonMode());
    EXPECT_EQ(a.GetCharacterSpacing(), b.GetCharacterSpacing());
    EXPECT_EQ(a.GetLineSpacing(), b.GetLineSpacing());
}

TEST(CheckBoxModelTest, StateNamesUseTheOverridesOnlyWithTheMainName) {
    struct Case {
        const char *name, *over, *overChecked;
        bool checked;
        int32_t look;
        const char* expected;
    };
    // The main name switches the whole set on: while it is empty, overrides give no name. A
    // checked box uses only the checked override, which replaces both the name and the check part:
    // "ovc" gives "ovc／オン", while "b" alone gives "b／チェック／オン".
    const Case cases[] = {
        {"", "ov", "ovc", false, kLookNormal, ""},
        {"", "ov", "ovc", true, kLookNormal, ""},
        {"b", "", "", false, kLookNormal, "b／通常"},
        {"b", "", "", false, kLookOnCursor, "b／オン"},
        {"b", "", "", true, kLookDown, "b／チェック／ダウン"},
        {"b", "ov", "", false, kLookDisabled, "ov／無効"},
        {"b", "ov", "", true, kLookNormal, "b／チェック／通常"},
        {"b", "", "ovc", true, kLookOnCursor, "ovc／オン"},
    };
    for (const auto& c : cases) {
        CGUICheckBoxModel m;
        m.SetCGName(Cp932(c.name));
        m.SetOverrideCGName(c.over);
        m.SetOverrideCheckCGName(c.overChecked);
        // The flat names get the same inputs, because both kinds must follow one rule.
        m.SetFlatName(Cp932(c.name));
        m.SetOverrideFlatName(c.over);
        m.SetOverrideCheckFlatName(c.overChecked);
        EXPECT_EQ(m.GetStateCGName(c.checked, c.look), Cp932(c.expected)) << c.name << c.over << c.look;
        EXPECT_EQ(m.GetStateFlatName(c.checked, c.look), Cp932(c.expected)) << c.name << c.over << c.look;
    }
    // The defaults matter beyond this test: an activity without keys falls back to them.
    CGUICheckBoxModel fresh;
    EXPECT_EQ(fresh.GetWidth(), 16);
    EXPECT_EQ(fresh.GetTextPosition(), 4);
    EXPECT_EQ(fresh.GetTextProperty().colour.r, 255);
}

TEST(CheckBoxModelTest, RecordRoundTripsCutsFailAndOldLayoutsRead) {
    const auto full = Full();
    fileimage::CFileImageMaker out;
    ASSERT_TRUE(full.SaveImage(out));
    const auto bytes = out.GetData();
    {
        CGUICheckBoxModel loaded;
        // The flag is cleared first, so it can only be set again by LoadImage.
        loaded.SetChanged(false);
        fileimage::CFileImageAnalyser in(bytes);
        ASSERT_TRUE(loaded.LoadImage(45, in));
        EXPECT_EQ(in.GetRemaining(), 0u);
        EXPECT_TRUE(loaded.IsChanged());
        ExpectSame(loaded, full);
    }
    // Each cut is one byte longer than the last, from nothing to one byte short, so every field
    // boundary and each place inside a field is tried.
    for (size_t n = 0; n < bytes.size(); ++n) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        CGUICheckBoxModel loaded;
        fileimage::CFileImageAnalyser in(cut);
        EXPECT_FALSE(loaded.LoadImage(45, in)) << n;
        // A failed load does not roll back. Width and height take the first 8 bytes, so from then
        // on the width is already 30 although LoadImage returns false.
        if (n >= 8) {
            EXPECT_EQ(loaded.GetWidth(), 30) << n;
        }
        // Byte 8 is the enabled state and byte 9 the checked state, so the check is in the model
        // from 10 bytes on.
        if (n >= 10) {
            EXPECT_TRUE(loaded.IsChecked()) << n;
        }
    }

    // Version 36: no override names, a four-byte text position.
    CGUICheckBoxModel plain = Full();
    plain.SetOverrideCGName("");
    plain.SetOverrideCheckCGName("");
    plain.SetOverrideFlatName("");
    plain.SetOverrideCheckFlatName("");
    // The old record is written field by field, since SaveImage takes no version and writes the
    // current layout.
    fileimage::CFileImageMaker old;
    old.WriteInt32(30);
    old.WriteInt32(40);
    old.WriteByte(0);
    old.WriteByte(1);
    // The button colour is stored red first, but the font colour (1, 2, 3) is stored as 3, 2, 1.
    // The edge colour (4, 5, 6) is likewise stored as 6, 5, 4.
    for (int32_t v : {10, 300, -5, 256, 20, 3, 2, 1}) old.WriteInt32(v);
    old.WriteFloat(1.5f);
    old.WriteFloat(2.0f);
    for (int32_t v : {6, 5, 4}) old.WriteInt32(v);
    old.WriteString("box");
    old.WriteString("fl");
    old.WriteString(plain.GetText());
    // Only the low byte of the four-byte position counts: 0x107 gives 7.
    old.WriteInt32(0x107);
    old.WriteByte(1);
    old.WriteInt32(-2);
    old.WriteInt32(9);
    CGUICheckBoxModel loaded;
    fileimage::CFileImageAnalyser in(old.GetData());
    ASSERT_TRUE(loaded.LoadImage(36, in));
    EXPECT_EQ(in.GetRemaining(), 0u);
    ExpectSame(loaded, plain);
}

TEST(CheckBoxModelTest, ActivityLinesReadBackAndMissingKeysTakeTheDefaults) {
    const auto full = Full();
    // The line "c" opens an entry, and the lines with the "*\t" prefix become its keys. This makes
    // the text readable as a tree below, and also shows that WriteText appends.
    std::string text = "c\r\n";
    ASSERT_TRUE(full.WriteText("*\t", text));
    EXPECT_EQ(text,
              Cp932("c\r\n*\tサイズ = [30, 40]\r\n*\t有効状態 = 0\r\n*\tチェック状態 = 1\r\n"
                    "*\tボタンの色 = [10, 300, -5]\r\n*\tフォントタイプ = 256\r\n*\tフォントサイズ = 20\r\n"
                    "*\tフォント色 = [1, 2, 3]\r\n*\tフォント太さ = 1.500000\r\n*\tフォント縁取り = 2.000000\r\n"
                    "*\tフォント縁取り色 = [4, 5, 6]\r\n*\tＣＧ名 = \"box\"\r\n*\t上書きＣＧ名 = \"ov\"\r\n"
                    "*\t上書きチェックＣＧ名 = \"ovc\"\r\n*\tフラット名 = \"fl\"\r\n*\t上書きフラット名 = \"ovf\"\r\n"
                    "*\t上書きチェックフラット名 = \"ovcf\"\r\n*\tテキスト = \"選ぶ\\n\\\"x\\\"\"\r\n"
                    "*\tテキスト位置 = 7\r\n*\tボタンモード = 1\r\n*\t文字間隔 = -2\r\n*\t行間隔 = 9\r\n"));
    // The reader stays in a variable because the root taken from it is used until the model is
    // read.
    auto ex = exfile::CreateEXReaderFromText(text.data(), static_cast<int32_t>(text.size()));
    IEXTreeReader* root = GetEXTreeFace(ex.Get());
    ASSERT_NE(root, nullptr);
    CGUICheckBoxModel read;
    ASSERT_TRUE(read.ReadEX(common::CEXTreeReader(root->GetTree("c"))));
    ExpectSame(read, full);

    // Unlike the button, nothing given is a new check box: 16 x 16, enabled, position 4.
    CGUICheckBoxModel empty = Full();
    ASSERT_TRUE(empty.ReadEX(common::CEXTreeReader(nullptr)));
    ExpectSame(empty, CGUICheckBoxModel());
}

// Records who heard what, in one list for several observers.
class CLog : public IEventObserver {
public:
    // The list is held by reference and must outlive the observer; sharing it is what makes the
    // order between observers visible.
    CLog(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    void Notify(IEventSender*, const IEventArgs* args) override {
        std::string line = m_name + " " + std::to_string(args->GetType());
        // Only this event type carries a value, so the cast is made only after the type is known.
        // Other events are logged by number alone.
        if (args->GetType() == kEventChangedFlg)
            line += static_cast<const SChangedFlgEventArgs*>(args)->value ? " true" : " false";
        m_log.push_back(line);
    }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

// The two lookups are inverse for "a" (5) and "b\"" (6), and give an empty name or 0 for anything
// else. The quote in the second name makes the list depend on escaping.
struct CNames final : IActivityContext {
    std::string GetPartsName(int32_t n) const override { return n == 5 ? "a" : n == 6 ? "b\"" : ""; }
    int32_t GetPartsNumber(const std::string& name) const override { return name == "a" ? 5 : name == "b\"" ? 6 : 0; }
};

// The unchecked and the checked picture have different sizes, 24 x 18 and 40 x 40, so a test can
// tell which of them gave the box its size.
class CheckBoxViewTest : public guitest::GUIFixture {
protected:
    void SetUp() override {
        GUIFixture::SetUp();
        AddCG(Cp932("box／通常"), partstest::Picture(24, 18));
        AddCG(Cp932("box／チェック／通常"), partstest::Picture(40, 40));
        StartCGManager();
        RegisterWidgetViewKinds();
    }
    void TearDown() override {
        // Three kinds are withdrawn because the tests use buttons and radio boxes beside the check
        // boxes.
        for (int32_t kind : {kViewKindButton, kViewKindCheckBox, kViewKindRadioBox}) RegisterViewKind(kind, nullptr);
        GUIFixture::TearDown();
    }
    // Asks for the check-box kind by number. A part that currently has a view of another kind is
    // not refused, so tests that care about the kind look at GetViewPointer instead.
    CGUICheckBoxView* Box(int32_t number) {
        return static_cast<CGUICheckBoxView*>(Part(number)->GetWidgetView(kViewKindCheckBox));
    }
    CGUIRadioButtonBoxView* Radio(int32_t number) {
        return static_cast<CGUIRadioButtonBoxView*>(Part(number)->GetWidgetView(kViewKindRadioBox));
    }
    static void Frame(CGUIView* view) {
        CDrawState state;
        view->Update(16, &state, 0, 0);
    }
    // One list for all observers of a test, cleared between its stages.
    std::vector<std::string> log;
};

TEST_F(CheckBoxViewTest, SetCheckTellsTheCheckObserversFirstAndOnlyOnAChange) {
    auto* box = Box(10);
    ASSERT_NE(box, nullptr);
    CLog check(log, "check"), own(log, "own");
    box->AddCheckObserver(&check);
    // A second registration of the same observer has no effect; otherwise each "check" line would
    // appear twice.
    box->AddCheckObserver(&check);  // once only
    box->GetSubject().AddObserver(&own);
    box->SetCheck(true);
    // The state is already true, so nobody is told.
    box->SetCheck(true);
    box->SetCheck(false);
    box->GetModel().SetEnabled(false);
    // A disabled box ignores SetCheck completely: the state stays false and no event is sent.
    box->SetCheck(true);
    EXPECT_EQ(log, (std::vector<std::string>{"check 23 true", "own 23 true", "check 23 false", "own 23 false"}));
    EXPECT_FALSE(box->IsChecked());

    // Only a left release over the box toggles it; a disabled box drops its clicks.
    log.clear();
    box->GetModel().SetEnabled(true);
    // No cursor is over the box, so not even the left key toggles it. The releases still go on to
    // the box's own observers, as the three lines with type 18 show.
    for (int32_t key : {1, 2, 4}) {
        const SKeyUpEventArgs up(key);
        box->NotifyEvent(nullptr, &up);
    }
    const SMouseClickEventArgs click(1, 1, 1);
    box->GetModel().SetEnabled(false);
    box->NotifyEvent(nullptr, &click);
    EXPECT_EQ(log, (std::vector<std::string>{"own 18", "own 18", "own 18"}));
    // Both observers are locals that end before the box does, so they are taken off first.
    box->GetSubject().RemoveObserver(&own);
    box->RemoveCheckObserver(&check);
}

TEST_F(CheckBoxViewTest, TheUncheckedNormalCGSizesTheBoxAndOthersDoNot) {
    auto* box = Box(10);
    EXPECT_EQ(box->GetBoxWidth(), 16);
    box->GetModel().SetOverrideCGName("box");  // an override alone is not used
    EXPECT_EQ(box->GetBoxWidth(), 16);
    box->GetModel().SetOverrideCGName("");
    box->GetModel().SetCGName("box");
    // The box size follows the CG at once, while the model keeps 16 until a frame copies the size
    // into it. Code that reads the model before the first frame gets the old size.
    EXPECT_EQ(box->GetBoxWidth(), 24);
    EXPECT_EQ(box->GetBoxHeight(), 18);
    EXPECT_EQ(box->GetModel().GetWidth(), 16);
    Frame(box);
    EXPECT_EQ(box->GetModel().GetWidth(), 24);
    EXPECT_EQ(box->GetModel().GetHeight(), 18);

    // Checked, the 40 x 40 checked CG is shown, but the model keeps the unchecked size.
    auto* other = Box(11);
    other->GetModel().SetCGName("box");
    other->SetCheck(true);
    // The model is put at 16 x 16 before the frame, so that either CG size copied into it would
    // show.
    other->GetModel().SetSize(16, 16);
    Frame(other);
    EXPECT_EQ(other->GetBoxPart()->GetPartsViewIfAny()->GetCGName(1), Cp932("box／チェック／通常"));
    // The size is copied only in the unchecked state: 16 stays, neither 24 nor 40.
    EXPECT_EQ(other->GetModel().GetWidth(), 16);
}

TEST_F(CheckBoxViewTest, ButtonModeHidesTheLabelAndDrawsTheCaptionInTheBox) {
    auto* box = Box(10);
    box->GetModel().SetText("go");
    box->GetModel().SetSize(60, 20);
    // Finds the caption step in the box part's picture for one state. The pointer goes into the
    // sprite's own list, so it is fetched anew after each frame.
    const auto text = [box](int32_t state) -> const CConstructionProcess* {
        auto* view = box->GetBoxPart()->GetPartsViewIfAny();
        for (const auto& s : view->GetConstructionSprite(state)->Processes().steps)
            if (s.command == kStepDrawText) return &s;
        return nullptr;
    };
    Frame(box);
    EXPECT_TRUE(box->GetLabelPart()->GetModel().show);
    ASSERT_NE(text(1), nullptr);
    // Outside button mode the box still records a caption step, but with an empty text; the label
    // part shows the words.
    EXPECT_TRUE(text(1)->text.empty());
    EXPECT_EQ(box->GetLabelPart()->GetPartsViewIfAny()->GetText(1), "go");

    box->GetModel().SetButtonMode(true);
    Frame(box);
    EXPECT_FALSE(box->GetLabelPart()->GetModel().show);
    ASSERT_NE(text(1), nullptr);
    ASSERT_NE(text(3), nullptr);
    EXPECT_EQ(text(1)->text, "go");
    // The pressed caption moves by one pixel each way, as on an ordinary button.
    EXPECT_EQ(text(3)->x, text(1)->x + 1);
    EXPECT_EQ(text(3)->y, text(1)->y + 1);
}

TEST_F(CheckBoxViewTest, RadioBoxKeepsOneBoxChecked) {
    auto* radio = Radio(20);
    auto* a = Box(5);
    auto* b = Box(6);
    auto* c = Box(7);
    // The radio box and the first check box write to the same list, which shows who is told first.
    CLog own(log, "radio"), seen(log, "a");
    radio->GetSubject().AddObserver(&own);
    a->GetSubject().AddObserver(&seen);
    for (int32_t n : {5, 6, 7}) radio->AddCheckBox(n);
    EXPECT_EQ(radio->GetModel().GetList(), (std::vector<int32_t>{5, 6, 7}));
    // Adding boxes checks none of them, so a group may start with nothing chosen.
    EXPECT_FALSE(radio->HasCheckedBox());

    b->SetCheck(true);
    a->SetCheck(true);
    // Each new choice gives one type 22 event from the radio box. For the second, the radio box
    // speaks before a's own observers hear of the change, and the unchecking of b brings no
    // further type 22 event.
    EXPECT_EQ(log, (std::vector<std::string>{"radio 22", "radio 22", "a 23 true"}));
    EXPECT_TRUE(a->IsChecked());
    EXPECT_FALSE(b->IsChecked());

    // Unchecking the checked box: it is checked again at once, the radio box says nothing.
    log.clear();
    a->SetCheck(false);
    EXPECT_TRUE(a->IsChecked());
    // The observers of a hear false and then true, so a listener must expect a short-lived false;
    // when SetCheck returns, the box is checked again.
    EXPECT_EQ(log, (std::vector<std::string>{"a 23 false", "a 23 true"}));

    // A disabled box of the group is not unchecked.
    c->SetCheck(true);
    c->GetModel().SetEnabled(false);
    // Checking c has already unchecked a. Now b is checked while c is disabled and cannot be
    // changed, so two boxes are checked: the one-choice rule holds only for boxes that are
    // enabled.
    b->SetCheck(true);
    EXPECT_TRUE(c->IsChecked());
    EXPECT_FALSE(a->IsChecked());
    radio->GetSubject().RemoveObserver(&own);
    a->GetSubject().RemoveObserver(&seen);
}

TEST_F(CheckBoxViewTest, RadioBoxAddsOnlyCheckBoxesAndReleasesThem) {
    auto* radio = Radio(20);
    auto* a = Box(5);
    a->SetCheck(true);
    radio->AddCheckBox(5);
    auto* b = Box(6);
    b->SetCheck(true);
    radio->AddCheckBox(6);  // a checked box joining a group with a checked box
    // The box that was already in the group wins, and the newcomer is the one unchecked.
    EXPECT_FALSE(b->IsChecked());
    EXPECT_TRUE(a->IsChecked());
    radio->AddCheckBox(5);  // again: moves to the end, once
    EXPECT_EQ(radio->GetModel().GetList(), (std::vector<int32_t>{6, 5}));
    // Indices outside the list, on either side, give 0.
    EXPECT_EQ(radio->GetModel().GetAt(-1), 0);
    EXPECT_EQ(radio->GetModel().GetAt(2), 0);

    Part(30)->GetWidgetView(kViewKindButton);
    for (int32_t n : {20, 99, 30}) radio->AddCheckBox(n);  // own number, no part, a button
    EXPECT_EQ(radio->GetModel().GetCount(), 2);
    // The button is left out of the list and is not turned into a check box by the attempt.
    EXPECT_EQ(Part(30)->GetViewPointer()->GetType(), kViewKindButton);

    // Activity: names through the activity; none for an empty list.
    const CNames names;
    std::string text;
    radio->WriteText("", text, &names);
    // Names are written in list order and escaped, and a comma follows the last one too. The
    // reader below has to accept that form.
    EXPECT_EQ(text, Cp932("チェックボックスリスト = [\"b\\\"\", \"a\", ]\r\n"));
    auto ex = exfile::CreateEXReaderFromText(text.data(), static_cast<int32_t>(text.size()));
    CGUIRadioButtonBoxModel read;
    // The line was written without a prefix, so it sits at the root and no entry has to be looked
    // up first. The names are turned back into numbers through the same context.
    ASSERT_TRUE(read.ReadEX(common::CEXTreeReader(GetEXTreeFace(ex.Get())), &names));
    EXPECT_EQ(read.GetList(), (std::vector<int32_t>{6, 5}));

    // A listed part that became something else is made a check box again on removal.
    Part(6)->GetWidgetView(kViewKindButton);
    radio->RemoveCheckBox(6);
    EXPECT_EQ(Part(6)->GetViewPointer()->GetType(), kViewKindCheckBox);
    radio->ClearCheckBoxes();
    EXPECT_EQ(radio->GetModel().GetCount(), 0);
    EXPECT_TRUE(Box(5)->IsChecked());  // boxes keep their states
    text.clear();
    radio->WriteText("", text, &names);
    // An empty list writes no line at all, not an empty pair of brackets.
    EXPECT_EQ(text, "");

    // A record's count is checked against the bytes, and repeats end up once, at their last place.
    fileimage::CFileImageMaker out;
    // The first 3 is the count, then come the entries 7, 8, 7. The second 7 removes the first,
    // which leaves 8, 7.
    for (int32_t v : {3, 7, 8, 7}) out.WriteInt32(v);
    CGUIRadioButtonBoxModel loaded;
    fileimage::CFileImageAnalyser in(out.GetData());
    ASSERT_TRUE(loaded.LoadImage(in));
    EXPECT_EQ(loaded.GetList(), (std::vector<int32_t>{8, 7}));
    fileimage::CFileImageMaker huge;
    // The count promises far more entries than the one that follows, so the load must end when the
    // bytes do.
    huge.WriteInt32(0x7FFFFFFF);
    huge.WriteInt32(4);
    fileimage::CFileImageAnalyser hugeIn(huge.GetData());
    EXPECT_FALSE(loaded.LoadImage(hugeIn));
    // The failed load has still replaced the old list: the one entry that could be read is kept,
    // and 8 and 7 are gone.
    EXPECT_EQ(loaded.GetList(), (std::vector<int32_t>{4}));
}

}  // namespace

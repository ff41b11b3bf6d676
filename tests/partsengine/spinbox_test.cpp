// The spin box: clamping with the minimum winning, the shown value's format, the record and
// activity lines, stepping by buttons, keys and the wheel, fixing a typed text, read-only, and
// Changed once per changed value.
#include <cfloat>

#include <gtest/gtest.h>

#include "exfile/exloader.h"
#include "foundation/common/codepage.h"
#include "partsengine/gui/guicomponent.h"
#include "partsengine/sprites/drawstate.h"
#include "partsengine/widgets/buttonview.h"
#include "partsengine/widgets/spinboxview.h"
#include "partsengine/widgets/textboxview.h"
#include "tests/partsengine/guifixture.h"

namespace {

using namespace partsengine;

// The value is clamped again whenever a bound or the value is set. It is cut to the maximum first
// and raised to the minimum last, so with minimum 5 and maximum 1 each input ends at 5.
TEST(SpinBoxModel, BoundsAndTheShownValue) {
    CGUISpinBoxModel m;
    EXPECT_EQ(m.GetMaximum(), FLT_MAX);
    EXPECT_EQ(m.GetMinimum(), -FLT_MAX);
    m.SetMinimum(0.0f);
    m.SetMaximum(10.0f);
    m.SetValue(12.5f);
    EXPECT_EQ(m.GetValue(), 10.0f);
    EXPECT_EQ(m.FormatValue(), "10");
    m.SetDecimalDigits(2);
    EXPECT_EQ(m.FormatValue(), "10.00");
    m.SetValue(2.0f);
    m.SetMinimum(5.0f);
    EXPECT_EQ(m.GetValue(), 5.0f);
    // The minimum wins over a maximum below it.
    m.SetMaximum(1.0f);
    EXPECT_EQ(m.GetValue(), 5.0f);
    m.SetValue(-3.0f);
    EXPECT_EQ(m.GetValue(), 5.0f);

    struct Shown {
        float value;
        int32_t digits;
        std::string text;
    };
    // Rounding is that of printf. 1.5 and -0.25 are exact in binary, so they are true ties and go
    // to the even digit: "2" and "-0.2". A negative digit count gives the default six decimals.
    const Shown shown[] = {{1.5f, 2, "1.50"}, {1.5f, 0, "2"}, {1.5f, -1, "1.500000"}, {-0.25f, 1, "-0.2"}};
    for (const Shown& s : shown) {
        CGUISpinBoxModel v;
        v.SetValue(s.value);
        v.SetDecimalDigits(s.digits);
        EXPECT_EQ(v.FormatValue(), s.text) << s.value << " " << s.digits;
    }
    // Any digit count stays bounded.
    CGUISpinBoxModel wide;
    wide.SetValue(FLT_MAX);
    wide.SetDecimalDigits(INT32_MAX);
    EXPECT_LE(wide.FormatValue().size(), 12287u);
}

// The bounds are set before the value so that 7.25 is clamped against the right ones. The
// fractions are exact in binary and survive the six decimals of the text, which is why
// ExpectSample can compare with ==.
CGUISpinBoxModel Sample() {
    CGUISpinBoxModel m;
    m.SetSize(90, 20);
    textsurface::CTextSurfaceProperty p;
    p.ConstructFromValues(1, 14, 10, 20, 30, 0.5f, 1.0f, 40, 50, 60);
    m.SetTextProperty(p);
    m.SetReadOnly(true);
    m.SetMinimum(-5.0f);
    m.SetMaximum(50.0f);
    m.SetValue(7.25f);
    m.SetDefaultValue(3.0f);
    m.SetIncrement(0.25f);
    m.SetDecimalDigits(2);
    // Colour parts outside 0 to 255 are stored as given, so a record or text must bring back 300
    // and -1 unchanged.
    m.SetBackgroundColour({300, -1, 0});
    m.SetFrameColour({4, 5, 6});
    m.SetCGName("spin");
    m.SetCharacterSpacing(2);
    return m;
}

void ExpectSample(const CGUISpinBoxModel& m) {
    EXPECT_EQ(m.GetWidth(), 90);
    EXPECT_EQ(m.GetTextProperty().colour.r, 10);
    EXPECT_EQ(m.GetTextProperty().colour.b, 30);
    EXPECT_TRUE(m.IsReadOnly());
    EXPECT_EQ(m.GetValue(), 7.25f);
    EXPECT_EQ(m.GetDefaultValue(), 3.0f);
    EXPECT_EQ(m.GetMinimum(), -5.0f);
    EXPECT_EQ(m.GetMaximum(), 50.0f);
    EXPECT_EQ(m.GetIncrement(), 0.25f);
    EXPECT_EQ(m.GetDecimalDigits(), 2);
    EXPECT_EQ(m.GetBackgroundColour(), (SEntryColour{300, -1, 0}));
    EXPECT_EQ(m.GetFrameColour(), (SEntryColour{4, 5, 6}));
    EXPECT_EQ(m.GetCGName(), "spin");
    EXPECT_EQ(m.GetCharacterSpacing(), 2);
}

// The record and the text order the font colour differently: blue first in the record, red first
// in the text. The fixed byte offsets pin this down, since a round trip alone would pass with both
// sides swapped.
TEST(SpinBoxModel, RecordAndActivityLines) {
    fileimage::CFileImageMaker out;
    ASSERT_TRUE(Sample().SaveImage(out));
    const auto& bytes = out.GetData();
    // Font colour blue, green, red after size and font type and size.
    EXPECT_EQ(bytes[16], 30);
    EXPECT_EQ(bytes[24], 10);
    {
        fileimage::CFileImageAnalyser in(bytes);
        CGUISpinBoxModel m;
        ASSERT_TRUE(m.LoadImage(in));
        ExpectSample(m);
        // Nothing may be left over, or whatever follows the spin box in a larger stream would be
        // read from the wrong place.
        EXPECT_EQ(in.GetRemaining(), 0u);
    }
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        fileimage::CFileImageAnalyser in(bytes.data(), cut);
        CGUISpinBoxModel m;
        EXPECT_FALSE(m.LoadImage(in)) << cut;
    }

    std::string text = "s\r\n";
    ASSERT_TRUE(Sample().WriteText("*\t", text));
    EXPECT_NE(text.find(common::Cp932("*\tフォント色 = [10, 20, 30]\r\n")), std::string::npos);
    // The text carries six decimals whatever the digit count for display is, here 2.
    EXPECT_NE(text.find(common::Cp932("*\t値 = 7.250000\r\n")), std::string::npos);
    auto ex = exfile::CreateEXReaderFromText(text.data(), static_cast<int32_t>(text.size()));
    IEXTreeReader* root = GetEXTreeFace(ex.Get());
    ASSERT_NE(root, nullptr);
    CGUISpinBoxModel read;
    ASSERT_TRUE(read.ReadEX(common::CEXTreeReader(root->GetTree("s"))));
    ExpectSample(read);
    EXPECT_EQ(read.GetUpButtonCGName(), common::Cp932("spin／上ボタン"));
    EXPECT_EQ(CGUISpinBoxModel().GetDownButtonCGName(), "");
}

class SpinBoxViewTest : public guitest::GUIFixture {
protected:
    void SetUp() override {
        GUIFixture::SetUp();
        RegisterWidgetViewKinds();
    }
    void TearDown() override {
        for (int32_t kind : {kViewKindButton, kViewKindTextBox, kViewKindSpinBox}) RegisterViewKind(kind, nullptr);
        GUIFixture::TearDown();
    }
    // Value 9 with step 3 in 0 to 10 makes the two directions differ: up is 12, cut to 10, and
    // down is 6. The frame sends what the setup itself caused, and the recorder is then cleared,
    // so tests count from zero.
    CGUISpinBoxView* Spin(int32_t number) {
        auto* spin = static_cast<CGUISpinBoxView*>(Part(number)->GetWidgetView(kViewKindSpinBox));
        spin->GetSubject().AddObserver(&m_events);
        CGUISpinBoxModel& m = spin->GetModel();
        m.SetMinimum(0.0f);
        m.SetMaximum(10.0f);
        m.SetIncrement(3.0f);
        m.SetValue(9.0f);
        Frame(spin);
        m_events.Clear();
        return spin;
    }
    static void Frame(CGUISpinBoxView* spin) {
        CDrawState state;
        spin->Update(16, &state, 0, 0);
    }
    // Reads the text field itself, which tells whether the view passed the value on, not just how
    // the model would format it.
    static std::string Shown(CGUISpinBoxView* spin) { return spin->GetField()->GetModel().GetText(); }
    // A member and not a local, because the spins made by Spin keep it as an observer until the
    // test ends.
    guitest::CRecorder m_events;
};

// For mouse presses the part decides the direction; for arrows and the wheel the input does. That
// is why the down arrow and the wheel, sent here from the up part, still give 6. A step sends
// Fixed even when clamping leaves the value as it was.
TEST_F(SpinBoxViewTest, StepsClampAndAlwaysFix) {
    struct Case {
        const char* name;
        int32_t key;  // 0: wheel one notch towards the user
        bool fromDown;
        float value;
    };
    const Case cases[] = {
        {"up button", 1, false, 10.0f},  {"down button", 1, true, 6.0f}, {"up arrow", 38, false, 10.0f},
        {"down arrow", 40, false, 6.0f}, {"wheel", 0, false, 6.0f},      {"other key", 65, false, 9.0f},
    };
    int32_t number = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* spin = Spin(number++);
        CGUIComponent* from = c.fromDown ? spin->GetDownPart() : spin->GetUpPart();
        if (c.key == 0) {
            const SMouseWheelEventArgs wheel(0, 1);
            spin->NotifyEvent(from, &wheel);
        } else {
            const SKeyPressEventArgs press(c.key);
            spin->NotifyEvent(from, &press);
        }
        EXPECT_EQ(spin->GetModel().GetValue(), c.value);
        EXPECT_EQ(m_events.Count(kEventFixed), c.key == 65 ? 0 : 1);
        if (c.key != 65) {
            // No frame has run since the step, so the field's text is renewed by the step itself.
            EXPECT_EQ(Shown(spin), c.value == 10.0f ? "10" : "6");
        }
    }

    auto* spin = Spin(number++);
    // The first press goes from 9 to 10 and the second stays at 10, hence two Fixed but one
    // Changed. The frame inside the loop gives each press its own chance to send Changed.
    for (int i = 0; i < 2; ++i) {
        const SKeyPressEventArgs press(1);
        spin->NotifyEvent(spin->GetUpPart(), &press);
        Frame(spin);
    }
    EXPECT_EQ(spin->GetModel().GetValue(), 10.0f);
    EXPECT_EQ(m_events.Count(kEventFixed), 2);
    EXPECT_EQ(m_events.Count(kEventChanged), 1);

    // Read-only: no step at all.
    spin->GetModel().SetReadOnly(true);
    m_events.Clear();
    const SKeyPressEventArgs down(40);
    spin->NotifyEvent(spin->GetFieldPart(), &down);
    const SMouseWheelEventArgs wheel(0, 3);
    spin->NotifyEvent(spin->GetFieldPart(), &wheel);
    const SKeyPressEventArgs button(1);
    spin->NotifyEvent(spin->GetDownPart(), &button);
    EXPECT_EQ(spin->GetModel().GetValue(), 10.0f);
    EXPECT_EQ(m_events.Count(kEventFixed), 0);
    // Input is refused as soon as the flag is set, but the buttons' frozen look is applied in
    // Update.
    Frame(spin);
    EXPECT_TRUE(spin->GetDownPart()->GetModel().stateFreeze);
}

// Text that is no number, "nan" included, keeps the old 9, and an empty text takes the default.
// Numbers are clamped. "4.5" is kept as 4.5 although no decimals are shown, so the field reads
// "4".
TEST_F(SpinBoxViewTest, FixingTheTypedText) {
    struct Case {
        const char* typed;
        float value;
        const char* shown;
    };
    const Case cases[] = {{"4.5", 4.5f, "4"},   {"abc", 9.0f, "9"}, {"", 2.0f, "2"},
                          {"1e9", 10.0f, "10"}, {"-7", 0.0f, "0"},  {"nan", 9.0f, "9"}};
    int32_t number = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto* spin = Spin(number++);
        // Chosen unlike the current 9, so that falling back to the default and keeping the old
        // value can be told apart.
        spin->GetModel().SetDefaultValue(2.0f);
        spin->GetField()->GetModel().SetText(c.typed);
        const SFixedEventArgs fixed;
        spin->NotifyEvent(spin->GetFieldPart(), &fixed);
        EXPECT_EQ(spin->GetModel().GetValue(), c.value);
        EXPECT_EQ(Shown(spin), c.shown);
        EXPECT_EQ(m_events.Count(kEventFixed), 1);
    }

    // A number typed sets the value as it is typed (the field's Changed is not sent on).
    auto* spin = Spin(number++);
    spin->GetField()->GetModel().SetText("3");
    const SChangedEventArgs changed;
    // The value follows the field at once, but the spin box announces it from its own next Update,
    // so the count is 0 here and 1 after the frame.
    spin->NotifyEvent(spin->GetFieldPart(), &changed);
    EXPECT_EQ(spin->GetModel().GetValue(), 3.0f);
    EXPECT_EQ(m_events.Count(kEventChanged), 0);
    Frame(spin);
    EXPECT_EQ(m_events.Count(kEventChanged), 1);
}

TEST_F(SpinBoxViewTest, DecimalsShownAtLayoutAndLoadRaisesNothing) {
    auto* spin = Spin(10);
    spin->GetModel().SetDecimalDigits(2);
    spin->GetModel().SetValue(1.5f);
    Frame(spin);
    EXPECT_EQ(Shown(spin), "1.50");
    // Setting the value already stored announces nothing.
    m_events.Clear();
    spin->GetModel().SetValue(1.5f);
    Frame(spin);
    EXPECT_EQ(m_events.Count(kEventChanged), 0);

    fileimage::CFileImageMaker out;
    ASSERT_TRUE(Sample().SaveImage(out));
    // Fetched directly and not through Spin, which would set bounds and a value and run a frame
    // before the load.
    auto* loaded = static_cast<CGUISpinBoxView*>(Part(11)->GetWidgetView(kViewKindSpinBox));
    loaded->GetSubject().AddObserver(&m_events);
    fileimage::CFileImageAnalyser in(out.GetData());
    ASSERT_TRUE(loaded->LoadImage(0, in));
    // Cleared after the load, so the counts below cover what the first frame sends: a restored
    // value is not reported as a change.
    m_events.Clear();
    Frame(loaded);
    EXPECT_EQ(m_events.Count(kEventChanged), 0);
    EXPECT_EQ(m_events.Count(kEventCreated), 0);
    EXPECT_EQ(Shown(loaded), "7.25");
}

}  // namespace

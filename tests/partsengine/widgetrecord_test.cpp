// Every bool of every widget's save-image record, read back through the part's record: a byte
// counts as true only when it is 1, so a damaged 2 reads as false.
#include <array>
#include <functional>

#include <gtest/gtest.h>

#include "partsengine/gui/guicomponent.h"
#include "partsengine/widgets/checkbox.h"
#include "partsengine/widgets/form.h"
#include "partsengine/widgets/formgroup.h"
#include "partsengine/widgets/layoutbox.h"
#include "partsengine/widgets/messagewindowview.h"
#include "partsengine/widgets/multitextboxview.h"
#include "partsengine/widgets/spinboxview.h"
#include "partsengine/widgets/textboxview.h"
#include "tests/partsengine/guifixture.h"

namespace {

using namespace partsengine;
using Bytes = std::vector<uint8_t>;

// The cast is unchecked, so the view must have been made for the kind that goes with the named
// class. A table entry that pairs a kind with another widget's class is undefined behaviour, not a
// failed expectation.
template <class View>
View& As(CGUIView& view) {
    return static_cast<View&>(view);
}

// The form group's first table with only the snap flag `index` (top, bottom, left, right) set.
void Snap(CGUIView& view, size_t index, bool on) {
    CGUIFormGroupModel& model = As<CGUIFormGroupView>(view).GetModel();
    // Table 0 has to exist before its flags can be set. The off and the on record both come
    // through here, so they hold the same tables and differ in the flag alone.
    if (model.GetTableCount() == 0) model.AddTable();
    std::array<bool, 4> snap{};
    snap[index] = on;
    model.SetTableSnapRaw(0, snap);
}

// Writes and rereads parts, each under a number taken from m_next, so no state of an earlier
// record leaks into a later one.
class WidgetRecordTest : public guitest::WidgetFixture {
protected:
    // The record of a new part of the kind, after `change`.
    Bytes Record(int32_t kind, const std::function<void(CGUIView&)>& change) {
        const auto part = Part(++m_next);
        CGUIView* view = part->GetWidgetView(kind);
        EXPECT_NE(view, nullptr);
        // With no `change` the widget is saved with its defaults, as the entry without a setter
        // needs. The failed expectation above does not stop the function, hence the check of
        // `view`.
        if (view && change) change(*view);
        fileimage::CFileImageMaker out;
        EXPECT_TRUE(part->SaveImage(out));
        return out.GetData();
    }
    // The record read into a new part and written again.
    Bytes Reread(const Bytes& record) {
        // No widget view is asked for here: kind and fields have to come out of the record, or the
        // bytes written again could not match it.
        const auto part = Part(++m_next);
        fileimage::CFileImageAnalyser in(record);
        EXPECT_TRUE(part->LoadImage(kPartsDataVersion, in));
        fileimage::CFileImageMaker out;
        EXPECT_TRUE(part->SaveImage(out));
        return out.GetData();
    }

    int32_t m_next = 100;
};

// Finds each flag's byte by comparing a record with the flag off to one with it on, then damages
// that byte and rereads the record. No record offsets are needed except where the model has no
// setter.
TEST_F(WidgetRecordTest, AFlagByteOtherThanOneReadsAsFalse) {
    using Set = std::function<void(CGUIView&, bool)>;
    const struct {
        const char* name;
        int32_t kind;
        Set set;
        // Without a setter: the flag's byte, counted from the record's end.
        size_t fromEnd = 0;
    } flags[] = {
        {"button enabled", kViewKindButton,
         [](CGUIView& v, bool on) { As<CGUIButtonView>(v).GetModel().SetEnabled(on); }},
        {"check box enabled", kViewKindCheckBox,
         [](CGUIView& v, bool on) { As<CGUICheckBoxView>(v).GetModel().SetEnabled(on); }},
        {"check box checked", kViewKindCheckBox,
         [](CGUIView& v, bool on) { As<CGUICheckBoxView>(v).GetModel().SetCheckedValue(on); }},
        {"check box button mode", kViewKindCheckBox,
         [](CGUIView& v, bool on) { As<CGUICheckBoxView>(v).GetModel().SetButtonMode(on); }},
        {"text box read-only", kViewKindTextBox,
         [](CGUIView& v, bool on) { As<CGUITextBoxView>(v).GetModel().SetReadOnly(on); }},
        {"text box input state", kViewKindTextBox,
         [](CGUIView& v, bool on) { As<CGUITextBoxView>(v).GetModel().SetInputState(on); }},
        {"multi-line text box read-only", kViewKindMultiTextBox,
         [](CGUIView& v, bool on) { As<CGUIMultiTextBoxView>(v).GetModel().SetReadOnly(on); }},
        {"multi-line text box vertical bar shown", kViewKindMultiTextBox,
         [](CGUIView& v, bool on) { As<CGUIMultiTextBoxView>(v).GetModel().SetVerticalBarShown(on); }},
        {"multi-line text box horizontal bar shown", kViewKindMultiTextBox,
         [](CGUIView& v, bool on) { As<CGUIMultiTextBoxView>(v).GetModel().SetHorizontalBarShown(on); }},
        {"layout box wrap", kViewKindLayoutBox,
         [](CGUIView& v, bool on) { As<CGUILayoutBoxView>(v).GetModel().SetWrap(on, 0.0f); }},
        {"layout box wrap size as rate", kViewKindLayoutBox,
         [](CGUIView& v, bool on) { As<CGUILayoutBoxView>(v).GetModel().SetWrapSizeIsRate(on); }},
        {"message window active", kViewKindMessageWindow,
         [](CGUIView& v, bool on) { As<CGUIMessageWindowView>(v).GetModel().SetActive(on); }},
        // Before the int32 message number.
        {"message window read", kViewKindMessageWindow, nullptr, 5},
        {"spin box read-only", kViewKindSpinBox,
         [](CGUIView& v, bool on) { As<CGUISpinBoxView>(v).GetModel().SetReadOnly(on); }},
        {"form resizable", kViewKindForm,
         [](CGUIView& v, bool on) { As<CGUIFormView>(v).GetModel().SetResizable(on); }},
        {"form folded", kViewKindForm, [](CGUIView& v, bool on) { As<CGUIFormView>(v).GetModel().SetFolded(on); }},
        {"form close button", kViewKindForm,
         [](CGUIView& v, bool on) { As<CGUIFormView>(v).GetModel().SetCloseButtonEnabled(on); }},
        {"form group snap top", kViewKindFormGroup, [](CGUIView& v, bool on) { Snap(v, 0, on); }},
        {"form group snap bottom", kViewKindFormGroup, [](CGUIView& v, bool on) { Snap(v, 1, on); }},
        {"form group snap left", kViewKindFormGroup, [](CGUIView& v, bool on) { Snap(v, 2, on); }},
        {"form group snap right", kViewKindFormGroup, [](CGUIView& v, bool on) { Snap(v, 3, on); }},
    };
    for (const auto& f : flags) {
        SCOPED_TRACE(f.name);
        // `on` is copied because the returned function outlives this call; `f` may be a reference
        // because Record runs the function within the same loop pass.
        const auto with = [&](bool on) -> std::function<void(CGUIView&)> {
            if (!f.set) return nullptr;
            return [&f, on](CGUIView& v) { f.set(v, on); };
        };
        const Bytes off = Record(f.kind, with(false));
        // Without a setter the on record is a copy of the off one with the flag's byte patched.
        // With fromEnd 5 and a record of 100 bytes that is index 95, and the int32 fills 96 to 99.
        Bytes on = f.set ? Record(f.kind, with(true)) : off;
        if (!f.set) {
            ASSERT_LT(f.fromEnd, on.size());
            on[on.size() - f.fromEnd] = 1;
        }
        // The flag is the one byte the two records differ in.
        ASSERT_EQ(on.size(), off.size());
        size_t at = on.size(), differences = 0;
        for (size_t i = 0; i < on.size(); ++i)
            if (on[i] != off[i]) at = i, ++differences;
        // With more than one difference `at` would name just the last of them. A setter that also
        // changed another field of the record stops the test here.
        ASSERT_EQ(differences, 1u);
        ASSERT_EQ(off[at], 0);
        ASSERT_EQ(on[at], 1);
        // The undamaged record must survive first; otherwise a reader that took every value for
        // false would pass the check below.
        EXPECT_EQ(Reread(on), on);
        Bytes two = on;
        two[at] = 2;
        // The whole record is compared, so the damaged byte must come back as 0 and the fields
        // around it must be unchanged.
        EXPECT_EQ(Reread(two), off);
    }
}

}  // namespace

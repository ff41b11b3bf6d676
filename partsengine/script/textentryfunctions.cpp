// The text-entry functions: the one-line text box, the multi-line text box and the spin box. Each takes the part number first and makes
// the part a box of the kind (a part of another kind becomes a fresh one); a number below 1
// gives no box: setters do nothing, getters answer 0, false or "". Colours are kept as given.
#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "partsengine/gui/controllerstack.h"
#include "partsengine/script/bodies.h"
#include "partsengine/script/partsenginetable.h"
#include "partsengine/script/scriptcommon.h"
#include "partsengine/widgets/multitextboxview.h"
#include "partsengine/widgets/spinboxview.h"
#include "partsengine/widgets/textboxview.h"
#include "vm/hllvalue.h"

namespace partsengine::script {

namespace {

using vormelvm::CHLLArg;
using vormelvm::CHLLValue;
using Args = std::vector<CHLLArg>;
using Property = textsurface::CTextSurfaceProperty;

// ---- The one-line text box

using TM = CGUITextBoxModel;

// Shared by the text box bodies below, getters included, so asking a part for a value is enough to
// make it a text box. The view belongs to the main scene's controller stack and is looked up again
// on each call.
CGUITextBoxView* TextBox(const Args& args) {
    // The unchecked cast is right only while the kind asked for and the class cast to agree;
    // change them together.
    return static_cast<CGUITextBoxView*>(MainStack().GetWidgetView(args[0].ToInt(), kViewKindTextBox));
}

// With auto, the template takes a member pointer of whatever type the model declares, even one for
// a member inherited from a base class. The call still has to compile with a single integer, so a
// setter of an unsuitable shape is refused at the table row.
template <auto Set>
void TextBoxSetInt(CHLLValue&, Args& args) {
    if (auto* box = TextBox(args)) (box->GetModel().*Set)(args[1].ToInt());
}

template <auto Get>
void TextBoxGetInt(CHLLValue& result, Args& args) {
    auto* box = TextBox(args);
    // Without a box the model is not touched and 0 is the answer, which a script can't tell from a
    // stored 0.
    result.InitInt(box ? (box->GetModel().*Get)() : 0);
}

template <auto Set>
void TextBoxSetBool(CHLLValue&, Args& args) {
    if (auto* box = TextBox(args)) (box->GetModel().*Set)(args[1].ToBool());
}

template <auto Get>
void TextBoxGetBool(CHLLValue& result, Args& args) {
    auto* box = TextBox(args);
    // The && stops at a null box, so the model is reached only through a real view and a missing
    // box reads as false.
    result.InitBool(box && (box->GetModel().*Get)());
}

// The string is converted only when there is a box, and it lasts until the setter returns; a
// setter that wants to keep the text has to copy it.
template <auto Set>
void TextBoxSetString(CHLLValue&, Args& args) {
    if (auto* box = TextBox(args)) (box->GetModel().*Set)(args[1].ToString());
}

template <auto Get>
void TextBoxGetString(CHLLValue& result, Args& args) {
    auto* box = TextBox(args);
    // Both branches become a std::string value, so the getter may return a reference or a value
    // without changing this line.
    result.InitString(box ? (box->GetModel().*Get)() : std::string());
}

// The three numbers form a braced list in the order red, green, blue, which becomes whatever
// colour type the setter takes. Nothing is clamped on this side: 300 is passed on as 300.
template <auto Set>
void TextBoxSetColour(CHLLValue&, Args& args) {
    if (auto* box = TextBox(args)) (box->GetModel().*Set)({args[1].ToInt(), args[2].ToInt(), args[3].ToInt()});
}

// One getter of the model serves three script functions, with Channel choosing the part: 0 is red,
// 1 green and 2 blue, in the order the setter takes them. After a background colour of 10, 20, 30,
// the row with Channel 1 answers 20.
template <auto Get, size_t Channel>
void TextBoxGetColour(CHLLValue& result, Args& args) {
    auto* box = TextBox(args);
    result.InitInt(box ? (box->GetModel().*Get)()[Channel] : 0);
}

void TextBoxSetSize(CHLLValue&, Args& args) {
    if (auto* box = TextBox(args)) box->GetModel().SetSize(args[1].ToInt(), args[2].ToInt());
}

// The property starts at args[1], just after the part number, and fills args[1] to args[10]. The
// weight is therefore args[6] and the edge weight args[10], with the edge colour between them.
void TextBoxSetTextProperty(CHLLValue&, Args& args) {
    if (auto* box = TextBox(args)) box->GetModel().SetTextProperty(TextPropertyFrom(args, 1));
}

// The answer goes out through the ten reference arguments, so the result value is left alone. The
// references are checked before the box is looked up: a call that fails the check writes nothing
// and doesn't turn the part into a text box either.
void TextBoxGetTextProperty(CHLLValue&, Args& args) {
    // All ten or none.
    for (size_t i = 1; i <= 10; ++i)
        if (!args[i].IsReference()) return;
    // The same start index as in the setter keeps the two in step, so a script can pass on the ten
    // values it read in the same order.
    if (auto* box = TextBox(args)) WriteTextProperty(args, 1, box->GetModel().GetTextProperty());
}

// Goes through the view and not straight to the model, unlike the plain setters. The state is read
// back from the model by the kTextBox_GetInputState row.
void TextBoxSetInputState(CHLLValue&, Args& args) {
    if (auto* box = TextBox(args)) box->SetInputState(args[1].ToBool());
}

// The text being edited is the view's concern, so this calls the view and bypasses the model.
void TextBoxResetEditText(CHLLValue&, Args& args) {
    if (auto* box = TextBox(args)) box->ResetEditText();
}

// ---- The multi-line text box

using MM = CGUIMultiTextBoxModel;

// The multi-line counterpart of TextBox. The two kinds are distinct, so using a one-line function
// and a multi-line function on the same part number replaces the part each time the kind changes.
CGUIMultiTextBoxView* MultiTextBox(const Args& args) {
    return static_cast<CGUIMultiTextBoxView*>(MainStack().GetWidgetView(args[0].ToInt(), kViewKindMultiTextBox));
}

// The helpers from here on repeat the one-line ones with another lookup and model; a change to the
// null handling in one set belongs in the other too.
template <auto Set>
void MultiSetInt(CHLLValue&, Args& args) {
    if (auto* box = MultiTextBox(args)) (box->GetModel().*Set)(args[1].ToInt());
}

template <auto Get>
void MultiGetInt(CHLLValue& result, Args& args) {
    auto* box = MultiTextBox(args);
    result.InitInt(box ? (box->GetModel().*Get)() : 0);
}

template <auto Set>
void MultiSetBool(CHLLValue&, Args& args) {
    if (auto* box = MultiTextBox(args)) (box->GetModel().*Set)(args[1].ToBool());
}

template <auto Get>
void MultiGetBool(CHLLValue& result, Args& args) {
    auto* box = MultiTextBox(args);
    // A missing box answers false for read-only and for both scroll bar questions alike.
    result.InitBool(box && (box->GetModel().*Get)());
}

template <auto Set>
void MultiSetString(CHLLValue&, Args& args) {
    if (auto* box = MultiTextBox(args)) (box->GetModel().*Set)(args[1].ToString());
}

template <auto Get>
void MultiGetString(CHLLValue& result, Args& args) {
    auto* box = MultiTextBox(args);
    result.InitString(box ? (box->GetModel().*Get)() : std::string());
}

// Takes red, green and blue from args[1] to args[3], the order MultiGetColour relies on for its
// channel numbers.
template <auto Set>
void MultiSetColour(CHLLValue&, Args& args) {
    if (auto* box = MultiTextBox(args)) (box->GetModel().*Set)({args[1].ToInt(), args[2].ToInt(), args[3].ToInt()});
}

template <auto Get, size_t Channel>
void MultiGetColour(CHLLValue& result, Args& args) {
    auto* box = MultiTextBox(args);
    result.InitInt(box ? (box->GetModel().*Get)()[Channel] : 0);
}

// Side is an index into the model's four paddings: 0 top, 1 bottom, 2 left, 3 right, as the table
// rows use it. It is a template argument, so one body serves the four getters.
template <size_t Side>
void MultiGetPadding(CHLLValue& result, Args& args) {
    auto* box = MultiTextBox(args);
    result.InitInt(box ? box->GetModel().GetPadding()[Side] : 0);
}

// Width-like and height-like values are passed in script order, without the swap the horizontal
// scroll bar needs.
void MultiSetSize(CHLLValue&, Args& args) {
    if (auto* box = MultiTextBox(args)) box->GetModel().SetSize(args[1].ToInt(), args[2].ToInt());
}

void MultiSetTextProperty(CHLLValue&, Args& args) {
    if (auto* box = MultiTextBox(args)) box->GetModel().SetTextProperty(TextPropertyFrom(args, 1));
}

void MultiGetTextProperty(CHLLValue&, Args& args) {
    // The part number in args[0] is skipped, and one argument that is not a reference ends the
    // call before any output is written or any box is made.
    for (size_t i = 1; i <= 10; ++i)
        if (!args[i].IsReference()) return;
    if (auto* box = MultiTextBox(args)) WriteTextProperty(args, 1, box->GetModel().GetTextProperty());
}

// The four values must stay in the order of the Side indices. After padding 5, 6, 7, 8 the model
// holds 7 at index 2, which is what the left getter reads.
void MultiSetPadding(CHLLValue&, Args& args) {
    if (auto* box = MultiTextBox(args))
        box->GetModel().SetPadding({args[1].ToInt(), args[2].ToInt(), args[3].ToInt(), args[4].ToInt()});
}

// ---- The spin box

using SM = CGUISpinBoxModel;

// The spin box has a view class of its own, with the editable text box inside it reached through
// GetField. Asking for the part as a text box would replace the spin box and not give that inner
// field.
CGUISpinBoxView* SpinBox(const Args& args) {
    return static_cast<CGUISpinBoxView*>(MainStack().GetWidgetView(args[0].ToInt(), kViewKindSpinBox));
}

// Here the member pointer's type is spelled out, so an accessor taking a float can't be put in an
// integer row by mistake. A setter inherited from a base class of the model would not fit this
// parameter either.
template <void (SM::*Set)(int32_t)>
void SpinBoxSetInt(CHLLValue&, Args& args) {
    if (auto* spin = SpinBox(args)) (spin->GetModel().*Set)(args[1].ToInt());
}

template <int32_t (SM::*Get)() const>
void SpinBoxGetInt(CHLLValue& result, Args& args) {
    auto* spin = SpinBox(args);
    result.InitInt(spin ? (spin->GetModel().*Get)() : 0);
}

// Used for the default value, the limits and the increment, which only have to reach the model.
// The current value has its own body below, because the field must be updated as well.
template <void (SM::*Set)(float)>
void SpinBoxSetFloat(CHLLValue&, Args& args) {
    if (auto* spin = SpinBox(args)) (spin->GetModel().*Set)(args[1].ToFloat());
}

template <float (SM::*Get)() const>
void SpinBoxGetFloat(CHLLValue& result, Args& args) {
    auto* spin = SpinBox(args);
    // The fallback is written as a float so that both branches have the type InitFloat is given.
    result.InitFloat(spin ? (spin->GetModel().*Get)() : 0.0f);
}

void SpinBoxSetReadOnly(CHLLValue&, Args& args) {
    if (auto* spin = SpinBox(args)) spin->GetModel().SetReadOnly(args[1].ToBool());
}

// Answers false when there is no spin box, so false alone doesn't prove that the part can be
// edited.
void SpinBoxIsReadOnly(CHLLValue& result, Args& args) {
    auto* spin = SpinBox(args);
    result.InitBool(spin && spin->GetModel().IsReadOnly());
}

void SpinBoxSetCGName(CHLLValue&, Args& args) {
    if (auto* spin = SpinBox(args)) spin->GetModel().SetCGName(args[1].ToString());
}

void SpinBoxGetCGName(CHLLValue& result, Args& args) {
    auto* spin = SpinBox(args);
    result.InitString(spin ? spin->GetModel().GetCGName() : std::string());
}

// The setter takes its colour by constant reference, and the braced list makes a temporary
// SEntryColour that ends with the call; the model has to copy it to keep it.
template <void (SM::*Set)(const SEntryColour&)>
void SpinBoxSetColour(CHLLValue&, Args& args) {
    if (auto* spin = SpinBox(args)) (spin->GetModel().*Set)({args[1].ToInt(), args[2].ToInt(), args[3].ToInt()});
}

// Indexes the colour the model returns by reference, so the whole colour isn't copied to read one
// number. The channels are numbered as for the two text boxes.
template <const SEntryColour& (SM::*Get)() const, size_t Channel>
void SpinBoxGetColour(CHLLValue& result, Args& args) {
    auto* spin = SpinBox(args);
    result.InitInt(spin ? (spin->GetModel().*Get)()[Channel] : 0);
}

void SpinBoxSetSize(CHLLValue&, Args& args) {
    if (auto* spin = SpinBox(args)) spin->GetModel().SetSize(args[1].ToInt(), args[2].ToInt());
}

void SpinBoxSetTextProperty(CHLLValue&, Args& args) {
    if (auto* spin = SpinBox(args)) spin->GetModel().SetTextProperty(TextPropertyFrom(args, 1));
}

// Follows the same rule as the other two kinds: the references are tested first, and the spin box
// is looked up only when all ten pass.
void SpinBoxGetTextProperty(CHLLValue&, Args& args) {
    for (size_t i = 1; i <= 10; ++i)
        if (!args[i].IsReference()) return;
    if (auto* spin = SpinBox(args)) WriteTextProperty(args, 1, spin->GetModel().GetTextProperty());
}

// The field shows the value whether or not it changed.
void SpinBoxSetValue(CHLLValue&, Args& args) {
    if (auto* spin = SpinBox(args)) {
        // The model comes first, because ShowValue is given no value and has to find the new one
        // already stored.
        spin->GetModel().SetValue(args[1].ToFloat());
        spin->ShowValue();
    }
}

// Reuses the text box's own reset on the inner field. Two things can be missing, the spin box or
// its field, and in either case the call does nothing.
void SpinBoxResetEditText(CHLLValue&, Args& args) {
    if (auto* spin = SpinBox(args))
        if (CGUITextBoxView* field = spin->GetField()) field->ResetEditText();
}

// Pairs each function number with its body explicitly, so unlike the scroll bar table a row
// doesn't get its number from its position. A getter row must name the channel or side that its
// function number stands for; a wrong index still compiles.
constexpr SBodyRow kRows[] = {
    {kTextBox_SetSize, &TextBoxSetSize},
    {kTextBox_SetTextProperty, &TextBoxSetTextProperty},
    {kTextBox_GetTextProperty, &TextBoxGetTextProperty},
    {kTextBox_SetReadOnly, &TextBoxSetBool<&TM::SetReadOnly>},
    {kTextBox_IsReadOnly, &TextBoxGetBool<&TM::IsReadOnly>},
    {kTextBox_SetText, &TextBoxSetString<&TM::SetText>},
    {kTextBox_GetText, &TextBoxGetString<&TM::GetText>},
    {kTextBox_SetMaxCharCount, &TextBoxSetInt<&TM::SetMaxCharacters>},
    {kTextBox_GetMaxCharCount, &TextBoxGetInt<&TM::GetMaxCharacters>},
    {kTextBox_SetBackgroundColour, &TextBoxSetColour<&TM::SetBackgroundColour>},
    {kTextBox_GetBackgroundColourR, &TextBoxGetColour<&TM::GetBackgroundColour, 0>},
    {kTextBox_GetBackgroundColourG, &TextBoxGetColour<&TM::GetBackgroundColour, 1>},
    {kTextBox_GetBackgroundColourB, &TextBoxGetColour<&TM::GetBackgroundColour, 2>},
    {kTextBox_SetReadOnlyBackgroundColour, &TextBoxSetColour<&TM::SetReadOnlyBackgroundColour>},
    {kTextBox_GetReadOnlyBackgroundColourR, &TextBoxGetColour<&TM::GetReadOnlyBackgroundColour, 0>},
    {kTextBox_GetReadOnlyBackgroundColourG, &TextBoxGetColour<&TM::GetReadOnlyBackgroundColour, 1>},
    {kTextBox_GetReadOnlyBackgroundColourB, &TextBoxGetColour<&TM::GetReadOnlyBackgroundColour, 2>},
    {kTextBox_SetFrameColour, &TextBoxSetColour<&TM::SetFrameColour>},
    {kTextBox_GetFrameColourR, &TextBoxGetColour<&TM::GetFrameColour, 0>},
    {kTextBox_GetFrameColourG, &TextBoxGetColour<&TM::GetFrameColour, 1>},
    {kTextBox_GetFrameColourB, &TextBoxGetColour<&TM::GetFrameColour, 2>},
    {kTextBox_SetSelectionColour, &TextBoxSetColour<&TM::SetSelectionColour>},
    {kTextBox_GetSelectionColourR, &TextBoxGetColour<&TM::GetSelectionColour, 0>},
    {kTextBox_GetSelectionColourG, &TextBoxGetColour<&TM::GetSelectionColour, 1>},
    {kTextBox_GetSelectionColourB, &TextBoxGetColour<&TM::GetSelectionColour, 2>},
    {kTextBox_SetCGName, &TextBoxSetString<&TM::SetCGName>},
    {kTextBox_GetCGName, &TextBoxGetString<&TM::GetCGName>},
    {kTextBox_SetCharSpace, &TextBoxSetInt<&TM::SetCharacterSpacing>},
    {kTextBox_GetCharSpace, &TextBoxGetInt<&TM::GetCharacterSpacing>},
    {kTextBox_SetInputState, &TextBoxSetInputState},
    {kTextBox_GetInputState, &TextBoxGetBool<&TM::GetInputState>},
    {kTextBox_ResetEditText, &TextBoxResetEditText},
    {kMultiTextBox_SetSize, &MultiSetSize},
    {kMultiTextBox_SetTextProperty, &MultiSetTextProperty},
    {kMultiTextBox_GetTextProperty, &MultiGetTextProperty},
    {kMultiTextBox_SetReadOnly, &MultiSetBool<&MM::SetReadOnly>},
    {kMultiTextBox_IsReadOnly, &MultiGetBool<&MM::IsReadOnly>},
    {kMultiTextBox_SetText, &MultiSetString<&MM::SetText>},
    {kMultiTextBox_GetText, &MultiGetString<&MM::GetText>},
    {kMultiTextBox_SetMaxCharCount, &MultiSetInt<&MM::SetMaxCharacters>},
    {kMultiTextBox_GetMaxCharCount, &MultiGetInt<&MM::GetMaxCharacters>},
    {kMultiTextBox_SetBackgroundColour, &MultiSetColour<&MM::SetBackgroundColour>},
    {kMultiTextBox_GetBackgroundColourR, &MultiGetColour<&MM::GetBackgroundColour, 0>},
    {kMultiTextBox_GetBackgroundColourG, &MultiGetColour<&MM::GetBackgroundColour, 1>},
    {kMultiTextBox_GetBackgroundColourB, &MultiGetColour<&MM::GetBackgroundColour, 2>},
    {kMultiTextBox_SetReadOnlyBackgroundColour, &MultiSetColour<&MM::SetReadOnlyBackgroundColour>},
    {kMultiTextBox_GetReadOnlyBackgroundColourR, &MultiGetColour<&MM::GetReadOnlyBackgroundColour, 0>},
    {kMultiTextBox_GetReadOnlyBackgroundColourG, &MultiGetColour<&MM::GetReadOnlyBackgroundColour, 1>},
    {kMultiTextBox_GetReadOnlyBackgroundColourB, &MultiGetColour<&MM::GetReadOnlyBackgroundColour, 2>},
    {kMultiTextBox_SetFrameColour, &MultiSetColour<&MM::SetFrameColour>},
    {kMultiTextBox_GetFrameColourR, &MultiGetColour<&MM::GetFrameColour, 0>},
    {kMultiTextBox_GetFrameColourG, &MultiGetColour<&MM::GetFrameColour, 1>},
    {kMultiTextBox_GetFrameColourB, &MultiGetColour<&MM::GetFrameColour, 2>},
    {kMultiTextBox_SetSelectionColour, &MultiSetColour<&MM::SetSelectionColour>},
    {kMultiTextBox_GetSelectionColourR, &MultiGetColour<&MM::GetSelectionColour, 0>},
    {kMultiTextBox_GetSelectionColourG, &MultiGetColour<&MM::GetSelectionColour, 1>},
    {kMultiTextBox_GetSelectionColourB, &MultiGetColour<&MM::GetSelectionColour, 2>},
    {kMultiTextBox_SetVerticalScrollbarShown, &MultiSetBool<&MM::SetVerticalBarShown>},
    {kMultiTextBox_SetHorizontalScrollbarShown, &MultiSetBool<&MM::SetHorizontalBarShown>},
    {kMultiTextBox_IsVerticalScrollbarShown, &MultiGetBool<&MM::IsVerticalBarShown>},
    {kMultiTextBox_IsHorizontalScrollbarShown, &MultiGetBool<&MM::IsHorizontalBarShown>},
    {kMultiTextBox_SetCGName, &MultiSetString<&MM::SetCGName>},
    {kMultiTextBox_GetCGName, &MultiGetString<&MM::GetCGName>},
    {kMultiTextBox_SetCharSpace, &MultiSetInt<&MM::SetCharacterSpacing>},
    {kMultiTextBox_GetCharSpace, &MultiGetInt<&MM::GetCharacterSpacing>},
    {kMultiTextBox_SetLineSpace, &MultiSetInt<&MM::SetLineSpacing>},
    {kMultiTextBox_GetLineSpace, &MultiGetInt<&MM::GetLineSpacing>},
    {kMultiTextBox_SetPadding, &MultiSetPadding},
    {kMultiTextBox_GetPaddingTop, &MultiGetPadding<0>},
    {kMultiTextBox_GetPaddingBottom, &MultiGetPadding<1>},
    {kMultiTextBox_GetPaddingLeft, &MultiGetPadding<2>},
    {kMultiTextBox_GetPaddingRight, &MultiGetPadding<3>},
    {kSpinBox_SetSize, &SpinBoxSetSize},
    {kSpinBox_SetTextProperty, &SpinBoxSetTextProperty},
    {kSpinBox_GetTextProperty, &SpinBoxGetTextProperty},
    {kSpinBox_SetReadOnly, &SpinBoxSetReadOnly},
    {kSpinBox_IsReadOnly, &SpinBoxIsReadOnly},
    {kSpinBox_SetValue, &SpinBoxSetValue},
    {kSpinBox_GetValue, &SpinBoxGetFloat<&SM::GetValue>},
    {kSpinBox_SetDefaultValue, &SpinBoxSetFloat<&SM::SetDefaultValue>},
    {kSpinBox_GetDefaultValue, &SpinBoxGetFloat<&SM::GetDefaultValue>},
    {kSpinBox_SetMaximum, &SpinBoxSetFloat<&SM::SetMaximum>},
    {kSpinBox_GetMaximum, &SpinBoxGetFloat<&SM::GetMaximum>},
    {kSpinBox_SetMinimum, &SpinBoxSetFloat<&SM::SetMinimum>},
    {kSpinBox_GetMinimum, &SpinBoxGetFloat<&SM::GetMinimum>},
    {kSpinBox_SetIncrement, &SpinBoxSetFloat<&SM::SetIncrement>},
    {kSpinBox_GetIncrement, &SpinBoxGetFloat<&SM::GetIncrement>},
    {kSpinBox_SetDecimalDigits, &SpinBoxSetInt<&SM::SetDecimalDigits>},
    {kSpinBox_GetDecimalDigits, &SpinBoxGetInt<&SM::GetDecimalDigits>},
    {kSpinBox_SetBackgroundColour, &SpinBoxSetColour<&SM::SetBackgroundColour>},
    {kSpinBox_GetBackgroundColourR, &SpinBoxGetColour<&SM::GetBackgroundColour, 0>},
    {kSpinBox_GetBackgroundColourG, &SpinBoxGetColour<&SM::GetBackgroundColour, 1>},
    {kSpinBox_GetBackgroundColourB, &SpinBoxGetColour<&SM::GetBackgroundColour, 2>},
    {kSpinBox_SetReadOnlyBackgroundColour, &SpinBoxSetColour<&SM::SetReadOnlyBackgroundColour>},
    {kSpinBox_GetReadOnlyBackgroundColourR, &SpinBoxGetColour<&SM::GetReadOnlyBackgroundColour, 0>},
    {kSpinBox_GetReadOnlyBackgroundColourG, &SpinBoxGetColour<&SM::GetReadOnlyBackgroundColour, 1>},
    {kSpinBox_GetReadOnlyBackgroundColourB, &SpinBoxGetColour<&SM::GetReadOnlyBackgroundColour, 2>},
    {kSpinBox_SetFrameColour, &SpinBoxSetColour<&SM::SetFrameColour>},
    {kSpinBox_GetFrameColourR, &SpinBoxGetColour<&SM::GetFrameColour, 0>},
    {kSpinBox_GetFrameColourG, &SpinBoxGetColour<&SM::GetFrameColour, 1>},
    {kSpinBox_GetFrameColourB, &SpinBoxGetColour<&SM::GetFrameColour, 2>},
    {kSpinBox_SetSelectionColour, &SpinBoxSetColour<&SM::SetSelectionColour>},
    {kSpinBox_GetSelectionColourR, &SpinBoxGetColour<&SM::GetSelectionColour, 0>},
    {kSpinBox_GetSelectionColourG, &SpinBoxGetColour<&SM::GetSelectionColour, 1>},
    {kSpinBox_GetSelectionColourB, &SpinBoxGetColour<&SM::GetSelectionColour, 2>},
    {kSpinBox_SetCGName, &SpinBoxSetCGName},
    {kSpinBox_GetCGName, &SpinBoxGetCGName},
    {kSpinBox_SetCharSpace, &SpinBoxSetInt<&SM::SetCharacterSpacing>},
    {kSpinBox_GetCharSpace, &SpinBoxGetInt<&SM::GetCharacterSpacing>},
    {kSpinBox_ResetEditText, &SpinBoxResetEditText},
};

// The ranges hold 32 one-line, 40 multi-line and 38 spin box functions, 110 rows in all. Only the
// count is compared, so a row entered twice in place of another would pass.
static_assert(std::size(kRows) == (376 - 345 + 1) + (476 - 437 + 1) + (572 - 535 + 1),
              "functions 345-376, 437-476 and 535-572");

}  // namespace

// The returned span refers to the static table and stays valid for the whole run; its length comes
// from the array, so a new row needs no change here.
std::span<const SBodyRow> TextEntryBodies() { return kRows; }

}  // namespace partsengine::script

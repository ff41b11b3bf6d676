// The check-box and radio-box functions. Each takes the part number first and makes the part of
// its kind (getters too: a part of another kind loses its view); a number below 1 gives no view,
// so setters do nothing and getters answer 0, false or "".
#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "partsengine/gui/controllerstack.h"
#include "partsengine/script/bodies.h"
#include "partsengine/script/partsenginetable.h"
#include "partsengine/script/scriptcommon.h"
#include "partsengine/widgets/checkbox.h"
#include "partsengine/widgets/radiobox.h"
#include "vm/hllvalue.h"

namespace partsengine::script {

namespace {

using vormelvm::CHLLArg;
using vormelvm::CHLLValue;
using Args = std::vector<CHLLArg>;
using M = CGUICheckBoxModel;

// Connects the script's check-box and radio-box calls to the widget views of the main controller
// stack. The part number in argument 0 is turned into a view of the wanted kind, and from there
// most check-box calls go on to the view's model. Plain properties share a few templates that take
// the model's member function as a parameter, while calls with several values or special handling
// have bodies of their own. Setting the check mark and changing a radio box's members go through
// the view instead of the model. The row table binds every body to its function number.
CGUICheckBoxView* Box(const Args& args) {
    // The cast is unchecked, so the kind asked for and the class cast to must stay a matching
    // pair; the same holds in Radio. A null view stays null through the cast.
    return static_cast<CGUICheckBoxView*>(MainStack().GetWidgetView(args[0].ToInt(), kViewKindCheckBox));
}

// The model belongs to the view, so the pointer is fetched anew for each call and not stored.
M* Model(const Args& args) {
    CGUICheckBoxView* view = Box(args);
    return view ? &view->GetModel() : nullptr;
}

CGUIRadioButtonBoxView* Radio(const Args& args) {
    return static_cast<CGUIRadioButtonBoxView*>(MainStack().GetWidgetView(args[0].ToInt(), kViewKindRadioBox));
}

// The setter is a template argument, not a run-time one, so each instantiation is an ordinary
// function whose address fits FunctionBody in the row table.
template <void (M::*Set)(int32_t)>
void SetInt(CHLLValue&, Args& args) {
    if (M* m = Model(args)) (m->*Set)(args[1].ToInt());
}

// T is the getter's own return type, needed because the text position is a uint8_t while the
// others are int32_t; both are widened to the script's int.
template <typename T, T (M::*Get)() const>
void GetInt(CHLLValue& result, Args& args) {
    const M* m = Model(args);
    result.InitInt(m ? static_cast<int32_t>((m->*Get)()) : 0);
}

template <void (M::*Set)(bool)>
void SetBool(CHLLValue&, Args& args) {
    if (M* m = Model(args)) (m->*Set)(args[1].ToBool());
}

template <bool (M::*Get)() const>
void GetBool(CHLLValue& result, Args& args) {
    const M* m = Model(args);
    result.InitBool(m && (m->*Get)());
}

template <void (M::*Set)(const std::string&)>
void SetString(CHLLValue&, Args& args) {
    if (M* m = Model(args)) (m->*Set)(args[1].ToString());
}

// The getter returns a reference, but the conditional's other branch is a temporary, so the
// expression yields a string of its own in both cases.
template <const std::string& (M::*Get)() const>
void GetString(CHLLValue& result, Args& args) {
    const M* m = Model(args);
    result.InitString(m ? (m->*Get)() : std::string());
}

void SetSize(CHLLValue&, Args& args) {
    if (M* m = Model(args)) m->SetSize(args[1].ToInt(), args[2].ToInt());
}

// Width and height are asked of the view, although SetSize writes to the model, so go through the
// view's methods when changing how the size is worked out.
void GetWidth(CHLLValue& result, Args& args) {
    CGUICheckBoxView* view = Box(args);
    result.InitInt(view ? view->GetBoxWidth() : 0);
}

void GetHeight(CHLLValue& result, Args& args) {
    CGUICheckBoxView* view = Box(args);
    result.InitInt(view ? view->GetBoxHeight() : 0);
}

void SetChecked(CHLLValue&, Args& args) {
    // Through the view, so a radio box and the script hear of it.
    if (CGUICheckBoxView* view = Box(args)) view->SetCheck(args[1].ToBool());
}

// The three components are passed on as given, with no range check at this level.
void SetColour(CHLLValue&, Args& args) {
    if (M* m = Model(args)) m->SetColour(args[1].ToInt(), args[2].ToInt(), args[3].ToInt());
}

// A value outside 0..255 wraps: 300 is passed on as 44 (300 - 256) and -1 as 255.
void SetTextPosition(CHLLValue&, Args& args) {
    // The low eight bits are kept.
    if (M* m = Model(args)) m->SetTextPosition(static_cast<uint8_t>(args[1].ToInt() & 0xFF));
}

void SetTextProperty(CHLLValue&, Args& args) {
    // The property's values start at argument 1, right after the part number; GetTextProperty
    // writes them back from the same position.
    if (M* m = Model(args)) m->SetTextProperty(TextPropertyFrom(args, 1));
}

void GetTextProperty(CHLLValue&, Args& args) {
    // All ten or none: a value among them writes nothing at all.
    for (size_t i = 1; i <= 10; ++i)
        if (!args[i].IsReference()) return;
    // Looked up only after the references have been checked, because the lookup itself can make
    // the part or change its kind; a refused call leaves the part alone.
    const M* m = Model(args);
    if (!m) return;
    WriteTextProperty(args, 1, m->GetTextProperty());
}

// ---- Radio boxes

void RadioContains(CHLLValue& result, Args& args) {
    CGUIRadioButtonBoxView* view = Radio(args);
    // Questions about a radio box are answered from its model, while adding, removing and clearing
    // go through the view.
    result.InitBool(view && view->GetModel().Contains(args[1].ToInt()));
}

void RadioClear(CHLLValue&, Args& args) {
    if (CGUIRadioButtonBoxView* view = Radio(args)) view->ClearCheckBoxes();
}

void RadioAdd(CHLLValue&, Args& args) {
    if (CGUIRadioButtonBoxView* view = Radio(args)) view->AddCheckBox(args[1].ToInt());
}

void RadioRemove(CHLLValue&, Args& args) {
    if (CGUIRadioButtonBoxView* view = Radio(args)) view->RemoveCheckBox(args[1].ToInt());
}

void RadioCount(CHLLValue& result, Args& args) {
    CGUIRadioButtonBoxView* view = Radio(args);
    result.InitInt(view ? view->GetModel().GetCount() : 0);
}

void RadioAt(CHLLValue& result, Args& args) {
    CGUIRadioButtonBoxView* view = Radio(args);
    // The index goes to the model unchecked; the 0 here covers only a missing view.
    result.InitInt(view ? view->GetModel().GetAt(args[1].ToInt()) : 0);
}

// Each property row names the model member it uses, so a setter and its getter must be kept on the
// same property by hand: the compiler accepts any member with a fitting signature.
constexpr SBodyRow kCheckRows[] = {
    {kCheckBox_SetSize, &SetSize},
    {kCheckBox_GetWidth, &GetWidth},
    {kCheckBox_GetHeight, &GetHeight},
    {kCheckBox_SetEnabled, &SetBool<&M::SetEnabled>},
    {kCheckBox_IsEnabled, &GetBool<&M::IsEnabled>},
    {kCheckBox_SetChecked, &SetChecked},
    {kCheckBox_IsChecked, &GetBool<&M::IsChecked>},
    {kCheckBox_SetColour, &SetColour},
    {kCheckBox_GetColourR, &GetInt<int32_t, &M::GetRed>},
    {kCheckBox_GetColourG, &GetInt<int32_t, &M::GetGreen>},
    {kCheckBox_GetColourB, &GetInt<int32_t, &M::GetBlue>},
    {kCheckBox_SetTextProperty, &SetTextProperty},
    {kCheckBox_GetTextProperty, &GetTextProperty},
    {kCheckBox_SetCGName, &SetString<&M::SetCGName>},
    {kCheckBox_GetCGName, &GetString<&M::GetCGName>},
    {kCheckBox_SetOverrideCGName, &SetString<&M::SetOverrideCGName>},
    {kCheckBox_GetOverrideCGName, &GetString<&M::GetOverrideCGName>},
    {kCheckBox_SetOverrideCheckCGName, &SetString<&M::SetOverrideCheckCGName>},
    {kCheckBox_GetOverrideCheckCGName, &GetString<&M::GetOverrideCheckCGName>},
    {kCheckBox_SetFlatName, &SetString<&M::SetFlatName>},
    {kCheckBox_GetFlatName, &GetString<&M::GetFlatName>},
    {kCheckBox_SetOverrideFlatName, &SetString<&M::SetOverrideFlatName>},
    {kCheckBox_GetOverrideFlatName, &GetString<&M::GetOverrideFlatName>},
    {kCheckBox_SetOverrideCheckFlatName, &SetString<&M::SetOverrideCheckFlatName>},
    {kCheckBox_GetOverrideCheckFlatName, &GetString<&M::GetOverrideCheckFlatName>},
    {kCheckBox_SetText, &SetString<&M::SetText>},
    {kCheckBox_GetText, &GetString<&M::GetText>},
    {kCheckBox_SetTextPosition, &SetTextPosition},
    {kCheckBox_GetTextPosition, &GetInt<uint8_t, &M::GetTextPosition>},
    {kCheckBox_SetButtonMode, &SetBool<&M::SetButtonMode>},
    {kCheckBox_IsButtonMode, &GetBool<&M::IsButtonMode>},
    {kCheckBox_SetCharSpace, &SetInt<&M::SetCharacterSpacing>},
    {kCheckBox_GetCharSpace, &GetInt<int32_t, &M::GetCharacterSpacing>},
    {kCheckBox_SetLineSpace, &SetInt<&M::SetLineSpacing>},
    {kCheckBox_GetLineSpace, &GetInt<int32_t, &M::GetLineSpacing>},
    {kRadioBox_Contains, &RadioContains},
    {kRadioBox_Clear, &RadioClear},
    {kRadioBox_AddCheckBox, &RadioAdd},
    {kRadioBox_RemoveCheckBox, &RadioRemove},
    {kRadioBox_GetCount, &RadioCount},
    {kRadioBox_GetCheckBoxAt, &RadioAt},
};

// 35 check-box rows plus 6 radio-box rows make 41. This catches a forgotten or extra row, but not
// a number used twice in place of another or a row bound to the wrong body.
static_assert(std::size(kCheckRows) == (266 - 232 + 1) + (496 - 491 + 1), "functions 232-266 and 491-496");

}  // namespace

std::span<const SBodyRow> CheckBoxBodies() { return kCheckRows; }

}  // namespace partsengine::script

// The button functions. Each takes the part number first and makes the part a button (getters
// too: a part of another kind loses its view and becomes a fresh button); a number below 1 gives
// no view, so setters do nothing and getters answer 0, false or "".
#include <bit>
#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "cg/textsurface/textsurfaceproperty.h"
#include "partsengine/gui/controllerstack.h"
#include "partsengine/script/bodies.h"
#include "partsengine/script/partsenginetable.h"
#include "partsengine/script/scriptcommon.h"
#include "partsengine/widgets/buttonview.h"
#include "vm/hllvalue.h"

namespace partsengine::script {

namespace {

using vormelvm::CHLLArg;
using vormelvm::CHLLValue;
using Args = std::vector<CHLLArg>;
using M = CGUIButtonModel;
using Property = textsurface::CTextSurfaceProperty;

// The cast is sound only because the view is asked for with kViewKindButton; another kind needs
// its own helper. The model belongs to the view, so the pointer is for use within one row and is
// not kept.
M* Button(const Args& args) {
    auto* view = static_cast<CGUIButtonView*>(MainStack().GetWidgetView(args[0].ToInt(), kViewKindButton));
    return view ? &view->GetModel() : nullptr;
}

// The template takes a setter method, not a field, so the button model's own code runs on each
// change.
template <void (M::*Set)(int32_t)>
void SetInt(CHLLValue&, Args& args) {
    if (M* m = Button(args)) (m->*Set)(args[1].ToInt());
}

// T has to match the getter's exact return type, or the method pointer does not fit: int32_t for
// the colours and spacings, uint8_t for the text position.
template <typename T, T (M::*Get)() const>
void GetInt(CHLLValue& result, Args& args) {
    const M* m = Button(args);
    result.InitInt(m ? static_cast<int32_t>((m->*Get)()) : 0);
}

template <void (M::*Set)(const std::string&)>
void SetString(CHLLValue&, Args& args) {
    if (M* m = Button(args)) (m->*Set)(args[1].ToString());
}

template <const std::string& (M::*Get)() const>
void GetString(CHLLValue& result, Args& args) {
    const M* m = Button(args);
    // The two branches give one string by value, so the model's text is copied and the empty one
    // does not dangle.
    result.InitString(m ? (m->*Get)() : std::string());
}

void SetSize(CHLLValue&, Args& args) {
    if (M* m = Button(args)) m->SetSize(args[1].ToInt(), args[2].ToInt());
}

void SetEnabled(CHLLValue&, Args& args) {
    if (M* m = Button(args)) m->SetEnabled(args[1].ToBool());
}

void IsEnabled(CHLLValue& result, Args& args) {
    const M* m = Button(args);
    result.InitBool(m && m->IsEnabled());
}

// The three numbers are handed on without a range check here. Reading back takes three rows, one
// per channel.
void SetColour(CHLLValue&, Args& args) {
    if (M* m = Button(args)) m->SetColour(args[1].ToInt(), args[2].ToInt(), args[3].ToInt());
}

void SetTextPosition(CHLLValue&, Args& args) {
    // The low eight bits are kept.
    if (M* m = Button(args)) m->SetTextPosition(static_cast<uint8_t>(args[1].ToInt() & 0xFF));
}

// The 1 skips the part number: the property's values start at args[1], where GetTextProperty also
// starts writing.
void SetTextProperty(CHLLValue&, Args& args) {
    if (M* m = Button(args)) m->SetTextProperty(TextPropertyFrom(args, 1));
}

// Answers through its arguments and leaves the result alone. The references are checked before
// Button is called, so a call that fails the check does not turn the part into a button.
void GetTextProperty(CHLLValue&, Args& args) {
    // All ten or none: a value among them writes nothing at all.
    for (size_t i = 1; i <= 10; ++i)
        if (!args[i].IsReference()) return;
    const M* m = Button(args);
    if (!m) return;
    WriteTextProperty(args, 1, m->GetTextProperty());
}

// Most rows name a model method in a template argument; those with several arguments, a bool or a
// conversion have their own function.
constexpr SBodyRow kRows[] = {
    {kButton_SetSize, &SetSize},
    {kButton_SetEnabled, &SetEnabled},
    {kButton_IsEnabled, &IsEnabled},
    {kButton_SetColour, &SetColour},
    {kButton_GetColourR, &GetInt<int32_t, &M::GetRed>},
    {kButton_GetColourG, &GetInt<int32_t, &M::GetGreen>},
    {kButton_GetColourB, &GetInt<int32_t, &M::GetBlue>},
    {kButton_SetTextProperty, &SetTextProperty},
    {kButton_GetTextProperty, &GetTextProperty},
    {kButton_SetCGName, &SetString<&M::SetCGName>},
    {kButton_GetCGName, &GetString<&M::GetCGName>},
    {kButton_SetFlatName, &SetString<&M::SetFlatName>},
    {kButton_GetFlatName, &GetString<&M::GetFlatName>},
    {kButton_SetText, &SetString<&M::SetText>},
    {kButton_GetText, &GetString<&M::GetText>},
    {kButton_SetTextPosition, &SetTextPosition},
    {kButton_GetTextPosition, &GetInt<uint8_t, &M::GetTextPosition>},
    {kButton_SetCharSpace, &SetInt<&M::SetCharacterSpacing>},
    {kButton_GetCharSpace, &GetInt<int32_t, &M::GetCharacterSpacing>},
    {kButton_SetLineSpace, &SetInt<&M::SetLineSpacing>},
    {kButton_GetLineSpace, &GetInt<int32_t, &M::GetLineSpacing>},
};

// The count is 21, the last number less the first plus one.
static_assert(std::size(kRows) == 231 - 211 + 1, "functions 211-231");

}  // namespace

// The table has internal linkage, so it does not clash with the kRows behind TreeBodies.
std::span<const SBodyRow> WidgetBodies() { return kRows; }

}  // namespace partsengine::script

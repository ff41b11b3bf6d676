// The container widgets' functions: layout boxes, panels and user components. Each takes the part number first and makes the
// part of its kind (getters too: a part of another kind loses its view); a number below 1 gives no
// view, so setters do nothing and getters answer 0, false or 0.0 (the alignment getter 1).
#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "partsengine/gui/controllerstack.h"
#include "partsengine/script/bodies.h"
#include "partsengine/script/partsenginetable.h"
#include "partsengine/script/scriptcommon.h"
#include "partsengine/widgets/layoutbox.h"
#include "partsengine/widgets/panel.h"
#include "partsengine/widgets/usercomponent.h"
#include "vm/hllvalue.h"

namespace partsengine::script {

namespace {

using vormelvm::CHLLArg;
using vormelvm::CHLLValue;
using Args = std::vector<CHLLArg>;
using L = CGUILayoutBoxModel;

// This hands out the model inside the view rather than the view itself, so the layout functions
// have a single null test. The downcast relies on kViewKindLayoutBox being the kind requested.
L* Layout(const Args& args) {
    auto* view = static_cast<CGUILayoutBoxView*>(MainStack().GetWidgetView(args[0].ToInt(), kViewKindLayoutBox));
    return view ? &view->GetModel() : nullptr;
}

// The getter's return type is a parameter because the layout type comes back as uint8_t and the
// paddings as int32_t. The cast brings both to the script's int.
template <typename T, T (L::*Get)() const>
void LayoutInt(CHLLValue& result, Args& args) {
    const L* m = Layout(args);
    result.InitInt(m ? static_cast<int32_t>((m->*Get)()) : 0);
}

template <bool (L::*Get)() const>
void LayoutBool(CHLLValue& result, Args& args) {
    const L* m = Layout(args);
    result.InitBool(m && (m->*Get)());
}

void SetLayoutType(CHLLValue&, Args& args) {
    // Only the low byte is kept: 257 is stored as 1 and -1 as 255. SetAlignment narrows its
    // argument in the same way.
    if (L* m = Layout(args)) m->SetLayoutType(static_cast<uint8_t>(args[1].ToInt() & 0xFF));
}

// The permission to wrap and the wrap size are set in one call, so a script changing one must pass
// the other again. Whether the size is a rate is a separate setting.
void SetWrap(CHLLValue&, Args& args) {
    if (L* m = Layout(args)) m->SetWrap(args[1].ToBool(), args[2].ToFloat());
}

// This has its own body because the result must be a float; LayoutInt would cut off the fraction.
void GetWrapSize(CHLLValue& result, Args& args) {
    const L* m = Layout(args);
    result.InitFloat(m ? m->GetWrapSize() : 0.0f);
}

void SetWrapSizeIsRate(CHLLValue&, Args& args) {
    if (L* m = Layout(args)) m->SetWrapSizeIsRate(args[1].ToBool());
}

void SetAlignment(CHLLValue&, Args& args) {
    if (L* m = Layout(args)) m->SetAlignment(static_cast<uint8_t>(args[1].ToInt() & 0xFF));
}

void GetAlignment(CHLLValue& result, Args& args) {
    const L* m = Layout(args);
    // The effective alignment is asked for, so the answer need not be the number last given to
    // SetAlignment.
    result.InitInt(m ? m->GetEffectiveAlignment() : 1);
}

// All four sides are set together; there is no function for one side, though each can be read on
// its own.
void SetPadding(CHLLValue&, Args& args) {
    if (L* m = Layout(args)) m->SetPadding(args[1].ToInt(), args[2].ToInt(), args[3].ToInt(), args[4].ToInt());
}

using P = CGUIPanelModel;

// Like Layout, this returns the model or null, here for the panel kind. Cast and kind must stay
// matched.
P* Panel(const Args& args) {
    auto* view = static_cast<CGUIPanelView*>(MainStack().GetWidgetView(args[0].ToInt(), kViewKindPanel));
    return view ? &view->GetModel() : nullptr;
}

// No type parameter is needed as in LayoutInt, since the panel getters used here all return
// int32_t.
template <int32_t (P::*Get)() const>
void PanelInt(CHLLValue& result, Args& args) {
    const P* m = Panel(args);
    result.InitInt(m ? (m->*Get)() : 0);
}

void PanelSetSize(CHLLValue&, Args& args) {
    if (P* m = Panel(args)) m->SetSize(args[1].ToInt(), args[2].ToInt());
}

void PanelSetColour(CHLLValue&, Args& args) {
    if (P* m = Panel(args)) m->SetColor(args[1].ToInt(), args[2].ToInt(), args[3].ToInt(), args[4].ToInt());
}

// A band below 1 pixel is stored as 0; the panel is drawn again whenever the argument differs
// from the stored width, even when what is stored stays.
template <int32_t (P::*Get)() const, void (P::*Set)(int32_t)>
void PanelSetBand(CHLLValue&, Args& args) {
    P* m = Panel(args);
    if (!m) return;
    const int32_t width = args[1].ToInt();
    // The comparison uses the raw argument, before it is limited. With 0 stored, an argument of 0
    // returns here, while -5 goes on, stores 0 again and marks the panel changed.
    if (width == (m->*Get)()) return;
    (m->*Set)(width < 1 ? 0 : width);
    // The change is marked here explicitly, after the new width is stored. Getter and setter come
    // from the table as a pair and must name the same side, or the comparison would be with
    // another band.
    m->SetChanged(true);
}

// The user component's counterpart of Layout and Panel: the model, or null when there is no view.
CGUIUserComponentModel* User(const Args& args) {
    auto* view =
        static_cast<CGUIUserComponentView*>(MainStack().GetWidgetView(args[0].ToInt(), kViewKindUserComponent));
    return view ? &view->GetModel() : nullptr;
}

void UserSetName(CHLLValue&, Args& args) {
    if (CGUIUserComponentModel* m = User(args)) m->SetName(args[1].ToString());
}

void UserGetName(CHLLValue& result, Args& args) {
    const CGUIUserComponentModel* m = User(args);
    // Both branches are std::string values, so the script's result is made from a copy or from an
    // empty string.
    result.InitString(m ? m->GetName() : std::string());
}

// The first string is the key and the second the value; UserGetData passes its argument 1 as the
// same key.
void UserSetData(CHLLValue&, Args& args) {
    if (CGUIUserComponentModel* m = User(args)) m->SetData(args[1].ToString(), args[2].ToString());
}

void UserGetData(CHLLValue& result, Args& args) {
    const CGUIUserComponentModel* m = User(args);
    result.InitString(m ? m->GetData(args[1].ToString()) : std::string());
}

// The rows cover three separate ranges of function numbers in one table: layout boxes, then
// panels, then user components.
constexpr SBodyRow kContainerRows[] = {
    {kLayoutBox_SetLayoutType, &SetLayoutType},
    {kLayoutBox_GetLayoutType, &LayoutInt<uint8_t, &L::GetLayoutType>},
    {kLayoutBox_SetWrap, &SetWrap},
    {kLayoutBox_IsWrapAllowed, &LayoutBool<&L::IsWrapAllowed>},
    {kLayoutBox_GetWrapSize, &GetWrapSize},
    {kLayoutBox_SetWrapSizeIsRate, &SetWrapSizeIsRate},
    {kLayoutBox_IsWrapSizeRate, &LayoutBool<&L::IsWrapSizeRate>},
    {kLayoutBox_SetAlignment, &SetAlignment},
    {kLayoutBox_GetAlignment, &GetAlignment},
    {kLayoutBox_SetPadding, &SetPadding},
    {kLayoutBox_GetPaddingTop, &LayoutInt<int32_t, &L::GetPaddingTop>},
    {kLayoutBox_GetPaddingBottom, &LayoutInt<int32_t, &L::GetPaddingBottom>},
    {kLayoutBox_GetPaddingLeft, &LayoutInt<int32_t, &L::GetPaddingLeft>},
    {kLayoutBox_GetPaddingRight, &LayoutInt<int32_t, &L::GetPaddingRight>},
    {kPanel_SetSize, &PanelSetSize},
    {kPanel_SetColour, &PanelSetColour},
    {kPanel_GetColourR, &PanelInt<&P::GetRed>},
    {kPanel_GetColourG, &PanelInt<&P::GetGreen>},
    {kPanel_GetColourB, &PanelInt<&P::GetBlue>},
    {kPanel_GetColourA, &PanelInt<&P::GetAlpha>},
    {kPanel_SetAlphaGradationTop, &PanelSetBand<&P::GetGradationTop, &P::SetGradationTop>},
    {kPanel_SetAlphaGradationBottom, &PanelSetBand<&P::GetGradationBottom, &P::SetGradationBottom>},
    {kPanel_SetAlphaGradationLeft, &PanelSetBand<&P::GetGradationLeft, &P::SetGradationLeft>},
    {kPanel_SetAlphaGradationRight, &PanelSetBand<&P::GetGradationRight, &P::SetGradationRight>},
    {kPanel_GetAlphaGradationTop, &PanelInt<&P::GetGradationTop>},
    {kPanel_GetAlphaGradationBottom, &PanelInt<&P::GetGradationBottom>},
    {kPanel_GetAlphaGradationLeft, &PanelInt<&P::GetGradationLeft>},
    {kPanel_GetAlphaGradationRight, &PanelInt<&P::GetGradationRight>},
    {kUserComponent_SetName, &UserSetName},
    {kUserComponent_GetName, &UserGetName},
    {kUserComponent_SetData, &UserSetData},
    {kUserComponent_GetData, &UserGetData},
};

// The three ranges add up to 14 + 14 + 4 = 32 rows. Only the total is checked, so a row missing
// from one group and an extra one in another would cancel out.
static_assert(std::size(kContainerRows) == (490 - 477 + 1) + (586 - 573 + 1) + (636 - 633 + 1),
              "functions 477-490, 573-586 and 633-636");

}  // namespace

// As the table is a static constant, the caller may keep the span.
std::span<const SBodyRow> ContainerBodies() { return kContainerRows; }

}  // namespace partsengine::script

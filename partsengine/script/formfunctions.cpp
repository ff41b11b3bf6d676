// The form and form-group functions. Each takes the part number first and makes the part of its
// kind (getters too); a number below 1 gives no view, so setters do nothing and getters answer 0,
// false or "".
#include <array>
#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "partsengine/gui/controllerstack.h"
#include "partsengine/script/bodies.h"
#include "partsengine/script/partsenginetable.h"
#include "partsengine/script/scriptcommon.h"
#include "partsengine/widgets/form.h"
#include "partsengine/widgets/formgroup.h"
#include "partsengine/widgets/scrollbarview.h"
#include "vm/hllvalue.h"

namespace partsengine::script {

namespace {

using vormelvm::CHLLArg;
using vormelvm::CHLLValue;
using Args = std::vector<CHLLArg>;
using F = CGUIFormModel;
using G = CGUIFormGroupModel;

// The static_cast relies on the kind asked for: kViewKindForm and CGUIFormView must change
// together. A null view stays null through the cast.
CGUIFormView* FormView(const Args& args) {
    return static_cast<CGUIFormView*>(MainStack().GetWidgetView(args[0].ToInt(), kViewKindForm));
}

// Points at the view's own model, so it is good only while the view lives. The bodies fetch it
// anew on each call and store it nowhere, since a script can delete the part between two calls.
F* Form(const Args& args) {
    CGUIFormView* view = FormView(args);
    return view ? &view->GetModel() : nullptr;
}

// The model getter is a template argument, so one with the wrong signature fails in the build and
// not at run time. The script can't tell a missing form from a real 0.
template <int32_t (F::*Get)() const>
void FormInt(CHLLValue& result, Args& args) {
    const F* m = Form(args);
    result.InitInt(m ? (m->*Get)() : 0);
}

// The null test stands first, so the getter never runs through a null model.
template <bool (F::*Get)() const>
void FormBool(CHLLValue& result, Args& args) {
    const F* m = Form(args);
    result.InitBool(m && (m->*Get)());
}

// Fits getters that return a string by value; one that returns a const reference would need its
// own template.
template <std::string (F::*Get)() const>
void FormString(CHLLValue& result, Args& args) {
    const F* m = Form(args);
    result.InitString(m ? (m->*Get)() : std::string());
}

template <void (F::*Set)(const std::string&)>
void FormSetString(CHLLValue&, Args& args) {
    if (F* m = Form(args)) (m->*Set)(args[1].ToString());
}

// A script value goes through ToBool first, so the model sees just true or false.
template <void (F::*Set)(bool)>
void FormSetBool(CHLLValue&, Args& args) {
    if (F* m = Form(args)) (m->*Set)(args[1].ToBool());
}

// Arguments 1 and 2 go on in script order and together. The minimum and maximum sizes are set as a
// pair here but read back one number at a time through FormInt.
template <void (F::*Set)(int32_t, int32_t)>
void FormSetPair(CHLLValue&, Args& args) {
    if (F* m = Form(args)) (m->*Set)(args[1].ToInt(), args[2].ToInt());
}

// The three channels are passed without a clamp, so a 300 or a -1 reaches the model as it is.
template <void (F::*Set)(int32_t, int32_t, int32_t)>
void FormSetColour(CHLLValue&, Args& args) {
    if (F* m = Form(args)) (m->*Set)(args[1].ToInt(), args[2].ToInt(), args[3].ToInt());
}

// Index picks one channel from the three-element array at compile time, 0, 1 and 2 for the R, G
// and B rows, so a script needs three calls to read a whole colour. The array access isn't
// range-checked, so Index must stay below 3.
template <const std::array<int32_t, 3>& (F::*Get)() const, size_t Index>
void FormColour(CHLLValue& result, Args& args) {
    const F* m = Form(args);
    result.InitInt(m ? ((m->*Get)())[Index] : 0);
}

// Only sets the close step to 1. This body removes nothing itself, which leaves CancelClose
// something to take back.
void Close(CHLLValue&, Args& args) {
    if (F* m = Form(args)) m->SetCloseStep(1);
}

// Puts the step back to 0 whatever it was, so calling it with no close under way is the same plain
// write.
void CancelClose(CHLLValue&, Args& args) {
    if (F* m = Form(args)) m->SetCloseStep(0);
}

// Written out by hand because the setter templates above cover a string, a bool, two integers and
// three integers, but not a single integer.
void SetTitleBarIncrease(CHLLValue&, Args& args) {
    if (F* m = Form(args)) m->SetTitleBarIncrease(args[1].ToInt());
}

// The bars' own scroll-bar views: 0 / nothing for a missing part.
template <bool Vertical>
CGUIScrollbarView* Bar(const Args& args) {
    // Null comes back when there is no form view or when the view has no such bar, so callers test
    // the bar alone.
    CGUIFormView* view = FormView(args);
    if (!view) return nullptr;
    return Vertical ? view->GetVerticalBar() : view->GetHorizontalBar();
}

// The scroll position lives in the model of the bar, not in the form's model. The value isn't
// clamped here.
template <bool Vertical>
void SetScrollPosition(CHLLValue&, Args& args) {
    if (CGUIScrollbarView* bar = Bar<Vertical>(args)) bar->GetModel().SetScrollPosition(args[1].ToInt());
}

// Reads the model that SetScrollPosition writes, so the setter and getter rows of one bar must use
// the same Vertical value.
template <bool Vertical>
void GetScrollPosition(CHLLValue& result, Args& args) {
    CGUIScrollbarView* bar = Bar<Vertical>(args);
    result.InitInt(bar ? bar->GetModel().GetScrollPosition() : 0);
}

// The total, like the display amount below, is asked of the bar view, while the position comes
// from the bar's model.
template <bool Vertical>
void GetScrollTotal(CHLLValue& result, Args& args) {
    CGUIScrollbarView* bar = Bar<Vertical>(args);
    result.InitInt(bar ? bar->GetTotalScrollAmount() : 0);
}

template <bool Vertical>
void GetScrollDisplay(CHLLValue& result, Args& args) {
    CGUIScrollbarView* bar = Bar<Vertical>(args);
    result.InitInt(bar ? bar->GetDisplayAmount() : 0);
}

// The group's counterpart of Form, with view and model fetched in one step. As each function makes
// the part of its own kind, one part number must not be used for both a form and a group.
G* Group(const Args& args) {
    auto* view = static_cast<CGUIFormGroupView*>(MainStack().GetWidgetView(args[0].ToInt(), kViewKindFormGroup));
    return view ? &view->GetModel() : nullptr;
}

void GetTableCount(CHLLValue& result, Args& args) {
    const G* m = Group(args);
    result.InitInt(m ? m->GetTableCount() : 0);
}

// With no group the four flags are still written, all false, so the script's variables are
// overwritten in that case too.
void GetScreenSnap(CHLLValue&, Args& args) {
    const G* m = Group(args);
    const std::array<bool, 4> snap = m ? m->GetTableSnap(args[1].ToInt()) : std::array<bool, 4>{};
    // Flags 0 to 3 go to arguments 2 to 5. An argument that is no bool reference gives null and is
    // skipped while the others are still written. A script bool is stored in an int32_t, hence the
    // 1 or 0.
    for (size_t i = 0; i < 4; ++i)
        if (int32_t* slot = args[2 + i].GetRefBool()) *slot = snap[i] ? 1 : 0;
}

void GetVerticalListCount(CHLLValue& result, Args& args) {
    const G* m = Group(args);
    result.InitInt(m ? m->GetColumnCount(args[1].ToInt()) : 0);
}

// Arguments 1 and 2 narrow the count step by step; GetVerticalListCount needs only the first,
// GetPart a third. None of them is range-checked here.
void GetPartCount(CHLLValue& result, Args& args) {
    const G* m = Group(args);
    result.InitInt(m ? m->GetFormCount(args[1].ToInt(), args[2].ToInt()) : 0);
}

// The answer 0 can't be mistaken for a usable part, because part numbers start at 1.
void GetPart(CHLLValue& result, Args& args) {
    const G* m = Group(args);
    result.InitInt(m ? m->GetFormNumber(args[1].ToInt(), args[2].ToInt(), args[3].ToInt()) : 0);
}

// Gives no number back; a script that needs the new count asks GetTableCount afterwards.
void AddTable(CHLLValue&, Args& args) {
    if (G* m = Group(args)) m->AddTable();
}

// Packs arguments 2 to 5 into four flags in the same order in which GetScreenSnap unpacks them.
void SetScreenSnap(CHLLValue&, Args& args) {
    if (G* m = Group(args))
        m->SetTableSnapRaw(args[1].ToInt(), {args[2].ToBool(), args[3].ToBool(), args[4].ToBool(), args[5].ToBool()});
}

void AddVerticalList(CHLLValue&, Args& args) {
    if (G* m = Group(args)) m->AddColumn(args[1].ToInt());
}

// Argument 0 only picks the group; the other three go to the model unchecked.
void AddPart(CHLLValue&, Args& args) {
    if (G* m = Group(args)) m->AddForm(args[1].ToInt(), args[2].ToInt(), args[3].ToInt());
}

// The colour and scroll bar rows differ only in their template arguments: a wrong index or a
// swapped true and false would compile and show up only in the script.
constexpr SBodyRow kFormRows[] = {
    {kForm_Close, &Close},
    {kForm_CancelClose, &CancelClose},
    {kForm_SetSize, &FormSetPair<&F::SetSize>},
    {kForm_SetMinSize, &FormSetPair<&F::SetMinSize>},
    {kForm_GetMinWidth, &FormInt<&F::GetMinWidth>},
    {kForm_GetMinHeight, &FormInt<&F::GetMinHeight>},
    {kForm_SetMaxSize, &FormSetPair<&F::SetMaxSize>},
    {kForm_GetMaxWidth, &FormInt<&F::GetMaxWidth>},
    {kForm_GetMaxHeight, &FormInt<&F::GetMaxHeight>},
    {kForm_SetResizable, &FormSetBool<&F::SetResizable>},
    {kForm_IsResizable, &FormBool<&F::IsResizable>},
    {kForm_SetTitleBarIncrease, &SetTitleBarIncrease},
    {kForm_GetTitleBarIncrease, &FormInt<&F::GetTitleBarIncrease>},
    {kForm_SetIcon, &FormSetString<&F::SetIcon>},
    {kForm_GetIcon, &FormString<&F::GetIcon>},
    {kForm_SetTitle, &FormSetString<&F::SetTitle>},
    {kForm_GetTitle, &FormString<&F::GetTitle>},
    {kForm_SetCaptionColour, &FormSetColour<&F::SetCaptionColour>},
    {kForm_GetCaptionColourR, &FormColour<&F::GetCaptionColour, 0>},
    {kForm_GetCaptionColourG, &FormColour<&F::GetCaptionColour, 1>},
    {kForm_GetCaptionColourB, &FormColour<&F::GetCaptionColour, 2>},
    {kForm_SetClientColour, &FormSetColour<&F::SetClientColour>},
    {kForm_GetClientColourR, &FormColour<&F::GetClientColour, 0>},
    {kForm_GetClientColourG, &FormColour<&F::GetClientColour, 1>},
    {kForm_GetClientColourB, &FormColour<&F::GetClientColour, 2>},
    {kForm_SetFolded, &FormSetBool<&F::SetFolded>},
    {kForm_IsFolded, &FormBool<&F::IsFolded>},
    {kForm_SetCloseButtonEnabled, &FormSetBool<&F::SetCloseButtonEnabled>},
    {kForm_IsCloseButtonEnabled, &FormBool<&F::IsCloseButtonEnabled>},
    {kForm_SetVerticalScrollPosition, &SetScrollPosition<true>},
    {kForm_GetVerticalScrollPosition, &GetScrollPosition<true>},
    {kForm_GetVerticalScrollTotal, &GetScrollTotal<true>},
    {kForm_GetVerticalScrollDisplayAmount, &GetScrollDisplay<true>},
    {kForm_SetHorizontalScrollPosition, &SetScrollPosition<false>},
    {kForm_GetHorizontalScrollPosition, &GetScrollPosition<false>},
    {kForm_GetHorizontalScrollTotal, &GetScrollTotal<false>},
    {kForm_GetHorizontalScrollDisplayAmount, &GetScrollDisplay<false>},
    {kFormGroup_GetTableCount, &GetTableCount},
    {kFormGroup_GetScreenSnap, &GetScreenSnap},
    {kFormGroup_GetVerticalListCount, &GetVerticalListCount},
    {kFormGroup_GetPartCount, &GetPartCount},
    {kFormGroup_GetPart, &GetPart},
    {kFormGroup_AddTable, &AddTable},
    {kFormGroup_SetScreenSnap, &SetScreenSnap},
    {kFormGroup_AddVerticalList, &AddVerticalList},
    {kFormGroup_AddPart, &AddPart},
};

// 632 - 587 + 1 is 46, the 37 form rows and the 9 form-group rows together. The order of the rows
// and the match of id and body are not checked.
static_assert(std::size(kFormRows) == 632 - 587 + 1, "functions 587-632");

}  // namespace

// Hands out a view of the static table, so callers must not expect a copy of their own.
std::span<const SBodyRow> FormBodies() { return kFormRows; }

}  // namespace partsengine::script

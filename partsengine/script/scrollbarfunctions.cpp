// The scroll bar functions: the vertical set and the horizontal set are the same functions, each
// making the part a bar of its own direction (a bar of the other direction is replaced by a fresh
// one). A part number below 1 gives no bar: setters do nothing, getters answer 0, 0.0 or "".
#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "partsengine/gui/controllerstack.h"
#include "partsengine/script/bodies.h"
#include "partsengine/script/partsenginetable.h"
#include "partsengine/script/scriptcommon.h"
#include "partsengine/widgets/scrollbarview.h"
#include "vm/hllvalue.h"

namespace partsengine::script {

namespace {

using vormelvm::CHLLArg;
using vormelvm::CHLLValue;
using Args = std::vector<CHLLArg>;
using M = CGUIScrollbarModel;

// The part is looked up afresh in the main scene's controller stack on each call, and the raw
// pointer is used within that call and not kept. Getters come through here too, so merely reading
// a value can turn the part into a bar of this direction.
template <int32_t Kind>
CGUIScrollbarView* Bar(const Args& args) {
    // The cast is unchecked. It relies on Kind being one of the two scroll bar kinds, as in the
    // tables below; a null view stays null through it.
    return static_cast<CGUIScrollbarView*>(MainStack().GetWidgetView(args[0].ToInt(), Kind));
}

// The model's setter is a template argument, so SetInt<Kind, &M::SetPrevSize> is a function of its
// own with the signature the table needs. The value in args[1] is read only once a bar is there to
// take it.
template <int32_t Kind, void (M::*Set)(int32_t)>
void SetInt(CHLLValue&, Args& args) {
    if (auto* bar = Bar<Kind>(args)) (bar->GetModel().*Set)(args[1].ToInt());
}

template <int32_t Kind, int32_t (M::*Get)() const>
void GetInt(CHLLValue& result, Args& args) {
    auto* bar = Bar<Kind>(args);
    // The result is filled on both paths, so a call without a bar still answers a definite 0.
    result.InitInt(bar ? (bar->GetModel().*Get)() : 0);
}

template <int32_t Kind, void (M::*Set)(const std::string&)>
void SetString(CHLLValue&, Args& args) {
    if (auto* bar = Bar<Kind>(args)) (bar->GetModel().*Set)(args[1].ToString());
}

template <int32_t Kind, const std::string& (M::*Get)() const>
void GetString(CHLLValue& result, Args& args) {
    auto* bar = Bar<Kind>(args);
    // The two branches meet as a std::string value: the model's text is copied, and no reference
    // to the temporary empty string is left behind.
    result.InitString(bar ? (bar->GetModel().*Get)() : std::string());
}

// The model counts across first and along second, so the horizontal case swaps the arguments. A
// vertical bar 20 wide and 300 high gives SetSize(20, 300); a horizontal bar 300 wide and 20 high
// gives SetSize(20, 300) as well.
template <int32_t Kind>
void SetSize(CHLLValue&, Args& args) {
    auto* bar = Bar<Kind>(args);
    if (!bar) return;
    // Width and height as the script sees the part: the bar's own across and along.
    if (Kind == kViewKindVScrollbar)
        bar->GetModel().SetSize(args[1].ToInt(), args[2].ToInt());
    else
        bar->GetModel().SetSize(args[2].ToInt(), args[1].ToInt());
}

template <int32_t Kind>
void SetScrollRate(CHLLValue&, Args& args) {
    if (auto* bar = Bar<Kind>(args)) bar->GetModel().SetScrollRate(args[1].ToFloat());
}

template <int32_t Kind>
void GetScrollRate(CHLLValue& result, Args& args) {
    auto* bar = Bar<Kind>(args);
    result.InitFloat(bar ? bar->GetModel().GetScrollRate() : 0.0f);
}

// Asks the view, although the matching setter row writes to the model, so GetInt with a model
// getter is not a drop-in replacement.
template <int32_t Kind>
void GetTotalScrollAmount(CHLLValue& result, Args& args) {
    auto* bar = Bar<Kind>(args);
    result.InitInt(bar ? bar->GetTotalScrollAmount() : 0);
}

// Like the total above, this is answered by the view and not read straight from the model.
template <int32_t Kind>
void GetDisplayAmount(CHLLValue& result, Args& args) {
    auto* bar = Bar<Kind>(args);
    result.InitInt(bar ? bar->GetDisplayAmount() : 0);
}

// One direction's 39 rows, in function order from `first`.
template <int32_t Kind>
constexpr std::array<FunctionBody, 39> kBodies = {
    &SetSize<Kind>,
    &SetInt<Kind, &M::SetPrevSize>,
    &SetInt<Kind, &M::SetNextSize>,
    &GetInt<Kind, &M::GetPrevSize>,
    &GetInt<Kind, &M::GetNextSize>,
    &SetInt<Kind, &M::SetTotalScrollAmount>,
    &SetInt<Kind, &M::SetDisplayAmount>,
    &SetInt<Kind, &M::SetScrollPosition>,
    &SetScrollRate<Kind>,
    &SetInt<Kind, &M::SetButtonClickStep>,
    &GetTotalScrollAmount<Kind>,
    &GetDisplayAmount<Kind>,
    &GetInt<Kind, &M::GetScrollPosition>,
    &GetScrollRate<Kind>,
    &GetInt<Kind, &M::GetButtonClickStep>,
    &SetString<Kind, &M::SetCGName>,
    &GetString<Kind, &M::GetCGName>,
    &SetString<Kind, &M::SetOverridePrevCGName>,
    &GetString<Kind, &M::GetOverridePrevCGName>,
    &SetString<Kind, &M::SetOverrideNextCGName>,
    &GetString<Kind, &M::GetOverrideNextCGName>,
    &SetString<Kind, &M::SetOverrideBarCGName>,
    &GetString<Kind, &M::GetOverrideBarCGName>,
    &SetString<Kind, &M::SetOverrideBackgroundCGName>,
    &GetString<Kind, &M::GetOverrideBackgroundCGName>,
    &SetString<Kind, &M::SetFlatName>,
    &GetString<Kind, &M::GetFlatName>,
    &SetString<Kind, &M::SetOverridePrevFlatName>,
    &GetString<Kind, &M::GetOverridePrevFlatName>,
    &SetString<Kind, &M::SetOverrideNextFlatName>,
    &GetString<Kind, &M::GetOverrideNextFlatName>,
    &SetString<Kind, &M::SetOverrideBarFlatName>,
    &GetString<Kind, &M::GetOverrideBarFlatName>,
    &SetString<Kind, &M::SetOverrideBackgroundFlatName>,
    &GetString<Kind, &M::GetOverrideBackgroundFlatName>,
    &SetInt<Kind, &M::SetTotalAmountLink>,
    &SetInt<Kind, &M::SetDisplayAmountLink>,
    &GetInt<Kind, &M::GetTotalAmountLink>,
    &GetInt<Kind, &M::GetDisplayAmountLink>,
};

// Compares the two ends of the range (305 - 267 + 1 = 39), so it catches an added or removed
// function but not two that changed places.
static_assert(kVScrollbar_GetDisplayAmountLinkPart - kVScrollbar_SetSize + 1 == 39, "functions 267-305");
static_assert(kHScrollbar_SetSize == kVScrollbar_SetSize + 39, "horizontal n + 39 is vertical n");
static_assert(kHScrollbar_GetDisplayAmountLinkPart == kVScrollbar_GetDisplayAmountLinkPart + 39, "functions 306-344");

// Builds both directions in one pass: step 0 fills rows 0 and 39 (functions 267 and 306), step 38
// fills rows 38 and 77 (functions 305 and 344).
constexpr std::array<SBodyRow, 78> MakeRows() {
    std::array<SBodyRow, 78> rows{};
    for (size_t i = 0; i < 39; ++i) {
        // Number and body are paired by position alone, so kBodies must keep the order of the
        // function numbers; a swapped pair of the same signature would still compile.
        rows[i] = {static_cast<EFunction>(kVScrollbar_SetSize + i), kBodies<kViewKindVScrollbar>[i]};
        rows[i + 39] = {static_cast<EFunction>(kHScrollbar_SetSize + i), kBodies<kViewKindHScrollbar>[i]};
    }
    return rows;
}

constexpr std::array<SBodyRow, 78> kRows = MakeRows();

}  // namespace

// The span points into the constant table, which lives as long as the program, so the caller may
// keep it.
std::span<const SBodyRow> ScrollbarBodies() { return kRows; }

}  // namespace partsengine::script

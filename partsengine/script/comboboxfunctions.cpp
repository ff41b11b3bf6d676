// The combo box functions. Each takes the part number first and makes the part a combo box (a
// part of another kind becomes a fresh one); a number below 1 gives no box: setters do nothing,
// getters answer 0, false or "". Item functions change the combo's list and its drop-down list
// alike.
#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "partsengine/gui/controllerstack.h"
#include "partsengine/script/bodies.h"
#include "partsengine/script/partsenginetable.h"
#include "partsengine/script/scriptcommon.h"
#include "partsengine/widgets/comboboxview.h"
#include "vm/hllvalue.h"

namespace partsengine::script {

namespace {

using vormelvm::CHLLArg;
using vormelvm::CHLLValue;
using Args = std::vector<CHLLArg>;
using M = CGUIComboBoxModel;
using Property = textsurface::CTextSurfaceProperty;

// The other functions here reach their widget through this lookup. The downcast is unchecked and
// rests on the kind asked for being kViewKindComboBox, so the two must change together. The result
// can be null and is tested before each use.
CGUIComboBoxView* Combo(const Args& args) {
    return static_cast<CGUIComboBoxView*>(MainStack().GetWidgetView(args[0].ToInt(), kViewKindComboBox));
}

// The model's setter is a template argument, so each instantiation is an ordinary function whose
// address fits a table row. The unnamed result is left untouched.
template <void (M::*Set)(int32_t)>
void SetInt(CHLLValue&, Args& args) {
    if (auto* combo = Combo(args)) (combo->GetModel().*Set)(args[1].ToInt());
}

template <void (M::*Set)(int32_t, int32_t)>
void SetPair(CHLLValue&, Args& args) {
    if (auto* combo = Combo(args)) (combo->GetModel().*Set)(args[1].ToInt(), args[2].ToInt());
}

// One template serves each integer getter of the model. The result is initialised on both paths,
// so the script gets an int even when there is no box.
template <int32_t (M::*Get)() const>
void GetInt(CHLLValue& result, Args& args) {
    auto* combo = Combo(args);
    result.InitInt(combo ? (combo->GetModel().*Get)() : 0);
}

template <void (M::*Set)(const std::string&)>
void SetString(CHLLValue&, Args& args) {
    if (auto* combo = Combo(args)) (combo->GetModel().*Set)(args[1].ToString());
}

template <const std::string& (M::*Get)() const>
void GetString(CHLLValue& result, Args& args) {
    auto* combo = Combo(args);
    // The two branches share the type std::string, so the model's text is copied here and the
    // empty fallback never leaves a reference to a dead temporary.
    result.InitString(combo ? (combo->GetModel().*Get)() : std::string());
}

// The text property is gathered from the arguments starting at 1, the same place GetProperty
// writes it back to.
template <void (M::*Set)(const Property&)>
void SetProperty(CHLLValue&, Args& args) {
    if (auto* combo = Combo(args)) (combo->GetModel().*Set)(TextPropertyFrom(args, 1));
}

// The references are checked before Combo runs, so a refused call does not even turn the part into
// a combo box. With a plain value in argument 7, for example, the first six references stay
// unwritten too.
template <const Property& (M::*Get)() const>
void GetProperty(CHLLValue&, Args& args) {
    // All ten or none.
    for (size_t i = 1; i <= 10; ++i)
        if (!args[i].IsReference()) return;
    if (auto* combo = Combo(args)) WriteTextProperty(args, 1, (combo->GetModel().*Get)());
}

// This goes through the view, while the matching getter reads the position from the model through
// GetInt.
void SetListScrollPosition(CHLLValue&, Args& args) {
    if (auto* combo = Combo(args)) combo->SetListScrollPosition(args[1].ToInt());
}

// Adding, inserting, changing, removing and clearing items are calls on the view, not the model,
// because the drop-down list has to follow the combo's own list. Routing one of them through
// SetInt or SetString would skip the view.
void AddItem(CHLLValue&, Args& args) {
    if (auto* combo = Combo(args)) combo->AddItem(args[1].ToString());
}

// Argument 1 is the index and argument 2 the text. The index is handed on as it came, with no
// range check here.
void InsertItem(CHLLValue&, Args& args) {
    if (auto* combo = Combo(args)) combo->InsertItem(args[1].ToInt(), args[2].ToString());
}

void SetItemText(CHLLValue&, Args& args) {
    if (auto* combo = Combo(args)) combo->SetItemText(args[1].ToInt(), args[2].ToString());
}

// Reading changes no list, so the model is asked directly. It needs its own body because GetString
// takes getters without an index.
void GetItemText(CHLLValue& result, Args& args) {
    auto* combo = Combo(args);
    result.InitString(combo ? combo->GetModel().GetItemText(args[1].ToInt()) : std::string());
}

void RemoveItem(CHLLValue&, Args& args) {
    if (auto* combo = Combo(args)) combo->RemoveItem(args[1].ToInt());
}

void Clear(CHLLValue&, Args& args) {
    if (auto* combo = Combo(args)) combo->ClearItems();
}

void SetSelectedIndex(CHLLValue&, Args& args) {
    if (auto* combo = Combo(args)) combo->SetSelectedIndex(args[1].ToInt());
}

void IsListOpen(CHLLValue& result, Args& args) {
    auto* combo = Combo(args);
    // The test for null comes first in the condition, so without a box the view is not asked and
    // the answer is false.
    result.InitBool(combo && combo->IsListOpen());
}

// Each row ties a function id to its body. The bodies share one signature, so a row that pairs an
// id with the wrong getter or setter still compiles; check both halves when editing.
constexpr SBodyRow kRows[] = {
    {kComboBox_SetSize, &SetPair<&M::SetSize>},
    {kComboBox_SetMargin, &SetPair<&M::SetMargin>},
    {kComboBox_GetMarginX, &GetInt<&M::GetMarginX>},
    {kComboBox_GetMarginY, &GetInt<&M::GetMarginY>},
    {kComboBox_SetCGName, &SetString<&M::SetCGName>},
    {kComboBox_GetCGName, &GetString<&M::GetCGName>},
    {kComboBox_SetText, &SetString<&M::SetText>},
    {kComboBox_GetText, &GetString<&M::GetText>},
    {kComboBox_SetTextProperty, &SetProperty<&M::SetFont>},
    {kComboBox_GetTextProperty, &GetProperty<&M::GetFont>},
    {kComboBox_SetCharSpace, &SetInt<&M::SetCharacterSpacing>},
    {kComboBox_GetCharSpace, &GetInt<&M::GetCharacterSpacing>},
    {kComboBox_SetListSize, &SetInt<&M::SetListHeight>},
    {kComboBox_SetListLineHeight, &SetInt<&M::SetListRowHeight>},
    {kComboBox_GetListSize, &GetInt<&M::GetListHeight>},
    {kComboBox_GetListLineHeight, &GetInt<&M::GetListRowHeight>},
    {kComboBox_SetListMargin, &SetPair<&M::SetListMargin>},
    {kComboBox_GetListMarginX, &GetInt<&M::GetListMarginX>},
    {kComboBox_GetListMarginY, &GetInt<&M::GetListMarginY>},
    {kComboBox_SetListScrollPosition, &SetListScrollPosition},
    {kComboBox_GetListScrollPosition, &GetInt<&M::GetListScrollPosition>},
    {kComboBox_AddItem, &AddItem},
    {kComboBox_InsertItem, &InsertItem},
    {kComboBox_SetItemText, &SetItemText},
    {kComboBox_GetItemCount, &GetInt<&M::GetItemCount>},
    {kComboBox_GetItemText, &GetItemText},
    {kComboBox_RemoveItem, &RemoveItem},
    {kComboBox_Clear, &Clear},
    {kComboBox_SetListTextProperty, &SetProperty<&M::SetListFont>},
    {kComboBox_GetListTextProperty, &GetProperty<&M::GetListFont>},
    {kComboBox_SetSelectedIndex, &SetSelectedIndex},
    {kComboBox_GetSelectedIndex, &GetInt<&M::GetSelectedIndex>},
    {kComboBox_SetListCharSpace, &SetInt<&M::SetListCharacterSpacing>},
    {kComboBox_GetListCharSpace, &GetInt<&M::GetListCharacterSpacing>},
    {kComboBox_IsListOpen, &IsListOpen},
};

// The range gives 35 rows. Only the count is checked: a row listed twice in place of another would
// pass.
static_assert(std::size(kRows) == 436 - 402 + 1, "functions 402-436");

}  // namespace

// The span refers to a constant array with static storage, so it stays valid for as long as the
// program runs.
std::span<const SBodyRow> ComboBoxBodies() { return kRows; }

}  // namespace partsengine::script

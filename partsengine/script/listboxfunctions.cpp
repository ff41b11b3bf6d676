// The list box functions. Each takes the part number first and makes the part a list box (a part
// of another kind becomes a fresh one); a number below 1 gives no list: setters do nothing,
// getters answer 0 or "" (the cursor index -1).
#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "partsengine/gui/controllerstack.h"
#include "partsengine/script/bodies.h"
#include "partsengine/script/partsenginetable.h"
#include "partsengine/script/scriptcommon.h"
#include "partsengine/widgets/listboxview.h"
#include "vm/hllvalue.h"

namespace partsengine::script {

namespace {

using vormelvm::CHLLArg;
using vormelvm::CHLLValue;
using Args = std::vector<CHLLArg>;
using M = CGUIListBoxModel;

// Asking for kViewKindListBox is what makes the cast valid, so the two must change together. Null
// passes through and each body tests for it.
CGUIListBoxView* List(const Args& args) {
    return static_cast<CGUIListBoxView*>(MainStack().GetWidgetView(args[0].ToInt(), kViewKindListBox));
}

// Fits any model method that takes one integer and returns nothing. RemoveItem uses it too, so
// there argument 1 is an item index and not a setting.
template <void (M::*Set)(int32_t)>
void SetInt(CHLLValue&, Args& args) {
    if (auto* list = List(args)) (list->GetModel().*Set)(args[1].ToInt());
}

// In the selected-index row a missing list also gives 0, unlike GetCursorIndex with its -1, so 0
// there doesn't prove that a list exists.
template <int32_t (M::*Get)() const>
void GetInt(CHLLValue& result, Args& args) {
    auto* list = List(args);
    result.InitInt(list ? (list->GetModel().*Get)() : 0);
}

void SetSize(CHLLValue&, Args& args) {
    if (auto* list = List(args)) list->GetModel().SetSize(args[1].ToInt(), args[2].ToInt());
}

void SetMargin(CHLLValue&, Args& args) {
    if (auto* list = List(args)) list->GetModel().SetMargin(args[1].ToInt(), args[2].ToInt());
}

void SetCGName(CHLLValue&, Args& args) {
    if (auto* list = List(args)) list->GetModel().SetCGName(args[1].ToString());
}

void GetCGName(CHLLValue& result, Args& args) {
    auto* list = List(args);
    result.InitString(list ? list->GetModel().GetCGName() : std::string());
}

// Calls the view's own method, while the getter row reads the model. Replacing this by SetInt on
// the model would bypass the view.
void SetScrollPosition(CHLLValue&, Args& args) {
    if (auto* list = List(args)) list->SetScrollPosition(args[1].ToInt());
}

void AddItem(CHLLValue&, Args& args) {
    if (auto* list = List(args)) list->GetModel().AddItem(args[1].ToString());
}

// The index comes before the text, as in SetItemText. It isn't checked here, so an index past the
// end is the model's to deal with.
void InsertItem(CHLLValue&, Args& args) {
    if (auto* list = List(args)) list->GetModel().InsertItem(args[1].ToInt(), args[2].ToString());
}

void SetItemText(CHLLValue&, Args& args) {
    if (auto* list = List(args)) list->GetModel().SetItemText(args[1].ToInt(), args[2].ToString());
}

void GetItemText(CHLLValue& result, Args& args) {
    auto* list = List(args);
    result.InitString(list ? list->GetModel().GetItemText(args[1].ToInt()) : std::string());
}

// Has its own body because ClearItems takes no number and so doesn't fit SetInt.
void Clear(CHLLValue&, Args& args) {
    if (auto* list = List(args)) list->GetModel().ClearItems();
}

// The hover index is kept by the view, not the model. The default is -1 because 0 could be read as
// an item index.
void GetCursorIndex(CHLLValue& result, Args& args) {
    auto* list = List(args);
    result.InitInt(list ? list->GetHoverIndex() : -1);
}

void GetCursorItemText(CHLLValue& result, Args& args) {
    auto* list = List(args);
    result.InitString(list ? list->GetHoverItemText() : std::string());
}

// The 1 skips the part number. GetTextProperty starts at the same index, so what one writes lines
// up with what the other reads.
void SetTextProperty(CHLLValue&, Args& args) {
    if (auto* list = List(args)) list->GetModel().SetFont(TextPropertyFrom(args, 1));
}

// The check of arguments 1 to 10 runs before the list is looked up, so a call with a plain value
// among them returns without turning the part into a list box.
void GetTextProperty(CHLLValue&, Args& args) {
    // All ten or none.
    for (size_t i = 1; i <= 10; ++i)
        if (!args[i].IsReference()) return;
    if (auto* list = List(args)) WriteTextProperty(args, 1, list->GetModel().GetFont());
}

// Selection goes through the view's SelectItem, though the selected index is read back from the
// model. A direct write to the model would skip whatever the view does on a selection.
void SetSelectedIndex(CHLLValue&, Args& args) {
    if (auto* list = List(args)) list->SelectItem(args[1].ToInt());
}

// Several rows share SetInt or GetInt, so the member pointer is all that tells them apart; check
// it against the id when adding one.
constexpr SBodyRow kRows[] = {
    {kListBox_SetSize, &SetSize},
    {kListBox_SetLineHeight, &SetInt<&M::SetRowHeight>},
    {kListBox_GetLineHeight, &GetInt<&M::GetRowHeight>},
    {kListBox_SetMargin, &SetMargin},
    {kListBox_GetMarginX, &GetInt<&M::GetMarginX>},
    {kListBox_GetMarginY, &GetInt<&M::GetMarginY>},
    {kListBox_SetCGName, &SetCGName},
    {kListBox_GetCGName, &GetCGName},
    {kListBox_SetScrollPosition, &SetScrollPosition},
    {kListBox_GetScrollPosition, &GetInt<&M::GetScrollPosition>},
    {kListBox_AddItem, &AddItem},
    {kListBox_InsertItem, &InsertItem},
    {kListBox_SetItemText, &SetItemText},
    {kListBox_GetItemCount, &GetInt<&M::GetItemCount>},
    {kListBox_GetItemText, &GetItemText},
    {kListBox_RemoveItem, &SetInt<&M::RemoveItem>},
    {kListBox_Clear, &Clear},
    {kListBox_GetCursorIndex, &GetCursorIndex},
    {kListBox_GetCursorItemText, &GetCursorItemText},
    {kListBox_SetTextProperty, &SetTextProperty},
    {kListBox_GetTextProperty, &GetTextProperty},
    {kListBox_SetSelectedIndex, &SetSelectedIndex},
    {kListBox_GetSelectedIndex, &GetInt<&M::GetSelectedIndex>},
    {kListBox_SetCharSpace, &SetInt<&M::SetCharacterSpacing>},
    {kListBox_GetCharSpace, &GetInt<&M::GetCharacterSpacing>},
};

// 401 - 377 + 1 is 25, so adding a function means widening the range here along with its row.
static_assert(std::size(kRows) == 401 - 377 + 1, "functions 377-401");

}  // namespace

// Returns a view of the static table above; nothing is built or copied on the call.
std::span<const SBodyRow> ListBoxBodies() { return kRows; }

}  // namespace partsengine::script

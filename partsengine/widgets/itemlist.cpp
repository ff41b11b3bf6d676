/*
 * Holds the texts of a list and the number of the selected one, and moves both to and from save
 * images and activity data. Edits check or clamp their index, whereas loading stores the selection
 * just as it was read, so a loaded number can lie outside the list until Select is next called.
 */
#include "partsengine/widgets/itemlist.h"

#include <algorithm>
#include <utility>

#include "partsengine/gui/partstypes.h"
#include "partsengine/sprites/loadbudget.h"

namespace partsengine {

void CGUIItemList::Insert(int32_t index, const std::string& text) {
    // With three items, -5 inserts at the front and 10 appends at 3; the clamp keeps the iterator
    // within begin and end.
    const auto at = std::clamp<int64_t>(index, 0, static_cast<int64_t>(m_items.size()));
    m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(at), text);
}

bool CGUIItemList::SetText(int32_t index, const std::string& text) {
    if (index < 0 || index >= Count()) return false;
    m_items[static_cast<size_t>(index)] = text;
    return true;
}

bool CGUIItemList::Remove(int32_t index) {
    if (index < 0 || index >= Count()) return false;
    m_items.erase(m_items.begin() + index);
    // Runs after the erase, so Select clamps against the new count. Removing item 0 gives -1, no
    // selection, even when items remain.
    Select(index - 1);
    return true;
}

bool CGUIItemList::Select(int32_t index) {
    const int32_t selected = std::max(std::min(index, Count() - 1), -1);
    if (selected == m_selected) return false;
    m_selected = selected;
    return true;
}

// The result is a reference into the list, or to a member for a bad index, so it must not be kept
// across an edit.
const std::string& CGUIItemList::Text(int32_t index) const {
    if (index < 0 || index >= Count()) return m_empty;
    return m_items[static_cast<size_t>(index)];
}

void CGUIItemList::SetLoaded(std::vector<std::string> items, int32_t selected) {
    m_items = std::move(items);
    m_selected = selected;
}

std::string CGUIItemList::ItemsText() const {
    if (m_items.empty()) return std::string();
    std::string text = "[";
    for (const auto& item : m_items) text += "\"" + EscapeTextValue(item) + "\", ";
    return text + "]";
}

void CGUIItemList::LoadFromEX(const common::CEXArrayReader& items, int32_t selected) {
    std::vector<std::string> read;
    for (int32_t i = 0, n = items.GetSize(); i < n; ++i) read.push_back(items.GetString(i, std::string()));
    SetLoaded(std::move(read), selected);
}

void CGUIItemList::Save(fileimage::CFileImageMaker& out) const {
    out.WriteInt32(Count());
    for (const auto& item : m_items) out.WriteString(item);
    out.WriteInt32(m_selected);
}

bool CGUIItemList::Load(fileimage::CFileImageAnalyser& in) {
    int32_t count = 0;
    if (!in.ReadInt32(count) || count < 0) return false;
    // One item at a time: each takes at least its NUL, so a count past the data fails there.
    std::vector<std::string> items;
    for (int32_t i = 0; i < count; ++i) {
        std::string item;
        // Besides the bytes left, each item draws on the shared record budget. A refusal drops the
        // local list and leaves the current items and selection untouched.
        if (!in.ReadString(item) || !TakePartsImageRecords(1)) return false;
        items.push_back(std::move(item));
    }
    m_items = std::move(items);
    return in.ReadInt32(m_selected);
}

}  // namespace partsengine

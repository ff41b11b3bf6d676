// The items of a list box or a combo box's list and the selected one: the edits with their
// clamps, and the record's run of items (count, then each NUL-ended) with the selection after it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "exfile/exreaderwrap.h"
#include "foundation/fileimage/fileimage.h"

namespace partsengine {

class CGUIItemList {
public:
    void Add(const std::string& text) { m_items.push_back(text); }
    // Clamped into 0..count.
    void Insert(int32_t index, const std::string& text);
    // Each false, with nothing changed, outside 0..count - 1. A removal selects the item before.
    bool SetText(int32_t index, const std::string& text);
    bool Remove(int32_t index);
    void Clear() { m_items.clear(); }
    // Clamped to count - 1, then to -1: with no items always -1. True when the selection moved.
    bool Select(int32_t index);

    int32_t Count() const { return static_cast<int32_t>(m_items.size()); }
    // The empty text outside 0..count - 1.
    const std::string& Text(int32_t index) const;
    const std::vector<std::string>& Items() const { return m_items; }
    int32_t Selected() const { return m_selected; }
    // As loaded from a record or activity data, unclamped.
    void SetLoaded(std::vector<std::string> items, int32_t selected);

    // The activity value: ["a", "b", ] (each escaped and followed by ", "); empty without items.
    std::string ItemsText() const;
    // The items of an activity array (a missing element reads as "") and the selection.
    void LoadFromEX(const common::CEXArrayReader& items, int32_t selected);

    void Save(fileimage::CFileImageMaker& out) const;
    // False at the first missing field (the items stay read when only the selection is missing).
    // Items are read one at a time against the bytes left, so a huge stored count fails at the end
    // of the data instead of allocating.
    bool Load(fileimage::CFileImageAnalyser& in);

private:
    std::string m_empty;
    std::vector<std::string> m_items;
    int32_t m_selected = -1;
};

}  // namespace partsengine

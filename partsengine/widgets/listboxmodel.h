// What a list box holds: its size, row height, margins, background CG, the text items with the
// selected one, the first shown row and the items' text style, with the save-image record and
// the activity lines. The combo box keeps its drop-down list in one too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cg/textsurface/textsurfaceproperty.h"
#include "exfile/exreaderwrap.h"
#include "foundation/fileimage/fileimage.h"
#include "partsengine/widgets/itemlist.h"

namespace partsengine {

class CGUIListBoxModel {
public:
    CGUIListBoxModel();

    // Every setter sets the layout-needed flag when it changes something.
    // Refused when either is negative.
    void SetSize(int32_t width, int32_t height);
    // Below 1 stored as 1.
    void SetRowHeight(int32_t height);
    void SetMargin(int32_t x, int32_t y);
    void SetCGName(const std::string& name);
    void SetFont(const textsurface::CTextSurfaceProperty& font);
    void SetCharacterSpacing(int32_t spacing);
    // Stored as given (the view's scroll bar keeps the clamped position).
    void SetScrollPosition(int32_t first);
    void AddItem(const std::string& text);
    // At index clamped to 0..count.
    void InsertItem(int32_t index, const std::string& text);
    // Ignored outside 0..count - 1.
    void SetItemText(int32_t index, const std::string& text);
    // Ignored outside 0..count - 1; the item before the removed one becomes selected (none for
    // item 0), whatever was selected.
    void RemoveItem(int32_t index);
    // The selected index keeps its value.
    void ClearItems();
    // Clamped to count - 1, then to -1: with no items always -1.
    void SetSelectedIndex(int32_t index);

    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    int32_t GetRowHeight() const { return m_rowHeight; }
    int32_t GetMarginX() const { return m_marginX; }
    int32_t GetMarginY() const { return m_marginY; }
    const std::string& GetCGName() const { return m_cgName; }
    const textsurface::CTextSurfaceProperty& GetFont() const { return m_font; }
    int32_t GetCharacterSpacing() const { return m_characterSpacing; }
    int32_t GetScrollPosition() const { return m_scrollPosition; }
    int32_t GetItemCount() const { return m_list.Count(); }
    // The empty text outside 0..count - 1.
    const std::string& GetItemText(int32_t index) const { return m_list.Text(index); }
    const std::vector<std::string>& GetItems() const { return m_list.Items(); }
    int32_t GetSelectedIndex() const { return m_list.Selected(); }

    bool IsLayoutNeeded() const { return m_layoutNeeded; }
    void SetLayoutNeeded(bool value) { m_layoutNeeded = value; }

    bool SaveImage(fileimage::CFileImageMaker& out) const;
    // False at the first missing field. Items are read one at a time against the bytes left, so a
    // huge stored count fails at the end of the data instead of allocating; a row height below 1
    // reads as 1.
    bool LoadImage(fileimage::CFileImageAnalyser& in);
    bool WriteText(const std::string& prefix, std::string& output) const;
    // A missing key reads as 0, 0.0 or "" (a row height of 0 as 1).
    bool ReadEX(const common::CEXTreeReader& reader);

private:
    int32_t m_width = 200, m_rowHeight = 16, m_height = 150;
    int32_t m_marginX = 8, m_marginY = 2;
    std::string m_cgName;
    int32_t m_scrollPosition = 0;
    textsurface::CTextSurfaceProperty m_font;
    CGUIItemList m_list;
    int32_t m_characterSpacing = 0;
    bool m_layoutNeeded = true;
};

}  // namespace partsengine

// What a combo box holds: the closed box (size, margins, CG, text and its style) and its drop-down
// list (height, row height, margins, first shown row, style, items and the selection), with the
// save-image record and the activity lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cg/textsurface/textsurfaceproperty.h"
#include "exfile/exreaderwrap.h"
#include "foundation/fileimage/fileimage.h"
#include "partsengine/widgets/itemlist.h"

namespace partsengine {

class CGUIComboBoxModel {
public:
    CGUIComboBoxModel();
    virtual ~CGUIComboBoxModel() = default;

    // Every setter sets the layout-needed flag when it changes something.
    void SetSize(int32_t width, int32_t height);
    void SetMargin(int32_t x, int32_t y);
    void SetCGName(const std::string& name);
    void SetText(const std::string& text);
    void SetFont(const textsurface::CTextSurfaceProperty& font);
    void SetCharacterSpacing(int32_t spacing);
    // Ignored when negative.
    void SetListHeight(int32_t height);
    // Below 1 stored as 1.
    void SetListRowHeight(int32_t height);
    void SetListMargin(int32_t x, int32_t y);
    void SetListScrollPosition(int32_t first);
    void SetListFont(const textsurface::CTextSurfaceProperty& font);
    void SetListCharacterSpacing(int32_t spacing);
    // The item rules are the list box's.
    void AddItem(const std::string& text);
    void InsertItem(int32_t index, const std::string& text);
    void SetItemText(int32_t index, const std::string& text);
    void RemoveItem(int32_t index);
    void ClearItems();
    void SetSelectedIndex(int32_t index);

    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    int32_t GetMarginX() const { return m_marginX; }
    int32_t GetMarginY() const { return m_marginY; }
    const std::string& GetCGName() const { return m_cgName; }
    const std::string& GetText() const { return m_text; }
    const textsurface::CTextSurfaceProperty& GetFont() const { return m_font; }
    int32_t GetCharacterSpacing() const { return m_characterSpacing; }
    int32_t GetListHeight() const { return m_listHeight; }
    int32_t GetListRowHeight() const { return m_listRowHeight; }
    int32_t GetListMarginX() const { return m_listMarginX; }
    int32_t GetListMarginY() const { return m_listMarginY; }
    int32_t GetListScrollPosition() const { return m_listScrollPosition; }
    const textsurface::CTextSurfaceProperty& GetListFont() const { return m_listFont; }
    int32_t GetListCharacterSpacing() const { return m_listCharacterSpacing; }
    int32_t GetItemCount() const { return m_list.Count(); }
    const std::string& GetItemText(int32_t index) const { return m_list.Text(index); }
    const std::vector<std::string>& GetItems() const { return m_list.Items(); }
    int32_t GetSelectedIndex() const { return m_list.Selected(); }

    bool IsLayoutNeeded() const { return m_layoutNeeded; }
    void SetLayoutNeeded(bool value) { m_layoutNeeded = value; }

    bool SaveImage(fileimage::CFileImageMaker& out) const;
    // False at the first missing field; items are read one at a time against the data left.
    bool LoadImage(fileimage::CFileImageAnalyser& in);
    bool WriteText(const std::string& prefix, std::string& output) const;
    // A missing key reads as 0, 0.0 or "" (a list row height of 0 as 1).
    bool ReadEX(const common::CEXTreeReader& reader);

private:
    int32_t m_width = 200, m_height = 16;
    int32_t m_marginX = 8, m_marginY = 2;
    std::string m_cgName;
    std::string m_text;
    textsurface::CTextSurfaceProperty m_font;
    int32_t m_characterSpacing = 0;
    int32_t m_listRowHeight = 16, m_listHeight = 150;
    int32_t m_listMarginX = 8, m_listMarginY = 2;
    int32_t m_listScrollPosition = 0;
    textsurface::CTextSurfaceProperty m_listFont;
    CGUIItemList m_list;
    int32_t m_listCharacterSpacing = 0;
    bool m_layoutNeeded = true;
};

}  // namespace partsengine

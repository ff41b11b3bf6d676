/*
 * Stores the values of a combo box and moves them through a binary record, through readable key
 * lines and back from a keyed tree. Setters raise the layout flag, and the view clears it when it
 * rebuilds its parts from these values. Both loaders write the fields directly and so raise the
 * flag themselves. The binary record has no keys, so its reader and writer must keep the same
 * field order; the text form is matched by key name instead.
 */
#include "partsengine/widgets/comboboxmodel.h"

#include <algorithm>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "partsengine/gui/partstypes.h"
#include "partsengine/sprites/text/textdecoration.h"
#include "partsengine/widgets/modelfield.h"

namespace partsengine {

CGUIComboBoxModel::CGUIComboBoxModel() {
    // Type 0, size 16, black, zero weight and edge, black edge colour: the same argument order as
    // in ReadEX. The list starts with an equal but separate copy, so later changes to one font
    // leave the other alone.
    m_font.ConstructFromValues(0, 16, 0, 0, 0, 0.0f, 0.0f, 0, 0, 0);
    m_listFont = m_font;
}

void CGUIComboBoxModel::SetSize(int32_t width, int32_t height) {
    Assign(m_width, width, m_layoutNeeded);
    Assign(m_height, height, m_layoutNeeded);
}
void CGUIComboBoxModel::SetMargin(int32_t x, int32_t y) {
    Assign(m_marginX, x, m_layoutNeeded);
    Assign(m_marginY, y, m_layoutNeeded);
}
void CGUIComboBoxModel::SetCGName(const std::string& name) { Assign(m_cgName, name, m_layoutNeeded); }
void CGUIComboBoxModel::SetText(const std::string& text) { Assign(m_text, text, m_layoutNeeded); }
void CGUIComboBoxModel::SetFont(const textsurface::CTextSurfaceProperty& font) {
    // An equal style returns before the flag is touched, so setting the same font again and again
    // does not force a rebuild.
    if (SameTextStyle(font, m_font)) return;
    m_font = font;
    m_layoutNeeded = true;
}
void CGUIComboBoxModel::SetCharacterSpacing(int32_t spacing) { Assign(m_characterSpacing, spacing, m_layoutNeeded); }
void CGUIComboBoxModel::SetListHeight(int32_t height) {
    if (height >= 0) Assign(m_listHeight, height, m_layoutNeeded);
}
void CGUIComboBoxModel::SetListRowHeight(int32_t height) {
    Assign(m_listRowHeight, std::max(height, 1), m_layoutNeeded);
}
void CGUIComboBoxModel::SetListMargin(int32_t x, int32_t y) {
    Assign(m_listMarginX, x, m_layoutNeeded);
    Assign(m_listMarginY, y, m_layoutNeeded);
}
void CGUIComboBoxModel::SetListScrollPosition(int32_t first) { Assign(m_listScrollPosition, first, m_layoutNeeded); }
void CGUIComboBoxModel::SetListFont(const textsurface::CTextSurfaceProperty& font) {
    if (SameTextStyle(font, m_listFont)) return;
    m_listFont = font;
    m_layoutNeeded = true;
}
void CGUIComboBoxModel::SetListCharacterSpacing(int32_t spacing) {
    Assign(m_listCharacterSpacing, spacing, m_layoutNeeded);
}

// Adding changes the list in any case, so the flag is raised without a test.
void CGUIComboBoxModel::AddItem(const std::string& text) {
    m_list.Add(text);
    m_layoutNeeded = true;
}

void CGUIComboBoxModel::InsertItem(int32_t index, const std::string& text) {
    // No result is looked at here: the flag goes up whatever the index was.
    m_list.Insert(index, text);
    m_layoutNeeded = true;
}

void CGUIComboBoxModel::SetItemText(int32_t index, const std::string& text) {
    // The list's answer decides: when it reports false, nothing has to be laid out again.
    // RemoveItem and SetSelectedIndex work the same way.
    if (m_list.SetText(index, text)) m_layoutNeeded = true;
}

void CGUIComboBoxModel::RemoveItem(int32_t index) {
    if (m_list.Remove(index)) m_layoutNeeded = true;
}

void CGUIComboBoxModel::ClearItems() {
    m_list.Clear();
    m_layoutNeeded = true;
}

void CGUIComboBoxModel::SetSelectedIndex(int32_t index) {
    if (m_list.Select(index)) m_layoutNeeded = true;
}

// Writes the fields in the order LoadImage reads them. The row height comes before the list height
// here, the reverse of WriteText, and the list's character spacing follows the items. Moving a
// field means moving it in both functions, and records already saved would then be read wrongly.
bool CGUIComboBoxModel::SaveImage(fileimage::CFileImageMaker& out) const {
    for (int32_t v : {m_width, m_height, m_marginX, m_marginY}) out.WriteInt32(v);
    out.WriteString(m_cgName);
    out.WriteString(m_text);
    WriteTextStyle(out, m_font);
    for (int32_t v :
         {m_characterSpacing, m_listRowHeight, m_listHeight, m_listMarginX, m_listMarginY, m_listScrollPosition})
        out.WriteInt32(v);
    WriteTextStyle(out, m_listFont);
    m_list.Save(out);
    out.WriteInt32(m_listCharacterSpacing);
    return true;
}

bool CGUIComboBoxModel::LoadImage(fileimage::CFileImageAnalyser& in) {
    // Raised before the first read, so that a load that stops halfway, with some fields already
    // overwritten, is laid out too.
    m_layoutNeeded = true;
    for (int32_t* v : {&m_width, &m_height, &m_marginX, &m_marginY})
        if (!in.ReadInt32(*v)) return false;
    if (!in.ReadString(m_cgName) || !in.ReadString(m_text) || !ReadTextStyle(in, m_font)) return false;
    for (int32_t* v :
         {&m_characterSpacing, &m_listRowHeight, &m_listHeight, &m_listMarginX, &m_listMarginY, &m_listScrollPosition})
        if (!in.ReadInt32(*v)) return false;
    // The list lays its rows out by it.
    m_listRowHeight = std::max(m_listRowHeight, 1);
    if (!ReadTextStyle(in, m_listFont)) return false;
    // The spacing lies behind the items, whose length varies, so it can be read only once they
    // have loaded; the && stops at the first failure.
    return m_list.Load(in) && in.ReadInt32(m_listCharacterSpacing);
}

bool CGUIComboBoxModel::WriteText(const std::string& prefix, std::string& output) const {
    CTextLineWriter writer(prefix, output);
    // Keys are UTF-8 literals and are converted to code page 932 here; values are appended as they
    // come. ReadEX converts its keys in the same way, or the lookups would miss.
    const auto line = [&writer](const std::string& key, const std::string& value) {
        writer.WriteLine(common::Cp932(key.c_str()) + " = " + value);
    };
    const auto number = [](int32_t v) { return common::FormatString("%d", v); };
    const auto pair = [](int32_t a, int32_t b) { return common::FormatString("[%d, %d]", a, b); };
    const auto rgb = [](const common::SColor& c) {
        return common::FormatString("[%d, %d, %d]", int32_t{c.r}, int32_t{c.g}, int32_t{c.b});
    };
    const auto quoted = [](const std::string& v) { return "\"" + EscapeTextValue(v) + "\""; };
    // One set of six keys serves both fonts: an empty head gives the box's keys, and the head
    // "リストボックス" turns "フォントサイズ" into "リストボックスフォントサイズ".
    const auto font = [&](const std::string& head, const textsurface::CTextSurfaceProperty& f) {
        line(head + "フォントタイプ", number(f.fontType));
        line(head + "フォントサイズ", number(f.size));
        line(head + "フォント色", rgb(f.colour));
        line(head + "フォント太さ", common::FormatString("%f", f.weight));
        line(head + "フォント縁取り", common::FormatString("%f", f.edge));
        line(head + "フォント縁取り色", rgb(f.edgeColour));
    };
    line("サイズ", pair(m_width, m_height));
    line("マージン", pair(m_marginX, m_marginY));
    line("ＣＧ名", quoted(m_cgName));
    line("テキスト", quoted(m_text));
    font("", m_font);
    line("文字間隔", number(m_characterSpacing));
    line("リストボックスサイズ", number(m_listHeight));
    line("リストボックス行の高さ", number(m_listRowHeight));
    line("リストボックスマージン", pair(m_listMarginX, m_listMarginY));
    line("リストボックススクロール位置", number(m_listScrollPosition));
    font("リストボックス", m_listFont);
    line("リストボックス選択インデックス", number(m_list.Selected()));
    line("リストボックス文字間隔", number(m_listCharacterSpacing));
    // The items line is left out when the list yields no text; the selected index is written
    // regardless.
    if (const std::string items = m_list.ItemsText(); !items.empty()) line("リストボックスリスト内容", items);
    return true;
}

// Replaces the fields without keeping earlier values. A missing key does not bring back the
// constructor's value: without "サイズ" the box becomes 0 by 0, not 200 by 16.
bool CGUIComboBoxModel::ReadEX(const common::CEXTreeReader& reader) {
    const auto key = [](const std::string& utf8) { return common::Cp932(utf8.c_str()); };
    const auto array = [&](const std::string& utf8) { return common::CEXArrayReader(reader.GetArray(key(utf8))); };
    const auto integer = [&](const std::string& utf8) { return reader.GetInt(key(utf8), 0); };
    // Mirrors the font lines of WriteText. A colour array that is absent or too short gives 0 for
    // the components it lacks.
    const auto font = [&](const std::string& head, textsurface::CTextSurfaceProperty& f) {
        const auto colour = array(head + "フォント色");
        const auto edge = array(head + "フォント縁取り色");
        f.ConstructFromValues(integer(head + "フォントタイプ"), integer(head + "フォントサイズ"), colour.GetInt(0, 0),
                              colour.GetInt(1, 0), colour.GetInt(2, 0),
                              reader.GetFloat(key(head + "フォント太さ"), 0.0f),
                              reader.GetFloat(key(head + "フォント縁取り"), 0.0f), edge.GetInt(0, 0), edge.GetInt(1, 0),
                              edge.GetInt(2, 0));
    };
    const auto size = array("サイズ");
    m_width = size.GetInt(0, 0);
    m_height = size.GetInt(1, 0);
    const auto margin = array("マージン");
    m_marginX = margin.GetInt(0, 0);
    m_marginY = margin.GetInt(1, 0);
    m_cgName = reader.GetString(key("ＣＧ名"), std::string());
    m_text = reader.GetString(key("テキスト"), std::string());
    font("", m_font);
    m_characterSpacing = integer("文字間隔");
    m_listHeight = integer("リストボックスサイズ");
    m_listRowHeight = std::max(integer("リストボックス行の高さ"), 1);
    const auto listMargin = array("リストボックスマージン");
    m_listMarginX = listMargin.GetInt(0, 0);
    m_listMarginY = listMargin.GetInt(1, 0);
    m_listScrollPosition = integer("リストボックススクロール位置");
    font("リストボックス", m_listFont);
    m_listCharacterSpacing = integer("リストボックス文字間隔");
    // Items and selection go in together, since the index has a meaning only against the items
    // just read.
    m_list.LoadFromEX(array("リストボックスリスト内容"), integer("リストボックス選択インデックス"));
    m_layoutNeeded = true;
    return true;
}

}  // namespace partsengine

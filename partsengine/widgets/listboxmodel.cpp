/*
 * Keeps the state of a list box and moves it to and from two stored forms: a binary record read
 * back by position and text lines read back by key. The plain value setters compare before they
 * store and raise one layout flag on a change, so the view rebuilds its parts only when it must.
 * The items and the selected index live in m_list, whose edit results decide whether the flag goes
 * up. SaveImage and LoadImage have to change together, as do WriteText and ReadEX.
 */
#include "partsengine/widgets/listboxmodel.h"

#include <algorithm>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "partsengine/gui/partstypes.h"
#include "partsengine/sprites/text/textdecoration.h"
#include "partsengine/widgets/modelfield.h"

namespace partsengine {

// The values go in the same order as in ReadEX: type 0, size 16, black text, no weight, no edge,
// black edge colour.
CGUIListBoxModel::CGUIListBoxModel() { m_font.ConstructFromValues(0, 16, 0, 0, 0, 0.0f, 0.0f, 0, 0, 0); }

void CGUIListBoxModel::SetSize(int32_t width, int32_t height) {
    // Both sides are refused together, so (-1, 100) leaves the height unchanged too.
    if (width < 0 || height < 0) return;
    Assign(m_width, width, m_layoutNeeded);
    Assign(m_height, height, m_layoutNeeded);
}

// The view divides the list's height by this value to count its rows, so 0 must not be stored.
void CGUIListBoxModel::SetRowHeight(int32_t height) { Assign(m_rowHeight, std::max(height, 1), m_layoutNeeded); }

void CGUIListBoxModel::SetMargin(int32_t x, int32_t y) {
    Assign(m_marginX, x, m_layoutNeeded);
    Assign(m_marginY, y, m_layoutNeeded);
}

void CGUIListBoxModel::SetCGName(const std::string& name) { Assign(m_cgName, name, m_layoutNeeded); }

void CGUIListBoxModel::SetFont(const textsurface::CTextSurfaceProperty& font) {
    // Setting an equal style again must not cost a rebuild, so the flag stays as it is.
    if (SameTextStyle(font, m_font)) return;
    m_font = font;
    m_layoutNeeded = true;
}

void CGUIListBoxModel::SetCharacterSpacing(int32_t spacing) { Assign(m_characterSpacing, spacing, m_layoutNeeded); }

// The view copies the bar's position in here after it moved, so a scroll also asks for a rebuild.
void CGUIListBoxModel::SetScrollPosition(int32_t first) { Assign(m_scrollPosition, first, m_layoutNeeded); }

void CGUIListBoxModel::AddItem(const std::string& text) {
    m_list.Add(text);
    m_layoutNeeded = true;
}

void CGUIListBoxModel::InsertItem(int32_t index, const std::string& text) {
    m_list.Insert(index, text);
    m_layoutNeeded = true;
}

void CGUIListBoxModel::SetItemText(int32_t index, const std::string& text) {
    // A refused index changes nothing and so asks for no rebuild.
    if (m_list.SetText(index, text)) m_layoutNeeded = true;
}

void CGUIListBoxModel::RemoveItem(int32_t index) {
    if (m_list.Remove(index)) m_layoutNeeded = true;
}

void CGUIListBoxModel::ClearItems() {
    m_list.Clear();
    m_layoutNeeded = true;
}

void CGUIListBoxModel::SetSelectedIndex(int32_t index) {
    if (m_list.Select(index)) m_layoutNeeded = true;
}

bool CGUIListBoxModel::SaveImage(fileimage::CFileImageMaker& out) const {
    // The row height sits between width and height. LoadImage reads by position, so this order is
    // the format; an untouched list box writes 200, 16, 150, 8, 2.
    for (int32_t v : {m_width, m_rowHeight, m_height, m_marginX, m_marginY}) out.WriteInt32(v);
    out.WriteString(m_cgName);
    out.WriteInt32(m_scrollPosition);
    WriteTextStyle(out, m_font);
    m_list.Save(out);
    out.WriteInt32(m_characterSpacing);
    return true;
}

bool CGUIListBoxModel::LoadImage(fileimage::CFileImageAnalyser& in) {
    // Raised before the first read, so a load that breaks off halfway still gets the fields it did
    // replace laid out.
    m_layoutNeeded = true;
    for (int32_t* v : {&m_width, &m_rowHeight, &m_height, &m_marginX, &m_marginY})
        if (!in.ReadInt32(*v)) return false;
    // The layout divides by it.
    m_rowHeight = std::max(m_rowHeight, 1);
    if (!in.ReadString(m_cgName) || !in.ReadInt32(m_scrollPosition)) return false;
    if (!ReadTextStyle(in, m_font)) return false;
    // The spacing follows the items in the record and is read only once they have loaded.
    return m_list.Load(in) && in.ReadInt32(m_characterSpacing);
}

// The keys are UTF-8 literals turned into code page 932; ReadEX converts them the same way to look
// them up, so a key must be spelled alike in both.
bool CGUIListBoxModel::WriteText(const std::string& prefix, std::string& output) const {
    CTextLineWriter writer(prefix, output);
    const auto line = [&writer](const char* key, const std::string& value) {
        writer.WriteLine(common::Cp932(key) + " = " + value);
    };
    const auto number = [](int32_t v) { return common::FormatString("%d", v); };
    const auto rgb = [](const common::SColor& c) {
        return common::FormatString("[%d, %d, %d]", int32_t{c.r}, int32_t{c.g}, int32_t{c.b});
    };
    const auto& f = m_font;
    line("サイズ", common::FormatString("[%d, %d]", m_width, m_height));
    line("行の高さ", number(m_rowHeight));
    line("マージン", common::FormatString("[%d, %d]", m_marginX, m_marginY));
    line("ＣＧ名", "\"" + EscapeTextValue(m_cgName) + "\"");
    line("スクロール位置", number(m_scrollPosition));
    line("フォントタイプ", number(f.fontType));
    line("フォントサイズ", number(f.size));
    line("フォント色", rgb(f.colour));
    line("フォント太さ", common::FormatString("%f", f.weight));
    line("フォント縁取り", common::FormatString("%f", f.edge));
    line("フォント縁取り色", rgb(f.edgeColour));
    line("選択インデックス", number(m_list.Selected()));
    line("文字間隔", number(m_characterSpacing));
    // Without any items text the whole line is left out, and ReadEX then finds no such key.
    if (const std::string items = m_list.ItemsText(); !items.empty()) line("リスト内容", items);
    return true;
}

// Fills the fields directly instead of through the setters and raises the flag once at the end.
bool CGUIListBoxModel::ReadEX(const common::CEXTreeReader& reader) {
    const auto key = [](const char* utf8) { return common::Cp932(utf8); };
    const auto array = [&](const char* utf8) { return common::CEXArrayReader(reader.GetArray(key(utf8))); };
    const auto integer = [&](const char* utf8) { return reader.GetInt(key(utf8), 0); };
    const auto size = array("サイズ");
    m_width = size.GetInt(0, 0);
    m_height = size.GetInt(1, 0);
    m_rowHeight = std::max(integer("行の高さ"), 1);
    const auto margin = array("マージン");
    m_marginX = margin.GetInt(0, 0);
    m_marginY = margin.GetInt(1, 0);
    m_cgName = reader.GetString(key("ＣＧ名"), std::string());
    m_scrollPosition = integer("スクロール位置");
    const auto colour = array("フォント色");
    const auto edge = array("フォント縁取り色");
    m_font.ConstructFromValues(integer("フォントタイプ"), integer("フォントサイズ"), colour.GetInt(0, 0),
                               colour.GetInt(1, 0), colour.GetInt(2, 0), reader.GetFloat(key("フォント太さ"), 0.0f),
                               reader.GetFloat(key("フォント縁取り"), 0.0f), edge.GetInt(0, 0), edge.GetInt(1, 0),
                               edge.GetInt(2, 0));
    m_characterSpacing = integer("文字間隔");
    m_list.LoadFromEX(array("リスト内容"), integer("選択インデックス"));
    m_layoutNeeded = true;
    return true;
}

}  // namespace partsengine

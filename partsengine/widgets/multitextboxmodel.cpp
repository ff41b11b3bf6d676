#include "partsengine/widgets/multitextboxmodel.h"

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "partsengine/gui/partstypes.h"
#include "partsengine/sprites/text/textdecoration.h"
#include "partsengine/widgets/modelfield.h"
#include "partsengine/widgets/sjistext.h"

namespace partsengine {

CGUIMultiTextBoxModel::CGUIMultiTextBoxModel() {
    m_textProperty.ConstructFromValues(0, 16, 0, 0, 0, 0.0f, 0.0f, 0, 0, 0);
}

void CGUIMultiTextBoxModel::SetSize(int32_t width, int32_t height) {
    Assign(m_width, width, m_changed);
    Assign(m_height, height, m_changed);
}

void CGUIMultiTextBoxModel::SetTextProperty(const textsurface::CTextSurfaceProperty& property) {
    if (SameTextStyle(property, m_textProperty)) return;
    m_textProperty = property;
    m_changed = true;
}

void CGUIMultiTextBoxModel::SetReadOnly(bool readOnly) { Assign(m_readOnly, readOnly, m_changed); }

void CGUIMultiTextBoxModel::SetText(const std::string& text) {
    Assign(m_text, text, m_changed);
    TruncateSJISText(m_text, m_maxCharacters);
}

void CGUIMultiTextBoxModel::SetMaxCharacters(int32_t count) {
    Assign(m_maxCharacters, count, m_changed);
    const size_t before = m_text.size();
    TruncateSJISText(m_text, m_maxCharacters);
    if (m_text.size() != before) m_changed = true;
}

void CGUIMultiTextBoxModel::SetBackgroundColour(const SEntryColour& colour) { Assign(m_background, colour, m_changed); }
void CGUIMultiTextBoxModel::SetReadOnlyBackgroundColour(const SEntryColour& colour) {
    Assign(m_readOnlyBackground, colour, m_changed);
}
void CGUIMultiTextBoxModel::SetFrameColour(const SEntryColour& colour) { Assign(m_frame, colour, m_changed); }
void CGUIMultiTextBoxModel::SetSelectionColour(const SEntryColour& colour) { Assign(m_selection, colour, m_changed); }
void CGUIMultiTextBoxModel::SetVerticalBarShown(bool shown) { Assign(m_verticalShown, shown, m_changed); }
void CGUIMultiTextBoxModel::SetHorizontalBarShown(bool shown) { Assign(m_horizontalShown, shown, m_changed); }

void CGUIMultiTextBoxModel::SetCGName(const std::string& name) {
    Assign(m_cgName, name, m_changed);
    m_horizontalBarCG = name.empty() ? std::string() : name + common::Cp932("／横スクロール");
    m_verticalBarCG = name.empty() ? std::string() : name + common::Cp932("／縦スクロール");
    m_backgroundCG = name.empty() ? std::string() : name + common::Cp932("／背景");
}

void CGUIMultiTextBoxModel::SetCharacterSpacing(int32_t spacing) { Assign(m_characterSpacing, spacing, m_changed); }
void CGUIMultiTextBoxModel::SetLineSpacing(int32_t spacing) { Assign(m_lineSpacing, spacing, m_changed); }
void CGUIMultiTextBoxModel::SetPadding(const SEntryPadding& padding) { Assign(m_padding, padding, m_changed); }

bool CGUIMultiTextBoxModel::SaveImage(fileimage::CFileImageMaker& out) const {
    out.WriteInt32(m_width);
    out.WriteInt32(m_height);
    WriteTextStyle(out, m_textProperty);
    out.WriteByte(m_readOnly ? 1 : 0);
    out.WriteString(m_text);
    out.WriteInt32(m_maxCharacters);
    for (const SEntryColour* c : {&m_background, &m_readOnlyBackground, &m_frame, &m_selection})
        for (int32_t v : *c) out.WriteInt32(v);
    out.WriteInt32(m_verticalPosition);
    out.WriteInt32(m_horizontalPosition);
    out.WriteByte(m_verticalShown ? 1 : 0);
    out.WriteByte(m_horizontalShown ? 1 : 0);
    out.WriteString(m_cgName);
    out.WriteInt32(m_characterSpacing);
    out.WriteInt32(m_lineSpacing);
    for (int32_t v : m_padding) out.WriteInt32(v);
    return true;
}

bool CGUIMultiTextBoxModel::LoadImage(fileimage::CFileImageAnalyser& in) {
    m_changed = true;
    uint8_t readOnly = 0, vertical = 0, horizontal = 0;
    if (!in.ReadInt32(m_width) || !in.ReadInt32(m_height) || !ReadTextStyle(in, m_textProperty) ||
        !in.ReadByte(readOnly) || !in.ReadString(m_text) || !in.ReadInt32(m_maxCharacters))
        return false;
    m_readOnly = readOnly != 0;
    for (SEntryColour* c : {&m_background, &m_readOnlyBackground, &m_frame, &m_selection})
        for (int32_t& v : *c)
            if (!in.ReadInt32(v)) return false;
    std::string name;
    if (!in.ReadInt32(m_verticalPosition) || !in.ReadInt32(m_horizontalPosition) || !in.ReadByte(vertical) ||
        !in.ReadByte(horizontal) || !in.ReadString(name))
        return false;
    m_verticalShown = vertical != 0;
    m_horizontalShown = horizontal != 0;
    SetCGName(name);
    if (!in.ReadInt32(m_characterSpacing) || !in.ReadInt32(m_lineSpacing)) return false;
    for (int32_t& v : m_padding)
        if (!in.ReadInt32(v)) return false;
    return true;
}

bool CGUIMultiTextBoxModel::WriteText(const std::string& prefix, std::string& output) const {
    CTextLineWriter writer(prefix, output);
    const auto line = [&writer](const char* key, const std::string& value) {
        writer.WriteLine(common::Cp932(key) + " = " + value);
    };
    const auto number = [](int32_t v) { return common::FormatString("%d", v); };
    const auto pair = [](int32_t a, int32_t b) { return common::FormatString("[%d, %d]", a, b); };
    const auto rgb = [](int32_t r, int32_t g, int32_t b) { return common::FormatString("[%d, %d, %d]", r, g, b); };
    const auto colour = [&rgb](const SEntryColour& c) { return rgb(c[0], c[1], c[2]); };
    const auto quoted = [](const std::string& v) { return "\"" + EscapeTextValue(v) + "\""; };
    const textsurface::CTextSurfaceProperty& p = m_textProperty;
    line("サイズ", pair(m_width, m_height));
    line("フォントタイプ", number(p.fontType));
    line("フォントサイズ", number(p.size));
    line("フォント色", rgb(p.colour.r, p.colour.g, p.colour.b));
    line("フォント太さ", common::FormatString("%f", p.weight));
    line("フォント縁取り", common::FormatString("%f", p.edge));
    line("フォント縁取り色", rgb(p.edgeColour.r, p.edgeColour.g, p.edgeColour.b));
    line("読み取り専用", number(m_readOnly ? 1 : 0));
    line("テキスト", quoted(m_text));
    line("最大文字数", number(m_maxCharacters));
    line("背景色", colour(m_background));
    line("読み取り専用背景色", colour(m_readOnlyBackground));
    line("枠色", colour(m_frame));
    line("選択色", colour(m_selection));
    line("スクロール位置", pair(m_verticalPosition, m_horizontalPosition));
    line("スクロールバー表示", pair(m_verticalShown ? 1 : 0, m_horizontalShown ? 1 : 0));
    line("ＣＧ名", quoted(m_cgName));
    line("文字間隔", number(m_characterSpacing));
    line("行間隔", number(m_lineSpacing));
    line("パディング",
         common::FormatString("[%d, %d, %d, %d]", m_padding[0], m_padding[1], m_padding[2], m_padding[3]));
    return true;
}

bool CGUIMultiTextBoxModel::ReadEX(const common::CEXTreeReader& reader) {
    const auto key = [](const char* utf8) { return common::Cp932(utf8); };
    const auto array = [&](const char* utf8) { return common::CEXArrayReader(reader.GetArray(key(utf8))); };
    const auto colour = [&](const char* utf8, int32_t fallback) {
        const auto a = array(utf8);
        return SEntryColour{a.GetInt(0, fallback), a.GetInt(1, fallback), a.GetInt(2, fallback)};
    };
    const auto size = array("サイズ");
    m_width = size.GetInt(0, 256);
    m_height = size.GetInt(1, 256);
    const SEntryColour font = colour("フォント色", 0), edge = colour("フォント縁取り色", 0);
    m_textProperty.ConstructFromValues(reader.GetInt(key("フォントタイプ"), 0),
                                       reader.GetInt(key("フォントサイズ"), 16), font[0], font[1], font[2],
                                       reader.GetFloat(key("フォント太さ"), 0.0f),
                                       reader.GetFloat(key("フォント縁取り"), 0.0f), edge[0], edge[1], edge[2]);
    m_readOnly = reader.GetInt(key("読み取り専用"), 0) == 1;
    m_text = reader.GetString(key("テキスト"), std::string());
    m_maxCharacters = reader.GetInt(key("最大文字数"), 2000);
    m_background = colour("背景色", 255);
    m_readOnlyBackground = colour("読み取り専用背景色", 150);
    m_frame = colour("枠色", 100);
    m_selection = colour("選択色", 200);
    const auto position = array("スクロール位置");
    m_verticalPosition = position.GetInt(0, 0);
    m_horizontalPosition = position.GetInt(1, 0);
    const auto shown = array("スクロールバー表示");
    m_verticalShown = shown.GetInt(0, 1) == 1;
    m_horizontalShown = shown.GetInt(1, 1) == 1;
    SetCGName(reader.GetString(key("ＣＧ名"), std::string()));
    m_characterSpacing = reader.GetInt(key("文字間隔"), 0);
    m_lineSpacing = reader.GetInt(key("行間隔"), 0);
    const auto padding = array("パディング");
    for (int32_t i = 0; i < 4; ++i) m_padding[static_cast<size_t>(i)] = padding.GetInt(i, 3);
    m_changed = true;
    return true;
}

}  // namespace partsengine

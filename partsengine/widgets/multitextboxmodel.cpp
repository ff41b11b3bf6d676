/*
 * Keeps the settings of a multi-line text box and turns them into two stored forms, a binary
 * record and readable activity lines. The setters go through Assign, so a repeated value causes no
 * rebuild. Each form has a writing and a reading method, and both handle the fields of the base
 * class before the ones declared here. The record is read back by position, the activity lines by
 * key. The three CG names derived from the base name are in neither form, because SetCGName makes
 * them again on reading.
 */
#include "partsengine/widgets/multitextboxmodel.h"

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "partsengine/gui/partstypes.h"
#include "partsengine/sprites/text/textdecoration.h"
#include "partsengine/widgets/modelfield.h"
#include "partsengine/widgets/sjistext.h"

namespace partsengine {

CGUIMultiTextBoxModel::CGUIMultiTextBoxModel() : CTextEntryModel(256, 256, 16) {}

void CGUIMultiTextBoxModel::SetVerticalBarShown(bool shown) { Assign(m_verticalShown, shown, m_changed); }
void CGUIMultiTextBoxModel::SetHorizontalBarShown(bool shown) { Assign(m_horizontalShown, shown, m_changed); }

// The derived names are rebuilt even when the name is the same, so they cannot drift from
// m_cgName. Only the base name decides whether the changed flag is raised.
void CGUIMultiTextBoxModel::SetCGName(const std::string& name) {
    Assign(m_cgName, name, m_changed);
    m_horizontalBarCG = name.empty() ? std::string() : name + common::Cp932("／横スクロール");
    m_verticalBarCG = name.empty() ? std::string() : name + common::Cp932("／縦スクロール");
    m_backgroundCG = name.empty() ? std::string() : name + common::Cp932("／背景");
}

void CGUIMultiTextBoxModel::SetCharacterSpacing(int32_t spacing) { Assign(m_characterSpacing, spacing, m_changed); }
void CGUIMultiTextBoxModel::SetLineSpacing(int32_t spacing) { Assign(m_lineSpacing, spacing, m_changed); }
void CGUIMultiTextBoxModel::SetPadding(const SEntryPadding& padding) { Assign(m_padding, padding, m_changed); }

// The fields below are written without names, so their order and widths are the format: LoadImage
// has to read them in exactly this sequence, vertical before horizontal.
bool CGUIMultiTextBoxModel::SaveImage(fileimage::CFileImageMaker& out) const {
    SaveCommon(out);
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

// Values go straight into the members, so a record that ends early leaves the fields before the
// gap already replaced.
bool CGUIMultiTextBoxModel::LoadImage(fileimage::CFileImageAnalyser& in) {
    uint8_t vertical = 0, horizontal = 0;
    if (!LoadCommon(in, false)) return false;
    std::string name;
    if (!in.ReadInt32(m_verticalPosition) || !in.ReadInt32(m_horizontalPosition) || !in.ReadByte(vertical) ||
        !in.ReadByte(horizontal) || !in.ReadString(name))
        return false;
    // Only a stored 1 means shown; 0, 2 or 255 all read as hidden.
    m_verticalShown = vertical == 1;
    m_horizontalShown = horizontal == 1;
    SetCGName(name);
    if (!in.ReadInt32(m_characterSpacing) || !in.ReadInt32(m_lineSpacing)) return false;
    for (int32_t& v : m_padding)
        if (!in.ReadInt32(v)) return false;
    return true;
}

bool CGUIMultiTextBoxModel::WriteText(const std::string& prefix, std::string& output) const {
    CTextLineWriter writer(prefix, output);
    WriteCommonText(writer);
    const auto line = [&writer](const char* key, const std::string& value) {
        writer.WriteLine(common::Cp932(key) + " = " + value);
    };
    const auto number = [](int32_t v) { return common::FormatString("%d", v); };
    const auto pair = [](int32_t a, int32_t b) { return common::FormatString("[%d, %d]", a, b); };
    const auto quoted = [](const std::string& v) { return "\"" + EscapeTextValue(v) + "\""; };
    line("スクロール位置", pair(m_verticalPosition, m_horizontalPosition));
    line("スクロールバー表示", pair(m_verticalShown ? 1 : 0, m_horizontalShown ? 1 : 0));
    line("ＣＧ名", quoted(m_cgName));
    line("文字間隔", number(m_characterSpacing));
    line("行間隔", number(m_lineSpacing));
    line("パディング",
         common::FormatString("[%d, %d, %d, %d]", m_padding[0], m_padding[1], m_padding[2], m_padding[3]));
    return true;
}

// The fallback for each key equals what a new model starts with: positions and spacings 0, both
// bars shown, padding 3 on each side.
bool CGUIMultiTextBoxModel::ReadEX(const common::CEXTreeReader& reader) {
    ReadCommonEX(reader, 256, 256, 16, false);
    const auto key = [](const char* utf8) { return common::Cp932(utf8); };
    const auto array = [&](const char* utf8) { return common::CEXArrayReader(reader.GetArray(key(utf8))); };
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
    // The fields above were assigned directly, past Assign, so the flag is raised by hand to make
    // the view rebuild.
    m_changed = true;
    return true;
}

}  // namespace partsengine

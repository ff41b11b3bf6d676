/*
 * Adds a CG name, a character spacing and an input method flag to the shared text entry, with each
 * form of storage letting the base handle its fields first and these three after.
 */
#include "partsengine/widgets/textboxmodel.h"

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "partsengine/gui/partstypes.h"
#include "partsengine/sprites/text/textdecoration.h"
#include "partsengine/widgets/modelfield.h"
#include "partsengine/widgets/sjistext.h"

namespace partsengine {

CGUITextBoxModel::CGUITextBoxModel() : CTextEntryModel(200, 30, 24) {}

void CGUITextBoxModel::SetCGName(const std::string& name) { Assign(m_cgName, name, m_changed); }
void CGUITextBoxModel::SetCharacterSpacing(int32_t spacing) { Assign(m_characterSpacing, spacing, m_changed); }

// LoadImage reads in this same order, so a field added or moved here has to change there too.
bool CGUITextBoxModel::SaveImage(fileimage::CFileImageMaker& out) const {
    SaveCommon(out);
    out.WriteString(m_cgName);
    out.WriteInt32(m_characterSpacing);
    out.WriteByte(m_inputState ? 1 : 0);
    return true;
}

bool CGUITextBoxModel::LoadImage(fileimage::CFileImageAnalyser& in) {
    uint8_t inputState = 0;
    if (!LoadCommon(in, true)) return false;
    if (!in.ReadString(m_cgName) || !in.ReadInt32(m_characterSpacing) || !in.ReadByte(inputState)) return false;
    // Only a stored 1 means on; other byte values load as off.
    m_inputState = inputState == 1;
    return true;
}

bool CGUITextBoxModel::WriteText(const std::string& prefix, std::string& output) const {
    CTextLineWriter writer(prefix, output);
    WriteCommonText(writer);
    const auto line = [&writer](const char* key, const std::string& value) {
        writer.WriteLine(common::Cp932(key) + " = " + value);
    };
    // The name stands between quotes, so it is escaped first.
    line("ＣＧ名", "\"" + EscapeTextValue(m_cgName) + "\"");
    line("文字間隔", common::FormatString("%d", m_characterSpacing));
    line("入力状態", common::FormatString("%d", m_inputState ? 1 : 0));
    return true;
}

bool CGUITextBoxModel::ReadEX(const common::CEXTreeReader& reader) {
    // The font size defaults to the height less 6.
    ReadCommonEX(reader, 200, 30, -1, true);
    const auto key = [](const char* utf8) { return common::Cp932(utf8); };
    m_cgName = reader.GetString(key("ＣＧ名"), std::string());
    m_characterSpacing = reader.GetInt(key("文字間隔"), 0);
    // A missing key gives on, the same default as a new model has.
    m_inputState = reader.GetInt(key("入力状態"), 1) == 1;
    // Set whatever the values were, so that the next view update rebuilds the look.
    m_changed = true;
    return true;
}

}  // namespace partsengine

/*
 * Holds the settings and value of a spin box, keeps the value within its limits, and stores
 * everything in a binary image or as text. Setters raise m_layoutNeeded when something changes,
 * and both ways of loading raise it as well. The binary form is read back strictly in the order it
 * was written, while the text form is looked up by key with a default for each entry. Both loaders
 * clamp the value only once the limits are known.
 */
#include "partsengine/widgets/spinboxmodel.h"

#include <algorithm>
#include <cfloat>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "partsengine/gui/partstypes.h"
#include "partsengine/sprites/text/textdecoration.h"
#include "partsengine/widgets/modelfield.h"

namespace partsengine {

// The minimum wins when the limits cross: with a minimum of 10 and a maximum of 3, both 5 and 20
// become 10. A value that is not a number also ends as the minimum.
float ClampSpinValue(float value, float minimum, float maximum) {
    if (value < minimum) return minimum;
    return std::max(minimum, std::min(value, maximum));
}

// Starts practically without limits. The lower one is -FLT_MAX because FLT_MIN is the smallest
// positive normal number, not the lowest.
CGUISpinBoxModel::CGUISpinBoxModel() : m_maximum(FLT_MAX), m_minimum(-FLT_MAX) {
    m_textProperty.ConstructFromValues(0, 16, 0, 0, 0, 0.0f, 0.0f, 0, 0, 0);
}

void CGUISpinBoxModel::SetSize(int32_t width, int32_t height) {
    Assign(m_width, width, m_layoutNeeded);
    Assign(m_height, height, m_layoutNeeded);
}

void CGUISpinBoxModel::SetTextProperty(const textsurface::CTextSurfaceProperty& property) {
    if (SameTextStyle(property, m_textProperty)) return;
    m_textProperty = property;
    m_layoutNeeded = true;
}

void CGUISpinBoxModel::SetReadOnly(bool readOnly) { Assign(m_readOnly, readOnly, m_layoutNeeded); }

// The comparison uses the value as passed, before clamping. With a maximum of 100, asking for 150
// stores 100, and asking for 150 again requests another layout.
void CGUISpinBoxModel::SetValue(float value) {
    if (value == m_value) return;
    m_value = ClampSpinValue(value, m_minimum, m_maximum);
    m_layoutNeeded = true;
}

void CGUISpinBoxModel::SetDefaultValue(float value) { Assign(m_defaultValue, value, m_layoutNeeded); }

// A new limit takes effect on the value at once, and the old value is not remembered: 80 becomes
// 50 under a maximum of 50 and stays 50 when the maximum goes back to 100.
void CGUISpinBoxModel::SetMaximum(float maximum) {
    if (maximum == m_maximum) return;
    m_maximum = maximum;
    m_value = ClampSpinValue(m_value, m_minimum, m_maximum);
    m_layoutNeeded = true;
}

void CGUISpinBoxModel::SetMinimum(float minimum) {
    if (minimum == m_minimum) return;
    m_minimum = minimum;
    m_value = ClampSpinValue(m_value, m_minimum, m_maximum);
    m_layoutNeeded = true;
}

void CGUISpinBoxModel::SetIncrement(float increment) { Assign(m_increment, increment, m_layoutNeeded); }
void CGUISpinBoxModel::SetDecimalDigits(int32_t digits) { Assign(m_decimalDigits, digits, m_layoutNeeded); }
void CGUISpinBoxModel::SetBackgroundColour(const SEntryColour& colour) { Assign(m_background, colour, m_layoutNeeded); }
void CGUISpinBoxModel::SetReadOnlyBackgroundColour(const SEntryColour& colour) {
    Assign(m_readOnlyBackground, colour, m_layoutNeeded);
}
void CGUISpinBoxModel::SetFrameColour(const SEntryColour& colour) { Assign(m_frame, colour, m_layoutNeeded); }
void CGUISpinBoxModel::SetSelectionColour(const SEntryColour& colour) { Assign(m_selection, colour, m_layoutNeeded); }
void CGUISpinBoxModel::SetCGName(const std::string& name) { Assign(m_cgName, name, m_layoutNeeded); }
void CGUISpinBoxModel::SetCharacterSpacing(int32_t spacing) { Assign(m_characterSpacing, spacing, m_layoutNeeded); }

// With no base name the result is empty as well, so the suffix is never taken for a CG name by
// itself. The two button names below follow the same rule.
std::string CGUISpinBoxModel::GetBackgroundCGName() const {
    return m_cgName.empty() ? std::string() : m_cgName + common::Cp932("／背景");
}
std::string CGUISpinBoxModel::GetUpButtonCGName() const {
    return m_cgName.empty() ? std::string() : m_cgName + common::Cp932("／上ボタン");
}
std::string CGUISpinBoxModel::GetDownButtonCGName() const {
    return m_cgName.empty() ? std::string() : m_cgName + common::Cp932("／下ボタン");
}

// Only the text is rounded; m_value keeps its precision. With 2 digits, 1.5 is shown as 1.50.
std::string CGUISpinBoxModel::FormatValue() const {
    return common::FormatString("%.*f", m_decimalDigits, static_cast<double>(m_value));
}

// The order and width of these writes are the format. LoadImage reads the same sequence, so a
// field added, removed or moved here has to change there too.
bool CGUISpinBoxModel::SaveImage(fileimage::CFileImageMaker& out) const {
    out.WriteInt32(m_width);
    out.WriteInt32(m_height);
    WriteTextStyle(out, m_textProperty);
    out.WriteByte(m_readOnly ? 1 : 0);
    for (float v : {m_value, m_defaultValue, m_maximum, m_minimum, m_increment}) out.WriteFloat(v);
    out.WriteInt32(m_decimalDigits);
    for (const SEntryColour* c : {&m_background, &m_readOnlyBackground, &m_frame, &m_selection})
        for (int32_t v : *c) out.WriteInt32(v);
    out.WriteString(m_cgName);
    out.WriteInt32(m_characterSpacing);
    return true;
}

bool CGUISpinBoxModel::LoadImage(fileimage::CFileImageAnalyser& in) {
    // Raised before reading, because a load that fails midway returns false but keeps the fields
    // already read.
    m_layoutNeeded = true;
    uint8_t readOnly = 0;
    if (!in.ReadInt32(m_width) || !in.ReadInt32(m_height) || !ReadTextStyle(in, m_textProperty) ||
        !in.ReadByte(readOnly))
        return false;
    // Only a stored 1 means read-only; any other byte gives false.
    m_readOnly = readOnly == 1;
    for (float* v : {&m_value, &m_defaultValue, &m_maximum, &m_minimum, &m_increment})
        if (!in.ReadFloat(*v)) return false;
    // The value comes before its limits in the stream, so it can be clamped only after the whole
    // group has been read.
    m_value = ClampSpinValue(m_value, m_minimum, m_maximum);
    if (!in.ReadInt32(m_decimalDigits)) return false;
    for (SEntryColour* c : {&m_background, &m_readOnlyBackground, &m_frame, &m_selection})
        for (int32_t& v : *c)
            if (!in.ReadInt32(v)) return false;
    return in.ReadString(m_cgName) && in.ReadInt32(m_characterSpacing);
}

// Writes one "key = value" line per setting under the keys that ReadEX looks up, so a key has to
// be changed in both places.
bool CGUISpinBoxModel::WriteText(const std::string& prefix, std::string& output) const {
    CTextLineWriter writer(prefix, output);
    const auto line = [&writer](const char* key, const std::string& value) {
        writer.WriteLine(common::Cp932(key) + " = " + value);
    };
    const auto number = [](int32_t v) { return common::FormatString("%d", v); };
    // Six decimals are written, so the text form can lose precision that SaveImage keeps:
    // 0.1234567 becomes 0.123457. An untouched limit of FLT_MAX is written out as 39 digits before
    // the point.
    const auto real = [](float v) { return common::FormatString("%f", static_cast<double>(v)); };
    const auto rgb = [](int32_t r, int32_t g, int32_t b) { return common::FormatString("[%d, %d, %d]", r, g, b); };
    const auto colour = [&rgb](const SEntryColour& c) { return rgb(c[0], c[1], c[2]); };
    const textsurface::CTextSurfaceProperty& p = m_textProperty;
    line("サイズ", common::FormatString("[%d, %d]", m_width, m_height));
    line("フォントタイプ", number(p.fontType));
    line("フォントサイズ", number(p.size));
    line("フォント色", rgb(p.colour.r, p.colour.g, p.colour.b));
    line("フォント太さ", real(p.weight));
    line("フォント縁取り", real(p.edge));
    line("フォント縁取り色", rgb(p.edgeColour.r, p.edgeColour.g, p.edgeColour.b));
    line("読み取り専用", number(m_readOnly ? 1 : 0));
    line("値", real(m_value));
    line("デフォルト値", real(m_defaultValue));
    line("最大値", real(m_maximum));
    line("最小値", real(m_minimum));
    line("増分値", real(m_increment));
    line("小数点以下の表示桁数", number(m_decimalDigits));
    line("背景色", colour(m_background));
    line("読み取り専用背景色", colour(m_readOnlyBackground));
    line("枠色", colour(m_frame));
    line("選択色", colour(m_selection));
    line("ＣＧ名", "\"" + EscapeTextValue(m_cgName) + "\"");
    line("文字間隔", number(m_characterSpacing));
    return true;
}

// Settings that are absent take the defaults given here, not the values the model had before, so
// reading starts afresh each time.
bool CGUISpinBoxModel::ReadEX(const common::CEXTreeReader& reader) {
    const auto key = [](const char* utf8) { return common::Cp932(utf8); };
    const auto array = [&](const char* utf8) { return common::CEXArrayReader(reader.GetArray(key(utf8))); };
    // The fallback stands in for each component separately, so a colour that is missing altogether
    // becomes a grey of that level, such as white for 255.
    const auto colour = [&](const char* utf8, int32_t fallback) {
        const auto a = array(utf8);
        return SEntryColour{a.GetInt(0, fallback), a.GetInt(1, fallback), a.GetInt(2, fallback)};
    };
    const auto size = array("サイズ");
    m_width = size.GetInt(0, 200);
    m_height = size.GetInt(1, 30);
    const SEntryColour font = colour("フォント色", 0), edge = colour("フォント縁取り色", 0);
    m_textProperty.ConstructFromValues(reader.GetInt(key("フォントタイプ"), 0),
                                       reader.GetInt(key("フォントサイズ"), 16), font[0], font[1], font[2],
                                       reader.GetFloat(key("フォント太さ"), 0.0f),
                                       reader.GetFloat(key("フォント縁取り"), 0.0f), edge[0], edge[1], edge[2]);
    m_readOnly = reader.GetInt(key("読み取り専用"), 0) == 1;
    m_value = reader.GetFloat(key("値"), 0.0f);
    m_defaultValue = reader.GetFloat(key("デフォルト値"), 0.0f);
    m_maximum = reader.GetFloat(key("最大値"), FLT_MAX);
    m_minimum = reader.GetFloat(key("最小値"), -FLT_MAX);
    m_increment = reader.GetFloat(key("増分値"), 1.0f);
    // Clamped after both limits are read; earlier it would be measured against the limits of the
    // previous contents.
    m_value = ClampSpinValue(m_value, m_minimum, m_maximum);
    m_decimalDigits = reader.GetInt(key("小数点以下の表示桁数"), 0);
    m_background = colour("背景色", 255);
    m_readOnlyBackground = colour("読み取り専用背景色", 150);
    m_frame = colour("枠色", 100);
    m_selection = colour("選択色", 200);
    m_cgName = reader.GetString(key("ＣＧ名"), std::string());
    m_characterSpacing = reader.GetInt(key("文字間隔"), 0);
    m_layoutNeeded = true;
    return true;
}

}  // namespace partsengine

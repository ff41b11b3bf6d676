/*
 * Keeps the state shared by the text entries and carries it through three forms: a binary record,
 * activity text lines and an EX tree. SaveCommon and LoadCommon must name the same fields in the
 * same order, since the record holds no keys, while WriteCommonText and ReadCommonEX are tied by
 * their key strings instead. Setters raise the changed flag on a difference, loading and reading
 * raise it regardless, and only SetChanged can lower it.
 */
#include "partsengine/widgets/textentrymodel.h"

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "partsengine/gui/partstypes.h"
#include "partsengine/sprites/text/textdecoration.h"
#include "partsengine/widgets/modelfield.h"
#include "partsengine/widgets/sjistext.h"

namespace partsengine {

CTextEntryModel::CTextEntryModel(int32_t width, int32_t height, int32_t fontSize) : m_width(width), m_height(height) {
    m_textProperty.ConstructFromValues(0, fontSize, 0, 0, 0, 0.0f, 0.0f, 0, 0, 0);
}

void CTextEntryModel::SetSize(int32_t width, int32_t height) {
    Assign(m_width, width, m_changed);
    Assign(m_height, height, m_changed);
}

void CTextEntryModel::SetTextProperty(const textsurface::CTextSurfaceProperty& property) {
    // A property that SameTextStyle finds equal is not stored at all, so a field added to the
    // style has to be compared there too or setting it alone has no effect.
    if (SameTextStyle(property, m_textProperty)) return;
    m_textProperty = property;
    m_changed = true;
}

void CTextEntryModel::SetReadOnly(bool readOnly) { Assign(m_readOnly, readOnly, m_changed); }

void CTextEntryModel::SetText(const std::string& text) {
    Assign(m_text, text, m_changed);
    // An over-long text notes a change even when its cut form is what was stored.
    TruncateSJISText(m_text, m_maxCharacters);
}

void CTextEntryModel::SetMaxCharacters(int32_t count) {
    Assign(m_maxCharacters, count, m_changed);
    // The text can shrink even when the count stays the same, because a load with cutText false
    // may have left it longer than the maximum. Cutting only ever shortens, so comparing byte
    // sizes is enough to notice it.
    const size_t before = m_text.size();
    TruncateSJISText(m_text, m_maxCharacters);
    if (m_text.size() != before) m_changed = true;
}

void CTextEntryModel::SetBackgroundColour(const SEntryColour& colour) { Assign(m_background, colour, m_changed); }
void CTextEntryModel::SetReadOnlyBackgroundColour(const SEntryColour& colour) {
    Assign(m_readOnlyBackground, colour, m_changed);
}
void CTextEntryModel::SetFrameColour(const SEntryColour& colour) { Assign(m_frame, colour, m_changed); }
void CTextEntryModel::SetSelectionColour(const SEntryColour& colour) { Assign(m_selection, colour, m_changed); }

void CTextEntryModel::SaveCommon(fileimage::CFileImageMaker& out) const {
    out.WriteInt32(m_width);
    out.WriteInt32(m_height);
    WriteTextStyle(out, m_textProperty);
    out.WriteByte(m_readOnly ? 1 : 0);
    out.WriteString(m_text);
    out.WriteInt32(m_maxCharacters);
    // Twelve integers, three for each colour; LoadCommon walks the same list in the same order.
    for (const SEntryColour* c : {&m_background, &m_readOnlyBackground, &m_frame, &m_selection})
        for (int32_t v : *c) out.WriteInt32(v);
}

// The flag is raised before the first read, so a failed load counts as a change too. Fields read
// before the failure keep their new values; nothing is rolled back.
bool CTextEntryModel::LoadCommon(fileimage::CFileImageAnalyser& in, bool cutText) {
    m_changed = true;
    uint8_t readOnly = 0;
    if (!in.ReadInt32(m_width) || !in.ReadInt32(m_height) || !ReadTextStyle(in, m_textProperty) ||
        !in.ReadByte(readOnly))
        return false;
    m_readOnly = readOnly == 1;
    if (!in.ReadString(m_text) || !in.ReadInt32(m_maxCharacters)) return false;
    // The cut has to wait until here because the record stores the text ahead of its maximum.
    if (cutText) TruncateSJISText(m_text, m_maxCharacters);
    for (SEntryColour* c : {&m_background, &m_readOnlyBackground, &m_frame, &m_selection})
        for (int32_t& v : *c)
            if (!in.ReadInt32(v)) return false;
    return true;
}

void CTextEntryModel::WriteCommonText(CTextLineWriter& writer) const {
    // Only the key is converted to cp932. The value is appended as it stands, the stored text
    // being cp932 already.
    const auto line = [&writer](const char* key, const std::string& value) {
        writer.WriteLine(common::Cp932(key) + " = " + value);
    };
    const auto number = [](int32_t v) { return common::FormatString("%d", v); };
    const auto rgb = [](int32_t r, int32_t g, int32_t b) { return common::FormatString("[%d, %d, %d]", r, g, b); };
    const auto colour = [&rgb](const SEntryColour& c) { return rgb(c[0], c[1], c[2]); };
    const textsurface::CTextSurfaceProperty& p = m_textProperty;
    line("サイズ", common::FormatString("[%d, %d]", m_width, m_height));
    line("フォントタイプ", number(p.fontType));
    line("フォントサイズ", number(p.size));
    line("フォント色", rgb(p.colour.r, p.colour.g, p.colour.b));
    line("フォント太さ", common::FormatString("%f", p.weight));
    line("フォント縁取り", common::FormatString("%f", p.edge));
    line("フォント縁取り色", rgb(p.edgeColour.r, p.edgeColour.g, p.edgeColour.b));
    line("読み取り専用", number(m_readOnly ? 1 : 0));
    line("テキスト", "\"" + EscapeTextValue(m_text) + "\"");
    line("最大文字数", number(m_maxCharacters));
    line("背景色", colour(m_background));
    line("読み取り専用背景色", colour(m_readOnlyBackground));
    line("枠色", colour(m_frame));
    line("選択色", colour(m_selection));
}

// Unlike LoadCommon this cannot fail: a missing key takes its default, and the size, colours and
// font fall back separately. The caller supplies the defaults that differ between kinds.
void CTextEntryModel::ReadCommonEX(const common::CEXTreeReader& reader, int32_t width, int32_t height, int32_t fontSize,
                                   bool cutText) {
    const auto key = [](const char* utf8) { return common::Cp932(utf8); };
    const auto array = [&](const char* utf8) { return common::CEXArrayReader(reader.GetArray(key(utf8))); };
    const auto colour = [&](const char* utf8, int32_t fallback) {
        const auto a = array(utf8);
        return SEntryColour{a.GetInt(0, fallback), a.GetInt(1, fallback), a.GetInt(2, fallback)};
    };
    const auto size = array("サイズ");
    m_width = size.GetInt(0, width);
    m_height = size.GetInt(1, height);
    const SEntryColour font = colour("フォント色", 0), edge = colour("フォント縁取り色", 0);
    // The height must be read before this, as the fallback font size may come from it: with
    // fontSize -1 and a height of 30, a missing size key gives 24. A size key that is present wins
    // either way.
    m_textProperty.ConstructFromValues(reader.GetInt(key("フォントタイプ"), 0),
                                       reader.GetInt(key("フォントサイズ"), fontSize < 0 ? m_height - 6 : fontSize),
                                       font[0], font[1], font[2], reader.GetFloat(key("フォント太さ"), 0.0f),
                                       reader.GetFloat(key("フォント縁取り"), 0.0f), edge[0], edge[1], edge[2]);
    m_readOnly = reader.GetInt(key("読み取り専用"), 0) == 1;
    m_text = reader.GetString(key("テキスト"), std::string());
    m_maxCharacters = reader.GetInt(key("最大文字数"), 2000);
    if (cutText) TruncateSJISText(m_text, m_maxCharacters);
    // These four fallbacks, like the 2000 above, repeat the member initialisers in the class, so a
    // tree without the keys gives the look of a new model. Change both together.
    m_background = colour("背景色", 255);
    m_readOnlyBackground = colour("読み取り専用背景色", 150);
    m_frame = colour("枠色", 100);
    m_selection = colour("選択色", 200);
    m_changed = true;
}

}  // namespace partsengine

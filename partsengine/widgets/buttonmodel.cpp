/*
 * Measures and places a block of button text, and holds a button's settings in a model that can be
 * stored in three forms. The setters keep m_changed up to date, and the two name setters also
 * derive one name per look. SaveImage and LoadImage share a fixed binary field order, while
 * WriteText and ReadEX share keys, so a new field has to go into all four. The loaders assign most
 * members directly but pass names through their setters, so that the derived names follow.
 */
#include "partsengine/widgets/buttonmodel.h"

#include <algorithm>

#include "cg/textsurface/textsurfacemanager.h"
#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "partsengine/gui/partstypes.h"
#include "partsengine/sprites/text/textdecoration.h"
#include "partsengine/widgets/modelfield.h"

namespace partsengine {

namespace {

// First bytes of two-byte CP932 characters. The gap from 0xA0 to 0xDF matters: half-width katakana
// lie there and take a single byte.
bool ButtonIsLeadByte(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xEF); }

// The suffix order is the look index: normal, on, down, disabled. "btn" gives "btn／通常" for look 0.
// An empty name gives four empty names, so that no bare suffix is taken for a name.
void StateNames(const std::string& name, std::array<std::string, kLookCount>& out) {
    static const char* const kSuffixes[kLookCount] = {"／通常", "／オン", "／ダウン", "／無効"};
    for (int32_t i = 0; i < kLookCount; ++i) out[i] = name.empty() ? std::string() : name + common::Cp932(kSuffixes[i]);
}

}  // namespace

// Walks the bytes once, measuring each character by itself and adding up line widths; the widest
// line gives the width. Empty text is 0 by 0, without even one line height.
void MeasureTextBlock(const std::string& text, const textsurface::CTextSurfaceProperty& property,
                      int32_t characterSpacing, int32_t lineSpacing, int32_t* width, int32_t* height) {
    if (text.empty()) {
        *width = 0;
        *height = 0;
        return;
    }
    // Wide arithmetic: a record's size, a script's spacing or a long text must not overflow.
    const int64_t size = property.size;
    // A stroke counts at most as thick as the font size, which bounds the line height even for an
    // absurd weight in a record.
    const auto thickness = [size](float weight) { return std::min<int64_t>(textsurface::CeilPixels(weight), size); };
    // The size is rounded up to even, then the thicker of weight and edge is added on both sides:
    // size 15 with thicknesses of 1 and 2 pixels gives 16 + 4 = 20.
    const int64_t lineHeight =
        size + (size % 2 != 0 ? 1 : 0) + 2 * std::max(thickness(property.weight), thickness(property.edge));
    int64_t h = lineHeight, w = 0, line = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<uint8_t>(text[i]);
        if (c == '\n') {
            h += static_cast<int64_t>(lineSpacing) + lineHeight;
            w = std::max(w, line);
            line = 0;
            continue;
        }
        size_t length = 1;
        // A lead byte at the very end has no partner and is measured alone, which keeps the index
        // within the text.
        if (ButtonIsLeadByte(c) && i + 1 < text.size()) length = 2;
        int32_t glyph = 0;
        // A character that cannot be measured counts as width 0 but still gets its spacing.
        if (!textsurface::MeasureTextWidth(property, text.substr(i, length), &glyph)) glyph = 0;
        line += static_cast<int64_t>(glyph) + characterSpacing;
        i += length - 1;
    }
    // Each character added its spacing, the last one included, so one is taken off: three glyphs
    // of 10 with spacing 2 sum to 36 and measure 34. The max also brings in the last line, which
    // no line feed closed.
    w = std::max(w, line) - characterSpacing;
    h -= lineSpacing;
    const auto clamp = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    *width = clamp(w);
    *height = clamp(h);
}

// Gives the top left corner of the text inside a w by h button. Positions 1 to 9 keep a margin of
// 3 pixels at the edges; anything else puts the text at 0, 0 without a margin.
void TextBlockOrigin(const std::string& text, const textsurface::CTextSurfaceProperty& property,
                     int32_t characterSpacing, int32_t lineSpacing, int32_t position, int32_t w, int32_t h, int32_t* x,
                     int32_t* y) {
    if (position < 1 || position > 9) {
        *x = 0;
        *y = 0;
        return;
    }
    int32_t tw = 0, th = 0;
    MeasureTextBlock(text, property, characterSpacing, lineSpacing, &tw, &th);
    // Position 8 gives column 7 % 3 = 1 and row 7 / 3 = 2, the centre of the bottom row.
    const int32_t column = (position - 1) % 3, row = (position - 1) / 3;
    // Wide arithmetic: sizes and measures from records or scripts may be anything.
    const int64_t xs[] = {3, (int64_t{w} - tw - 6) / 2 + 3, int64_t{w} - tw - 3};
    // With h = 40 and a text height of 20 the three rows start at 3, 10 and 17. Text larger than
    // the button gives negative values for the middle and the far edge, so it sticks out there.
    const int64_t ys[] = {3, (int64_t{h} - th - 6) / 2 + 3, int64_t{h} - th - 3};
    const auto clamp = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    *x = clamp(xs[column]);
    *y = clamp(ys[row]);
}

CGUIButtonModel::CGUIButtonModel() {
    m_property.colour = {0, 0, 0, 255};
    m_property.edgeColour = {0, 0, 0, 255};
}

void CGUIButtonModel::SetSize(int32_t w, int32_t h) {
    Assign(m_width, w, m_changed);
    Assign(m_height, h, m_changed);
}
void CGUIButtonModel::SetEnabled(bool value) { Assign(m_enabled, value, m_changed); }
void CGUIButtonModel::SetColour(int32_t r, int32_t g, int32_t b) {
    Assign(m_r, r, m_changed);
    Assign(m_g, g, m_changed);
    Assign(m_b, b, m_changed);
}
void CGUIButtonModel::SetTextPosition(uint8_t value) { Assign(m_textPosition, value, m_changed); }
void CGUIButtonModel::SetCharacterSpacing(int32_t value) { Assign(m_characterSpacing, value, m_changed); }
void CGUIButtonModel::SetLineSpacing(int32_t value) { Assign(m_lineSpacing, value, m_changed); }

// An equal style returns before m_changed is touched, so setting the same style again causes no
// refresh.
void CGUIButtonModel::SetTextProperty(const textsurface::CTextSurfaceProperty& p) {
    if (SameTextStyle(p, m_property)) return;
    m_property = p;
    m_changed = true;
}

// The names for each look are stored, not worked out on use. Assigning m_cgName directly would
// leave them stale, so the loaders come through here too.
void CGUIButtonModel::SetCGName(const std::string& name) {
    if (name == m_cgName) return;
    m_cgName = name;
    StateNames(name, m_stateCG);
    m_changed = true;
}

void CGUIButtonModel::SetFlatName(const std::string& name) {
    if (name == m_flatName) return;
    m_flatName = name;
    StateNames(name, m_stateFlat);
    m_changed = true;
}

void CGUIButtonModel::SetText(const std::string& text) { Assign(m_text, text, m_changed); }

// A look outside the range is ignored. Otherwise the model counts as changed even when the same
// provider is set again.
void CGUIButtonModel::SetLookProvider(int32_t look, IAddConstructionPartsProcess* provider) {
    if (look < 0 || look >= kLookCount) return;
    m_providers[look] = provider;
    m_changed = true;
}

// The names for each look and the providers are not written: LoadImage derives the names again,
// and providers have to be set anew by the caller.
bool CGUIButtonModel::SaveImage(fileimage::CFileImageMaker& out) const {
    out.WriteInt32(m_width);
    out.WriteInt32(m_height);
    out.WriteByte(m_enabled ? 1 : 0);
    out.WriteInt32(m_r);
    out.WriteInt32(m_g);
    out.WriteInt32(m_b);
    WriteTextStyle(out, m_property);
    out.WriteString(m_cgName);
    out.WriteString(m_flatName);
    out.WriteString(m_text);
    out.WriteByte(m_textPosition);
    out.WriteInt32(m_characterSpacing);
    out.WriteInt32(m_lineSpacing);
    return true;
}

// Stops at the first failed read and returns false, with the fields read up to then already
// replaced.
bool CGUIButtonModel::LoadImage(int32_t dataVersion, fileimage::CFileImageAnalyser& in) {
    uint8_t enabled = 0;
    if (!in.ReadInt32(m_width) || !in.ReadInt32(m_height) || !in.ReadByte(enabled)) return false;
    // Only 1 means enabled; any other byte loads as disabled.
    m_enabled = enabled == 1;
    if (!in.ReadInt32(m_r) || !in.ReadInt32(m_g) || !in.ReadInt32(m_b)) return false;
    int32_t type = 0, size = 0, colour[3] = {}, edgeColour[3] = {};
    float weight = 0, edge = 0;
    // Each value lands in the property as soon as it is read, so a cut record keeps what came.
    const auto store = [&] {
        m_property.ConstructFromValues(type, size, colour[2], colour[1], colour[0], weight, edge, edgeColour[2],
                                       edgeColour[1], edgeColour[0]);
    };
    // The locals start from the current style, so values the record no longer holds keep their old
    // setting when store() runs.
    type = m_property.fontType, size = m_property.size;
    // Both colour arrays follow the record's order of blue, green, red. Stored 10, 20, 30
    // therefore means red 30, green 20, blue 10, which is why store() passes index 2 first.
    colour[0] = m_property.colour.b, colour[1] = m_property.colour.g, colour[2] = m_property.colour.r;
    weight = m_property.weight, edge = m_property.edge;
    edgeColour[0] = m_property.edgeColour.b, edgeColour[1] = m_property.edgeColour.g;
    edgeColour[2] = m_property.edgeColour.r;
    bool ok = in.ReadInt32(type) && in.ReadInt32(size) && in.ReadInt32(colour[0]) && in.ReadInt32(colour[1]) &&
              in.ReadInt32(colour[2]) && in.ReadFloat(weight) && in.ReadFloat(edge) && in.ReadInt32(edgeColour[0]) &&
              in.ReadInt32(edgeColour[1]) && in.ReadInt32(edgeColour[2]);
    // Runs before `ok` is looked at; moved below the return, it would lose the values read before
    // a cut.
    store();
    if (!ok) return false;
    std::string name;
    if (!in.ReadString(name)) return false;
    SetCGName(name);
    if (!in.ReadString(name)) return false;
    SetFlatName(name);
    if (!in.ReadString(m_text)) return false;
    // From version 39 the position is one byte; before that it is a 32-bit value cut to its low
    // byte. Reading the wrong width would shift both spacings after it.
    if (dataVersion >= 39) {
        if (!in.ReadByte(m_textPosition)) return false;
    } else {
        int32_t position = 0;
        if (!in.ReadInt32(position)) return false;
        m_textPosition = static_cast<uint8_t>(position & 0xFF);
    }
    if (!in.ReadInt32(m_characterSpacing) || !in.ReadInt32(m_lineSpacing)) return false;
    m_changed = true;
    return true;
}

bool CGUIButtonModel::WriteText(const std::string& prefix, std::string& output) const {
    CTextLineWriter writer(prefix, output);
    // Only the key is converted to CP932 here; the value goes out as it is and has to be in that
    // encoding already.
    const auto line = [&writer](const char* key, const std::string& value) {
        writer.WriteLine(common::Cp932(key) + " = " + value);
    };
    // Colours are written red first here, and ReadEX reads them so, the reverse of the binary
    // record.
    const auto rgb = [](int32_t r, int32_t g, int32_t b) { return common::FormatString("[%d, %d, %d]", r, g, b); };
    const auto& p = m_property;
    line("サイズ", common::FormatString("[%d, %d]", m_width, m_height));
    line("有効", m_enabled ? "1" : "0");
    line("ボタンの色", rgb(m_r, m_g, m_b));
    line("フォントタイプ", common::FormatString("%d", p.fontType));
    line("フォントサイズ", common::FormatString("%d", p.size));
    line("フォント色", rgb(p.colour.r, p.colour.g, p.colour.b));
    line("フォント太さ", common::FormatString("%f", p.weight));
    line("フォント縁取り", common::FormatString("%f", p.edge));
    line("フォント縁取り色", rgb(p.edgeColour.r, p.edgeColour.g, p.edgeColour.b));
    line("ＣＧ名", "\"" + EscapeTextValue(m_cgName) + "\"");
    line("フラット名", "\"" + EscapeTextValue(m_flatName) + "\"");
    line("テキスト", "\"" + EscapeTextValue(m_text) + "\"");
    line("テキスト位置", common::FormatString("%d", m_textPosition));
    line("文字間隔", common::FormatString("%d", m_characterSpacing));
    line("行間隔", common::FormatString("%d", m_lineSpacing));
    return true;
}

// A missing key gives 0 or an empty string rather than the present value, so a sparse tree resets
// what it leaves out. This always returns true.
bool CGUIButtonModel::ReadEX(const common::CEXTreeReader& reader) {
    const auto key = [](const char* utf8) { return common::Cp932(utf8); };
    const auto array = [&](const char* utf8) { return common::CEXArrayReader(reader.GetArray(key(utf8))); };
    const auto integer = [&](const char* utf8) { return reader.GetInt(key(utf8), 0); };
    const auto size = array("サイズ");
    m_width = size.GetInt(0, 0);
    m_height = size.GetInt(1, 0);
    m_enabled = integer("有効") == 1;
    const auto colour = array("ボタンの色");
    m_r = colour.GetInt(0, 0), m_g = colour.GetInt(1, 0), m_b = colour.GetInt(2, 0);
    const auto text = array("フォント色");
    const auto edge = array("フォント縁取り色");
    m_property.ConstructFromValues(integer("フォントタイプ"), integer("フォントサイズ"), text.GetInt(0, 0),
                                   text.GetInt(1, 0), text.GetInt(2, 0), reader.GetFloat(key("フォント太さ"), 0.0f),
                                   reader.GetFloat(key("フォント縁取り"), 0.0f), edge.GetInt(0, 0), edge.GetInt(1, 0),
                                   edge.GetInt(2, 0));
    // Goes through the setter so that the four look names are derived again; the plain fields
    // around it need no such step.
    SetCGName(reader.GetString(key("ＣＧ名"), std::string()));
    SetFlatName(reader.GetString(key("フラット名"), std::string()));
    m_text = reader.GetString(key("テキスト"), std::string());
    m_textPosition = static_cast<uint8_t>(integer("テキスト位置") & 0xFF);
    m_characterSpacing = integer("文字間隔");
    m_lineSpacing = integer("行間隔");
    // Set by hand because the direct assignments above do not raise it.
    m_changed = true;
    return true;
}

}  // namespace partsengine

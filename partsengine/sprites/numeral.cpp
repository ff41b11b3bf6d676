/*
 * Turns an integer into a row of glyph bridges and places that row on the part. Setters that
 * affect the glyphs store their setting and call BuildDigits, which throws the old row away, takes
 * the glyph indices from MakeGlyphIndices and gives each one a new bridge filled from the current
 * glyph source. Drawing and hit testing work on the finished row: ApplyDrawState cuts and
 * positions the bridges, and HitTest runs that same layout before asking them. Save and Load share
 * one binary field order, while WriteText and LoadFromEX share text keys, so each pair has to
 * change together.
 */
#include "partsengine/sprites/numeral.h"

#include <algorithm>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/formatconstants.h"
#include "foundation/common/saturate.h"
#include "partsengine/sprites/cgsprite.h"
#include "partsengine/sprites/projection.h"
#include "partsengine/sprites/text/textdecoration.h"

namespace partsengine {

namespace {

// The height a strip glyph is cut with: the bridge cuts it to the CG.
constexpr int32_t kStripCutHeight = 65535;

// The order of both tables is the glyph numbering, with the minus sign at 10 and the comma at 11.
// The index is not checked, so it must be 0 to 11. The full-width table is converted to code page
// 932 once, on first use; the half-width one is plain ASCII and needs no conversion.
const std::string& GlyphText(int32_t index, bool fullWidth) {
    static const std::vector<std::string> half = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "-", ","};
    static const std::vector<std::string> full = [] {
        std::vector<std::string> out;
        for (const char* s : {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９", "－", "，"})
            out.push_back(common::Cp932(s));
        return out;
    }();
    return (fullWidth ? full : half)[static_cast<size_t>(index)];
}

// The key becomes part of the format string, so it must not contain a percent sign.
std::string ColourLine(const char* utf8Key, const common::SColor& c) {
    return common::FormatString(common::Cp932(utf8Key) + " = [%d, %d, %d]", c.r, c.g, c.b);
}

void ReadColour(const common::CEXTreeReader& reader, const char* utf8Key, int32_t out[3]) {
    const common::CEXArrayReader a(reader.GetArray(common::Cp932(utf8Key)));
    for (int i = 0; i < 3; ++i) out[i] = a.GetInt(i, 0);
}

}  // namespace

// Twelve zero widths from the start let BuildDigits index the list even if the strip type is
// chosen before any widths are given.
CNumeralSprite::CNumeralSprite() : m_widths(kGlyphCount, 0) {}

int32_t CNumeralSprite::GlyphIndex(int32_t i) const {
    return i >= 0 && static_cast<size_t>(i) < m_glyphs.size() ? m_glyphs[static_cast<size_t>(i)].index : -1;
}

// The row keeps ownership, so the pointer is valid only until the next BuildDigits, which destroys
// the bridges.
CSpriteSurface* CNumeralSprite::Glyph(int32_t i) const {
    return i >= 0 && static_cast<size_t>(i) < m_glyphs.size() ? m_glyphs[static_cast<size_t>(i)].bridge.get() : nullptr;
}

void CNumeralSprite::SetCG(const std::string& name) {
    // The name alone is not enough to skip the work: the same name under another display type
    // still needs new glyphs.
    if (name == m_name && m_displayType == kDisplayCG) return;
    m_name = name;
    m_displayType = kDisplayCG;
    BuildDigits();
}

void CNumeralSprite::SetCGWithWidths(const std::string& name, const std::vector<int32_t>& widths) {
    if (name == m_name && m_displayType == kDisplayStrip && widths == m_widths) return;
    m_name = name;
    m_widths = widths;
    // BuildDigits indexes the list by glyph index without a check, so it must hold an entry for
    // each of the twelve glyphs.
    m_widths.resize(kGlyphCount, 0);
    m_displayType = kDisplayStrip;
    BuildDigits();
}

void CNumeralSprite::SetFont(const textsurface::CTextSurfaceProperty& font) {
    if (font == m_font && m_displayType == kDisplayFont) return;
    m_font = font;
    m_displayType = kDisplayFont;
    BuildDigits();
}

void CNumeralSprite::SetFullWidth(bool on) {
    if (on == m_fullWidth) return;
    m_fullWidth = on;
    BuildDigits();
}

void CNumeralSprite::SetCommaDisplay(bool on) {
    if (on == m_commaDisplay) return;
    m_commaDisplay = on;
    BuildDigits();
}

void CNumeralSprite::SetSpacing(int32_t pixels) {
    if (pixels == m_spacing) return;
    m_spacing = pixels;
    BuildDigits();
}

void CNumeralSprite::SetDigitCount(int32_t digits) {
    // Clamped before the comparison, so passing -5 while 0 is stored counts as no change.
    // MakeGlyphIndices also relies on the count not being negative when it casts it to an unsigned
    // size.
    digits = std::max(digits, 0);
    if (digits == m_digitCount) return;
    m_digitCount = digits;
    BuildDigits();
}

void CNumeralSprite::SetZeroPadding(bool on) {
    if (on == m_zeroPadding) return;
    // Padding changes only which zeros are visible, but that is decided at the end of BuildDigits,
    // hence the rebuild.
    m_zeroPadding = on;
    BuildDigits();
}

void CNumeralSprite::SetSurfaceArea(int32_t x, int32_t y, int32_t w, int32_t h) {
    const common::CRect area(x, y, w, h);
    if (area == m_area) return;
    m_area = area;
    // Set by hand because BuildDigits, which otherwise raises the flag, is not called here.
    m_changed = true;
}

// The new type draws from whatever name, widths or font are already stored.
void CNumeralSprite::SetDisplayType(int32_t type) {
    if (type < kDisplayCG || type > kDisplayFont) return;
    m_displayType = static_cast<uint8_t>(type);
    BuildDigits();
}

// Builds even when the value is the same. Load and LoadFromEX depend on this to get a row that
// matches fields set without a rebuild.
void CNumeralSprite::SetValue(int32_t value) {
    m_value = value;
    BuildDigits();
}

// Collects the row from the units digit upward, where grouping by three is simple, and reverses it
// at the end. With commas on, -1234 gathers 4, 3, 2, 11, 1, 10 and returns 10, 1, 11, 2, 3, 4.
std::vector<int32_t> CNumeralSprite::MakeGlyphIndices() const {
    // 64 bits: the magnitude of INT_MIN does not fit 32.
    int64_t a = m_value < 0 ? -int64_t{m_value} : int64_t{m_value};
    std::vector<int32_t> digits;
    // The body runs at least once, so the value 0 still yields one digit.
    do {
        digits.push_back(static_cast<int32_t>(a % 10));
        a /= 10;
    } while (a > 0);
    const size_t padded = static_cast<size_t>(std::min(m_digitCount, formatconst::kNumeralMaxDigits));
    // Padding only lengthens the list: 12345 with a digit count of 3 keeps its five digits.
    if (digits.size() < padded) digits.resize(padded, 0);
    std::vector<int32_t> out;
    // Room for one comma per three digits and a sign, so the pushes below do not reallocate.
    out.reserve(digits.size() * 4 / 3 + 2);
    for (size_t p = 0; p < digits.size(); ++p) {
        // Padded zeros are grouped like real digits, so 7 with four digits becomes 0, 11, 0, 0, 7.
        // The test for p > 0 keeps a comma from landing after the units digit.
        if (m_commaDisplay && p > 0 && p % 3 == 0) out.push_back(m_commaIndex);
        out.push_back(digits[p]);
    }
    // Added after the padding, so the sign ends up left of the zeros: -7 with three digits gives
    // 10, 0, 0, 7.
    if (m_value < 0) out.push_back(m_minusIndex);
    std::reverse(out.begin(), out.end());
    return out;
}

// Replaces the whole row and measures it. The natural size is the sum of the glyph widths plus the
// gaps, and the tallest glyph's height, before any cut by the surface area.
void CNumeralSprite::BuildDigits() {
    m_glyphs.clear();
    int64_t width = 0, height = 0;
    for (const int32_t g : MakeGlyphIndices()) {
        auto bridge = std::make_unique<CSpriteSurface>();
        // A new bridge takes over the sprite's suspend state before its picture is loaded.
        if (m_textureSuspend) bridge->SuspendTexture();
        switch (m_displayType) {
        case kDisplayCG:
            if (!m_name.empty()) bridge->LoadCG(common::FormatString(m_name, g), true);
            break;
        case kDisplayStrip: {
            int64_t left = 0;
            // A glyph starts where the widths before it end: with widths 10, 12, 8, glyph 2 is cut
            // from column 22. The sum is 64-bit and saturated afterwards, so large widths cannot
            // overflow it.
            for (int32_t i = 0; i < g; ++i) left += m_widths[static_cast<size_t>(i)];
            bridge->LoadCGArea(m_name, common::SaturateInt32(left), 0, m_widths[static_cast<size_t>(g)],
                               kStripCutHeight);
            break;
        }
        case kDisplayFont:
            bridge->TextProperty() = m_font;
            bridge->RenderText(GlyphText(g, m_fullWidth));
            break;
        default: break;
        }
        width += bridge->GetWidth();
        height = std::max<int64_t>(height, bridge->GetHeight());
        m_glyphs.push_back({g, std::move(bridge), true});
    }
    // Spacing lies between glyphs only: three glyphs of width 10 with spacing 2 make 34.
    if (!m_glyphs.empty()) width += int64_t{m_spacing} * static_cast<int64_t>(m_glyphs.size() - 1);
    m_naturalWidth = common::SaturateInt32(width);
    m_naturalHeight = common::SaturateInt32(height);
    // Leading zeros, and the commas among them, show only with zero padding; a sign stops the
    // scan at once, and the units digit always shows.
    for (SGlyph& glyph : m_glyphs) {
        if (glyph.index != 0 && glyph.index != m_commaIndex) break;
        glyph.bridge->SetShow(m_zeroPadding);
        if (glyph.bridge->EngineSprite()) glyph.bridge->EngineSprite()->m_visible = m_zeroPadding ? 1 : 0;
    }
    // For the value 0 the scan above runs through to the units digit and hides it when padding is
    // off; this shows it again.
    if (!m_glyphs.empty()) {
        CSpriteSurface& last = *m_glyphs.back().bridge;
        last.SetShow(true);
        if (last.EngineSprite()) last.EngineSprite()->m_visible = 1;
    }
    m_changed = true;
}

// The reported size and the layout both take the window from here, which keeps them in agreement.
common::CRect CNumeralSprite::Shown() const { return VisibleArea(m_area, m_naturalWidth, m_naturalHeight, false); }

int32_t CNumeralSprite::GetWidth() { return Shown().size.width; }
int32_t CNumeralSprite::GetHeight() { return Shown().size.height; }

// Only reads the caller's state; the changes go into a copy. The anchor offset comes from the size
// of the visible window, not of the full row, and is the same for each glyph.
void CNumeralSprite::ApplyDrawState(CDrawState& state) {
    const common::CRect shown = Shown();
    const int64_t x = shown.position.x, y = shown.position.y, w = shown.size.width, h = shown.size.height;
    const int32_t ox = GetAnchorOffsetX(state.originMode, shown.size.width);
    const int32_t oy = GetAnchorOffsetY(state.originMode, shown.size.height);
    // The area is a window onto the row: row columns x .. x + w and rows y .. y + h are drawn from
    // the part's anchor on. Each glyph shows its columns inside the window, at the window's place
    // of its first visible column.
    int64_t rowLeft = 0;
    // One copy for the row (its shared holders are not taken again per glyph); each glyph starts
    // from the part's own placement.
    CDrawState copy = state;
    for (SGlyph& glyph : m_glyphs) {
        CSpriteSurface& bridge = *glyph.bridge;
        const int64_t gw = bridge.GetWidth(), gh = bridge.GetHeight();
        // For glyphs 10 wide with spacing 2 and a window at x = 5 of width 12, glyph 0 shows 5
        // columns from its column 5 at offset 0, and glyph 1 (row column 12) shows 5 columns from
        // its column 0 at offset 7. Glyph 2 starts at 24, gets a width of -7 and is not drawn.
        const int64_t left = std::max(rowLeft, x);
        const int64_t cw = std::min(rowLeft + gw, x + w) - left;
        const int64_t ch = std::min(gh, y + h) - y;
        copy.transform = state.transform;
        copy.Offset(static_cast<float>(left - x + ox), static_cast<float>(oy));
        copy.displayArea = common::CRect(common::SaturateInt32(left - rowLeft), common::SaturateInt32(y),
                                         common::SaturateInt32(cw), common::SaturateInt32(ch));
        // The row's anchor offset is already in the transform, so the part's own origin mode must
        // not be passed on to the single glyph.
        copy.originMode = 1;
        glyph.inArea = cw > 0 && ch > 0;
        copy.visible = state.visible && glyph.inArea;
        bridge.ApplyDrawState(copy);
        // Advances just as BuildDigits adds up the width, so the window and the natural width
        // refer to the same columns.
        rowLeft += gw + m_spacing;
    }
}

void CNumeralSprite::Update() {
    for (SGlyph& glyph : m_glyphs) glyph.bridge->QueueDraw();
}

void CNumeralSprite::SetTextureOption(uint8_t option) {
    for (SGlyph& glyph : m_glyphs) glyph.bridge->SetTextureOption(option);
}

// Lays the row out for the given state first, because the bridges and their inArea flags may still
// reflect another one. The glyphs stay placed that way afterwards.
bool CNumeralSprite::HitTest(int32_t x, int32_t y, const CDrawState& state, bool pixelTest) {
    CDrawState copy = state;
    ApplyDrawState(copy);
    for (SGlyph& glyph : m_glyphs)
        if (glyph.inArea && glyph.bridge->HitTest(x, y, pixelTest)) return true;
    return false;
}

void CNumeralSprite::ApplyTextureSuspend(bool suspend) {
    // Remembered for bridges that a later BuildDigits creates; the loop handles the present ones.
    m_textureSuspend = suspend;
    for (SGlyph& glyph : m_glyphs) {
        if (suspend)
            glyph.bridge->SuspendTexture();
        else
            glyph.bridge->ResumeTexture();
    }
}

void CNumeralSprite::SuspendTexture() { ApplyTextureSuspend(true); }
void CNumeralSprite::ResumeTexture() { ApplyTextureSuspend(false); }

void CNumeralSprite::CollectEngineSprites(std::vector<std::shared_ptr<quabbit::CSprite>>& out) {
    for (SGlyph& glyph : m_glyphs)
        if (glyph.bridge->EngineSprite()) out.push_back(glyph.bridge->EngineSprite());
}

// Writes the fields in the order Load reads them. The widths are preceded by their count, and all
// glyph sources are written whatever the display type.
bool CNumeralSprite::Save(fileimage::CFileImageMaker& out) {
    out.WriteString(m_name);
    out.WriteByte(m_displayType);
    out.WriteInt32(static_cast<int32_t>(m_widths.size()));
    for (const int32_t w : m_widths) out.WriteInt32(w);
    out.WriteInt32(m_value);
    out.WriteByte(m_commaDisplay ? 1 : 0);
    out.WriteInt32(m_spacing);
    WriteTextStyle(out, m_font);
    out.WriteByte(m_fullWidth ? 1 : 0);
    out.WriteInt32(m_digitCount);
    out.WriteByte(m_zeroPadding ? 1 : 0);
    WriteArea(out, m_area);
    return true;
}

// Reads the record into locals first, so a truncated one leaves the settings and the row as they
// were, apart from the suspend state, which is applied at once.
bool CNumeralSprite::Load(int32_t dataVersion, fileimage::CFileImageAnalyser& in, bool textureSuspend) {
    ApplyTextureSuspend(textureSuspend);
    std::string name;
    int32_t displayType = 0;
    if (!in.ReadString(name)) return false;
    // Data before this version holds the display type as a 32-bit integer, later data as a single
    // byte.
    if (dataVersion < kPartsDataByteFieldsVersion) {
        if (!in.ReadInt32(displayType)) return false;
    } else {
        uint8_t b = 0;
        if (!in.ReadByte(b)) return false;
        displayType = b;
    }
    int32_t count = 0;
    if (!in.ReadInt32(count)) return false;
    // Checked against what is left before anything is reserved.
    if (count < 0 || static_cast<uint64_t>(count) > in.GetRemaining() / 4) return false;
    std::vector<int32_t> widths(static_cast<size_t>(count));
    for (int32_t& w : widths)
        if (!in.ReadInt32(w)) return false;
    int32_t value = 0, spacing = 0, digitCount = 0;
    textsurface::CTextSurfaceProperty font;
    uint8_t comma = 0, fullWidth = 0, zeroPadding = 0;
    common::CRect area;
    if (!in.ReadInt32(value) || !in.ReadByte(comma) || !in.ReadInt32(spacing) || !ReadTextStyle(in, font) ||
        !in.ReadByte(fullWidth) || !in.ReadInt32(digitCount) || !in.ReadByte(zeroPadding) || !ReadArea(in, area))
        return false;
    SetSurfaceArea(area.position.x, area.position.y, area.size.width, area.size.height);
    if (displayType < kDisplayCG || displayType > kDisplayFont) return false;
    // Every glyph source the record holds comes back, not only the one its display type draws
    // with: a later change of display type finds the widths, the name and the font as saved.
    m_name = std::move(name);
    m_widths = std::move(widths);
    // The record may hold any number of widths, but BuildDigits needs one for each glyph index.
    m_widths.resize(kGlyphCount, 0);
    m_font = font;
    m_fullWidth = fullWidth == 1;
    m_displayType = static_cast<uint8_t>(displayType);
    // Builds the row from the fields assigned directly above. The setters after it build again
    // only where the loaded setting differs from the current one.
    SetValue(value);
    SetCommaDisplay(comma == 1);
    SetSpacing(spacing);
    SetDigitCount(digitCount);
    SetZeroPadding(zeroPadding == 1);
    return true;
}

// Writes the keys that LoadFromEX looks up, so a renamed key must change in both. The font lines
// are written for every display type.
bool CNumeralSprite::WriteText(const std::string& prefix, std::string& output) {
    CTextLineWriter w(prefix, output);
    w.WriteLine(common::Cp932("ＣＧ名 = \"") + EscapeTextValue(m_name) + "\"");
    w.WriteLine(common::FormatString(common::Cp932("表示タイプ = %d"), m_displayType));
    if (!m_widths.empty()) {
        std::string list;
        for (const int32_t width : m_widths) list += std::to_string(width) + ", ";
        w.WriteLine(common::Cp932("幅リスト = [") + list + "]");
    }
    w.WriteLine(common::FormatString(common::Cp932("数値 = %d"), m_value));
    w.WriteLine(common::FormatString(common::Cp932("コンマ表示 = %d"), m_commaDisplay ? 1 : 0));
    w.WriteLine(common::FormatString(common::Cp932("字間隔 = %d"), m_spacing));
    w.WriteLine(common::FormatString(common::Cp932("フォントタイプ = %d"), m_font.fontType));
    w.WriteLine(common::FormatString(common::Cp932("フォントサイズ = %d"), m_font.size));
    w.WriteLine(ColourLine("フォント色", m_font.colour));
    w.WriteLine(common::FormatString(common::Cp932("フォント太さ = %f"), m_font.weight));
    w.WriteLine(common::FormatString(common::Cp932("フォント縁取り = %f"), m_font.edge));
    w.WriteLine(ColourLine("フォント縁取り色", m_font.edgeColour));
    w.WriteLine(common::FormatString(common::Cp932("全角 = %d"), m_fullWidth ? 1 : 0));
    w.WriteLine(common::FormatString(common::Cp932("桁数 = %d"), m_digitCount));
    w.WriteLine(common::FormatString(common::Cp932("ゼロパディング = %d"), m_zeroPadding ? 1 : 0));
    w.WriteLine(AreaLine("サーフェイスエリア", m_area));
    return true;
}

// Restores only the glyph source that the display type uses, unlike Load. An unknown type leaves
// the source as it is, and the remaining settings are still applied.
bool CNumeralSprite::LoadFromEX(int32_t, const common::CEXTreeReader& reader, bool textureSuspend) {
    ApplyTextureSuspend(textureSuspend);
    const std::string name = reader.GetString(common::Cp932("ＣＧ名"), std::string());
    switch (reader.GetInt(common::Cp932("表示タイプ"), 0)) {
    case kDisplayCG: SetCG(name); break;
    case kDisplayStrip: {
        const common::CEXArrayReader list(reader.GetArray(common::Cp932("幅リスト")));
        // A negative size is raised to 0 before the cast, which would otherwise turn it into a
        // huge length.
        std::vector<int32_t> widths(static_cast<size_t>(std::max(list.GetSize(), 0)));
        for (size_t i = 0; i < widths.size(); ++i) widths[i] = list.GetInt(static_cast<int32_t>(i), 0);
        SetCGWithWidths(name, widths);
        break;
    }
    case kDisplayFont: {
        int32_t colour[3], edgeColour[3];
        ReadColour(reader, "フォント色", colour);
        ReadColour(reader, "フォント縁取り色", edgeColour);
        textsurface::CTextSurfaceProperty font;
        font.ConstructFromValues(
            reader.GetInt(common::Cp932("フォントタイプ"), 0), reader.GetInt(common::Cp932("フォントサイズ"), 0),
            colour[0], colour[1], colour[2], reader.GetFloat(common::Cp932("フォント太さ"), 0.0f),
            reader.GetFloat(common::Cp932("フォント縁取り"), 0.0f), edgeColour[0], edgeColour[1], edgeColour[2]);
        SetFont(font);
        SetFullWidth(reader.GetInt(common::Cp932("全角"), 0) == 1);
        break;
    }
    default: break;
    }
    const common::CRect area = ReadSurfaceAreaKey(reader);
    SetSurfaceArea(area.position.x, area.position.y, area.size.width, area.size.height);
    // Needed even for an unchanged value: on a new sprite with an empty name and type 0, SetCG
    // returns early and this call builds the first row.
    SetValue(reader.GetInt(common::Cp932("数値"), 0));
    SetCommaDisplay(reader.GetInt(common::Cp932("コンマ表示"), 0) == 1);
    SetSpacing(reader.GetInt(common::Cp932("字間隔"), 0));
    SetDigitCount(reader.GetInt(common::Cp932("桁数"), 0));
    SetZeroPadding(reader.GetInt(common::Cp932("ゼロパディング"), 0) == 1);
    return true;
}

}  // namespace partsengine

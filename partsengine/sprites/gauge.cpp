/*
 * Draws a CG cut to a fraction of its size as a bar. The setters store a value and raise the
 * changed flag when it differs; the cut itself is worked out in ApplyDrawState from the stored
 * fields, written into the caller's state as display area and offset, and handed on to the bridge.
 * HitTest takes the same path with a copy of the state, so hits follow the cut. Both loaders put
 * what they read through the setters.
 */
#include "partsengine/sprites/gauge.h"

#include <algorithm>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "partsengine/construction/raster/coverage.h"
#include "partsengine/sprites/cgsprite.h"

namespace partsengine {

bool CGaugeSprite::SetCGName(const std::string& name) {
    if (name == m_name) return true;
    // The name is stored after the load has succeeded, so asking again for a CG that failed tries
    // it again instead of returning early.
    if (!m_bridge.LoadCG(name, true)) return false;
    m_name = name;
    m_changed = true;
    return true;
}

void CGaugeSprite::SetSurfaceArea(int32_t x, int32_t y, int32_t w, int32_t h) {
    const common::CRect area(x, y, w, h);
    if (area == m_area) return;
    m_area = area;
    m_changed = true;
}

void CGaugeSprite::SetFraction(float numerator, float denominator) {
    if (numerator == m_numerator && denominator == m_denominator) return;
    m_numerator = numerator;
    m_denominator = denominator;
    m_changed = true;
}

void CGaugeSprite::SetReverse(bool reverse) {
    if (reverse == m_reverse) return;
    m_reverse = reverse;
    m_changed = true;
}

int32_t CGaugeSprite::GetWidth() {
    return VisibleArea(m_area, m_bridge.GetWidth(), m_bridge.GetHeight(), false).size.width;
}

int32_t CGaugeSprite::GetHeight() {
    return VisibleArea(m_area, m_bridge.GetWidth(), m_bridge.GetHeight(), false).size.height;
}

void CGaugeSprite::ApplyDrawState(CDrawState& state) {
    if (!m_bridge.EngineSprite()) return;
    const common::CRect shown = VisibleArea(m_area, m_bridge.GetWidth(), m_bridge.GetHeight(), false);
    int32_t x = shown.position.x, y = shown.position.y, w = shown.size.width, h = shown.size.height;
    const int32_t uncutW = w, uncutH = h;
    // A denominator of 0 or below skips the cut and shows the whole CG, which also keeps the
    // division below away from 0.
    if (w > 0 && h > 0 && m_denominator > 0.0f && m_numerator != m_denominator) {
        // A numerator of 0 or below, or not a number, shows nothing.
        const float v = m_numerator > 0.0f ? std::min(m_numerator, m_denominator) : 0.0f;
        if (m_vertical) {
            // With h 200 and 30 of 100 the cut is 60: y moves down by 140 and h becomes 60.
            // Truncation turns a share below one pixel into 0, which hides the gauge further down.
            const int32_t cut = TruncToInt(static_cast<float>(h) * v / m_denominator);
            if (!m_reverse) y += h - cut;
            h = cut;
        } else {
            const int32_t cut = TruncToInt(static_cast<float>(w) * v / m_denominator);
            if (m_reverse) x += w - cut;
            w = cut;
        }
    }
    if (w != 0 && h != 0)
        state.displayArea = common::CRect(x, y, w, h);
    else
        state.visible = false;
    // The display area picks the pixels and the offset puts them back in place: in the example
    // above the 60 rows are moved down by the 140 cut away.
    if (!m_vertical && m_reverse)
        state.Offset(static_cast<float>(int64_t{uncutW} - w), 0.0f);
    else if (m_vertical && !m_reverse)
        state.Offset(0.0f, static_cast<float>(int64_t{uncutH} - h));
    m_bridge.ApplyDrawState(state);
}

// The bridge's test takes no state, so the cut state is applied to the bridge first, and the
// bridge keeps it afterwards.
bool CGaugeSprite::HitTest(int32_t x, int32_t y, const CDrawState& state, bool pixelTest) {
    CDrawState copy = state;
    ApplyDrawState(copy);
    return m_bridge.HitTest(x, y, pixelTest);
}

bool CGaugeSprite::Save(fileimage::CFileImageMaker& out) {
    out.WriteString(m_name);
    out.WriteFloat(m_numerator);
    out.WriteFloat(m_denominator);
    out.WriteByte(m_reverse ? 1 : 0);
    WriteArea(out, m_area);
    return true;
}

bool CGaugeSprite::Load(int32_t, fileimage::CFileImageAnalyser& in, bool textureSuspend) {
    ApplyLoadTextureSuspend(*this, textureSuspend);
    std::string name;
    float numerator = 0.0f, denominator = 0.0f;
    uint8_t reverse = 0;
    common::CRect area;
    // Everything is read before anything is set: a record that ends early leaves the name, area
    // and fraction as they were.
    if (!in.ReadString(name) || !in.ReadFloat(numerator) || !in.ReadFloat(denominator) || !in.ReadByte(reverse) ||
        !ReadArea(in, area))
        return false;
    SetReverse(reverse == 1);
    SetSurfaceArea(area.position.x, area.position.y, area.size.width, area.size.height);
    if (!SetCGName(name)) return false;
    SetFraction(numerator, denominator);
    return true;
}

bool CGaugeSprite::WriteText(const std::string& prefix, std::string& output) {
    CTextLineWriter w(prefix, output);
    w.WriteLine(common::Cp932("ＣＧ名 = \"") + EscapeTextValue(m_name) + "\"");
    w.WriteLine(common::FormatString(common::Cp932("分母 = %f"), m_denominator));
    w.WriteLine(common::FormatString(common::Cp932("分子 = %f"), m_numerator));
    w.WriteLine(common::Cp932("反転 = ") + (m_reverse ? "1" : "0"));
    w.WriteLine(AreaLine("サーフェイスエリア", m_area));
    return true;
}

bool CGaugeSprite::LoadFromEX(int32_t, const common::CEXTreeReader& reader, bool textureSuspend) {
    ApplyLoadTextureSuspend(*this, textureSuspend);
    const common::CRect area = ReadSurfaceAreaKey(reader);
    SetSurfaceArea(area.position.x, area.position.y, area.size.width, area.size.height);
    // A missing name clears the picture, and a CG that cannot be loaded does not fail the load.
    // Missing fraction keys give 0 of 0, which is shown uncut.
    SetCGName(reader.GetString(common::Cp932("ＣＧ名"), std::string()));
    SetFraction(reader.GetFloat(common::Cp932("分子"), 0.0f), reader.GetFloat(common::Cp932("分母"), 0.0f));
    SetReverse(reader.GetInt(common::Cp932("反転"), 0) != 0);
    return true;
}

void CGaugeSprite::CollectEngineSprites(std::vector<std::shared_ptr<quabbit::CSprite>>& out) {
    if (m_bridge.EngineSprite()) out.push_back(m_bridge.EngineSprite());
}

}  // namespace partsengine

// The numeral sprite (kind 22): an integer shown as a row of glyphs, for scores and counters. The
// glyphs come from one CG per glyph found by a name pattern, from one CG strip cut by a list of
// glyph widths, or from a font. Glyph indices 0..9 are the digits, 10 the minus sign and 11 the
// comma. The row is built again whenever the value or a setting changes (one bridge per glyph),
// with an optional sign, thousands commas, a minimum digit count whose leading zeros may be
// hidden (they keep their room), and spacing between glyphs; each frame the glyphs are placed
// side by side and cut to the surface area.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cg/textsurface/textsurfaceproperty.h"
#include "foundation/common/interface.h"
#include "foundation/common/values.h"
#include "partsengine/sprites/bridge/spritesurface.h"
#include "partsengine/sprites/sprite.h"

namespace partsengine {

class CNumeralSprite final : public common::SuicideRefCounter<CSprite> {
public:
    static constexpr int32_t kGlyphCount = 12;
    static constexpr int32_t kMinusGlyph = 10;
    static constexpr int32_t kCommaGlyph = 11;
    enum DisplayType : uint8_t { kDisplayCG = 0, kDisplayStrip = 1, kDisplayFont = 2 };

    CNumeralSprite();

    // Each setter below builds the glyphs again when it changed something.
    // Type 0: the name is a format with one "%d" for the glyph index ("num%d": num0 .. num11).
    void SetCG(const std::string& name);
    // Type 1: the strip CG and each glyph's width in it; the list is cut or padded with 0 to 12.
    void SetCGWithWidths(const std::string& name, const std::vector<int32_t>& widths);
    // Type 2: glyphs rendered in the font's style.
    void SetFont(const textsurface::CTextSurfaceProperty& font);
    // The font renders "０".."９", "－", "，" instead of "0".."9", "-", ",".
    void SetFullWidth(bool on);
    void SetCommaDisplay(bool on);
    void SetSpacing(int32_t pixels);
    // Values below 1 become 0 (no padding).
    void SetDigitCount(int32_t digits);
    // Off: leading zeros (and the commas among them) are not drawn but keep their room.
    void SetZeroPadding(bool on);
    // No rebuild: the area only cuts what is drawn.
    void SetSurfaceArea(int32_t x, int32_t y, int32_t w, int32_t h);
    // 0..2 (any other value is ignored); builds the glyphs again.
    void SetDisplayType(int32_t type);
    // Stores the value and builds the glyphs.
    void SetValue(int32_t value);
    void BuildDigits();

    // Sign first, then digits and commas, most significant first. INT_MIN shows its full
    // magnitude (2147483648).
    std::vector<int32_t> MakeGlyphIndices() const;

    const std::string& GetCGName() const { return m_name; }
    uint8_t GetDisplayType() const { return m_displayType; }
    const std::vector<int32_t>& GetWidths() const { return m_widths; }
    const textsurface::CTextSurfaceProperty& GetFont() const { return m_font; }
    bool IsFullWidth() const { return m_fullWidth; }
    int32_t GetValue() const { return m_value; }
    bool IsCommaDisplay() const { return m_commaDisplay; }
    int32_t GetSpacing() const { return m_spacing; }
    int32_t GetDigitCount() const { return m_digitCount; }
    bool IsZeroPadding() const { return m_zeroPadding; }
    const common::CRect& GetSurfaceArea() const { return m_area; }
    int32_t GetNaturalWidth() const { return m_naturalWidth; }
    int32_t GetNaturalHeight() const { return m_naturalHeight; }
    int32_t GetGlyphCount() const { return static_cast<int32_t>(m_glyphs.size()); }
    // The glyph index and the bridge of glyph i of the row; -1 and null outside it.
    int32_t GlyphIndex(int32_t i) const;
    CSpriteSurface* Glyph(int32_t i) const;

    int32_t GetType() override { return kKindNumeral; }
    bool IsChanged() override { return m_changed; }
    void ClearChanged() override { m_changed = false; }
    void Update() override;
    void ApplyDrawState(CDrawState& state) override;
    void SetTextureOption(uint8_t option) override;
    bool HasEngineSprite() override { return !m_glyphs.empty(); }
    // Hidden zeros are hit (they keep their room); glyphs cut away by the surface area are not.
    bool HitTest(int32_t x, int32_t y, const CDrawState& state, bool pixelTest) override;
    // The row limited by the surface area.
    int32_t GetWidth() override;
    int32_t GetHeight() override;
    void SuspendTexture() override;
    void ResumeTexture() override;
    bool Save(fileimage::CFileImageMaker& out) override;
    bool Load(int32_t dataVersion, fileimage::CFileImageAnalyser& in, bool textureSuspend) override;
    bool WriteText(const std::string& prefix, std::string& output) override;
    bool LoadFromEX(int32_t dataVersion, const common::CEXTreeReader& reader, bool textureSuspend) override;
    void CollectEngineSprites(std::vector<std::shared_ptr<quabbit::CSprite>>& out) override;

private:
    struct SGlyph {
        int32_t index;
        std::unique_ptr<CSpriteSurface> bridge;
        // Some of it lies inside the surface area (as last laid out): only then can it be hit.
        bool inArea = true;
    };
    common::CRect Shown() const;
    void ApplyTextureSuspend(bool suspend);

    int32_t m_minusIndex = kMinusGlyph;
    int32_t m_commaIndex = kCommaGlyph;
    std::string m_name;
    uint8_t m_displayType = kDisplayCG;
    std::vector<int32_t> m_widths;
    textsurface::CTextSurfaceProperty m_font;
    bool m_fullWidth = false;
    int32_t m_value = 0;
    bool m_commaDisplay = false;
    int32_t m_spacing = 0;
    int32_t m_digitCount = 0;
    bool m_zeroPadding = true;
    std::vector<SGlyph> m_glyphs;
    int32_t m_naturalWidth = 0;
    int32_t m_naturalHeight = 0;
    common::CRect m_area{0, 0, 0, 0};
    bool m_changed = true;
    bool m_textureSuspend = false;
};

}  // namespace partsengine

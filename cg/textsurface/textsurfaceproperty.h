// The style of one character's text surface, and the cache key of a styled character.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/common/values.h"

namespace textsurface {

// Font types at and above this select font (type - kExternalFontType) of the game's glyph pack.
inline constexpr int32_t kExternalFontType = 256;

// Weights and edges as the renderer uses them: a NaN counts as 0 (it would make every size and
// comparison meaningless).
float UsableWidth(float value);
// ceil(value) as a whole pixel count, NaN as 0, clamped to +-2^24 so that later sums stay in range.
int32_t CeilPixels(float value);

class CTextSurfaceProperty {
public:
    CTextSurfaceProperty();
    CTextSurfaceProperty(const CTextSurfaceProperty&) = default;
    CTextSurfaceProperty& operator=(const CTextSurfaceProperty&) = default;
    virtual ~CTextSurfaceProperty() = default;

    // Colour values below 0 become 0 and above 255 become 255; both alphas 255.
    void ConstructFromValues(int32_t type, int32_t size, int32_t r, int32_t g, int32_t b, float weight, float edge,
                             int32_t edgeR, int32_t edgeG, int32_t edgeB);

    // The face name of the font type (cp932).
    std::string GetFontName() const;
    // The line height callers reserve: size (an odd one rounded up to even) plus twice the larger
    // of the bold weight and the edge, each in whole pixels and at most the size.
    int32_t GetTextHeight() const;

    bool IsExternalFont() const { return fontType >= kExternalFontType; }

    // Font type, size, colour (r, g, b, a), weight, edge, edge colour, in that order; weights
    // compare as UsableWidth gives them, so a NaN weight is the same style as 0.
    bool operator<(const CTextSurfaceProperty& other) const;
    bool operator==(const CTextSurfaceProperty& other) const { return !(*this < other) && !(other < *this); }
    bool operator!=(const CTextSurfaceProperty& other) const { return !(*this == other); }

    int32_t fontType = 0;
    int32_t size = 16;
    common::SColor colour{255, 255, 255, 255};
    float weight = 0.0f;
    float edge = 0.0f;
    common::SColor edgeColour{0, 0, 0, 255};
};

// A cache key: the style and the text (compared byte by byte).
class CTextSurfaceCacheProperty {
public:
    CTextSurfaceCacheProperty(const CTextSurfaceProperty& p, std::string t) : property(p), text(std::move(t)) {}
    virtual ~CTextSurfaceCacheProperty() = default;
    CTextSurfaceCacheProperty(const CTextSurfaceCacheProperty&) = default;
    CTextSurfaceCacheProperty& operator=(const CTextSurfaceCacheProperty&) = default;

    bool operator<(const CTextSurfaceCacheProperty& other) const {
        if (property < other.property) return true;
        if (other.property < property) return false;
        return text < other.text;
    }

    CTextSurfaceProperty property;
    std::string text;
};

}  // namespace textsurface

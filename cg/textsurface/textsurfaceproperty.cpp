/*
 * Orders, names and measures a text style. Comparing and measuring both treat a NaN width as 0, so
 * two styles that compare equal also get the same height.
 */
#include "cg/textsurface/textsurfaceproperty.h"

#include <algorithm>
#include <cmath>

#include "foundation/common/codepage.h"

namespace textsurface {

namespace {

constexpr double kPixelLimit = 16777216.0;

}  // namespace

float UsableWidth(float value) { return std::isnan(value) ? 0.0f : value; }

// NaN is caught first because clamp would let it through, and casting it to an integer is
// undefined.
int32_t CeilPixels(float value) {
    if (std::isnan(value)) return 0;
    const double c = std::clamp(std::ceil(static_cast<double>(value)), -kPixelLimit, kPixelLimit);
    return static_cast<int32_t>(c);
}

CTextSurfaceProperty::CTextSurfaceProperty() = default;

void CTextSurfaceProperty::ConstructFromValues(int32_t type, int32_t size_, int32_t r, int32_t g, int32_t b,
                                               float weight_, float edge_, int32_t edgeR, int32_t edgeG,
                                               int32_t edgeB) {
    fontType = type;
    size = size_;
    colour.SetRGB(r, g, b);
    weight = weight_;
    edge = edge_;
    edgeColour.SetRGB(edgeR, edgeG, edgeB);
}

// Types below 256 without a case of their own, negative ones included, get the default face.
std::string CTextSurfaceProperty::GetFontName() const {
    if (fontType >= kExternalFontType) return common::Cp932("外部フォント");
    switch (fontType) {
    case 1: return common::Cp932("ＭＳ 明朝");
    case 2: return common::Cp932("@ＭＳ ゴシック");
    case 3: return common::Cp932("@ＭＳ 明朝");
    default: return common::Cp932("ＭＳ ゴシック");
    }
}

// Size 25 with weight 1.5 and edge 3 gives 25 + 1 + 2 * max(2, 3) = 32. The sum is made in 64 bits
// so that it can pass the int32_t range before the clamp.
int32_t CTextSurfaceProperty::GetTextHeight() const {
    const int64_t bold = std::min(CeilPixels(weight), size);
    const int64_t outline = std::min(CeilPixels(edge), size);
    const int64_t h = int64_t{size} + (size & 1) + 2 * std::max(bold, outline);
    return static_cast<int32_t>(std::clamp<int64_t>(h, INT32_MIN, INT32_MAX));
}

// operator== is built from this order; a raw NaN would come out equal to every other width.
bool CTextSurfaceProperty::operator<(const CTextSurfaceProperty& o) const {
    if (fontType != o.fontType) return fontType < o.fontType;
    if (size != o.size) return size < o.size;
    if (colour != o.colour) return colour < o.colour;
    const float w = UsableWidth(weight), ow = UsableWidth(o.weight);
    if (w != ow) return w < ow;
    const float e = UsableWidth(edge), oe = UsableWidth(o.edge);
    if (e != oe) return e < oe;
    return edgeColour < o.edgeColour;
}

}  // namespace textsurface

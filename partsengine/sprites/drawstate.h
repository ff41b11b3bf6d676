// A part's draw state: its placement, colour effects, alpha, visibility, clip, texture settings
// and projection, already combined with those of all its parents. The GUI framework copies the
// parent's state per component and frame and applies the component's own properties; sprites
// receive a copy and hand it to their bridge.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "foundation/common/values.h"
#include "foundation/math3d/math3d.h"
#include "graphengine/quabbit/sprite.h"
#include "partsengine/sprites/projection.h"

namespace partsengine {

// Colour products along the parts tree: a x b as a float times the float nearest 1/255,
// truncated (for 0..255 operands the integer a * b / 255 rounded down). Not clamped.
int32_t MulColour(int32_t a, int32_t b);

// The part whose alpha clips another: it supplies its engine sprite (empty when it has none).
class IAlphaClipSource {
public:
    virtual ~IAlphaClipSource() = default;
    virtual std::shared_ptr<quabbit::CSprite> GetAlphaClipSprite() = 0;
};

// What one caller's last placement was made of, bit for bit, and the matrix it gave: a part that
// did not move since the last frame gets the same matrix without the products.
struct SPlacementMemo {
    std::array<uint32_t, 28> key{};
    math3d::SMatrix result;
    bool valid = false;
};

// Bit-for-bit equality of two memo keys (NaNs and signed zeros told apart), without a call.
template <size_t N>
bool SameBits(const std::array<uint32_t, N>& a, const std::array<uint32_t, N>& b) {
    uint32_t diff = 0;
    for (size_t i = 0; i < N; ++i) diff |= a[i] ^ b[i];
    return diff == 0;
}

class CPartsTransform {
public:
    // Centre at the middle of the graphics view (0, 0 without one), identity, no flips, scale 1.
    CPartsTransform();

    void Inherit(const CPartsTransform& other);
    // The component's own placement (flips, scales, angles in degrees, origin in pixels).
    void ApplyPlacement(float x, float y, const CProjection& projection, float scaleX, float scaleY, float angleX,
                        float angleY, float angleZ, int32_t originX, int32_t originY, bool flipLeftRight,
                        bool flipTopBottom, SPlacementMemo* memo = nullptr);
    void Translate(float x, float y, const CProjection& projection);

    float centreX = 0.0f;
    float centreY = 0.0f;
    math3d::SMatrix matrix;
    bool flipTopBottom = false;
    bool flipLeftRight = false;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    bool rotated = false;
};

// One part's own placement, as a chain of them from a part up to the top of its tree hands it to
// whoever places something inside that part under a camera of its own (the flat animations).
// x and y already hold the part's scroll, layout and script offsets.
struct STransformEntry {
    bool flipLeftRight = false;
    bool flipTopBottom = false;
    int32_t originX = 0;
    int32_t originY = 0;
    float x = 0.0f;
    float y = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float rotationX = 0.0f;
    float rotationY = 0.0f;
    float rotationZ = 0.0f;
};

// What a component applies of its own to its parent's state.
struct SPartsDrawProperties {
    float scaleY = 1.0f;
    common::CRect displayArea{0, 0, 0, 0};
    float angleX = 0.0f, angleY = 0.0f, angleZ = 0.0f;
    int32_t originX = 0, originY = 0;
    uint8_t originMode = 1;
    bool flipLeftRight = false;
    bool flipTopBottom = false;
    int32_t add[3] = {0, 0, 0};  // already negated by the caller in subtract mode
    int32_t multiply[3] = {255, 255, 255};
    uint8_t drawFilter = 0;
    uint8_t textureFiltering = 1;
    uint8_t textureAddressing = 0;
    int32_t alpha = 255;
    bool visible = true;
    std::shared_ptr<IAlphaClipSource> alphaClipSource;
};

class CDrawState {
public:
    CDrawState() = default;

    void Inherit(const CDrawState& other);
    void ApplyComponentProperties(float x, float y, float scaleX, const SPartsDrawProperties& properties,
                                  SPlacementMemo* memo = nullptr);
    // Intersects the clip with the rectangle (switches clipping on with it when off); the result
    // may have a width or height of 0 or less, which clips everything.
    void IntersectClip(int32_t x, int32_t y, int32_t w, int32_t h);
    void ResetClip();
    void Offset(float x, float y);
    // Keeps the own projection when it is equivalent, else holds a new copy.
    void SetProjection(const CProjection& projection);
    void TakeTransformResetEffects(const CDrawState& other, bool keepAlpha, bool keepAdd, bool keepMultiply,
                                   bool keepFilter);
    void TakeTransformCopyEffects(const CDrawState& effects, const CDrawState& transformSource, bool copyAlpha,
                                  bool copyAdd, bool copyMultiply, bool copyFilter);

    // The own projection, else the default one.
    const CProjection& GetProjection() const { return projection ? *projection : GetDefaultProjection(); }

    CPartsTransform transform;
    common::CRect displayArea{0, 0, 0, 0};
    bool clipOn = false;
    common::CRect clip{0, 0, 0, 0};
    int32_t originMode = 1;
    int32_t multiply[3] = {255, 255, 255};
    int32_t add[3] = {0, 0, 0};
    uint8_t drawFilter = 0;
    uint8_t textureFiltering = 1;
    uint8_t textureAddressing = 0;
    int32_t alpha = 255;
    bool visible = true;
    bool messageWindowLink = true;
    float messageWindowColourFactor = 1.0f;
    float messageWindowAlphaFactor = 1.0f;
    // Held weakly: the clip part may be the part itself, one of its children or a part it clips in
    // turn, and a strong hold would keep such parts alive for ever once deleted.
    std::weak_ptr<IAlphaClipSource> alphaClipSource;
    std::shared_ptr<quabbit::CSprite> alphaClipSprite;
    std::shared_ptr<CProjection> projection;

private:
    // The colour effects of a parent or of the component's own properties on this state.
    void CombineEffects(const int32_t mul[3], const int32_t plus[3], int32_t otherAlpha, bool otherVisible,
                        uint8_t filter, uint8_t filtering, uint8_t addressing);
};

}  // namespace partsengine

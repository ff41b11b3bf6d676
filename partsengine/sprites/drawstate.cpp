/*
 * Folds one draw state, or a component's properties, into another: colours, visibility, filters,
 * clipping and placement. Inherit and ApplyComponentProperties both send the effects through
 * CombineEffects; the first then multiplies in a finished matrix, while the second composes one
 * from position, scale, angles and origin. Colour products take a four-lane SSE2 path when the
 * operands are small enough and MulColour otherwise, with the same results.
 */
#include "partsengine/sprites/drawstate.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "partsengine/construction/raster/coverage.h"
#include "partsengine/sprites/displayinfo.h"
#include "partsengine/sprites/framegeometry.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace partsengine {

namespace {

// Add colours accumulate without limit; far beyond any colour they stop instead of wrapping.
int32_t AddSaturating(int32_t a, int32_t b) {
    // Widening a first makes the sum 64-bit: INT32_MAX + 1 becomes 2147483648 and is clamped back
    // to INT32_MAX.
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{a} + b, INT32_MIN, INT32_MAX));
}

#if defined(__SSE2__)
// MulColour of four pairs at once, false (nothing written) unless every operand lies within
// +-2^24. There each converts to float exactly, so the float product is the rounded integer
// product MulColour converts; the scale is the same float multiply, and the truncation gives
// TruncToInt's bits: the conversion's INT_MIN for -2^31 and below, INT_MAX set where 2^31 or
// more (no float lies between INT_MAX and 2^31).
bool MulColour4(__m128i a, __m128i b, __m128i& out) {
    // Adding 2^24 turns the two-sided range test into one unsigned comparison: -2^24 becomes 0 and
    // 2^24 becomes 2^25, both accepted, while anything lower wraps to a huge unsigned value and is
    // refused.
    const __m128i bias = _mm_set1_epi32(1 << 24), sign = _mm_set1_epi32(INT32_MIN);
    const __m128i limit = _mm_xor_si128(_mm_set1_epi32(2 << 24), sign);
    // (v + 2^24) above 2^25 as unsigned, compared signed with the sign bits flipped.
    const auto outside = [&](__m128i v) { return _mm_cmpgt_epi32(_mm_xor_si128(_mm_add_epi32(v, bias), sign), limit); };
    if (_mm_movemask_epi8(_mm_or_si128(outside(a), outside(b))) != 0) return false;
    const __m128 v = _mm_mul_ps(_mm_mul_ps(_mm_cvtepi32_ps(a), _mm_cvtepi32_ps(b)), _mm_set1_ps(0.003921569f));
    const __m128i top = _mm_castps_si128(_mm_cmpge_ps(v, _mm_set1_ps(2147483648.0f)));
    out = _mm_or_si128(_mm_and_si128(top, _mm_set1_epi32(INT32_MAX)), _mm_andnot_si128(top, _mm_cvttps_epi32(v)));
    return true;
}
#endif

}  // namespace

// Treats 255 as one: 255 with 255 stays 255, and 128 with 128 gives 16384 / 255 = 64.25, cut to
// 64. The product is formed in 64 bits, so large operands do not overflow before the conversion to
// float.
int32_t MulColour(int32_t a, int32_t b) {
    const float product = static_cast<float>(int64_t{a} * b);
    return TruncToInt(static_cast<double>(product * 0.003921569f));
}

CPartsTransform::CPartsTransform() {
    const SDisplayInfo info = GetDisplayInfo();
    centreX = static_cast<float>(info.viewWidth) * 0.5f;
    centreY = static_cast<float>(info.viewHeight) * 0.5f;
}

// Flips combine by exclusive or, so two mirrorings on the same axis cancel out. The rotated flag,
// once set, stays set even if the angles undo each other.
void CPartsTransform::Inherit(const CPartsTransform& other) {
    flipTopBottom ^= other.flipTopBottom;
    flipLeftRight ^= other.flipLeftRight;
    scaleX *= other.scaleX;
    scaleY *= other.scaleY;
    rotated = rotated || other.rotated;
    math3d::SMatrix::Multiply(matrix, other.matrix, matrix);
}

void CPartsTransform::ApplyPlacement(float x, float y, const CProjection& projection, float sx, float sy, float angleX,
                                     float angleY, float angleZ, int32_t originX, int32_t originY, bool flipLR,
                                     bool flipTB, SPlacementMemo* memo) {
    // Flags and scales are updated ahead of the memo lookup because the memo holds just the
    // matrix; a hit returns early and would otherwise skip them.
    flipLeftRight ^= flipLR;
    flipTopBottom ^= flipTB;
    scaleX *= sx;
    scaleY *= sy;
    rotated = rotated || angleX != 0.0f || angleY != 0.0f || angleZ != 0.0f;
    const SPointF at = projection.Lift(x, y);
    // Holds everything the composed matrix depends on: the incoming matrix, nine floats, two
    // origins and one word of flips. A new input to ComposePartPlacement must be added here too,
    // or a stale matrix would be reused.
    std::array<uint32_t, 28> key;
    if (memo) {
        size_t n = 0;
        // Keys are compared as bits, not as float values: 0.0 and -0.0 count as different, which
        // costs a recomputation but never gives a wrong match.
        const auto put = [&key, &n](float v) { key[n++] = std::bit_cast<uint32_t>(v); };
        for (const auto& row : matrix.m)
            for (float v : row) put(v);
        for (float v : {at.x, at.y, projection.Kx(), projection.Ky(), sx, sy, angleX, angleY, angleZ}) put(v);
        key[n++] = static_cast<uint32_t>(originX);
        key[n++] = static_cast<uint32_t>(originY);
        key[n++] = (flipLR ? 1u : 0u) | (flipTB ? 2u : 0u);
        if (memo->valid && SameBits(memo->key, key)) {
            matrix = memo->result;
            return;
        }
    }
    ComposePartPlacement(matrix, at, projection, sx, sy, angleX, angleY, angleZ, originX, originY, flipLR, flipTB);
    if (memo) {
        // The key was filled before the matrix was overwritten, so it describes the input that led
        // to this result.
        memo->key = key;
        memo->result = matrix;
        memo->valid = true;
    }
}

// Moves the matrix alone, by a placement of scale 1 and no angles; the recorded flips, scales and
// rotated flag stay as they are.
void CPartsTransform::Translate(float x, float y, const CProjection& projection) {
    math3d::SMatrix::Multiply(matrix, MakePartWorldMatrix(projection, x, y, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f), matrix);
}

void CDrawState::CombineEffects(const int32_t mul[3], const int32_t plus[3], int32_t otherAlpha, bool otherVisible,
                                uint8_t filter, uint8_t filtering, uint8_t addressing) {
    bool done = false;
#if defined(__SSE2__)
    __m128i product;
    if (MulColour4(_mm_setr_epi32(mul[0], mul[1], mul[2], otherAlpha),
                   _mm_setr_epi32(multiply[0], multiply[1], multiply[2], alpha), product)) {
        // _mm_store_si128 requires a 16-byte aligned target.
        alignas(16) int32_t lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), product);
        multiply[0] = lanes[0];
        multiply[1] = lanes[1];
        multiply[2] = lanes[2];
        alpha = lanes[3];
        done = true;
    }
#endif
    // Reached without SSE2, or when an operand lies beyond 2^24; MulColour4 wrote nothing then, so
    // the colours are still the original ones.
    if (!done) {
        for (int i = 0; i < 3; ++i) multiply[i] = MulColour(mul[i], multiply[i]);
        alpha = MulColour(otherAlpha, alpha);
    }
    for (int i = 0; i < 3; ++i) add[i] = AddSaturating(add[i], plus[i]);
    visible = visible && otherVisible;
    // A filter of 0 keeps the current one. The next two settings go one way: once filtering is 0
    // or addressing is 1, no later combination here turns it back.
    if (filter != 0) drawFilter = filter;
    if (filtering == 0) textureFiltering = 0;
    if (addressing == 1) textureAddressing = 1;
}

// The display area and origin mode are replaced, not combined, and the alpha clip is replaced
// where the other state has one. The clip rectangle and projection of this state are left alone.
void CDrawState::Inherit(const CDrawState& o) {
    CombineEffects(o.multiply, o.add, o.alpha, o.visible, o.drawFilter, o.textureFiltering, o.textureAddressing);
    displayArea = o.displayArea;
    originMode = o.originMode;
    if (!o.alphaClipSource.expired()) alphaClipSource = o.alphaClipSource;
    if (o.alphaClipSprite) alphaClipSprite = o.alphaClipSprite;
    transform.Inherit(o.transform);
}

void CDrawState::ApplyComponentProperties(float x, float y, float scaleX, const SPartsDrawProperties& p,
                                          SPlacementMemo* memo) {
    CombineEffects(p.multiply, p.add, p.alpha, p.visible, p.drawFilter, p.textureFiltering, p.textureAddressing);
    originMode = p.originMode;
    displayArea = p.displayArea;
    if (p.alphaClipSource) alphaClipSource = p.alphaClipSource;
    // The sprite is looked up again from whichever source now applies. If that source is gone, a
    // sprite inherited earlier is dropped as well.
    const auto source = alphaClipSource.lock();
    alphaClipSprite = source ? source->GetAlphaClipSprite() : nullptr;
    transform.ApplyPlacement(x, y, GetProjection(), scaleX, p.scaleY, p.angleX, p.angleY, p.angleZ, p.originX,
                             p.originY, p.flipLeftRight, p.flipTopBottom, memo);
}

void CDrawState::IntersectClip(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!clipOn) {
        clipOn = true;
        clip = common::CRect(x, y, w, h);
        return;
    }
    // In 64 bits: rectangles near the int range must not wrap into a visible one.
    const int64_t left = std::max<int64_t>(clip.position.x, x);
    const int64_t top = std::max<int64_t>(clip.position.y, y);
    const int64_t right = std::min<int64_t>(int64_t{clip.position.x} + clip.size.width, int64_t{x} + w);
    const int64_t bottom = std::min<int64_t>(int64_t{clip.position.y} + clip.size.height, int64_t{y} + h);
    const auto narrow = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    // Clip (0, 0, 100, 100) met by (80, 0, 50, 50) gives (80, 0, 20, 50). Rectangles that do not
    // meet give a negative width or height, and clipOn stays true.
    clip = common::CRect(narrow(left), narrow(top), narrow(right - left), narrow(bottom - top));
}

// Drops the alpha clip along with the rectangle.
void CDrawState::ResetClip() {
    clipOn = false;
    clip = common::CRect(0, 0, 0, 0);
    alphaClipSource.reset();
    alphaClipSprite.reset();
}

void CDrawState::Offset(float x, float y) { transform.Translate(x, y, GetProjection()); }

void CDrawState::SetProjection(const CProjection& p) {
    if (projection && projection->IsEquivalent(p)) return;
    // Makes a new object instead of changing the old one, which copies of this state may share.
    projection = std::make_shared<CProjection>(p);
}

// Effects that are kept are this state's own; the other state supplies the transform alone. The
// reset values are the neutral ones: multiplying by 255 and adding 0 change nothing.
void CDrawState::TakeTransformResetEffects(const CDrawState& other, bool keepAlpha, bool keepAdd, bool keepMultiply,
                                           bool keepFilter) {
    if (!keepMultiply) std::fill(std::begin(multiply), std::end(multiply), 255);
    if (!keepAdd) std::fill(std::begin(add), std::end(add), 0);
    if (!keepFilter) drawFilter = 0;
    if (!keepAlpha) alpha = 255;
    transform = other.transform;
}

// Effects and transform may come from two different states. What is not copied keeps its present
// value, and visibility and clipping are not touched.
void CDrawState::TakeTransformCopyEffects(const CDrawState& effects, const CDrawState& transformSource, bool copyAlpha,
                                          bool copyAdd, bool copyMultiply, bool copyFilter) {
    if (copyAlpha) alpha = effects.alpha;
    if (copyAdd) std::copy(std::begin(effects.add), std::end(effects.add), std::begin(add));
    if (copyMultiply) std::copy(std::begin(effects.multiply), std::end(effects.multiply), std::begin(multiply));
    if (copyFilter) drawFilter = effects.drawFilter;
    transform = transformSource.transform;
}

}  // namespace partsengine

// The CPU surface operations: copies, fills, blends, mirrors, scaled copies and box blurs
// between 32-bit surfaces, served by one process-wide object.
//
// Pixels are bytes R, G, B, A; "colour" means the first three bytes, "alpha" the fourth.
// Every rectangle is clipped to both surfaces, so a rectangle that reaches outside either
// surface only touches the part that lies inside; an in-range rectangle is unaffected.
// Scaled copies map the whole rectangle and draw its pixels that lie in the destination;
// their source samples are held at the source's edges. When source and destination are
// the same memory and the areas overlap, the source is read as it was before the call.
// Colour, alpha and rate arguments are bytes: values outside 0..255 are clamped. An
// operation on a null surface or one that is not 32 bits per pixel does nothing.
#pragma once

#include <cstdint>

#include "cg/graph/surface.h"
#include "foundation/common/interfaceptr.h"

class IGraph : public IInterface {
public:
    // SIMD on only when the processor has SSE and SSE2. Besides speed it selects the
    // BlendAlpha formula for destinations without alpha, and what CopyColour and FillRect
    // write into their fourth byte.
    virtual void SetUseSIMD(bool on) = 0;
    // Colour; a destination without alpha with SIMD on gets all four bytes.
    virtual void CopyColour(ISurface* dst, int32_t dx, int32_t dy, ISurface* src, int32_t sx, int32_t sy, int32_t w,
                            int32_t h) = 0;
    virtual void CopyAlpha(ISurface* dst, int32_t dx, int32_t dy, ISurface* src, int32_t sx, int32_t sy, int32_t w,
                           int32_t h) = 0;
    // Colour: T[rate][src] + T[255 - rate][dst], T[i][j] = floor(i * j / 255).
    virtual void BlendRate(ISurface* dst, int32_t dx, int32_t dy, ISurface* src, int32_t sx, int32_t sy, int32_t w,
                           int32_t h, int32_t rate) = 0;
    // Colour: min(src + dst, 255).
    virtual void AddSaturate(ISurface* dst, int32_t dx, int32_t dy, ISurface* src, int32_t sx, int32_t sy, int32_t w,
                             int32_t h) = 0;
    // Source over destination by source alpha, colour only. Destination with alpha or
    // SIMD off: d + (((s - d) * a) >> 8), alpha kept. Destination without alpha and SIMD
    // on: d + (((s - d) * (a >> 1)) >> 7), fourth byte 0.
    virtual void BlendAlpha(ISurface* dst, int32_t dx, int32_t dy, ISurface* src, int32_t sx, int32_t sy, int32_t w,
                            int32_t h) = 0;
    // a = src alpha: 0 nothing, 255 colour = (r, g, b), else T[255 - a][dst] + T[a][colour].
    virtual void FillColourThroughAlpha(ISurface* dst, int32_t dx, int32_t dy, ISurface* src, int32_t sx, int32_t sy,
                                        int32_t w, int32_t h, int32_t r, int32_t g, int32_t b) = 0;
    // Colour as BlendAlpha's first formula; dst alpha = max(src alpha, dst alpha).
    virtual void BlendAlphaMax(ISurface* dst, int32_t dx, int32_t dy, ISurface* src, int32_t sx, int32_t sy, int32_t w,
                               int32_t h) = 0;
    // Colour: T[src][dst].
    virtual void Multiply(ISurface* dst, int32_t dx, int32_t dy, ISurface* src, int32_t sx, int32_t sy, int32_t w,
                          int32_t h) = 0;
    // Colour = (r, g, b); a destination without alpha with SIMD on gets (r, g, b, 255).
    virtual void FillRect(ISurface* dst, int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g,
                          int32_t b) = 0;
    // Alpha = the low 8 bits of a (300 gives 44).
    virtual void FillAlpha(ISurface* dst, int32_t x, int32_t y, int32_t w, int32_t h, int32_t a) = 0;
    // Colour: T[rate][colour] + T[255 - rate][dst].
    virtual void FillRectBlendRate(ISurface* dst, int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g,
                                   int32_t b, int32_t rate) = 0;
    // Nearest-sample scaling of source area (sx, sy, sw, sh) onto (dx, dy, w, h), colour.
    virtual void CopyStretchColour(ISurface* dst, int32_t dx, int32_t dy, int32_t w, int32_t h, ISurface* src, float sx,
                                   float sy, float sw, float sh) = 0;
    // Area-average resampling, colour only / all four bytes.
    virtual void CopyShrinkAverage(ISurface* dst, int32_t dx, int32_t dy, int32_t w, int32_t h, ISurface* src,
                                   int32_t sx, int32_t sy, int32_t sw, int32_t sh) = 0;
    virtual void CopyShrinkAverageAlpha(ISurface* dst, int32_t dx, int32_t dy, int32_t w, int32_t h, ISurface* src,
                                        int32_t sx, int32_t sy, int32_t sw, int32_t sh) = 0;
    virtual void CopyMirrorXColour(ISurface* dst, int32_t dx, int32_t dy, ISurface* src, int32_t sx, int32_t sy,
                                   int32_t w, int32_t h) = 0;
    virtual void CopyMirrorYColour(ISurface* dst, int32_t dx, int32_t dy, ISurface* src, int32_t sx, int32_t sy,
                                   int32_t w, int32_t h) = 0;
    virtual void CopyMirrorXAlpha(ISurface* dst, int32_t dx, int32_t dy, ISurface* src, int32_t sx, int32_t sy,
                                  int32_t w, int32_t h) = 0;
    virtual void CopyMirrorYAlpha(ISurface* dst, int32_t dx, int32_t dy, ISurface* src, int32_t sx, int32_t sy,
                                  int32_t w, int32_t h) = 0;
    // Box blur of colour along rows / columns; alpha of the destination kept. A radius
    // below 1 blurs with 1; one of at least half the (clipped) line length n becomes
    // n / 2 - 1, and when that leaves no window the colour is copied. Ends repeat.
    virtual void BlurX(ISurface* dst, int32_t dx, int32_t dy, ISurface* src, int32_t sx, int32_t sy, int32_t w,
                       int32_t h, int32_t radius) = 0;
    virtual void BlurY(ISurface* dst, int32_t dx, int32_t dy, ISurface* src, int32_t sx, int32_t sy, int32_t w,
                       int32_t h, int32_t radius) = 0;
    // All four bytes.
    virtual void CopyRect(ISurface* dst, int32_t dx, int32_t dy, ISurface* src, int32_t sx, int32_t sy, int32_t w,
                          int32_t h) = 0;
    // Same as CopyAlpha.
    virtual void CopyAlphaRect(ISurface* dst, int32_t dx, int32_t dy, ISurface* src, int32_t sx, int32_t sy, int32_t w,
                               int32_t h) = 0;
    virtual void FillRectAlpha(ISurface* dst, int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g,
                               int32_t b, int32_t a) = 0;
    // Nearest-sample scaling of all four bytes, with an exact path for whole-surface
    // integer enlargements.
    virtual void CopyStretch(ISurface* dst, int32_t dx, int32_t dy, int32_t w, int32_t h, ISurface* src, float sx,
                             float sy, float sw, float sh) = 0;
    // Bilinear scaling of all four bytes.
    virtual void CopyStretchBilinear(ISurface* dst, float dx, float dy, float w, float h, ISurface* src, float sx,
                                     float sy, float sw, float sh) = 0;

protected:
    ~IGraph() = default;
};

namespace graph {

// Replaces the process-wide object with a new one; always true. The component registry
// calls it once at start-up.
bool CreateGraphImplement();
// Releases the process-wide object (teardown).
void ReleaseGraphImplement();
// The process-wide object with a new reference, or an empty pointer before it exists.
common::CInterfacePtr<IGraph> GetGraph();

}  // namespace graph

// The bridge's rectangle and pixel operations: fills, blends, copies from other surfaces, alpha
// scaling, colour filters, blurs and the dash pieces of joined dash runs. Most hand the work to
// the surface operations; grey and alpha scaling walk the rows here.
#include <algorithm>
#include <cstdint>

#include "cg/textsurface/textsurfacemanager.h"
#include "partsengine/sprites/bridge/spritesurface.h"

namespace partsengine {

namespace {

int32_t Clamp255(int32_t v) { return std::clamp(v, 0, 255); }

}  // namespace

// Clips the rectangle in place to the shown size and answers whether anything is left to draw. A
// negative w or h reaches left or up: x 10, w -4 becomes x 6, w 4. The shifts tell how far
// clipping moved the top left corner: x -5, w 20 on a picture 100 wide becomes x 0, w 15 with a
// shift of 5.
bool CSpriteSurface::PrepareRect(int32_t& x, int32_t& y, int32_t& w, int32_t& h, int64_t* shiftX, int64_t* shiftY) {
    if (!m_sprite) return false;
    // Taken before ClipRect overwrites x and w, and in 64 bits since x + w may leave the int
    // range.
    const int64_t left = std::min<int64_t>(x, int64_t{x} + w);
    const int64_t top = std::min<int64_t>(y, int64_t{y} + h);
    ClipRect(x, y, w, h);
    // After ClipRect nothing sticks out any more, so this refuses just the rectangles that came
    // out empty.
    if (IsRectOutside(x, y, w, h)) return false;
    if (shiftX) *shiftX = x - left;
    if (shiftY) *shiftY = y - top;
    return true;
}

// Hands fn the address of each four-byte pixel, row by row. False means the rectangle was empty
// after clipping or there is no sprite; a missing surface, or a rectangle beyond the surface's own
// pixels, counts as done.
template <class Fn>
bool CSpriteSurface::ForEachPixel(int32_t x, int32_t y, int32_t w, int32_t h, Fn fn) {
    if (!PrepareRect(x, y, w, h)) return false;
    // Fetched before any pixel address is taken: this call may swap the sprite's surface for a
    // private copy.
    const auto surface = GetWritableSurface();
    ISurface* s = surface.Get();
    if (!s) return true;
    // The shown size may exceed the surface (a trimmed CG shows its full frame): stay inside it.
    const int32_t right = std::min(x + w, s->GetWidth());
    // These sums cannot overflow: PrepareRect has kept x + w and y + h within the shown size.
    const int32_t bottom = std::min(y + h, s->GetHeight());
    if (right <= x || bottom <= y) return true;
    const int32_t stride = s->GetStride();
    uint8_t* row = s->GetPixelAddress(x, y);
    for (int32_t j = y; j < bottom; ++j, row += stride) {
        uint8_t* p = row;
        for (int32_t i = x; i < right; ++i, p += 4) fn(p);
    }
    return true;
}

// The colour channels are clamped, so 300 fills as 255 and -5 as 0. Without a graph nothing is
// drawn, yet the answer is still true, as in the other fills.
bool CSpriteSurface::FillRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b) {
    if (!PrepareRect(x, y, w, h)) return false;
    if (IGraph* graph = m_graph.Get()) {
        const auto surface = GetWritableSurface();
        graph->FillRect(surface.Get(), x, y, w, h, Clamp255(r), Clamp255(g), Clamp255(b));
    }
    return true;
}

bool CSpriteSurface::FillRectAlphaOnly(int32_t x, int32_t y, int32_t w, int32_t h, int32_t a) {
    if (!PrepareRect(x, y, w, h)) return false;
    if (IGraph* graph = m_graph.Get()) {
        const auto surface = GetWritableSurface();
        graph->FillAlpha(surface.Get(), x, y, w, h, a);
    }
    return true;
}

bool CSpriteSurface::BlendFillRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b,
                                   int32_t a) {
    if (!PrepareRect(x, y, w, h)) return false;
    if (IGraph* graph = m_graph.Get()) {
        const auto surface = GetWritableSurface();
        graph->FillRectBlendRate(surface.Get(), x, y, w, h, Clamp255(r), Clamp255(g), Clamp255(b), a);
    }
    return true;
}

bool CSpriteSurface::FillRectAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b,
                                   int32_t a) {
    if (!PrepareRect(x, y, w, h)) return false;
    if (IGraph* graph = m_graph.Get()) {
        const auto surface = GetWritableSurface();
        graph->FillRectAlpha(surface.Get(), x, y, w, h, Clamp255(r), Clamp255(g), Clamp255(b), Clamp255(a));
    }
    return true;
}

// Scales the alpha byte and leaves the colours alone. Just the low byte of factor counts: 255
// keeps the alpha as it is and 256 acts as 0. With 128 an alpha of 200 becomes 200 * 128 / 255 =
// 100.
bool CSpriteSurface::MultiplyAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t factor) {
    const uint32_t f = static_cast<uint32_t>(factor) & 0xFFu;
    // One look-up per pixel instead of a multiply and a divide.
    uint8_t scaled[256];
    for (uint32_t a = 0; a < 256; ++a) scaled[a] = static_cast<uint8_t>(a * f / 255u);
    return ForEachPixel(x, y, w, h, [&scaled](uint8_t* p) { p[3] = scaled[p[3]]; });
}

bool CSpriteSurface::ApplyGrayscale(int32_t x, int32_t y, int32_t w, int32_t h) {
    return ForEachPixel(x, y, w, h, [](uint8_t* p) {
        // The weights add up to 1024, which the shift by 10 divides out again: white stays 255 and
        // the sum never needs a clamp. The fourth byte is not touched.
        const auto grey = static_cast<uint8_t>((p[1] * 601 + p[0] * 306 + p[2] * 117) >> 10);
        p[0] = p[1] = p[2] = grey;
    });
}

// The common path of the copies and blends below, which differ in the graph method they pass. With
// dx -5, sx 10 and w 20 the destination becomes x 0, w 15 and the source is read from 15.
bool CSpriteSurface::PairFrom(PairOperation operation, int32_t dx, int32_t dy,
                              const common::CInterfacePtr<ISurface>& source, int32_t sx, int32_t sy, int32_t w,
                              int32_t h) {
    // An own reference for the whole call. If the source is this sprite's own surface, it also
    // counts as a further holder, so GetWritableSurface makes a copy and the reads still come from
    // the unchanged picture.
    const common::CInterfacePtr<ISurface> held = source;
    if (!held.IsValid()) return false;
    int64_t shiftX = 0, shiftY = 0;
    if (!PrepareRect(dx, dy, w, h, &shiftX, &shiftY)) return false;
    if (IGraph* graph = m_graph.Get()) {
        // The source moves with the clipped destination, so that what lands at a pixel is what
        // lay there before clipping.
        const int64_t fx = sx + shiftX, fy = sy + shiftY;
        // A source start beyond the int range lies past the end of any surface, so there is
        // nothing to bring over. The shifts are not negative once PrepareRect has accepted, so the
        // lower end needs no test.
        if (fx > INT32_MAX || fy > INT32_MAX) return true;
        const auto surface = GetWritableSurface();
        (graph->*operation)(surface.Get(), dx, dy, held.Get(), static_cast<int32_t>(fx), static_cast<int32_t>(fy), w,
                            h);
    }
    return true;
}

bool CSpriteSurface::BlendFrom(int32_t dx, int32_t dy, const common::CInterfacePtr<ISurface>& source, int32_t sx,
                               int32_t sy, int32_t w, int32_t h) {
    return PairFrom(&IGraph::BlendAlpha, dx, dy, source, sx, sy, w, h);
}

bool CSpriteSurface::AlphaBlendFrom(int32_t dx, int32_t dy, const common::CInterfacePtr<ISurface>& source, int32_t sx,
                                    int32_t sy, int32_t w, int32_t h) {
    return PairFrom(&IGraph::BlendAlphaMax, dx, dy, source, sx, sy, w, h);
}

bool CSpriteSurface::CopyFrom(int32_t dx, int32_t dy, const common::CInterfacePtr<ISurface>& source, int32_t w,
                              int32_t h) {
    // The source is read from its top left corner, moved on by whatever was clipped off the
    // destination's left and top.
    return PairFrom(&IGraph::CopyRect, dx, dy, source, 0, 0, w, h);
}

bool CSpriteSurface::CopyColourFrom(int32_t dx, int32_t dy, const common::CInterfacePtr<ISurface>& source, int32_t w,
                                    int32_t h) {
    return PairFrom(&IGraph::CopyColour, dx, dy, source, 0, 0, w, h);
}

bool CSpriteSurface::AlphaPaintFrom(int32_t dx, int32_t dy, const common::CInterfacePtr<ISurface>& source, int32_t w,
                                    int32_t h) {
    return PairFrom(&IGraph::CopyAlpha, dx, dy, source, 0, 0, w, h);
}

// Adds a constant colour to the rectangle or multiplies by it, using the graph's
// surface-to-surface operations. If the colour plane cannot be made the answer is false and the
// picture is untouched.
bool CSpriteSurface::ColourFilter(bool add, int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g,
                                  int32_t b) {
    if (!PrepareRect(x, y, w, h)) return false;
    IGraph* graph = m_graph.Get();
    if (!graph) return true;
    // A colour-only plane of the shown size filled with the colour, read at the same place.
    CSpriteSurface colour;
    const int32_t width = GetWidth(), height = GetHeight();
    if (!colour.CreatePixelOnlySurface(width, height)) return false;
    colour.FillRect(0, 0, width, height, r, g, b);
    const auto plane = colour.GetEngineSurface();
    const auto surface = GetWritableSurface();
    if (add)
        graph->AddSaturate(surface.Get(), x, y, plane.Get(), x, y, w, h);
    else
        graph->Multiply(surface.Get(), x, y, plane.Get(), x, y, w, h);
    return true;
}

bool CSpriteSurface::ApplyAddFilter(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b) {
    return ColourFilter(true, x, y, w, h, r, g, b);
}

bool CSpriteSurface::ApplyMultiplyFilter(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b) {
    return ColourFilter(false, x, y, w, h, r, g, b);
}

bool CSpriteSurface::Blur(bool horizontal, int32_t x, int32_t y, int32_t w, int32_t h, int32_t value) {
    if (!PrepareRect(x, y, w, h)) return false;
    IGraph* graph = m_graph.Get();
    if (!graph) return true;
    const auto surface = GetWritableSurface();
    ISurface* s = surface.Get();
    if (!s) return true;
    // Read from a copy: the blur must not see the pixels it has already written.
    const auto copy = CreateSurfaceLike(s);
    if (!copy.IsValid()) return false;
    // The whole surface is copied, not just the rectangle, so x, y name the same pixel in both.
    graph->CopyRect(copy.Get(), 0, 0, s, 0, 0, s->GetWidth(), s->GetHeight());
    if (horizontal)
        graph->BlurX(s, x, y, copy.Get(), x, y, w, h, value);
    else
        graph->BlurY(s, x, y, copy.Get(), x, y, w, h, value);
    return true;
}

bool CSpriteSurface::BlurHorizontal(int32_t x, int32_t y, int32_t w, int32_t h, int32_t value) {
    return Blur(true, x, y, w, h, value);
}

bool CSpriteSurface::BlurVertical(int32_t x, int32_t y, int32_t w, int32_t h, int32_t value) {
    return Blur(false, x, y, w, h, value);
}

bool CSpriteSurface::CreateDashSurface(int32_t w, int32_t h) {
    if (w < 1 || h < 1) return false;
    const auto bar = textsurface::CreateDashSurface(w, h, m_textProperty);
    if (!bar.IsValid()) return false;
    // SetEngineSurface answers true for a null surface, so its result says nothing about success
    // here.
    SetEngineSurface(bar.Get());
    return true;
}

// Makes one piece of a longer bar, so that pieces set side by side join up. With w 16, barPieces 3
// and firstPiece 1 the bar is 48 wide and columns 16 to 31 are kept. firstPiece must lie below
// barPieces: w * firstPiece then stays within the bar width checked here.
bool CSpriteSurface::CreateDashPiece(int32_t w, int32_t h, int32_t barPieces, int32_t firstPiece) {
    if (w < 1 || h < 1) return false;
    const int64_t barWidth = int64_t{w} * barPieces;
    if (barWidth > INT32_MAX) return false;
    const auto bar = textsurface::CreateDashSurface(static_cast<int32_t>(barWidth), h, m_textProperty);
    if (!bar.IsValid()) return false;
    // Made after the bar, so that a bar that fails leaves the old picture in place.
    if (!CreateSurface(w, h, 0, 0, 0, 0)) return false;
    if (IGraph* graph = m_graph.Get()) {
        const auto piece = GetEngineSurface();
        graph->CopyRect(piece.Get(), 0, 0, bar.Get(), w * firstPiece, 0, w, h);
    }
    return true;
}

}  // namespace partsengine

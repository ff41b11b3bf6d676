/*
 * Draws single pixels, thin lines, filled shapes and strokes into the surface of a raster target,
 * with colour in bytes 0 to 2 of a pixel and alpha in byte 3. A shape fill sets up a short-lived
 * raster record that works out coverage per pixel and hands it to the pixel writer. The writer
 * either scales the values straight into the surface or, in batch mode, gathers coverage in the
 * target's span batch. Batched drawing therefore runs in the order prepare, fill or stroke, flush,
 * and the colour comes in with the flush. Pixel writes, shape writes and flushes widen one dirty
 * box, which is clipped when it is read.
 */
#include "partsengine/construction/raster/rastertarget.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "partsengine/construction/raster/polygonraster.h"
#include "partsengine/construction/raster/roundraster.h"
#include "partsengine/construction/raster/strokeraster.h"

namespace partsengine {

namespace {

// Takes 64 bits so that a product such as coverage times colour reaches the clamp without
// wrapping; -1 becomes 0 and 300 becomes 255.
uint8_t Byte(int64_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Clips a segment to 0..w-1, 0..h-1 in integers, moving each outside end along the segment;
// 1 when both ends end up inside, else 0.
int32_t ClipLineTo(int32_t w, int32_t h, int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1) {
    // A segment wholly past one side is dropped first. This also means a level or upright segment,
    // whose zero extent skips its pair of moves below, is already inside on that axis.
    if ((x0 < 0 && x1 < 0) || (x0 >= w && x1 >= w) || (y0 < 0 && y1 < 0) || (y0 >= h && y1 >= h)) return 0;
    // Slides one end along the segment to the nearest edge. With w = 100, the segment (-10, 0) to
    // (10, 20) has its first end moved to x = 0 and y = 0 + 20 * 10 / 20 = 10. The limit must be
    // at least 1, or the clamp has no valid range.
    const auto move = [](int32_t& along, int32_t& across, int32_t limit, int64_t dAlong, int64_t dAcross) {
        const int32_t edge = std::clamp(along, 0, limit - 1);
        if (edge == along) return;
        across = static_cast<int32_t>(across + dAcross * (int64_t{edge} - along) / dAlong);
        along = edge;
    };
    if (x0 != x1) {
        move(x0, y0, w, int64_t{x1} - x0, int64_t{y1} - y0);
        // The distances are taken anew from the moved first end. They cannot divide by zero: that
        // end now lies inside, so if x1 equals it, x1 is inside too and move returns before the
        // division.
        move(x1, y1, w, int64_t{x1} - x0, int64_t{y1} - y0);
    }
    // Tested after the x moves because they may have changed both y values.
    if (y0 != y1) {
        move(y0, x0, h, int64_t{y1} - y0, int64_t{x1} - x0);
        move(y1, x1, h, int64_t{y1} - y0, int64_t{x1} - x0);
    }
    const auto inside = [w, h](int32_t x, int32_t y) { return x >= 0 && x < w && y >= 0 && y < h; };
    // Decides the segments that pass a corner without entering. With w = h = 10, (-10, 5) to (5,
    // -10) is first cut to (0, -5), then the y moves carry both ends to (-5, 0), which is outside,
    // so the result is 0.
    return inside(x0, y0) && inside(x1, y1) ? 1 : 0;
}

}  // namespace

// False means the pixel could not be addressed: out of bounds or no surface. Values are stored as
// given, clamped to a byte, without blending.
bool CRasterTarget::PutPixel(int32_t x, int32_t y, bool colour, bool alpha, int32_t r, int32_t g, int32_t b,
                             int32_t a) {
    if (x < 0 || x >= GetWidth() || y < 0 || y >= GetHeight()) return false;
    const auto surface = GetWritableSurface();
    ISurface* s = surface.Get();
    // The surface may be smaller than the size the target reports, so the point is checked against
    // both before its address is asked for.
    if (!s || x >= s->GetWidth() || y >= s->GetHeight()) return false;
    // From here on alpha implies that the surface has an alpha byte, which keeps the p[3] write
    // inside the pixel.
    alpha = alpha && s->HasAlpha();
    if (!colour && !alpha) return true;  // alpha alone on a colour-only surface: nothing to do
    uint8_t* p = s->GetPixelAddress(x, y);
    if (colour) {
        p[0] = Byte(r);
        p[1] = Byte(g);
        p[2] = Byte(b);
    }
    if (alpha) p[3] = Byte(a);
    m_dirty.AddPoint(x, y);
    return true;
}

bool CRasterTarget::PutPixelColour(int32_t x, int32_t y, int32_t r, int32_t g, int32_t b) {
    return PutPixel(x, y, true, false, r, g, b, 0);
}

bool CRasterTarget::PutPixelAlpha(int32_t x, int32_t y, int32_t a) { return PutPixel(x, y, false, true, 0, 0, 0, a); }

bool CRasterTarget::PutPixelColourAlpha(int32_t x, int32_t y, int32_t r, int32_t g, int32_t b, int32_t a) {
    return PutPixel(x, y, true, true, r, g, b, a);
}

void CRasterTarget::GrowDirtyBoxByPoint(int32_t x, int32_t y) { m_dirty.AddPoint(x, y); }

// The vertices are enough: a box that holds them also holds the straight edges between them.
void CRasterTarget::GrowDirtyBoxByPoints(const CShapePath& path) {
    for (size_t i = 0; i < path.Size(); ++i) m_dirty.AddPoint(TruncToInt(path.xs[i]), TruncToInt(path.ys[i]));
}

// Points are recorded unclipped, so parts of the box off the target are cut away here.
common::CRect CRasterTarget::GetDirtyRect() { return m_dirty.GetClippedRect(GetWidth(), GetHeight()); }

bool CRasterTarget::PrepareSpanBatch() { return m_batch.Init(GetWidth(), GetHeight()); }

// An unknown mode returns false before the batch or the dirty box is touched. The batch is not
// cleared here, and its box is read after the flush, so clearing belongs after this call.
bool CRasterTarget::FlushSpanBatch(int32_t mode, int32_t r, int32_t g, int32_t b, int32_t a) {
    bool flushed = false;
    switch (mode) {
    case kModeColour: flushed = m_batch.FlushColour(r, g, b, GetWritableSurface()); break;
    case kModeAlpha: flushed = m_batch.FlushAlpha(a, GetWritableSurface()); break;
    case kModeColourAlpha: flushed = m_batch.FlushColourAlpha(r, g, b, a, GetWritableSurface()); break;
    default: return false;
    }
    if (!flushed) return false;
    // An empty batch box holds the sentinels, which would mark the whole plane dirty.
    const CDirtyBox& box = m_batch.Box();
    if (!box.IsEmpty()) {
        m_dirty.AddPoint(box.left, box.top);
        m_dirty.AddPoint(box.right, box.bottom);
    }
    return true;
}

// Gives -1 without a surface, 0 when nothing is left inside and 1 when both ends are inside. The
// ends are changed in place and may have been moved even when the result is 0.
int32_t CRasterTarget::ClipLine(int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1) {
    if (!HasSurface()) return -1;
    return ClipLineTo(GetWidth(), GetHeight(), x0, y0, x1, y1);
}

bool CRasterTarget::DrawThinLineColour(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t r, int32_t g,
                                       int32_t b) {
    return ThinLine(false, x1, y1, x2, y2, r, g, b, 0);
}

bool CRasterTarget::DrawThinLineAlpha(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t a) {
    return ThinLine(true, x1, y1, x2, y2, 0, 0, 0, a);
}

// False stands for a missing surface alone; a line clipped away entirely, or alpha on a surface
// without it, counts as done. Pixels are overwritten, with no anti-aliasing.
bool CRasterTarget::ThinLine(bool alpha, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t r, int32_t g,
                             int32_t b, int32_t a) {
    const auto surface = GetWritableSurface();
    ISurface* s = surface.Get();
    if (!s) return false;
    const int32_t w = std::min(GetWidth(), s->GetWidth());
    const int32_t h = std::min(GetHeight(), s->GetHeight());
    // The size test has to come before the clip, which clamps to 0 .. w - 1 and 0 .. h - 1.
    if (w < 1 || h < 1 || ClipLineTo(w, h, x1, y1, x2, y2) == 0) return true;
    if (alpha && !s->HasAlpha()) return true;
    const uint8_t cr = Byte(r), cg = Byte(g), cb = Byte(b), ca = Byte(a);
    const auto put = [&](int32_t x, int32_t y) {
        if (x < 0 || x >= w || y < 0 || y >= h) return;
        uint8_t* p = s->GetPixelAddress(x, y);
        if (alpha) {
            p[3] = ca;
        } else {
            p[0] = cr;
            p[1] = cg;
            p[2] = cb;
        }
    };
    const int32_t dx = x2 - x1;
    const int32_t dy = y2 - y1;
    if (dy == 0) {
        for (int32_t x = std::min(x1, x2); x <= std::max(x1, x2); ++x) put(x, y1);
    } else if (dx == 0) {
        for (int32_t y = std::min(y1, y2); y <= std::max(y1, y2); ++y) put(x1, y);
    } else if (std::abs(dy) < std::abs(dx)) {
        const bool firstLeft = x1 < x2;
        // The minor coordinate runs in 1/256 pixel. Both extents keep their signs, so the slope
        // fits a walk from left to right whichever end came first: (4, 2) to (0, 0) gives -512 /
        // -4 = 128, starts at y = 0 and visits rows 0, 0, 1, 1, 2.
        const int64_t slope = int64_t{dy} * 256 / dx;
        int64_t y = int64_t{firstLeft ? y1 : y2} * 256;
        for (int32_t x = std::min(x1, x2); x <= std::max(x1, x2); ++x, y += slope) put(x, static_cast<int32_t>(y >> 8));
    } else {
        const bool firstTop = y1 < y2;
        const int64_t slope = int64_t{dx} * 256 / dy;
        int64_t x = int64_t{firstTop ? x1 : x2} * 256;
        for (int32_t y = std::min(y1, y2); y <= std::max(y1, y2); ++y, x += slope) put(static_cast<int32_t>(x >> 8), y);
    }
    return true;
}

bool CRasterTarget::FillShape(int32_t mode, const CShapePath& path, int32_t r, int32_t g, int32_t b, int32_t a,
                              const CCoverageMask* mask) {
    CPolygonRaster raster;
    raster.owner = this;
    raster.r = r;
    raster.g = g;
    raster.b = b;
    raster.a = a;
    // The record holds its own path, since a fill that is kept back is drawn after this call has
    // returned.
    raster.path = path;
    raster.mask = mask;
    // A masked batch fill leaves batch null and so reaches the span batch through the writer,
    // after the mask has limited its coverage.
    if (mode == kModeBatch && !mask) raster.batch = &m_batch;
    if (raster.batch) {
        bool kept = false;
        // Once Keep has taken the fill, raster may have been moved from and must not be used
        // again; kept then holds the result Fill would have given.
        if (CKeptBatchFills::Keep(*this, raster, kept)) return kept;
    }
    CPixelWriter writer(*this, mode, r, g, b, a);
    return raster.Fill(writer);
}

bool CRasterTarget::FillShapeColour(const CShapePath& path, int32_t r, int32_t g, int32_t b) {
    return FillShape(kModeColour, path, r, g, b, 0, nullptr);
}

bool CRasterTarget::FillShapeAlpha(const CShapePath& path, int32_t a) {
    return FillShape(kModeAlpha, path, 0, 0, 0, a, nullptr);
}

bool CRasterTarget::FillShapeColourAlpha(const CShapePath& path, int32_t r, int32_t g, int32_t b, int32_t a) {
    return FillShape(kModeColourAlpha, path, r, g, b, a, nullptr);
}

// Gathers coverage in the span batch. The zero colours are never written, as the real ones are
// passed to FlushSpanBatch.
bool CRasterTarget::FillShapeWithValue(const CShapePath& path, const CCoverageMask* mask) {
    return FillShape(kModeBatch, path, 0, 0, 0, 0, mask);
}

namespace {

CStrokeRaster SegmentRecord(CRasterTarget* owner, int32_t r, int32_t g, int32_t b, int32_t a, int32_t width,
                            int32_t startCap, int32_t endCap) {
    CStrokeRaster s;
    s.owner = owner;
    s.r = r;
    s.g = g;
    s.b = b;
    s.a = a;
    s.width = width;
    s.startCap = startCap;
    s.endCap = endCap;
    return s;
}

}  // namespace

bool CRasterTarget::StrokeSegmentColour(int32_t r, int32_t g, int32_t b, int32_t width, int32_t startCap,
                                        int32_t endCap, double x1, double y1, double x2, double y2) {
    return SegmentRecord(this, r, g, b, 0, width, startCap, endCap).StrokeLine(kModeColour, x1, y1, x2, y2);
}

bool CRasterTarget::StrokeSegmentAlpha(int32_t a, int32_t width, int32_t startCap, int32_t endCap, double x1, double y1,
                                       double x2, double y2) {
    return SegmentRecord(this, 0, 0, 0, a, width, startCap, endCap).StrokeLine(kModeAlpha, x1, y1, x2, y2);
}

bool CRasterTarget::StrokeSegmentColourAlpha(int32_t r, int32_t g, int32_t b, int32_t a, int32_t width,
                                             int32_t startCap, int32_t endCap, double x1, double y1, double x2,
                                             double y2) {
    return SegmentRecord(this, r, g, b, a, width, startCap, endCap).StrokeLine(kModeColourAlpha, x1, y1, x2, y2);
}

bool CRasterTarget::StrokeSegmentCustom(int32_t width, int32_t startCap, int32_t endCap, const CCoverageMask* mask,
                                        double x1, double y1, double x2, double y2) {
    // The real width and caps go in as arguments of the stroke call, while the record carries
    // filler values in their place.
    return SegmentRecord(this, -1, -1, -1, -1, 0, kCapNone, kCapNone)
        .StrokeSegmentInBatch(width, startCap, endCap, mask, x1, y1, x2, y2);
}

bool CRasterTarget::StrokePolylineColour(const CShapePath& path, int32_t r, int32_t g, int32_t b) {
    return SegmentRecord(this, r, g, b, 0, 1, kCapNone, kCapNone).StrokePolyline(kModeColour, path);
}

bool CRasterTarget::StrokePolylineAlpha(const CShapePath& path, int32_t a) {
    return SegmentRecord(this, 0, 0, 0, a, 1, kCapNone, kCapNone).StrokePolyline(kModeAlpha, path);
}

bool CRasterTarget::StrokePolylineColourAlpha(const CShapePath& path, int32_t r, int32_t g, int32_t b, int32_t a) {
    return SegmentRecord(this, r, g, b, a, 1, kCapNone, kCapNone).StrokePolyline(kModeColourAlpha, path);
}

bool CRasterTarget::StrokePath(int32_t lineWidth, int32_t angle, const CArcOutline& outline, double cx, double cy,
                               double rx, double ry) {
    CArcRaster arc;
    arc.owner = this;
    arc.cx = cx;
    arc.cy = cy;
    arc.rx = rx;
    arc.ry = ry;
    arc.lineWidth = lineWidth;
    arc.angle = angle;
    // No colour is set on the record because batch mode leaves it to the flush.
    return arc.Draw(kModeBatch, outline);
}

CPixelWriter::CPixelWriter(CRasterTarget& target, int32_t mode, int32_t r, int32_t g, int32_t b, int32_t a)
    : m_target(target), m_mode(mode), m_r(r), m_g(g), m_b(b), m_a(a) {
    // Provisional bounds: Take narrows them to the surface once a pixel inside them turns up.
    m_width = target.GetWidth();
    m_height = target.GetHeight();
}

bool CPixelWriter::Take() {
    if (!m_taken) {
        // Set before the surface is asked for, so a failed attempt is not repeated for each later
        // pixel; m_raw stays null and those pixels are dropped.
        m_taken = true;
        m_surface = m_target.GetWritableSurface();
        m_raw = m_surface.Get();
        if (ISurface* s = m_raw) {
            m_width = std::min(m_width, s->GetWidth());
            m_height = std::min(m_height, s->GetHeight());
            m_alphaMap = s->HasAlpha();
            m_packed = s->GetBitsPerPixel() == 32;
            // Every coverage's scaled bytes once, instead of three divisions per pixel.
            for (int64_t c = 0; c < 256; ++c) {
                // The clamp follows the scaling, so a colour above 255 still counts in full at
                // partial coverage: 300 at coverage 128 gives 38400 / 255 = 150, where clamping
                // first would give 128.
                m_scaled[0][c] = Byte(c * m_r / 255);
                m_scaled[1][c] = Byte(c * m_g / 255);
                m_scaled[2][c] = Byte(c * m_b / 255);
                m_scaled[3][c] = Byte(m_a * c / 255);
            }
        }
    }
    return m_raw != nullptr;
}

// Needs a successful Take and a point inside the bounds: m_raw is used unchecked, and a negative x
// would turn into a huge offset.
uint8_t* CPixelWriter::PixelAddress(int32_t x, int32_t y) {
    if (!m_packed) return m_raw->GetPixelAddress(x, y);
    // Shapes hand their pixels on row by row: one surface call per row, not per pixel.
    if (y != m_rowY) {
        m_rowY = y;
        m_row = m_raw->GetPixelAddress(0, y);
    }
    return m_row + static_cast<size_t>(x) * 4;
}

void CPixelWriter::operator()(int32_t x, int32_t y, int32_t coverage) {
    if (m_mode == kModeBatch) {
        // Batch mode takes no surface and leaves the dirty box alone; FlushSpanBatch sees to both.
        m_target.SpanBatch().AddCoverage(x, y, coverage);
        return;
    }
    if (x < 0 || x >= m_width || y < 0 || y >= m_height) return;
    // The bounds are tested again because Take may just have narrowed them.
    if ((!m_taken && !Take()) || !m_raw || x >= m_width || y >= m_height) return;
    const int64_t c = coverage;
    const bool inTable = coverage >= 0 && coverage <= 255;
    uint8_t* p = PixelAddress(x, y);
    switch (m_mode) {
    case kModeColour:
        p[0] = inTable ? m_scaled[0][c] : Byte(c * m_r / 255);
        p[1] = inTable ? m_scaled[1][c] : Byte(c * m_g / 255);
        p[2] = inTable ? m_scaled[2][c] : Byte(c * m_b / 255);
        break;
    case kModeAlpha:
        // Leaves before the dirty box grows, as nothing was written.
        if (!m_alphaMap) return;
        p[3] = inTable ? m_scaled[3][c] : Byte(m_a * c / 255);
        break;
    case kModeColourAlpha:
        // The colour goes in at full strength and coverage scales alpha alone: alpha 200 at
        // coverage 51 is stored as 40.
        p[0] = Byte(m_r);
        p[1] = Byte(m_g);
        p[2] = Byte(m_b);
        if (m_alphaMap) p[3] = inTable ? m_scaled[3][c] : Byte(m_a * c / 255);
        break;
    default: return;
    }
    m_target.DirtyBox().AddPoint(x, y);
}

void CPixelWriter::Span(int32_t x, int32_t y, int32_t n, int32_t coverage) {
    if (n <= 0) return;
    if (m_mode == kModeBatch) {
        m_target.SpanBatch().AddCoverageSpan(x, y, n, coverage);
        return;
    }
    // The per-pixel path's checks, once for the row: its bounds, then the surface taken at the
    // first pixel inside them (which may narrow the bounds).
    if (y < 0 || y >= m_height) return;
    // 64-bit ends, since x + n may not fit in 32 bits.
    const int64_t from = std::max<int64_t>(x, 0);
    if (from >= std::min<int64_t>(int64_t{x} + n, m_width)) return;
    if ((!m_taken && !Take()) || !m_raw || y >= m_height) return;
    // Worked out again after Take: a span of 20 from x = 90 on a target 100 wide stops at 95 if
    // the surface is 95 wide.
    const int64_t to = std::min<int64_t>(int64_t{x} + n, m_width);
    if (from >= to) return;
    const auto lo = static_cast<int32_t>(from), hi = static_cast<int32_t>(to);
    if (!m_packed || coverage < 0 || coverage > 255) {
        // Other depths and coverages past the table keep the pixel path.
        for (int32_t px = lo; px < hi; ++px) (*this)(px, y, coverage);
        return;
    }
    uint8_t* p = PixelAddress(lo, y);
    uint8_t* const end = p + static_cast<size_t>(hi - lo) * 4;
    const auto c = static_cast<size_t>(coverage);
    switch (m_mode) {
    // Byte 0 is taken as the lowest of the 32-bit value, so this relies on little-endian order:
    // bytes 16, 32, 48 make 0x00302010, and the mask keeps the alpha already stored.
    case kModeColour: {
        // Whole pixels with the alpha byte kept: a loop the compiler widens.
        const uint32_t rgb = m_scaled[0][c] | (uint32_t{m_scaled[1][c]} << 8) | (uint32_t{m_scaled[2][c]} << 16);
        for (; p < end; p += 4) {
            uint32_t v;
            std::memcpy(&v, p, 4);
            v = (v & 0xFF000000u) | rgb;
            std::memcpy(p, &v, 4);
        }
        break;
    }
    case kModeAlpha: {
        if (!m_alphaMap) return;
        const uint8_t a = m_scaled[3][c];
        for (; p < end; p += 4) p[3] = a;
        break;
    }
    case kModeColourAlpha: {
        const uint8_t r = Byte(m_r), g = Byte(m_g), b = Byte(m_b);
        const bool alpha = m_alphaMap;
        const uint8_t a = m_scaled[3][c];
        for (; p < end; p += 4) {
            p[0] = r;
            p[1] = g;
            p[2] = b;
            if (alpha) p[3] = a;
        }
        break;
    }
    default: return;
    }
    // The two end pixels cover the whole run; hi itself is one past the last pixel written.
    m_target.DirtyBox().AddPoint(lo, y);
    m_target.DirtyBox().AddPoint(hi - 1, y);
}

int32_t CSurfaceTarget::GetWidth() {
    ISurface* s = m_surface.Get();
    // A size of 0 without a surface makes the bounds tests above turn every pixel away.
    return s ? s->GetWidth() : 0;
}

int32_t CSurfaceTarget::GetHeight() {
    ISurface* s = m_surface.Get();
    return s ? s->GetHeight() : 0;
}

}  // namespace partsengine

// What the shape rasteriser draws into: a surface seen at a shown size, with the dirty box of
// everything drawn and the span batch of composite strokes. The sprite-surface bridge derives
// one over its engine sprite (copy-on-write surface, shown size of its CG or area); the
// construction steps and the tests use CSurfaceTarget over a plain surface.
//
// The drawing operations are the pixel writes, one-pixel lines, dirty box and span batch,
// polygon fills, segment and polyline strokes, and the ellipse, arc, sector and polygon shape
// operations; each returns false where nothing or not everything could be drawn.
#pragma once

#include <cstdint>
#include <vector>

#include "cg/graph/surface.h"
#include "foundation/common/interfaceptr.h"
#include "foundation/common/values.h"
#include "partsengine/construction/raster/coverage.h"
#include "partsengine/construction/raster/shapepath.h"

namespace partsengine {

struct CArcOutline;

class CRasterTarget {
public:
    virtual ~CRasterTarget() = default;

    // The shown size: positions outside it are dropped.
    virtual int32_t GetWidth() = 0;
    virtual int32_t GetHeight() = 0;
    // Whether there is a surface to draw into at all.
    virtual bool HasSurface() = 0;
    // The surface to write (the bridge copies a shared one first); empty when there is none.
    virtual common::CInterfacePtr<ISurface> GetWritableSurface() = 0;

    CDirtyBox& DirtyBox() { return m_dirty; }
    CSpanBatch& SpanBatch() { return m_batch; }

    // Pixel writes: values clamped to 0..255; false outside the shown size or without a
    // surface. Alpha is written only where the surface has an alpha map.
    bool PutPixelColour(int32_t x, int32_t y, int32_t r, int32_t g, int32_t b);
    bool PutPixelAlpha(int32_t x, int32_t y, int32_t a);
    bool PutPixelColourAlpha(int32_t x, int32_t y, int32_t r, int32_t g, int32_t b, int32_t a);

    void GrowDirtyBoxByPoint(int32_t x, int32_t y);
    void GrowDirtyBoxByPoints(const CShapePath& path);
    // The dirty box clipped to the shown size; all zero when nothing was drawn.
    common::CRect GetDirtyRect();
    bool PrepareSpanBatch();
    // Modes 1..3; the batch is not cleared here.
    bool FlushSpanBatch(int32_t mode, int32_t r, int32_t g, int32_t b, int32_t a);
    void ClearSpanBatch() { m_batch.Clear(); }

    // Clips a segment to the shown size: 1 when both ends now lie inside, 0 when nothing of
    // it does, -1 without a surface.
    int32_t ClipLine(int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1);
    // Not anti-aliased, no dirty box; true without drawing when the line misses the surface.
    bool DrawThinLineColour(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t r, int32_t g, int32_t b);
    bool DrawThinLineAlpha(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t a);

    // Polygon fills of a path by mode, or into the span batch limited by the mask (may be null).
    bool FillShapeColour(const CShapePath& path, int32_t r, int32_t g, int32_t b);
    bool FillShapeAlpha(const CShapePath& path, int32_t a);
    bool FillShapeColourAlpha(const CShapePath& path, int32_t r, int32_t g, int32_t b, int32_t a);
    bool FillShapeWithValue(const CShapePath& path, const CCoverageMask* mask);

    // One segment between exact points, with caps (CapKind).
    bool StrokeSegmentColour(int32_t r, int32_t g, int32_t b, int32_t width, int32_t startCap, int32_t endCap,
                             double x1, double y1, double x2, double y2);
    bool StrokeSegmentAlpha(int32_t a, int32_t width, int32_t startCap, int32_t endCap, double x1, double y1, double x2,
                            double y2);
    bool StrokeSegmentColourAlpha(int32_t r, int32_t g, int32_t b, int32_t a, int32_t width, int32_t startCap,
                                  int32_t endCap, double x1, double y1, double x2, double y2);
    // Into the caller's span batch.
    bool StrokeSegmentCustom(int32_t width, int32_t startCap, int32_t endCap, const CCoverageMask* mask, double x1,
                             double y1, double x2, double y2);
    // One-pixel polylines through a path.
    bool StrokePolylineColour(const CShapePath& path, int32_t r, int32_t g, int32_t b);
    bool StrokePolylineAlpha(const CShapePath& path, int32_t a);
    bool StrokePolylineColourAlpha(const CShapePath& path, int32_t r, int32_t g, int32_t b, int32_t a);
    // The ring of a prepared arc outline into the caller's span batch.
    bool StrokePath(int32_t lineWidth, int32_t angle, const CArcOutline& outline, double cx, double cy, double rx,
                    double ry);

    // Ellipses (circles when the radii are equal; those ignore the angle), centre form or
    // inscribed in a rectangle.
    bool DrawEllipse(int32_t cx, int32_t cy, int32_t rx, int32_t ry, int32_t r, int32_t g, int32_t b, int32_t lineWidth,
                     int32_t angle);
    bool DrawEllipseInRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b,
                           int32_t lineWidth, int32_t angle);
    bool DrawEllipseToAlpha(int32_t cx, int32_t cy, int32_t rx, int32_t ry, int32_t a, int32_t lineWidth,
                            int32_t angle);
    bool DrawEllipseInRectAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t a, int32_t lineWidth,
                                int32_t angle);
    bool DrawEllipseColourAlpha(int32_t cx, int32_t cy, int32_t rx, int32_t ry, int32_t r, int32_t g, int32_t b,
                                int32_t a, int32_t lineWidth, int32_t angle);
    bool DrawEllipseInRectColourAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b,
                                      int32_t a, int32_t lineWidth, int32_t angle);
    bool FillEllipse(int32_t cx, int32_t cy, int32_t rx, int32_t ry, int32_t r, int32_t g, int32_t b, int32_t angle);
    bool FillEllipseInRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b, int32_t angle);
    bool FillEllipseToAlpha(int32_t cx, int32_t cy, int32_t rx, int32_t ry, int32_t a, int32_t angle);
    bool FillEllipseInRectAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t a, int32_t angle);
    bool FillEllipseColourAlpha(int32_t cx, int32_t cy, int32_t rx, int32_t ry, int32_t r, int32_t g, int32_t b,
                                int32_t a, int32_t angle);
    bool FillEllipseInRectColourAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b,
                                      int32_t a, int32_t angle);

    bool DrawArcColour(int32_t cx, int32_t cy, int32_t rx, int32_t ry, int32_t start, int32_t sweep, int32_t r,
                       int32_t g, int32_t b, int32_t lineWidth, bool round, int32_t angle);
    bool DrawArcInRectColour(int32_t x, int32_t y, int32_t w, int32_t h, int32_t start, int32_t sweep, int32_t r,
                             int32_t g, int32_t b, int32_t lineWidth, bool round, int32_t angle);
    bool DrawArcColourAlpha(int32_t cx, int32_t cy, int32_t rx, int32_t ry, int32_t start, int32_t sweep, int32_t r,
                            int32_t g, int32_t b, int32_t a, int32_t lineWidth, bool round, int32_t angle);
    bool DrawArcInRectColourAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t start, int32_t sweep, int32_t r,
                                  int32_t g, int32_t b, int32_t a, int32_t lineWidth, bool round, int32_t angle);

    bool FillSector(int32_t cx, int32_t cy, int32_t rx, int32_t ry, int32_t start, int32_t sweep, int32_t r, int32_t g,
                    int32_t b, int32_t angle);
    bool FillSectorInRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t start, int32_t sweep, int32_t r,
                          int32_t g, int32_t b, int32_t angle);
    bool FillSectorColourAlpha(int32_t cx, int32_t cy, int32_t rx, int32_t ry, int32_t start, int32_t sweep, int32_t r,
                               int32_t g, int32_t b, int32_t a, int32_t angle);
    bool FillSectorInRectColourAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t start, int32_t sweep,
                                     int32_t r, int32_t g, int32_t b, int32_t a, int32_t angle);

    // Flat point lists x0, y0, x1, y1, ...
    bool FillPolygonColour(const std::vector<int32_t>& points, int32_t r, int32_t g, int32_t b, bool chamfer,
                           int32_t angle);
    bool FillPolygonAlpha(const std::vector<int32_t>& points, int32_t a, bool chamfer, int32_t angle);
    bool FillPolygonColourAlpha(const std::vector<int32_t>& points, int32_t r, int32_t g, int32_t b, int32_t a,
                                bool chamfer, int32_t angle);

private:
    bool FillShape(int32_t mode, const CShapePath& path, int32_t r, int32_t g, int32_t b, int32_t a,
                   const CCoverageMask* mask);
    bool DrawEllipseShape(int32_t mode, bool fill, double cx, double cy, double rx, double ry, int32_t r, int32_t g,
                          int32_t b, int32_t a, int32_t lineWidth, int32_t angle);
    bool FillSectorShape(int32_t mode, double cx, double cy, double rx, double ry, int32_t start, int32_t sweep,
                         int32_t r, int32_t g, int32_t b, int32_t a, int32_t angle);
    bool FillPolygonShape(int32_t mode, const std::vector<int32_t>& points, int32_t r, int32_t g, int32_t b, int32_t a,
                          bool chamfer, int32_t angle);
    bool PutPixel(int32_t x, int32_t y, bool colour, bool alpha, int32_t r, int32_t g, int32_t b, int32_t a);
    bool ThinLine(bool alpha, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t r, int32_t g, int32_t b,
                  int32_t a);

    CDirtyBox m_dirty;
    CSpanBatch m_batch;
};

// The direct pixel writer of one shape: coverage c becomes a write in the shape's mode (colour
// scaled by c, or alpha scaled by c with colour unscaled), or goes into the span batch in
// mode 4. Takes the writable surface once, at its first write.
class CPixelWriter {
public:
    CPixelWriter(CRasterTarget& target, int32_t mode, int32_t r, int32_t g, int32_t b, int32_t a);
    void operator()(int32_t x, int32_t y, int32_t coverage);
    // n pixels of row y from x with one coverage: the same bytes and dirty box as n calls.
    void Span(int32_t x, int32_t y, int32_t n, int32_t coverage);

private:
    bool Take();
    uint8_t* PixelAddress(int32_t x, int32_t y);

    CRasterTarget& m_target;
    int32_t m_mode;
    int32_t m_r, m_g, m_b, m_a;
    int32_t m_width, m_height;
    bool m_taken = false;
    bool m_alphaMap = false;
    common::CInterfacePtr<ISurface> m_surface;  // keeps m_raw alive
    ISurface* m_raw = nullptr;                  // read per pixel without the holder's lock
    bool m_packed = false;                      // 4 bytes a pixel: a row's address serves it all
    int32_t m_rowY = -1;
    uint8_t* m_row = nullptr;
    uint8_t m_scaled[4][256] = {};  // r, g, b, a scaled by each coverage 0..255
};

// A target over a plain surface: shown size = the surface's size.
class CSurfaceTarget final : public CRasterTarget {
public:
    CSurfaceTarget() = default;
    // Adds its own reference.
    explicit CSurfaceTarget(ISurface* surface) : m_surface(surface, true) {}

    void SetSurface(ISurface* surface) { m_surface.SetInterface(surface); }
    ISurface* Surface() const { return m_surface.Get(); }

    int32_t GetWidth() override;
    int32_t GetHeight() override;
    bool HasSurface() override { return m_surface.IsValid(); }
    common::CInterfacePtr<ISurface> GetWritableSurface() override { return m_surface; }

private:
    common::CInterfacePtr<ISurface> m_surface;
};

}  // namespace partsengine

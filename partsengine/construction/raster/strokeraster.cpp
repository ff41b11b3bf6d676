/*
 * Strokes lines, polylines, closed outlines and sector outlines onto a CRasterTarget, in colour,
 * in alpha or in both. The static entry points fill a record with colour and width; lines,
 * polylines and polygons then become a rotated CShapePath, and the stroke method is chosen by
 * point count, width and join style. Wide strokes of several segments gather their bars and discs
 * in the target's span batch and are written by one flush. That needs a strict order:
 * PrepareSpanBatch, the pieces, the flush, then ClearSpanBatch.
 */
#include "partsengine/construction/raster/strokeraster.h"

#include <cmath>

#include "partsengine/construction/raster/polygonraster.h"
#include "partsengine/construction/raster/rastertarget.h"
#include "partsengine/construction/raster/roundraster.h"

namespace partsengine {

namespace {

bool Usable(CRasterTarget* owner) { return owner && owner->HasSurface(); }

bool DrawLine(CRasterTarget& owner, int32_t mode, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t r, int32_t g,
              int32_t b, int32_t a, int32_t width, bool round, int32_t angle) {
    CShapePath path;
    path.AddSegment(x1, y1, x2, y2);
    path.Rotate(angle);
    CStrokeRaster s;
    s.owner = &owner;
    s.r = r;
    s.g = g;
    s.b = b;
    s.a = a;
    s.width = width;
    s.startCap = s.endCap = round ? kCapRound : kCapHalf;
    // AddSegment adds its second point even when it repeats the first, so indices 0 and 1 exist
    // for a zero-length line too.
    return s.StrokeLine(mode, path.xs[0], path.ys[0], path.xs[1], path.ys[1]);
}

bool DrawPolyline(CRasterTarget& owner, int32_t mode, const std::vector<int32_t>& points, int32_t r, int32_t g,
                  int32_t b, int32_t a, int32_t width, bool roundEnds, bool roundCorners, int32_t angle) {
    CShapePath path;
    // Rounded corners take two forms: below width 4 the corners are cut here in the path, from 4
    // up they stay sharp in the path and the stroke puts discs on them.
    path.AddPolylinePath(points, roundCorners && width < 4);
    path.Rotate(angle);
    CStrokeRaster s;
    s.owner = &owner;
    s.r = r;
    s.g = g;
    s.b = b;
    s.a = a;
    s.width = width;
    s.roundJoins = width >= 4 && roundCorners ? 1 : 0;
    s.startCap = s.endCap = roundEnds ? kCapRound : kCapHalf;
    return s.StrokePolyline(mode, path);
}

// Where the line through p1, p2 meets the line through e1, e2, by the signed areas each of p1
// and p2 spans with the edge; false when the lines run parallel. Bars built along one direction
// differ in their last bits, so "parallel" is an angle whose sine is below 1e-9 (the point
// would otherwise lie absurdly far away).
bool Intersect(const CPointD& p1, const CPointD& p2, const CPointD& e1, const CPointD& e2, CPointD& out) {
    // s1 and s2 are cross products with the edge. For the edge (0, 0)-(10, 0) and p1 = (4, -2), p2
    // = (4, 6) they are -20 and 60, so t = -20 / -80 = 0.25 and the point is (4, 0).
    const double ex = e2.x - e1.x;
    const double ey = e2.y - e1.y;
    const double s1 = ex * (p1.y - e1.y) - ey * (p1.x - e1.x);
    const double s2 = ex * (p2.y - e1.y) - ey * (p2.x - e1.x);
    const double px = p2.x - p1.x;
    const double py = p2.y - p1.y;
    const double lengths = std::sqrt((ex * ex + ey * ey) * (px * px + py * py));
    // Written as a negated greater-than so that a NaN or a zero-length line or edge also counts as
    // parallel.
    if (!(std::fabs(s1 - s2) > 1e-9 * lengths)) return false;
    const double t = s1 / (s1 - s2);
    out = {p1.x + (p2.x - p1.x) * t, p1.y + (p2.y - p1.y) * t};
    return std::isfinite(out.x) && std::isfinite(out.y);
}

// The target's segment operation of the mode between the path's two first points.
template <typename Record>
bool SegmentByMode(CRasterTarget& owner, int32_t mode, const Record& rec, int32_t startCap, int32_t endCap,
                   const CShapePath& path) {
    const CPointD p = path.At(0), q = path.At(1);
    switch (mode) {
    case kModeColour:
        return owner.StrokeSegmentColour(rec.r, rec.g, rec.b, rec.width, startCap, endCap, p.x, p.y, q.x, q.y);
    case kModeAlpha: return owner.StrokeSegmentAlpha(rec.a, rec.width, startCap, endCap, p.x, p.y, q.x, q.y);
    case kModeColourAlpha:
        return owner.StrokeSegmentColourAlpha(rec.r, rec.g, rec.b, rec.a, rec.width, startCap, endCap, p.x, p.y, q.x,
                                              q.y);
    case kModeBatch: return owner.StrokeSegmentCustom(rec.width, startCap, endCap, nullptr, p.x, p.y, q.x, q.y);
    default: return false;
    }
}

void AppendAll(CShapePath& out, std::initializer_list<CPointD> points) {
    for (const CPointD& p : points) out.AddPointExact(p.x, p.y, true);
}

}  // namespace

// Picks the side of the outgoing bar that the incoming bar is cut with, as a choice for
// SelectJoinEdge; n is the next point, p the previous one and c the vertex. The side wanted is the
// one on the outside of the turn, so that the incoming bar reaches across the joint and fills the
// outer corner. Going from (0, 0) to (10, 0) and then to (20, 10), s is false and the result is 1,
// the upper side.
int32_t ClassifyTurn(const CPointD& n, const CPointD& p, const CPointD& c) {
    if (p.y == c.y) {
        const bool s = (n.x > c.x) != (n.y > c.y);
        if (c.x > p.x) return s ? 2 : 1;
        return s ? 1 : 2;
    }
    if (p.x == c.x || n.y == c.y) return c.y > p.y ? 2 : 1;
    // For an upright outgoing bar upper and lower are its short ends, so its long sides are chosen
    // by left and right instead.
    if (n.x == c.x) return c.x > p.x ? 4 : 3;
    // Both segments are oblique from here on, so the result is 1 or 2. Where the outgoing
    // direction lies in neither the incoming quadrant nor the opposite one, the quadrant settles
    // it; in those two the angles have to be compared.
    const int32_t g = AngleBetweenPoints(p.x, p.y, c.x, c.y);
    const int32_t h = AngleBetweenPoints(n.x, n.y, c.x, c.y);
    const bool right = n.x > c.x;
    const bool down = n.y > c.y;
    const bool rightDown = right && down, leftUp = !right && !down, rightUp = right && !down;
    if (c.x > p.x && c.y > p.y) {  // ClassifyTurnDownRight
        if (rightDown) return g - h < 180 ? 1 : 2;
        if (leftUp) return g < h ? 1 : 2;
        // From (0, 0) down to (10, 10) and then up to (20, 5) matches neither case above and gives
        // the lower side.
        return 2;
    }
    if (c.x > p.x) {  // ClassifyTurnUpRight
        if (rightUp) return h - g < 180 ? 2 : 1;
        if (!right && down) return g < h ? 1 : 2;
        return 1;
    }
    if (c.y > p.y) {  // ClassifyTurnDownLeft
        if (rightUp) return g < h ? 2 : 1;
        if (!right && down) return g - h < 180 ? 2 : 1;
        return 2;
    }
    // ClassifyTurnUpLeft
    if (rightDown) return g < h ? 2 : 1;
    if (leftUp) return h - g < 180 ? 1 : 2;
    return 1;
}

bool CStrokeRaster::DrawLineColour(CRasterTarget& owner, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t r,
                                   int32_t g, int32_t b, int32_t width, bool round, int32_t angle) {
    return DrawLine(owner, kModeColour, x1, y1, x2, y2, r, g, b, 0, width, round, angle);
}

bool CStrokeRaster::DrawLineAlpha(CRasterTarget& owner, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t a,
                                  int32_t width, bool round, int32_t angle) {
    return DrawLine(owner, kModeAlpha, x1, y1, x2, y2, 0, 0, 0, a, width, round, angle);
}

bool CStrokeRaster::DrawLineColourAlpha(CRasterTarget& owner, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t r,
                                        int32_t g, int32_t b, int32_t a, int32_t width, bool round, int32_t angle) {
    return DrawLine(owner, kModeColourAlpha, x1, y1, x2, y2, r, g, b, a, width, round, angle);
}

bool CStrokeRaster::DrawPolylineColour(CRasterTarget& owner, const std::vector<int32_t>& points, int32_t r, int32_t g,
                                       int32_t b, int32_t width, bool roundEnds, bool roundCorners, int32_t angle) {
    return DrawPolyline(owner, kModeColour, points, r, g, b, 0, width, roundEnds, roundCorners, angle);
}

bool CStrokeRaster::DrawPolylineAlpha(CRasterTarget& owner, const std::vector<int32_t>& points, int32_t a,
                                      int32_t width, bool roundEnds, bool roundCorners, int32_t angle) {
    return DrawPolyline(owner, kModeAlpha, points, 0, 0, 0, a, width, roundEnds, roundCorners, angle);
}

bool CStrokeRaster::DrawPolylineColourAlpha(CRasterTarget& owner, const std::vector<int32_t>& points, int32_t r,
                                            int32_t g, int32_t b, int32_t a, int32_t width, bool roundEnds,
                                            bool roundCorners, int32_t angle) {
    return DrawPolyline(owner, kModeColourAlpha, points, r, g, b, a, width, roundEnds, roundCorners, angle);
}

// Below width 2 caps and mask are not used. The thin line runs between truncated end points, with
// colour and alpha as two separate passes in kModeColourAlpha, and both end points then grow the
// target's dirty box.
bool CStrokeRaster::StrokeLine(int32_t mode, double x1, double y1, double x2, double y2) {
    if (!Usable(owner)) return false;
    if (width >= 2) return DrawWideSegment(mode, x1, y1, x2, y2);
    const int32_t ix1 = TruncToInt(x1), iy1 = TruncToInt(y1), ix2 = TruncToInt(x2), iy2 = TruncToInt(y2);
    if (mode == kModeColour || mode == kModeColourAlpha) owner->DrawThinLineColour(ix1, iy1, ix2, iy2, r, g, b);
    if (mode == kModeAlpha || mode == kModeColourAlpha) owner->DrawThinLineAlpha(ix1, iy1, ix2, iy2, a);
    owner->GrowDirtyBoxByPoint(ix1, iy1);
    owner->GrowDirtyBoxByPoint(ix2, iy2);
    return true;
}

// Adds one segment to a batch that is already open: kModeBatch skips preparing, flushing and
// clearing, so the caller does these. The arguments overwrite the record's width, caps and mask;
// the mask is a borrowed pointer and stays set after the call.
bool CStrokeRaster::StrokeSegmentInBatch(int32_t w, int32_t sCap, int32_t eCap, const CCoverageMask* m, double x1,
                                         double y1, double x2, double y2) {
    width = w;
    startCap = sCap;
    endCap = eCap;
    mask = m;
    return StrokeLine(kModeBatch, x1, y1, x2, y2);
}

bool CStrokeRaster::DrawWideSegment(int32_t mode, double x1, double y1, double x2, double y2) {
    if (mode < kModeColour || mode > kModeBatch) return false;
    CShapePath bar;
    // The bar is built before the batch is prepared, so a failure here leaves nothing to clear.
    if (!bar.AddBar(width, startCap, endCap, x1, y1, x2, y2)) return false;
    if (mode != kModeBatch && !owner->PrepareSpanBatch()) return false;
    if (!owner->FillShapeWithValue(bar, mask)) {
        // Outside kModeBatch this call opened the batch and has to close it on failure; in
        // kModeBatch it belongs to the caller and may hold other pieces.
        if (mode != kModeBatch) owner->ClearSpanBatch();
        return false;
    }
    DrawRoundCap(x1, y1, startCap);
    DrawRoundCap(x2, y2, endCap);
    if (mode != kModeBatch) {
        owner->FlushSpanBatch(mode, r, g, b, a);
        owner->ClearSpanBatch();
    }
    return true;
}

// A round cap does not lengthen the bar; it is a disc around the end point with half the width as
// radius, for example 2.5 for width 5. Its coverage goes straight to the target's span batch,
// without consulting the mask.
void CStrokeRaster::DrawRoundCap(double x, double y, int32_t cap) const {
    if (cap != kCapRound || width < 2) return;
    CCircleRaster disc;
    disc.owner = owner;
    disc.cx = x;
    disc.cy = y;
    disc.radius = width * 0.5;
    CSpanBatch& batch = owner->SpanBatch();
    auto sink = [&batch](int32_t px, int32_t py, int32_t c) { batch.AddCoverage(px, py, c); };
    disc.Fill(sink);
}

// Gives each mitred segment a fresh record, because JoinAfterHorizontal and JoinAfterVertical
// change endCap and DrawJoinedSegment sets width, start cap and mask. Nothing set for one segment
// carries over to the next.
CStrokeRaster CStrokeRaster::JoinRecord() const {
    CStrokeRaster s;
    s.owner = owner;
    s.r = r;
    s.g = g;
    s.b = b;
    s.a = a;
    s.endCap = kCapHalf;
    return s;
}

// Draws the segment from prev to cur; next only shapes the end at cur and is not drawn to. It
// requires an open batch, since nothing below prepares one. Only prev can get a disc here, as the
// end at cur is closed by the join.
bool CStrokeRaster::DrawJoinedSegment(const CPointD& prev, const CPointD& cur, const CPointD& next, int32_t w,
                                      int32_t sCap, const CCoverageMask* m) {
    width = w;
    startCap = sCap;
    mask = m;
    if (!Usable(owner)) return false;
    const bool drawn = BuildJoinedSegment(prev, cur, next);
    if (drawn) DrawRoundCap(prev.x, prev.y, startCap);
    return drawn;
}

bool CStrokeRaster::BuildJoinedSegment(const CPointD& prev, const CPointD& cur, const CPointD& next) {
    // A zero-length segment succeeds without filling anything, so DrawJoinedSegment can still
    // place a round start cap.
    if (prev == cur) return true;
    if (prev.y == cur.y) return JoinAfterHorizontal(prev, cur, next);
    if (prev.x == cur.x) return JoinAfterVertical(prev, cur, next);
    CShapePath bar;
    return BuildMitreBar(prev, cur, next, bar) && owner->FillShapeWithValue(bar, mask);
}

bool CStrokeRaster::JoinAfterHorizontal(const CPointD& prev, const CPointD& cur, const CPointD& next) {
    // With width 4 and the vertex at x = 10.5, a right angle carries the bar 2 further, to the
    // outer side of the outgoing one.
    if (cur.y == next.y || cur.x == next.x) {
        // Straight on: no cap; a right angle: half a width past the corner squares it.
        endCap = cur.y == next.y ? kCapNone : kCapHalf;
        return DrawWideSegment(kModeBatch, prev.x, prev.y, cur.x, cur.y);
    }
    CShapePath bar;
    return BuildMitreBar(prev, cur, next, bar) && owner->FillShapeWithValue(bar, mask);
}

bool CStrokeRaster::JoinAfterVertical(const CPointD& prev, const CPointD& cur, const CPointD& next) {
    if (cur.y == next.y || cur.x == next.x) {
        endCap = cur.y == next.y ? kCapHalf : kCapNone;
        return DrawWideSegment(kModeBatch, prev.x, prev.y, cur.x, cur.y);
    }
    CShapePath bar;
    return BuildMitreBarVertical(prev, cur, next, bar) && owner->FillShapeWithValue(bar, mask);
}

// Extends or trims the incoming bar's long sides to the chosen edge of the outgoing bar. With
// width 4, prev (0.5, 0.5), cur (10.5, 10.5) and next (20.5, 10.5), ClassifyTurn gives 2, the
// lower side at y = 11.5. The incoming sides run along y = x - 2.83 and y = x + 2.83, so i1 is
// about (14.33, 11.5) and i2 about (8.67, 11.5); they replace the two corners at cur.
bool CStrokeRaster::BuildMitreBar(const CPointD& prev, const CPointD& cur, const CPointD& next, CShapePath& out) const {
    CShapePath barA, barB;
    barA.AddBar(width, startCap, kCapNone, prev.x, prev.y, cur.x, cur.y);
    barB.AddBar(width, kCapNone, kCapNone, cur.x, cur.y, next.x, next.y);
    // AddBar's results are not tested one by one: a refused or degenerate bar shows up here as too
    // few corners, for instance when next equals cur.
    if (barA.Size() < 4 || barB.Size() < 4) return false;
    CPointD e1, e2;
    if (!barB.SelectJoinEdge(ClassifyTurn(next, prev, cur), e1, e2)) return false;
    CPointD i1, i2;
    if (!Intersect(barA.At(0), barA.At(1), e1, e2, i1) || !Intersect(barA.At(2), barA.At(3), e1, e2, i2)) {
        out = barA;  // parallel: the bar as it is, ending at the vertex
        return true;
    }
    // The end with the smaller x holds corners 0 and 3, so the direction of travel tells which
    // pair lies at cur; both lists keep the corners in order around the bar.
    if (cur.x > prev.x) {
        AppendAll(out, {barA.At(0), i1, i2, barA.At(3)});
    } else {
        AppendAll(out, {i1, barA.At(1), barA.At(2), i2});
    }
    return true;
}

// Counterpart for an upright incoming bar, whose long sides are 1-2 on the right and 0-3 on the
// left. The edge needs no ClassifyTurn: going down it is the lower side, going up the upper, the
// same answer ClassifyTurn gives when prev and cur share their x.
bool CStrokeRaster::BuildMitreBarVertical(const CPointD& prev, const CPointD& cur, const CPointD& next,
                                          CShapePath& out) const {
    CShapePath barA, barB;
    barA.AddBar(width, startCap, kCapNone, prev.x, prev.y, cur.x, cur.y);
    barB.AddBar(width, kCapNone, kCapNone, cur.x, cur.y, next.x, next.y);
    if (barA.Size() < 4 || barB.Size() < 4) return false;
    const bool down = cur.y > prev.y;
    CPointD e1, e2;
    if (!barB.SelectJoinEdge(down ? 2 : 1, e1, e2)) return false;
    CPointD i1, i2;
    if (!Intersect(barA.At(1), barA.At(2), e1, e2, i1) || !Intersect(barA.At(0), barA.At(3), e1, e2, i2)) {
        out = barA;
        return true;
    }
    if (down) {
        AppendAll(out, {barA.At(0), barA.At(1), i1, i2});
    } else {
        AppendAll(out, {i1, barA.At(2), barA.At(3), i2});
    }
    return true;
}

// The order of tests matters: from the thin case on, the methods can count on three or more
// points, which StrokeMitrePolyline needs for its first At(2). A two-point path goes to the target
// with its width, whether thin or wide.
bool CStrokeRaster::StrokePolyline(int32_t mode, const CShapePath& path) {
    if (!Usable(owner) || path.Size() < 2) return false;
    if (path.Size() == 2) return StrokeSingleSegment(mode, path);
    if (width < 2) return StrokeThinPolyline(mode, path);
    if (roundJoins) return StrokeRoundJoinPolyline(mode, path);
    return StrokeMitrePolyline(mode, path);
}

bool CStrokeRaster::StrokeSingleSegment(int32_t mode, const CShapePath& path) {
    return SegmentByMode(*owner, mode, *this, startCap, endCap, path);
}

namespace {

// One-pixel lines between truncated points; stops at the first line the target refuses.
bool ThinLines(CRasterTarget& owner, int32_t mode, const CShapePath& path, size_t count, int32_t r, int32_t g,
               int32_t b, int32_t a) {
    const size_t n = path.Size();
    // count is n - 1 for an open line and n for a closed one, where i % n wraps the last line back
    // to point 0.
    for (size_t i = 1; i <= count; ++i) {
        TakeAHandedOverEnd();
        const int32_t x1 = TruncToInt(path.xs[i - 1]), y1 = TruncToInt(path.ys[i - 1]);
        const int32_t x2 = TruncToInt(path.xs[i % n]), y2 = TruncToInt(path.ys[i % n]);
        if ((mode == kModeColour || mode == kModeColourAlpha) && !owner.DrawThinLineColour(x1, y1, x2, y2, r, g, b)) {
            return false;
        }
        if ((mode == kModeAlpha || mode == kModeColourAlpha) && !owner.DrawThinLineAlpha(x1, y1, x2, y2, a)) {
            return false;
        }
    }
    owner.GrowDirtyBoxByPoints(path);
    return true;
}

}  // namespace

bool CStrokeRaster::StrokeThinPolyline(int32_t mode, const CShapePath& path) {
    return ThinLines(*owner, mode, path, path.Size() - 1, r, g, b, a);
}

// Each inner vertex is covered by the round start cap of the segment leaving it, so the segment
// arriving there ends uncapped and no vertex gets two discs. With n = 4 the first call draws 0-1
// with startCap, the loop 1-2, and the last call 2-3 with endCap.
bool CStrokeRaster::StrokeRoundJoinPolyline(int32_t mode, const CShapePath& path) {
    if (!owner->PrepareSpanBatch()) return false;
    CKeptBatchFills pieces(*owner);
    const size_t n = path.Size();
    owner->StrokeSegmentCustom(width, startCap, kCapNone, nullptr, path.xs[0], path.ys[0], path.xs[1], path.ys[1]);
    for (size_t i = 1; i + 2 < n; ++i) {
        TakeAHandedOverEnd();
        owner->StrokeSegmentCustom(width, kCapRound, kCapNone, nullptr, path.xs[i], path.ys[i], path.xs[i + 1],
                                   path.ys[i + 1]);
    }
    owner->StrokeSegmentCustom(width, kCapRound, endCap, nullptr, path.xs[n - 2], path.ys[n - 2], path.xs[n - 1],
                               path.ys[n - 1]);
    pieces.Flush(mode, r, g, b, a);
    owner->ClearSpanBatch();
    return true;
}

bool CStrokeRaster::StrokeMitrePolyline(int32_t mode, const CShapePath& path) {
    if (!owner->PrepareSpanBatch()) return false;
    CKeptBatchFills pieces(*owner);
    const size_t n = path.Size();
    JoinRecord().DrawJoinedSegment(path.At(0), path.At(1), path.At(2), width, startCap, nullptr);
    // With n = 4 this runs for i = 2, the segment 1-2 shaped toward point 3; the last segment has
    // no successor and is drawn plain, with endCap.
    for (size_t i = 2; i + 1 < n; ++i) {
        TakeAHandedOverEnd();
        JoinRecord().DrawJoinedSegment(path.At(i - 1), path.At(i), path.At(i + 1), width, kCapNone, nullptr);
    }
    owner->StrokeSegmentCustom(width, kCapNone, endCap, nullptr, path.xs[n - 2], path.ys[n - 2], path.xs[n - 1],
                               path.ys[n - 1]);
    pieces.Flush(mode, r, g, b, a);
    owner->ClearSpanBatch();
    return true;
}

bool CClosedStrokeRaster::DrawPolygon(int32_t mode, const std::vector<int32_t>& points, bool roundCorners,
                                      int32_t angle) {
    CShapePath path;
    path.AddPoints(MakePointList(points), roundCorners && width < 4);
    path.Rotate(angle);
    roundJoins = width >= 4 && roundCorners ? 1 : 0;
    return StrokeClosed(mode, path);
}

// An uncut rectangle with w = 1 and h = 5 loses its repeated corners and leaves two points, which
// StrokeClosed draws as a single segment.
bool CClosedStrokeRaster::DrawRect(int32_t mode, int32_t x, int32_t y, int32_t w, int32_t h, bool roundCorners,
                                   int32_t angle) {
    if (!Usable(owner)) return false;
    CShapePath path;
    path.AddRectPath(x, y, w, h, roundCorners && width < 4);
    path.Rotate(angle);
    roundJoins = width >= 4 && roundCorners ? 1 : 0;
    return StrokeClosed(mode, path);
}

namespace {

CClosedStrokeRaster MakeClosed(CRasterTarget& owner, int32_t r, int32_t g, int32_t b, int32_t a, int32_t width) {
    CClosedStrokeRaster s;
    s.owner = &owner;
    s.r = r;
    s.g = g;
    s.b = b;
    s.a = a;
    s.width = width;
    return s;
}

}  // namespace

bool CClosedStrokeRaster::DrawPolygonColour(CRasterTarget& owner, const std::vector<int32_t>& points, int32_t r,
                                            int32_t g, int32_t b, int32_t width, bool roundCorners, int32_t angle) {
    return MakeClosed(owner, r, g, b, 0, width).DrawPolygon(kModeColour, points, roundCorners, angle);
}

bool CClosedStrokeRaster::DrawPolygonAlpha(CRasterTarget& owner, const std::vector<int32_t>& points, int32_t a,
                                           int32_t width, bool roundCorners, int32_t angle) {
    return MakeClosed(owner, 0, 0, 0, a, width).DrawPolygon(kModeAlpha, points, roundCorners, angle);
}

bool CClosedStrokeRaster::DrawPolygonColourAlpha(CRasterTarget& owner, const std::vector<int32_t>& points, int32_t r,
                                                 int32_t g, int32_t b, int32_t a, int32_t width, bool roundCorners,
                                                 int32_t angle) {
    return MakeClosed(owner, r, g, b, a, width).DrawPolygon(kModeColourAlpha, points, roundCorners, angle);
}

bool CClosedStrokeRaster::DrawRectColour(CRasterTarget& owner, int32_t x, int32_t y, int32_t w, int32_t h, int32_t r,
                                         int32_t g, int32_t b, int32_t width, bool roundCorners, int32_t angle) {
    return MakeClosed(owner, r, g, b, 0, width).DrawRect(kModeColour, x, y, w, h, roundCorners, angle);
}

bool CClosedStrokeRaster::DrawRectAlpha(CRasterTarget& owner, int32_t x, int32_t y, int32_t w, int32_t h, int32_t a,
                                        int32_t width, bool roundCorners, int32_t angle) {
    return MakeClosed(owner, 0, 0, 0, a, width).DrawRect(kModeAlpha, x, y, w, h, roundCorners, angle);
}

bool CClosedStrokeRaster::DrawRectColourAlpha(CRasterTarget& owner, int32_t x, int32_t y, int32_t w, int32_t h,
                                              int32_t r, int32_t g, int32_t b, int32_t a, int32_t width,
                                              bool roundCorners, int32_t angle) {
    return MakeClosed(owner, r, g, b, a, width).DrawRect(kModeColourAlpha, x, y, w, h, roundCorners, angle);
}

bool CClosedStrokeRaster::StrokeClosed(int32_t mode, const CShapePath& path) {
    if (!Usable(owner) || path.Size() < 2) return false;
    if (path.Size() == 2) return StrokeTwoPointClosed(mode, path);
    if (width < 2) return StrokeThinClosed(mode, path);
    if (roundJoins) return StrokeRoundJoinClosed(mode, path);
    return StrokeMitreClosed(mode, path);
}

// Closing a two-point path would retrace the same segment, so it is stroked once with both ends
// extended by half the width.
bool CClosedStrokeRaster::StrokeTwoPointClosed(int32_t mode, const CShapePath& path) {
    if (mode == kModeBatch) return false;
    return SegmentByMode(*owner, mode, *this, kCapHalf, kCapHalf, path);
}

bool CClosedStrokeRaster::StrokeThinClosed(int32_t mode, const CShapePath& path) {
    // Passing the full size, not one less, adds the closing line.
    return ThinLines(*owner, mode, path, path.Size(), r, g, b, a);
}

bool CClosedStrokeRaster::StrokeRoundJoinClosed(int32_t mode, const CShapePath& path) {
    if (!owner->PrepareSpanBatch()) return false;
    CKeptBatchFills pieces(*owner);
    const size_t n = path.Size();
    // Each vertex starts exactly one segment, so n round start caps cover the n corners and no
    // segment needs a cap at its end.
    for (size_t i = 0; i < n; ++i) {
        TakeAHandedOverEnd();
        const size_t j = (i + 1) % n;
        owner->StrokeSegmentCustom(width, kCapRound, kCapNone, nullptr, path.xs[i], path.ys[i], path.xs[j], path.ys[j]);
    }
    pieces.Flush(mode, r, g, b, a);
    owner->ClearSpanBatch();
    return true;
}

bool CClosedStrokeRaster::StrokeMitreClosed(int32_t mode, const CShapePath& path) {
    if (!owner->PrepareSpanBatch()) return false;
    CKeptBatchFills pieces(*owner);
    const size_t n = path.Size();
    // The window of three points wraps around: with n = 4, i = 3 takes points 3, 0 and 1, so the
    // closing edge is joined like the others.
    for (size_t i = 0; i < n; ++i) {
        TakeAHandedOverEnd();
        CStrokeRaster s;
        s.owner = owner;
        s.endCap = kCapHalf;
        s.DrawJoinedSegment(path.At(i), path.At((i + 1) % n), path.At((i + 2) % n), width, kCapNone, nullptr);
    }
    pieces.Flush(mode, r, g, b, a);
    owner->ClearSpanBatch();
    return true;
}

namespace {

bool DrawSectorOutline(CRasterTarget& owner, int32_t mode, double cx, double cy, double rx, double ry, int32_t start,
                       int32_t sweep, int32_t r, int32_t g, int32_t b, int32_t a, int32_t width, int32_t angle) {
    CSectorOutlineRaster s;
    s.owner = &owner;
    s.cx = cx;
    s.cy = cy;
    s.rx = rx;
    s.ry = ry;
    s.start = start;
    s.sweep = sweep;
    s.r = r;
    s.g = g;
    s.b = b;
    s.a = a;
    s.width = width;
    s.angle = angle;
    return s.Draw(mode);
}

}  // namespace

bool CSectorOutlineRaster::DrawSectorColour(CRasterTarget& owner, int32_t x, int32_t y, int32_t rx, int32_t ry,
                                            int32_t start, int32_t sweep, int32_t r, int32_t g, int32_t b,
                                            int32_t width, int32_t angle) {
    return DrawSectorOutline(owner, kModeColour, x + 0.5, y + 0.5, rx, ry, start, sweep, r, g, b, 0, width, angle);
}

// The rectangle is halved in doubles, so odd sizes keep their fraction: x = 10 and w = 5 give cx =
// 10 + 0.5 + 2.5 = 13 and rx = 2.5.
bool CSectorOutlineRaster::DrawSectorInRectColour(CRasterTarget& owner, int32_t x, int32_t y, int32_t w, int32_t h,
                                                  int32_t start, int32_t sweep, int32_t r, int32_t g, int32_t b,
                                                  int32_t width, int32_t angle) {
    return DrawSectorOutline(owner, kModeColour, x + 0.5 + w / 2.0, y + 0.5 + h / 2.0, w / 2.0, h / 2.0, start, sweep,
                             r, g, b, 0, width, angle);
}

bool CSectorOutlineRaster::DrawSectorAlpha(CRasterTarget& owner, int32_t x, int32_t y, int32_t rx, int32_t ry,
                                           int32_t start, int32_t sweep, int32_t a, int32_t width, int32_t angle) {
    return DrawSectorOutline(owner, kModeAlpha, x + 0.5, y + 0.5, rx, ry, start, sweep, 0, 0, 0, a, width, angle);
}

bool CSectorOutlineRaster::DrawSectorInRectAlpha(CRasterTarget& owner, int32_t x, int32_t y, int32_t w, int32_t h,
                                                 int32_t start, int32_t sweep, int32_t a, int32_t width,
                                                 int32_t angle) {
    return DrawSectorOutline(owner, kModeAlpha, x + 0.5 + w / 2.0, y + 0.5 + h / 2.0, w / 2.0, h / 2.0, start, sweep, 0,
                             0, 0, a, width, angle);
}

bool CSectorOutlineRaster::DrawSectorColourAlpha(CRasterTarget& owner, int32_t x, int32_t y, int32_t rx, int32_t ry,
                                                 int32_t start, int32_t sweep, int32_t r, int32_t g, int32_t b,
                                                 int32_t a, int32_t width, int32_t angle) {
    return DrawSectorOutline(owner, kModeColourAlpha, x + 0.5, y + 0.5, rx, ry, start, sweep, r, g, b, a, width, angle);
}

bool CSectorOutlineRaster::DrawSectorInRectColourAlpha(CRasterTarget& owner, int32_t x, int32_t y, int32_t w, int32_t h,
                                                       int32_t start, int32_t sweep, int32_t r, int32_t g, int32_t b,
                                                       int32_t a, int32_t width, int32_t angle) {
    return DrawSectorOutline(owner, kModeColourAlpha, x + 0.5 + w / 2.0, y + 0.5 + h / 2.0, w / 2.0, h / 2.0, start,
                             sweep, r, g, b, a, width, angle);
}

bool CSectorOutlineRaster::Prepare(CArcOutline& outline) {
    return PrepareArcOutline(owner, CArcOutline::kSector, cx, cy, rx, ry, start, sweep, angle, outline);
}

bool CSectorOutlineRaster::Draw(int32_t mode) {
    CArcOutline outline;
    if (!Prepare(outline)) return false;
    return width < 2 ? StrokeThin(mode, outline) : StrokeWide(mode, outline);
}

void CSectorOutlineRaster::StrokeThinPath(int32_t mode, const CShapePath& path) {
    switch (mode) {
    case kModeColour: owner->StrokePolylineColour(path, r, g, b); break;
    case kModeAlpha: owner->StrokePolylineAlpha(path, a); break;
    case kModeColourAlpha: owner->StrokePolylineColourAlpha(path, r, g, b, a); break;
    default: break;
    }
}

bool CSectorOutlineRaster::StrokeThin(int32_t mode, const CArcOutline& outline) {
    if (outline.paths.empty()) return false;
    for (size_t k = 0; k < outline.paths.size(); ++k) {
        // Where the limits cut a quadrant in two, its kept points form two runs; a line
        // between them would close the sector's gap.
        const CShapePath& path = outline.paths[k];
        const std::vector<int64_t>& steps = outline.traceSteps[k];
        CShapePath run;
        for (size_t i = 0; i < path.Size(); ++i) {
            // steps runs parallel to the points. Steps 3, 4, 9, 10 break at 9, giving the runs 3-4
            // and 9-10.
            if (i > 0 && steps[i] != steps[i - 1] + 1) {
                StrokeThinPath(mode, run);
                run.Clear();
            }
            run.AddPointExact(path.xs[i], path.ys[i], false);
        }
        // The loop strokes a run only at a break, so the last one is stroked here.
        StrokeThinPath(mode, run);
    }
    // One line goes from the start point through the centre to the end point; if one end is
    // missing, a single radius remains.
    CShapePath radii;
    if (outline.HasStart()) radii.AddPointExact(outline.StartX(), outline.StartY(), true);
    radii.AddPointExact(cx, cy, true);
    if (outline.HasEnd()) radii.AddPointExact(outline.EndX(), outline.EndY(), true);
    StrokeThinPath(mode, radii);
    return true;
}

bool CSectorOutlineRaster::StrokeWide(int32_t mode, CArcOutline& outline) {
    if (!owner->PrepareSpanBatch()) return false;
    owner->StrokePath(width, angle, outline, cx, cy, rx, ry);
    const double half = width / 2.0;
    // The mask takes the opposite rotation: an angle of 30 gives 330 degrees.
    const double theta = DegreesToRadians(360 - NormaliseDegrees(angle));
    // rx + half and ry + half describe the outer edge of the stroked arc: rx = 20 with width 6
    // gives 23. The radii below run a whole width past their arc points, to 26 here, and the mask
    // holds them to this edge.
    const CCoverageMask disc = MakeDiscMask(cx, cy, rx + half, ry + half, std::cos(theta), std::sin(theta));
    const CPointD centre{cx, cy};
    const CPointD startPoint{outline.StartX(), outline.StartY()};
    const CPointD endPoint{outline.EndX(), outline.EndY()};
    // An end with no traced point near its limit gets no radius.
    if (outline.HasStart() && outline.HasEnd()) {
        // The start radius is shaped at the centre to join the end radius, so the end radius drawn
        // later can begin there uncapped.
        CStrokeRaster s;
        s.owner = owner;
        s.endCap = kCapHalf;
        s.DrawJoinedSegment(startPoint, centre, endPoint, width, kCapWhole, &disc);
    } else if (outline.HasStart()) {
        owner->StrokeSegmentCustom(width, kCapWhole, kCapNone, &disc, startPoint.x, startPoint.y, cx, cy);
    }
    if (outline.HasEnd()) {
        owner->StrokeSegmentCustom(width, kCapNone, kCapWhole, &disc, cx, cy, endPoint.x, endPoint.y);
    }
    owner->FlushSpanBatch(mode, r, g, b, a);
    owner->ClearSpanBatch();
    return true;
}

}  // namespace partsengine

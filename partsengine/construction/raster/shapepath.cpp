/*
 * Collects outline points in doubles and builds the four-corner bars that wide strokes are made
 * of. Integer input enters at pixel centres through AddPoint, while computed corners go through
 * AddPointExact unchanged. A caller adds points, may rotate them, and then reads xs and ys, which
 * grow in step and share one index. Bars list their corners in a fixed order, 0 and 3 at the left,
 * 1 and 2 at the right, and the edge selectors index by that order.
 */
#include "partsengine/construction/raster/shapepath.h"

#include <algorithm>
#include <cmath>

#include "partsengine/construction/raster/coverage.h"

namespace partsengine {

std::vector<common::CPoint> MakePointList(const std::vector<int32_t>& flat) {
    std::vector<common::CPoint> points;
    points.reserve(flat.size() / 2);
    for (size_t i = 0; i + 1 < flat.size(); i += 2) points.emplace_back(flat[i], flat[i + 1]);
    return points;
}

// Walks c pixels along the direction and pushes the half pixel the same way, so its sign follows
// dx and dy. With c = 4 from (0, 0) toward (30, 40) the cosine is 0.6 and the sine 0.8, giving
// (2.4 + 0.5, 3.2 + 0.5) = (2.9, 3.7).
CPointD ChamferPoint(int32_t c, const common::CPoint& from, const common::CPoint& toward) {
    if (c <= 0) return {static_cast<double>(from.x), static_cast<double>(from.y)};
    const double dx = static_cast<double>(toward.x) - from.x;
    const double dy = static_cast<double>(toward.y) - from.y;
    const double theta = std::atan2(dy, dx);
    return {c * std::cos(theta) + (dx > 0 ? 0.5 : -0.5) + from.x, c * std::sin(theta) + (dy > 0 ? 0.5 : -0.5) + from.y};
}

double CapExtension(int32_t cap, int32_t width) {
    switch (cap) {
    case kCapWhole: return width;
    case kCapHalf: return width / 2.0;
    default: return 0;
    }
}

double CapExtensionTotal(int32_t startCap, int32_t endCap, int32_t width) {
    return CapExtension(startCap, width) + CapExtension(endCap, width);
}

void CShapePath::Clear() { *this = CShapePath{}; }

void CShapePath::AddPoint(int32_t x, int32_t y, bool skipRepeat) { AddPointExact(x + 0.5, y + 0.5, skipRepeat); }

void CShapePath::AddPointExact(double x, double y, bool skipRepeat) {
    // Exact comparison with the last point alone; a closing point equal to the first one is still
    // added.
    if (skipRepeat && !xs.empty() && xs.back() == x && ys.back() == y) return;
    xs.push_back(x);
    ys.push_back(y);
}

void CShapePath::AddSegment(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    AddPoint(x1, y1, true);
    AddPoint(x2, y2, false);
}

void CShapePath::AddChamferedSegment(const common::CPoint& p, const common::CPoint& q, bool chamferAtP,
                                     bool chamferAtQ) {
    int32_t c = 0;
    if (chamferAtP || chamferAtQ) {
        const double dx = static_cast<double>(q.x) - p.x;
        const double dy = static_cast<double>(q.y) - p.y;
        const double length = std::sqrt(dx * dx + dy * dy);
        // A quarter of the edge, at most 4: length 10 gives 2 and length 100 gives 4; below length
        // 4 the cut is 0.
        c = length <= 0 ? 0 : std::min(4, TruncToInt(length * 0.25));
    }
    if (chamferAtP) {
        const CPointD at = ChamferPoint(c, p, q);
        AddPointExact(at.x, at.y, true);
    } else {
        AddPoint(p.x, p.y, true);
    }
    if (chamferAtQ) {
        const CPointD at = ChamferPoint(c, q, p);
        AddPointExact(at.x, at.y, true);
    } else {
        AddPoint(q.x, q.y, true);
    }
}

void CShapePath::AddPoints(const std::vector<common::CPoint>& points, bool chamfer) {
    const size_t n = points.size();
    if (chamfer && n > 2) {
        for (size_t i = 0; i < n; ++i) AddChamferedSegment(points[i], points[(i + 1) % n], true, true);
        return;
    }
    for (const auto& p : points) AddPoint(p.x, p.y, true);
}

void CShapePath::AddPolylinePath(const std::vector<int32_t>& flat, bool chamfer) {
    const auto points = MakePointList(flat);
    const size_t n = points.size();
    if (n <= 2) {
        AddPoints(points, false);
        return;
    }
    AddChamferedSegment(points[0], points[1], false, chamfer);
    // Inner edges only: with n = 4 this runs for edge 1-2, while the lines around it handle 0-1
    // and 2-3, whose outer ends stay uncut.
    for (size_t i = 1; i + 2 < n; ++i) AddChamferedSegment(points[i], points[i + 1], chamfer, chamfer);
    AddChamferedSegment(points[n - 2], points[n - 1], chamfer, false);
}

void CShapePath::AddRectPath(int32_t x, int32_t y, int32_t w, int32_t h, bool chamfer) {
    // 64-bit corners: a rectangle reaching past the int range stays a rectangle.
    const auto right = static_cast<int32_t>(std::clamp<int64_t>(int64_t{x} + w - 1, INT_MIN, INT_MAX));
    const auto bottom = static_cast<int32_t>(std::clamp<int64_t>(int64_t{y} + h - 1, INT_MIN, INT_MAX));
    AddPoints({{x, y}, {right, y}, {right, bottom}, {x, bottom}}, chamfer);
}

void CShapePath::Rotate(int32_t degrees) { RotateRadians(DegreesToRadians(degrees)); }

void CShapePath::RotateRadians(double a) {
    // The box is recomputed only when inverted, as in a fresh or cleared path; one computed
    // earlier is taken as it stands, so points added after UpdateBounds do not move the pivot.
    if (maxX < minX || maxY < minY) UpdateBounds();
    double px = 0, py = 0;
    if (maxX >= minX && maxY >= minY) {
        // Counting whole pixels puts the pivot in the middle of the box: columns 10 to 14 give 5 *
        // 0.5 + 10 = 12.5.
        px = (static_cast<double>(maxX) - minX + 1) * 0.5 + minX;
        py = (static_cast<double>(maxY) - minY + 1) * 0.5 + minY;
    }
    RotatePoints(px, py, std::cos(a), std::sin(a));
}

void CShapePath::RotatePoints(double pivotX, double pivotY, double cosA, double sinA) {
    for (size_t i = 0; i < xs.size(); ++i) {
        // Both coordinates are read before either is written, as each result needs the old pair.
        // With y growing downward a positive angle turns clockwise.
        const double x = xs[i] - pivotX;
        const double y = ys[i] - pivotY;
        xs[i] = x * cosA - y * sinA + pivotX;
        ys[i] = y * cosA + x * sinA + pivotY;
    }
}

void CShapePath::UpdateBounds() {
    CDirtyBox box;
    for (size_t i = 0; i < xs.size(); ++i) box.AddPoint(TruncToInt(xs[i]), TruncToInt(ys[i]));
    minX = box.left;
    minY = box.top;
    maxX = box.right;
    maxY = box.bottom;
}

common::CRect CShapePath::GetClippedBounds(int32_t width, int32_t height) {
    UpdateBounds();
    return CDirtyBox{minX, minY, maxX, maxY}.GetClippedRect(width, height);
}

bool CShapePath::AddBar(int32_t width, int32_t startCap, int32_t endCap, double x1, double y1, double x2, double y2) {
    // Exact equality sends only perfectly level or upright segments to whole-pixel rectangles; a
    // zero-length one counts as horizontal and gets its length from the caps alone.
    if (y1 == y2) return AddHorizontalBar(width, startCap, endCap, x1, y1, x2);
    if (x1 == x2) return AddVerticalBar(width, startCap, endCap, x1, y1, y2);
    return AddObliqueBar(width, startCap, endCap, x1, y1, x2, y2);
}

bool CShapePath::AddHorizontalBar(int32_t width, int32_t startCap, int32_t endCap, double x1, double y1, double x2) {
    const double left = std::min(x1, x2);
    const int32_t leftCap = x1 < x2 ? startCap : endCap;
    // From x1 = 10.5 to x2 = 20.5 with width 4 and half caps, x = 8 and w = 10 + 4 = 14; y1 = 5.5
    // gives y = 3.
    const int32_t x = TruncToInt(left - CapExtension(leftCap, width));
    const int32_t y = TruncToInt(y1 - width / 2.0);
    const int32_t w = TruncToInt(std::fabs(x2 - x1) + CapExtensionTotal(startCap, endCap, width));
    if (w < 1 || width < 1) return false;
    AddRectPath(x, y, w, width, false);
    return true;
}

bool CShapePath::AddVerticalBar(int32_t width, int32_t startCap, int32_t endCap, double x1, double y1, double y2) {
    const double top = std::min(y1, y2);
    const int32_t topCap = y1 < y2 ? startCap : endCap;
    const int32_t x = TruncToInt(x1 - width / 2.0);
    const int32_t y = TruncToInt(top - CapExtension(topCap, width));
    const int32_t h = TruncToInt(std::fabs(y2 - y1) + CapExtensionTotal(startCap, endCap, width));
    if (width < 1 || h < 1) return false;
    AddRectPath(x, y, width, h, false);
    return true;
}

bool CShapePath::AddObliqueBar(int32_t width, int32_t startCap, int32_t endCap, double x1, double y1, double x2,
                               double y2) {
    // The end with the smaller x becomes the origin, so the minus-half side is the upper one
    // whichever way the segment was drawn.
    const bool swap = x2 <= x1;
    const CPointD f = swap ? CPointD{x2, y2} : CPointD{x1, y1};
    const CPointD n = swap ? CPointD{x1, y1} : CPointD{x2, y2};
    const int32_t nearCap = swap ? endCap : startCap;
    const double dx = n.x - f.x;
    const double dy = n.y - f.y;
    const double theta = std::atan2(dy, dx);
    const double length = std::sqrt(dx * dx + dy * dy);
    const double e0 = CapExtension(nearCap, width);
    // Width 10, length 50 and half caps give e0 = 5 and far = 50 + 10 - 5 = 55.
    const double far = length + CapExtensionTotal(startCap, endCap, width) - e0;
    const double half = width / 2.0;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    const double corners[4][2] = {{-e0, -half}, {far, -half}, {far, half}, {-e0, half}};
    for (const auto& uv : corners) AddPointExact(f.x + (uv[0] * c - uv[1] * s), f.y + (uv[0] * s + uv[1] * c), true);
    return true;
}

bool CShapePath::SelectJoinEdge(int32_t choice, CPointD& a, CPointD& b) const {
    switch (choice) {
    case 1: return UpperSide(a, b);
    case 2: return LowerSide(a, b);
    case 3: return LeftEnd(a, b);
    case 4: return RightEnd(a, b);
    default: return false;
    }
}

namespace {

bool PickEdge(const CShapePath& bar, bool first, int i0, int i1, int j0, int j1, CPointD& a, CPointD& b) {
    a = bar.At(first ? i0 : j0);
    b = bar.At(first ? i1 : j1);
    return true;
}

}  // namespace

bool CShapePath::UpperSide(CPointD& a, CPointD& b) const {
    if (Size() < 4) return false;
    // The edge whose highest point lies further up wins, compared by the smaller y; a tie takes
    // corners 2 and 3.
    return PickEdge(*this, std::min(ys[2], ys[3]) > std::min(ys[0], ys[1]), 0, 1, 2, 3, a, b);
}

bool CShapePath::LowerSide(CPointD& a, CPointD& b) const {
    if (Size() < 4) return false;
    return PickEdge(*this, std::max(ys[0], ys[1]) > std::max(ys[2], ys[3]), 0, 1, 2, 3, a, b);
}

bool CShapePath::LeftEnd(CPointD& a, CPointD& b) const {
    if (Size() < 4) return false;
    // Corners 1-2 and 3-0 are the short ends of a level bar but the long sides of an upright one,
    // so joins onto a vertical segment ask for them.
    return PickEdge(*this, std::min(xs[0], xs[3]) > std::min(xs[1], xs[2]), 1, 2, 3, 0, a, b);
}

bool CShapePath::RightEnd(CPointD& a, CPointD& b) const {
    if (Size() < 4) return false;
    return PickEdge(*this, std::max(xs[1], xs[2]) > std::max(xs[0], xs[3]), 1, 2, 3, 0, a, b);
}

}  // namespace partsengine

// The rasteriser's point list in doubles: built from integer pixel positions (taken at their
// centres), optionally chamfered, rotated about its box centre, and then filled or stroked.
// Also the bars of wide strokes and the edge a mitre cuts them with.
#pragma once

#include <climits>
#include <cstdint>
#include <vector>

#include "foundation/common/values.h"

namespace partsengine {

// End treatment of a stroke.
enum CapKind : int32_t {
    kCapNone = 0,   // the bar ends at the end point
    kCapHalf = 1,   // extended by width / 2
    kCapWhole = 2,  // extended by width
    kCapRound = 3,  // not extended; a disc of radius width / 2 when width >= 2
};

// A flat int list x0, y0, x1, y1, ... as points; an odd last value is ignored.
std::vector<common::CPoint> MakePointList(const std::vector<int32_t>& flat);

struct CPointD {
    double x = 0;
    double y = 0;
    bool operator==(const CPointD&) const = default;
};

// The point c pixels from F toward T (with the half-pixel offset), or F itself when c <= 0.
CPointD ChamferPoint(int32_t c, const common::CPoint& from, const common::CPoint& toward);

// How far cap k extends a bar of width w.
double CapExtension(int32_t cap, int32_t width);
double CapExtensionTotal(int32_t startCap, int32_t endCap, int32_t width);

class CShapePath {
public:
    std::vector<double> xs;
    std::vector<double> ys;
    // Box of the truncated points; stale after changes until UpdateBounds.
    int32_t minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;

    size_t Size() const { return xs.size(); }
    bool Empty() const { return xs.empty(); }
    CPointD At(size_t i) const { return {xs[i], ys[i]}; }
    void Clear();

    // (x + 0.5, y + 0.5); with skipRepeat nothing when it equals the last point.
    void AddPoint(int32_t x, int32_t y, bool skipRepeat);
    void AddPointExact(double x, double y, bool skipRepeat);
    // First point unless repeated, the second always.
    void AddSegment(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    // A closed loop of chamfered edges when chamfer is set and there are more than 2 points.
    void AddPoints(const std::vector<common::CPoint>& points, bool chamfer);
    // An open polyline: its two ends are never chamfered.
    void AddPolylinePath(const std::vector<int32_t>& flat, bool chamfer);
    // The corner pixels of the rectangle (their centres w - 1 and h - 1 apart).
    void AddRectPath(int32_t x, int32_t y, int32_t w, int32_t h, bool chamfer);
    void AddChamferedSegment(const common::CPoint& p, const common::CPoint& q, bool chamferAtP, bool chamferAtQ);

    void Rotate(int32_t degrees);
    void RotateRadians(double a);
    void RotatePoints(double pivotX, double pivotY, double cosA, double sinA);
    void UpdateBounds();
    // UpdateBounds, then the box clipped to the surface like CDirtyBox::GetClippedRect.
    common::CRect GetClippedBounds(int32_t width, int32_t height);

    // The outline of one wide segment into this (empty) path; false when an axis-aligned bar
    // is narrower or shorter than one pixel.
    bool AddBar(int32_t width, int32_t startCap, int32_t endCap, double x1, double y1, double x2, double y2);
    bool AddHorizontalBar(int32_t width, int32_t startCap, int32_t endCap, double x1, double y1, double x2);
    bool AddVerticalBar(int32_t width, int32_t startCap, int32_t endCap, double x1, double y1, double y2);
    bool AddObliqueBar(int32_t width, int32_t startCap, int32_t endCap, double x1, double y1, double x2, double y2);

    // The edge of a four-point bar that a mitre cuts with: 1 upper side, 2 lower side,
    // 3 left end, 4 right end. False for fewer than 4 points or another choice.
    bool SelectJoinEdge(int32_t choice, CPointD& a, CPointD& b) const;
    bool UpperSide(CPointD& a, CPointD& b) const;
    bool LowerSide(CPointD& a, CPointD& b) const;
    bool LeftEnd(CPointD& a, CPointD& b) const;
    bool RightEnd(CPointD& a, CPointD& b) const;
};

}  // namespace partsengine

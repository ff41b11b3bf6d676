// Round shapes: circle and ellipse outlines and fills sampled position by position, and
// elliptic arcs and sectors, which first trace the ellipse into an arc outline that keeps the
// traced points inside the angle limits and the points nearest the two limits (where the
// arc's caps and the sector's radii go).
#pragma once

#include <cstdint>
#include <vector>

#include "partsengine/construction/raster/coverage.h"
#include "partsengine/construction/raster/shapepath.h"

namespace partsengine {

class CRasterTarget;

struct CCircleRaster {
    CRasterTarget* owner = nullptr;
    double cx = 0, cy = 0, radius = 0;
    int32_t r = 0, g = 0, b = 0, a = 0;
    int32_t lineWidth = 0;
    const CCoverageMask* mask = nullptr;  // fills only

    bool DrawRing(CoverageCallback callback) const;
    bool Fill(CoverageCallback callback) const;
};

struct CEllipseRaster {
    CRasterTarget* owner = nullptr;
    double cx = 0, cy = 0, rx = 0, ry = 0;
    int32_t r = 0, g = 0, b = 0, a = 0;
    int32_t lineWidth = 0;  // outlines only
    int32_t angle = 0;

    bool DrawRing(CoverageCallback callback) const;
    bool Fill(CoverageCallback callback) const;
};

struct CArcOutline {
    enum Kind : int32_t { kArc = 1, kSector = 2 };
    // Nearest-point searches only take points closer than this to a limit (45 degrees).
    static constexpr int32_t kBestStart = 8192;

    std::vector<CShapePath> paths;  // four after preparation, one per quadrant of the trace
    // For each kept point, the step of the trace that made it: a jump marks dropped points.
    std::vector<std::vector<int64_t>> traceSteps;
    int64_t traceStep = 0;
    int32_t kind = 0;
    double cx = 0, cy = 0;
    int32_t startLimit = -1, endLimit = -1;  // angle units, -1 unset
    // A sweep of a turn or more: every angle lies inside the limits.
    bool fullTurn = false;
    int32_t startPath = -1, startIndex = -1, startBest = kBestStart;
    int32_t endPath = -1, endIndex = -1, endBest = kBestStart;

    void EnsureFourPaths();
    void SetAngleLimits(int32_t start, int32_t sweep);
    void TraceEllipse(double cx, double cy, double rx, double ry);
    void AddMirroredPoints(double x, double y);
    void AddPoint(double x, double y, int32_t path);
    void Rotate(double radians);
    bool HasPoints() const;
    // Centre of the box of the kept points (and of the centre, for sectors); false when empty.
    bool GetBoxCentre(double& px, double& py) const;
    bool InLimits(int32_t angleUnits) const;
    bool ContainsAngle(double x, double y) const;
    // ContainsAngle without the atan2 wherever that is safe (see CAngleTest); the same answers.
    bool ContainsAngleQuick(const struct CAngleTest& test, double x, double y) const;
    bool HasStart() const;
    bool HasEnd() const;
    // 0 when the point is missing.
    double StartX() const;
    double StartY() const;
    double EndX() const;
    double EndY() const;
    CShapePath CopyPath(size_t i) const;
};

// The angle limits of an outline as two rays, for deciding a point's angle with cross products
// instead of an atan2. The limits cover the angles whose unit value truncates into them: the
// arc from startLimit to endLimit + 1 units. atan2 and the unit scaling stay within 1e-10 units
// of the exact angle, so a point whose direction is clearly off both rays' lines (sine of the
// angle to each above 1e-9) gets the same answer from either; Decide leaves the rest (-1).
struct CAngleTest {
    bool all = false;   // every point is inside (a whole turn)
    bool none = false;  // limits unset: no point is
    bool wide = false;  // the arc is longer than half a turn
    double ax = 0, ay = 0, bx = 0, by = 0;

    explicit CAngleTest(const CArcOutline& outline);
    // 1 inside, 0 outside, -1 undecided; (px, py) is the point minus the outline's centre.
    int32_t Decide(double px, double py) const;
};

// Fills the outline for one draw of an arc (kind 1) or sector (kind 2): limits, trace,
// rotation; the centre is replaced by the rotated one. False without owner or surface, for a
// radius <= 0, or for a radius too large to trace.
bool PrepareArcOutline(CRasterTarget* owner, int32_t kind, double& cx, double& cy, double rx, double ry, int32_t start,
                       int32_t sweep, int32_t angle, CArcOutline& outline);

struct CArcRaster {
    CRasterTarget* owner = nullptr;
    double cx = 0, cy = 0, rx = 0, ry = 0;
    int32_t start = 0, sweep = 0;
    int32_t r = 0, g = 0, b = 0, a = 0;
    int32_t lineWidth = 0;
    bool roundCap = false;
    int32_t angle = 0;

    // Entry points; centre form takes the centre pixel, rectangle form the box the arc is
    // inscribed in.
    static bool DrawArcColour(CRasterTarget& owner, int32_t x, int32_t y, int32_t rx, int32_t ry, int32_t start,
                              int32_t sweep, int32_t r, int32_t g, int32_t b, int32_t width, bool roundCap,
                              int32_t angle);
    static bool DrawArcInRectColour(CRasterTarget& owner, int32_t x, int32_t y, int32_t w, int32_t h, int32_t start,
                                    int32_t sweep, int32_t r, int32_t g, int32_t b, int32_t width, bool roundCap,
                                    int32_t angle);
    static bool DrawArcAlpha(CRasterTarget& owner, int32_t x, int32_t y, int32_t rx, int32_t ry, int32_t start,
                             int32_t sweep, int32_t a, int32_t width, bool roundCap, int32_t angle);
    static bool DrawArcInRectAlpha(CRasterTarget& owner, int32_t x, int32_t y, int32_t w, int32_t h, int32_t start,
                                   int32_t sweep, int32_t a, int32_t width, bool roundCap, int32_t angle);
    static bool DrawArcColourAlpha(CRasterTarget& owner, int32_t x, int32_t y, int32_t rx, int32_t ry, int32_t start,
                                   int32_t sweep, int32_t r, int32_t g, int32_t b, int32_t a, int32_t width,
                                   bool roundCap, int32_t angle);
    static bool DrawArcInRectColourAlpha(CRasterTarget& owner, int32_t x, int32_t y, int32_t w, int32_t h,
                                         int32_t start, int32_t sweep, int32_t r, int32_t g, int32_t b, int32_t a,
                                         int32_t width, bool roundCap, int32_t angle);

    // Prepares an outline (kind 1) from the record and draws it.
    bool DrawPrepared(int32_t mode);
    // Draws a prepared outline: the ring inside the limits and the round caps, through the
    // span batch (mode 4 leaves init and flush to the caller).
    bool Draw(int32_t mode, const CArcOutline& outline) const;
    void AccumulateRing(const CArcOutline& outline) const;
    void DrawRoundCap(double x, double y) const;
    // Radius of a round end cap: a little past the half width, so the cap fills the band;
    // 0 for widths below 2 (no caps).
    static double CapRadius(int32_t lineWidth);
};

struct CSectorRaster {
    CRasterTarget* owner = nullptr;
    double cx = 0, cy = 0, rx = 0, ry = 0;
    int32_t start = 0, sweep = 0;
    int32_t r = 0, g = 0, b = 0, a = 0;
    int32_t angle = 0;
    CArcOutline outline;

    bool Prepare();
    bool Fill(CoverageCallback callback);
};

}  // namespace partsengine

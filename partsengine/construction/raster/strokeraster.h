// Stroked geometry: lines, open polylines, closed outlines and sector outlines. Widths below 2
// are one-pixel lines; wider strokes are bars (four-point paths through the polygon fill) with
// round caps as discs and mitred or round joins, all collected in one span batch and flushed
// once so that overlapping pieces do not darken each other.
#pragma once

#include <cstdint>
#include <vector>

#include "partsengine/construction/raster/coverage.h"
#include "partsengine/construction/raster/shapepath.h"

namespace partsengine {

// Draws strokes of three kinds: open lines and polylines, closed outlines, and sector outlines,
// each through a record that holds the target, colour, alpha and width. The static functions are
// the entry points and come in sets of three, for colour only, alpha only, or both. The member
// functions take a raster mode instead and work on a record whose fields must be filled first.
// Results are reported as bool, and the target is borrowed, so it must outlive the record.
class CRasterTarget;
struct CArcOutline;

// Which edge of the next bar cuts the current one at a vertex (1..4, see SelectJoinEdge).
int32_t ClassifyTurn(const CPointD& next, const CPointD& prev, const CPointD& cur);

struct CStrokeRaster {
    CRasterTarget* owner = nullptr;
    int32_t r = 0, g = 0, b = 0, a = 0;
    // 0 and 1 both give a one-pixel line; 2 is the first width drawn as a bar.
    int32_t width = 0;
    // Kept apart because an inner segment of a polyline can need a cap at one end only; the static
    // functions take one flag for both ends.
    int32_t startCap = kCapNone, endCap = kCapNone;
    // Borrowed like the owner, so the mask must live until the segment has been drawn.
    const CCoverageMask* mask = nullptr;  // single segments: limits the bar's fill
    int32_t roundJoins = 0;               // polylines: disc joins instead of mitres

    // A single segment has no corners, so the one rounding flag concerns the ends; the line step
    // passes its end rounding here.
    static bool DrawLineColour(CRasterTarget& owner, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t r,
                               int32_t g, int32_t b, int32_t width, bool round, int32_t angle);
    static bool DrawLineAlpha(CRasterTarget& owner, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t a,
                              int32_t width, bool round, int32_t angle);
    static bool DrawLineColourAlpha(CRasterTarget& owner, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t r,
                                    int32_t g, int32_t b, int32_t a, int32_t width, bool round, int32_t angle);
    // The points are a flat list of x, y pairs, so six numbers make three vertices. The polyline
    // step turns away lists of fewer than two vertices before calling.
    static bool DrawPolylineColour(CRasterTarget& owner, const std::vector<int32_t>& points, int32_t r, int32_t g,
                                   int32_t b, int32_t width, bool roundEnds, bool roundCorners, int32_t angle);
    static bool DrawPolylineAlpha(CRasterTarget& owner, const std::vector<int32_t>& points, int32_t a, int32_t width,
                                  bool roundEnds, bool roundCorners, int32_t angle);
    // The two rounding flags stand side by side, ends first; swapping them still compiles.
    static bool DrawPolylineColourAlpha(CRasterTarget& owner, const std::vector<int32_t>& points, int32_t r, int32_t g,
                                        int32_t b, int32_t a, int32_t width, bool roundEnds, bool roundCorners,
                                        int32_t angle);

    // Takes doubles, whereas the static functions take whole pixels, so ends that have been moved
    // or rotated keep their fractions.
    bool StrokeLine(int32_t mode, double x1, double y1, double x2, double y2);
    // Has no raster mode, unlike StrokeLine, because the pieces of one stroke share a batch that
    // is flushed once.
    bool StrokeSegmentInBatch(int32_t width, int32_t startCap, int32_t endCap, const CCoverageMask* mask, double x1,
                              double y1, double x2, double y2);
    // The bar runs from prev to cur; next only decides how its end at cur is cut.
    bool DrawJoinedSegment(const CPointD& prev, const CPointD& cur, const CPointD& next, int32_t width,
                           int32_t startCap, const CCoverageMask* mask);
    bool StrokePolyline(int32_t mode, const CShapePath& path);

    bool DrawWideSegment(int32_t mode, double x1, double y1, double x2, double y2);
    // Returns nothing, so a cap cannot make the stroke fail.
    void DrawRoundCap(double x, double y, int32_t cap) const;
    bool StrokeSingleSegment(int32_t mode, const CShapePath& path);
    bool StrokeThinPolyline(int32_t mode, const CShapePath& path);
    bool StrokeRoundJoinPolyline(int32_t mode, const CShapePath& path);
    bool StrokeMitrePolyline(int32_t mode, const CShapePath& path);
    bool BuildJoinedSegment(const CPointD& prev, const CPointD& cur, const CPointD& next);
    bool JoinAfterHorizontal(const CPointD& prev, const CPointD& cur, const CPointD& next);
    bool JoinAfterVertical(const CPointD& prev, const CPointD& cur, const CPointD& next);
    // The current bar with its corners at cur cut by an edge of the next bar; the bar itself
    // (end cap 0) when that edge runs parallel to it. False when a bar cannot be built.
    bool BuildMitreBar(const CPointD& prev, const CPointD& cur, const CPointD& next, CShapePath& out) const;
    // Like BuildMitreBar it is const and hands its result back through out, leaving the record as
    // it was.
    bool BuildMitreBarVertical(const CPointD& prev, const CPointD& cur, const CPointD& next, CShapePath& out) const;

private:
    // A fresh record for one joined segment of this stroke (its end cap starts at 1).
    CStrokeRaster JoinRecord() const;
};

// A closed outline has no ends, hence no cap fields; only the joins can be round.
struct CClosedStrokeRaster {
    CRasterTarget* owner = nullptr;
    int32_t r = 0, g = 0, b = 0, a = 0;
    int32_t width = 0;
    int32_t roundJoins = 0;

    static bool DrawPolygonColour(CRasterTarget& owner, const std::vector<int32_t>& points, int32_t r, int32_t g,
                                  int32_t b, int32_t width, bool roundCorners, int32_t angle);
    static bool DrawPolygonAlpha(CRasterTarget& owner, const std::vector<int32_t>& points, int32_t a, int32_t width,
                                 bool roundCorners, int32_t angle);
    static bool DrawPolygonColourAlpha(CRasterTarget& owner, const std::vector<int32_t>& points, int32_t r, int32_t g,
                                       int32_t b, int32_t a, int32_t width, bool roundCorners, int32_t angle);
    // The rectangle step returns early when w or h is below 1, so from there both sizes are at
    // least 1.
    static bool DrawRectColour(CRasterTarget& owner, int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g,
                               int32_t b, int32_t width, bool roundCorners, int32_t angle);
    static bool DrawRectAlpha(CRasterTarget& owner, int32_t x, int32_t y, int32_t w, int32_t h, int32_t a,
                              int32_t width, bool roundCorners, int32_t angle);
    static bool DrawRectColourAlpha(CRasterTarget& owner, int32_t x, int32_t y, int32_t w, int32_t h, int32_t r,
                                    int32_t g, int32_t b, int32_t a, int32_t width, bool roundCorners, int32_t angle);

    bool StrokeClosed(int32_t mode, const CShapePath& path);
    // Reachable from the polygon step, whose guard refuses fewer than two vertices but lets
    // exactly two through.
    bool StrokeTwoPointClosed(int32_t mode, const CShapePath& path);
    bool StrokeThinClosed(int32_t mode, const CShapePath& path);
    bool StrokeRoundJoinClosed(int32_t mode, const CShapePath& path);
    bool StrokeMitreClosed(int32_t mode, const CShapePath& path);

private:
    // Colour, alpha and width are not parameters here, so they must be in the record before the
    // call.
    bool DrawPolygon(int32_t mode, const std::vector<int32_t>& points, bool roundCorners, int32_t angle);
    bool DrawRect(int32_t mode, int32_t x, int32_t y, int32_t w, int32_t h, bool roundCorners, int32_t angle);
};

struct CSectorOutlineRaster {
    CRasterTarget* owner = nullptr;
    // Doubles, because a rectangle's centre and radii can fall on halves: a width of 5 gives a
    // radius of 2.5.
    double cx = 0, cy = 0, rx = 0, ry = 0;
    // The sweep is the angle travelled from start, not the end angle.
    int32_t start = 0, sweep = 0;
    int32_t r = 0, g = 0, b = 0, a = 0;
    int32_t width = 0;
    // Rotation of the whole shape, separate from the start angle of the arc.
    int32_t angle = 0;

    static bool DrawSectorColour(CRasterTarget& owner, int32_t x, int32_t y, int32_t rx, int32_t ry, int32_t start,
                                 int32_t sweep, int32_t r, int32_t g, int32_t b, int32_t width, int32_t angle);
    // In colour mode the step skips a rectangle only when both sizes are below 1, so 10 by 0 can
    // arrive here; the alpha variants are not reached with such a size.
    static bool DrawSectorInRectColour(CRasterTarget& owner, int32_t x, int32_t y, int32_t w, int32_t h, int32_t start,
                                       int32_t sweep, int32_t r, int32_t g, int32_t b, int32_t width, int32_t angle);
    static bool DrawSectorAlpha(CRasterTarget& owner, int32_t x, int32_t y, int32_t rx, int32_t ry, int32_t start,
                                int32_t sweep, int32_t a, int32_t width, int32_t angle);
    static bool DrawSectorInRectAlpha(CRasterTarget& owner, int32_t x, int32_t y, int32_t w, int32_t h, int32_t start,
                                      int32_t sweep, int32_t a, int32_t width, int32_t angle);
    static bool DrawSectorColourAlpha(CRasterTarget& owner, int32_t x, int32_t y, int32_t rx, int32_t ry, int32_t start,
                                      int32_t sweep, int32_t r, int32_t g, int32_t b, int32_t a, int32_t width,
                                      int32_t angle);
    static bool DrawSectorInRectColourAlpha(CRasterTarget& owner, int32_t x, int32_t y, int32_t w, int32_t h,
                                            int32_t start, int32_t sweep, int32_t r, int32_t g, int32_t b, int32_t a,
                                            int32_t width, int32_t angle);

    bool Draw(int32_t mode);
    // Has to run before either stroke function, since both work from the outline passed in here.
    bool Prepare(CArcOutline& outline);
    bool StrokeThin(int32_t mode, const CArcOutline& outline);
    // Takes the outline as non-const, unlike StrokeThin, so do not rely on its contents after the
    // call.
    bool StrokeWide(int32_t mode, CArcOutline& outline);

private:
    void StrokeThinPath(int32_t mode, const CShapePath& path);
};

}  // namespace partsengine

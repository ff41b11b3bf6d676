// The ellipse, arc, sector and polygon operations: each fills the record of its rasteriser and
// hands it the pixel writer of its mode.
#include "partsengine/construction/raster/polygonraster.h"
#include "partsengine/construction/raster/rastertarget.h"
#include "partsengine/construction/raster/roundraster.h"

namespace partsengine {

namespace {

// Turns the public integer calls for ellipses, arcs, sectors and polygons into drawing work on
// this target. Ellipse and sector calls become a centre and radii in doubles, then meet in one
// shared function per shape that builds the pixel writer and runs the rasteriser. Arc calls go on
// with their integers untouched, since CArcRaster has entry points for both the centre and the
// rectangle form. Polygon calls build a path and pass it to the fill with the mode. Nothing is
// checked here: the bool returned is whatever the rasteriser or fill reports.
constexpr bool kFill = true;
constexpr bool kRing = false;

// Pixel n covers n to n + 1, so its middle lies half a unit further on: pixel 10 gives 10.5.
double Centre(int32_t at) { return at + 0.5; }
// Measures from the middle of the first pixel, so it agrees with Centre: at 10 with size 6 gives
// 13.5, the same as Centre(13). With Half as the radius, 3, the shape reaches from 10.5 to 16.5,
// the middles of pixels 10 and 16. Dividing by 2.0 keeps the half of an odd size: size 5 gives
// 13.0.
double RectCentre(int32_t at, int32_t size) { return at + 0.5 + size / 2.0; }
// The radius that belongs to RectCentre; both must divide the same way or the shape slips off its
// box. Size 5 gives 2.5, where integer division would give 2.
double Half(int32_t size) { return size / 2.0; }

}  // namespace

// Shared end of the twelve ellipse calls, which differ only in mode, fill or ring, and how centre
// and radii were worked out. The parameters from r to angle are all int32_t, so a swapped pair
// compiles without complaint; the order is colour, alpha, line width, angle.
bool CRasterTarget::DrawEllipseShape(int32_t mode, bool fill, double cx, double cy, double rx, double ry, int32_t r,
                                     int32_t g, int32_t b, int32_t a, int32_t lineWidth, int32_t angle) {
    CPixelWriter writer(*this, mode, r, g, b, a);
    // Exact comparison of doubles is sound for these callers: the radii are whole numbers or
    // halves, which a double holds exactly. The angle is dropped on this branch because turning a
    // circle about its centre changes nothing. A square rectangle lands here too, as w and h of 6
    // both give radius 3.
    if (rx == ry) {
        CCircleRaster circle;
        circle.owner = this;
        circle.cx = cx;
        circle.cy = cy;
        circle.radius = rx;
        circle.r = r;
        circle.g = g;
        circle.b = b;
        circle.a = a;
        circle.lineWidth = lineWidth;
        return fill ? circle.Fill(writer) : circle.DrawRing(writer);
    }
    CEllipseRaster ellipse;
    ellipse.owner = this;
    ellipse.cx = cx;
    ellipse.cy = cy;
    ellipse.rx = rx;
    ellipse.ry = ry;
    ellipse.r = r;
    ellipse.g = g;
    ellipse.b = b;
    ellipse.a = a;
    ellipse.lineWidth = lineWidth;
    ellipse.angle = angle;
    return fill ? ellipse.Fill(writer) : ellipse.DrawRing(writer);
}

// The integer radii widen to double unchanged; only the centre needs the half-pixel shift. The 0
// before lineWidth fills the alpha parameter, as this mode's callers supply none.
bool CRasterTarget::DrawEllipse(int32_t cx, int32_t cy, int32_t rx, int32_t ry, int32_t r, int32_t g, int32_t b,
                                int32_t lineWidth, int32_t angle) {
    return DrawEllipseShape(kModeColour, kRing, Centre(cx), Centre(cy), rx, ry, r, g, b, 0, lineWidth, angle);
}

// An odd width or height gives a radius ending in .5, which the centre form cannot express.
bool CRasterTarget::DrawEllipseInRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b,
                                      int32_t lineWidth, int32_t angle) {
    return DrawEllipseShape(kModeColour, kRing, RectCentre(x, w), RectCentre(y, h), Half(w), Half(h), r, g, b, 0,
                            lineWidth, angle);
}

// The three zeros fill the colour parameters; the caller supplies only the alpha value.
bool CRasterTarget::DrawEllipseToAlpha(int32_t cx, int32_t cy, int32_t rx, int32_t ry, int32_t a, int32_t lineWidth,
                                       int32_t angle) {
    return DrawEllipseShape(kModeAlpha, kRing, Centre(cx), Centre(cy), rx, ry, 0, 0, 0, a, lineWidth, angle);
}

bool CRasterTarget::DrawEllipseInRectAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t a, int32_t lineWidth,
                                           int32_t angle) {
    return DrawEllipseShape(kModeAlpha, kRing, RectCentre(x, w), RectCentre(y, h), Half(w), Half(h), 0, 0, 0, a,
                            lineWidth, angle);
}

bool CRasterTarget::DrawEllipseColourAlpha(int32_t cx, int32_t cy, int32_t rx, int32_t ry, int32_t r, int32_t g,
                                           int32_t b, int32_t a, int32_t lineWidth, int32_t angle) {
    return DrawEllipseShape(kModeColourAlpha, kRing, Centre(cx), Centre(cy), rx, ry, r, g, b, a, lineWidth, angle);
}

bool CRasterTarget::DrawEllipseInRectColourAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g,
                                                 int32_t b, int32_t a, int32_t lineWidth, int32_t angle) {
    return DrawEllipseShape(kModeColourAlpha, kRing, RectCentre(x, w), RectCentre(y, h), Half(w), Half(h), r, g, b, a,
                            lineWidth, angle);
}

// Of the two zeros before the angle, the first is alpha and the second the line width, which a
// fill has no use for.
bool CRasterTarget::FillEllipse(int32_t cx, int32_t cy, int32_t rx, int32_t ry, int32_t r, int32_t g, int32_t b,
                                int32_t angle) {
    return DrawEllipseShape(kModeColour, kFill, Centre(cx), Centre(cy), rx, ry, r, g, b, 0, 0, angle);
}

bool CRasterTarget::FillEllipseInRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b,
                                      int32_t angle) {
    return DrawEllipseShape(kModeColour, kFill, RectCentre(x, w), RectCentre(y, h), Half(w), Half(h), r, g, b, 0, 0,
                            angle);
}

// Here the zeros stand on both sides of a: three for the colour before it, one for the line width
// after it.
bool CRasterTarget::FillEllipseToAlpha(int32_t cx, int32_t cy, int32_t rx, int32_t ry, int32_t a, int32_t angle) {
    return DrawEllipseShape(kModeAlpha, kFill, Centre(cx), Centre(cy), rx, ry, 0, 0, 0, a, 0, angle);
}

bool CRasterTarget::FillEllipseInRectAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t a, int32_t angle) {
    return DrawEllipseShape(kModeAlpha, kFill, RectCentre(x, w), RectCentre(y, h), Half(w), Half(h), 0, 0, 0, a, 0,
                            angle);
}

bool CRasterTarget::FillEllipseColourAlpha(int32_t cx, int32_t cy, int32_t rx, int32_t ry, int32_t r, int32_t g,
                                           int32_t b, int32_t a, int32_t angle) {
    return DrawEllipseShape(kModeColourAlpha, kFill, Centre(cx), Centre(cy), rx, ry, r, g, b, a, 0, angle);
}

bool CRasterTarget::FillEllipseInRectColourAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g,
                                                 int32_t b, int32_t a, int32_t angle) {
    return DrawEllipseShape(kModeColourAlpha, kFill, RectCentre(x, w), RectCentre(y, h), Half(w), Half(h), r, g, b, a,
                            0, angle);
}

// The centre goes on as a plain pixel number. Applying Centre here would be lost, because the
// int32_t parameter would cut 10.5 back to 10.
bool CRasterTarget::DrawArcColour(int32_t cx, int32_t cy, int32_t rx, int32_t ry, int32_t start, int32_t sweep,
                                  int32_t r, int32_t g, int32_t b, int32_t lineWidth, bool round, int32_t angle) {
    return CArcRaster::DrawArcColour(*this, cx, cy, rx, ry, start, sweep, r, g, b, lineWidth, round, angle);
}

// Passes the box itself rather than a centre and radii, so the halves of odd sizes are not lost in
// integer parameters on the way.
bool CRasterTarget::DrawArcInRectColour(int32_t x, int32_t y, int32_t w, int32_t h, int32_t start, int32_t sweep,
                                        int32_t r, int32_t g, int32_t b, int32_t lineWidth, bool round, int32_t angle) {
    return CArcRaster::DrawArcInRectColour(*this, x, y, w, h, start, sweep, r, g, b, lineWidth, round, angle);
}

bool CRasterTarget::DrawArcColourAlpha(int32_t cx, int32_t cy, int32_t rx, int32_t ry, int32_t start, int32_t sweep,
                                       int32_t r, int32_t g, int32_t b, int32_t a, int32_t lineWidth, bool round,
                                       int32_t angle) {
    return CArcRaster::DrawArcColourAlpha(*this, cx, cy, rx, ry, start, sweep, r, g, b, a, lineWidth, round, angle);
}

bool CRasterTarget::DrawArcInRectColourAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t start, int32_t sweep,
                                             int32_t r, int32_t g, int32_t b, int32_t a, int32_t lineWidth, bool round,
                                             int32_t angle) {
    return CArcRaster::DrawArcInRectColourAlpha(*this, x, y, w, h, start, sweep, r, g, b, a, lineWidth, round, angle);
}

// Shared end of the four sector calls. Unlike the ellipse, equal radii get no shortcut and the
// angle is always kept: turning a round sector moves its two straight edges. The record's outline
// starts empty and belongs to this one call, so no traced points carry over between draws.
bool CRasterTarget::FillSectorShape(int32_t mode, double cx, double cy, double rx, double ry, int32_t start,
                                    int32_t sweep, int32_t r, int32_t g, int32_t b, int32_t a, int32_t angle) {
    CSectorRaster sector;
    sector.owner = this;
    sector.cx = cx;
    sector.cy = cy;
    sector.rx = rx;
    sector.ry = ry;
    sector.start = start;
    sector.sweep = sweep;
    sector.r = r;
    sector.g = g;
    sector.b = b;
    sector.a = a;
    sector.angle = angle;
    CPixelWriter writer(*this, mode, r, g, b, a);
    return sector.Fill(writer);
}

bool CRasterTarget::FillSector(int32_t cx, int32_t cy, int32_t rx, int32_t ry, int32_t start, int32_t sweep, int32_t r,
                               int32_t g, int32_t b, int32_t angle) {
    return FillSectorShape(kModeColour, Centre(cx), Centre(cy), rx, ry, start, sweep, r, g, b, 0, angle);
}

// Outline preparation refuses a radius of 0 or less, so a width or height of 0 draws no sector,
// while a size of 1 gives radius 0.5 and passes that test.
bool CRasterTarget::FillSectorInRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t start, int32_t sweep,
                                     int32_t r, int32_t g, int32_t b, int32_t angle) {
    return FillSectorShape(kModeColour, RectCentre(x, w), RectCentre(y, h), Half(w), Half(h), start, sweep, r, g, b, 0,
                           angle);
}

bool CRasterTarget::FillSectorColourAlpha(int32_t cx, int32_t cy, int32_t rx, int32_t ry, int32_t start, int32_t sweep,
                                          int32_t r, int32_t g, int32_t b, int32_t a, int32_t angle) {
    return FillSectorShape(kModeColourAlpha, Centre(cx), Centre(cy), rx, ry, start, sweep, r, g, b, a, angle);
}

bool CRasterTarget::FillSectorInRectColourAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t start,
                                                int32_t sweep, int32_t r, int32_t g, int32_t b, int32_t a,
                                                int32_t angle) {
    return FillSectorShape(kModeColourAlpha, RectCentre(x, w), RectCentre(y, h), Half(w), Half(h), start, sweep, r, g,
                           b, a, angle);
}

// Shared end of the three polygon calls. Coordinates come as one flat list of integers, and no
// half-pixel shift is added here, unlike the ellipse and sector calls. The path is local, so
// turning it leaves the caller's points as they were.
bool CRasterTarget::FillPolygonShape(int32_t mode, const std::vector<int32_t>& points, int32_t r, int32_t g, int32_t b,
                                     int32_t a, bool chamfer, int32_t angle) {
    CShapePath path;
    path.AddPoints(MakePointList(points), chamfer);
    // Must follow AddPoints, since before it the path holds nothing to turn. The chamfer choice is
    // therefore applied to the points as given, and the angle afterwards.
    path.Rotate(angle);
    return FillShape(mode, path, r, g, b, a, nullptr);
}

bool CRasterTarget::FillPolygonColour(const std::vector<int32_t>& points, int32_t r, int32_t g, int32_t b, bool chamfer,
                                      int32_t angle) {
    return FillPolygonShape(kModeColour, points, r, g, b, 0, chamfer, angle);
}

// Zeros take the colour places, so the value that varies is a, as in the ellipse calls for this
// mode.
bool CRasterTarget::FillPolygonAlpha(const std::vector<int32_t>& points, int32_t a, bool chamfer, int32_t angle) {
    return FillPolygonShape(kModeAlpha, points, 0, 0, 0, a, chamfer, angle);
}

bool CRasterTarget::FillPolygonColourAlpha(const std::vector<int32_t>& points, int32_t r, int32_t g, int32_t b,
                                           int32_t a, bool chamfer, int32_t angle) {
    return FillPolygonShape(kModeColourAlpha, points, r, g, b, a, chamfer, angle);
}

}  // namespace partsengine

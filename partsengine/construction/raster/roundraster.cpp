#include "partsengine/construction/raster/roundraster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <tuple>
#include <utility>

#include "foundation/common/formatconstants.h"
#include "partsengine/construction/raster/rastertarget.h"

namespace partsengine {

namespace {

namespace roundraster {

bool Usable(CRasterTarget* owner) { return owner && owner->HasSurface(); }

}  // namespace roundraster

// trunc(2M) positions per row and column, kept in 64 bits.
int64_t GridSize(double m) {
    const double n = std::trunc(2 * m);
    if (!(n > 0)) return 0;
    return n >= 9.0e18 ? int64_t{9000000000000000000} : static_cast<int64_t>(n);
}

// The first index in [lo, hi) where holds() is false, for a predicate true on a prefix.
template <typename P>
size_t FirstFailing(size_t lo, size_t hi, P&& holds) {
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (holds(mid)) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo;
}

// WalkGrid for a circle's RingCoverage: hands visit(x, y, x - cx, row of y - cy) only the cells
// the kernel could give more than 0, in the same order. The cells it rejects whole are found
// per row by bisection, on the kernel's own bounds:
// - past the outer radius (Lowest > outer2): while a cell's last sample column is <= 0 its
//   smallest square is that column's, which only shrinks rightward, so these cells form a
//   prefix of the row's left part; from the first dx >= 0 on the smallest square is the first
//   column's, which only grows, so they form a suffix of the right part;
// - inside the hole (Highest < inner2): the largest square is an end column's, a maximum of
//   two functions that fall then rise along the row, so these cells form one stretch, grown
//   from the cell nearest the centre (dx nearest -7/16); none is skipped when that cell is
//   not inside the hole.
// Without a hole (inner2 <= 0) the cells it gives 255 whole (Highest <= outer2) form one stretch
// too, found the same way; visit's last argument tells them.
template <typename F>
void WalkRingCells(CRasterTarget& owner, double cx, double cy, double x0, double x1, double y0, double y1,
                   double inner2, double outer2, F&& visit) {
    const CGridRun rows = ClipGridWalk(y0, y1, owner.GetHeight());
    const CGridRun cols = ClipGridWalk(x0, x1, owner.GetWidth());
    if (rows.count <= 0 || cols.count <= 0) return;
    const auto n = static_cast<size_t>(cols.count);
    std::vector<double> xs(n), dxs(n);
    double x = cols.first;
    for (size_t k = 0; k < n; ++k, x += 1.0) {
        xs[k] = x;
        dxs[k] = x - cx;
    }
    const size_t leftPart = FirstFailing(0, n, [&](size_t k) { return dxs[k] + 7 * 0.125 <= 0; });
    const size_t rightPart = FirstFailing(0, n, [&](size_t k) { return dxs[k] < 0; });
    const size_t middle = FirstFailing(0, n, [&](size_t k) { return dxs[k] < -7 * 0.0625; });
    double y = rows.first;
    for (int64_t j = 0; j < rows.count; ++j, y += 1.0) {
        const CRingRow row(y - cy);
        const auto outside = [&](size_t k) { return row.Lowest(dxs[k]) > outer2; };
        const size_t first = FirstFailing(0, leftPart, outside);
        const size_t end = FirstFailing(rightPart, n, [&](size_t k) { return !outside(k); });
        // The run of cells around the middle that all pass (n, n when the middle cells do not).
        const auto runAroundMiddle = [&](const auto& passes) -> std::pair<size_t, size_t> {
            size_t m = n;
            if (middle < n && passes(middle))
                m = middle;
            else if (middle > 0 && passes(middle - 1))
                m = middle - 1;
            if (m == n) return {n, n};
            return {FirstFailing(0, m, [&](size_t k) { return !passes(k); }), FirstFailing(m, n, passes)};
        };
        size_t holeFirst = n, holeEnd = n;
        if (inner2 > 0)
            std::tie(holeFirst, holeEnd) = runAroundMiddle([&](size_t k) { return row.Highest(dxs[k]) < inner2; });
        size_t fullFirst = n, fullEnd = n;
        if (inner2 <= 0)
            std::tie(fullFirst, fullEnd) = runAroundMiddle([&](size_t k) { return row.Highest(dxs[k]) <= outer2; });
        const auto cell = [&](size_t k) { visit(xs[k], y, dxs[k], row, fullFirst <= k && k < fullEnd); };
        for (size_t k = first; k < std::min(end, holeFirst); ++k) cell(k);
        for (size_t k = std::max(first, holeEnd); k < end; ++k) cell(k);
    }
}

// Walks the index grid dx = i - m, dy = j - m (i, j = 0..trunc(2m)-1) around (cx, cy), rows
// first, keeping the positions that can land on the owner's pixels.
// startRow(dy) is called before each row's cells.
template <typename R, typename F>
void WalkIndexGridRows(CRasterTarget& owner, double cx, double cy, double m, R&& startRow, F&& visit) {
    const int64_t n = GridSize(m);
    const CIndexRange rows = ClipIndexGrid(cy, m, n, owner.GetHeight());
    const CIndexRange cols = ClipIndexGrid(cx, m, n, owner.GetWidth());
    for (int64_t j = rows.lo; j < rows.hi; ++j) {
        const double dy = static_cast<double>(j) - m;
        startRow(dy);
        for (int64_t i = cols.lo; i < cols.hi; ++i) visit(static_cast<double>(i) - m, dy);
    }
}

template <typename F>
void WalkIndexGrid(CRasterTarget& owner, double cx, double cy, double m, F&& visit) {
    const auto noRowStart = [](double) {};
    WalkIndexGridRows(owner, cx, cy, m, noRowStart, visit);
}

struct CTurn {
    double c, s;
};
// The kernels take the turn back into the ellipse's own frame.
CTurn InverseTurn(int32_t angle) {
    const double theta = DegreesToRadians(360 - NormaliseDegrees(angle));
    return {std::cos(theta), std::sin(theta)};
}

int32_t Units(double v) { return TruncToInt(v); }

}  // namespace

bool CCircleRaster::DrawRing(CoverageCallback callback) const {
    if (!roundraster::Usable(owner) || !(radius > 0)) return false;
    const double half = lineWidth / 2.0;
    const double inner = std::max(0.0, radius - half);
    const double outer = radius + half;
    const double inner2 = inner * inner;
    const double outer2 = outer * outer;
    WalkRingCells(*owner, cx, cy, cx - radius - half, cx + radius + half, cy - radius - half, cy + radius + half,
                  inner2, outer2, [&](double x, double y, double dx, const CRingRow& row, bool full) {
                      const int32_t c = full ? 255 : row.Coverage(dx, inner2, outer2);
                      if (c > 0) callback(TruncToInt(x), TruncToInt(y), c);
                  });
    return true;
}

bool CCircleRaster::Fill(CoverageCallback callback) const {
    if (!roundraster::Usable(owner) || !(radius > 0)) return false;
    const double r2 = radius * radius;
    WalkRingCells(*owner, cx, cy, cx - radius, cx + radius, cy - radius, cy + radius, -1.0, r2,
                  [&](double x, double y, double dx, const CRingRow& row, bool full) {
                      int32_t c = full ? 255 : row.Coverage(dx, -1.0, r2);
                      if (c <= 0) return;
                      const int32_t px = TruncToInt(x);
                      const int32_t py = TruncToInt(y);
                      if (mask) {
                          const int32_t m = mask->Evaluate(px, py);
                          if (m < 0) return;
                          c = std::min(c, m);
                      }
                      callback(px, py, c);
                  });
    return true;
}

bool CEllipseRaster::DrawRing(CoverageCallback callback) const {
    if (!roundraster::Usable(owner) || !(rx > 0) || !(ry > 0)) return false;
    const double half = lineWidth / 2.0;
    const CTurn t = InverseTurn(angle);
    const double orx = rx + half, ory = ry + half;
    const double irx = std::max(0.0, rx - half), iry = std::max(0.0, ry - half);
    WalkIndexGrid(*owner, cx, cy, std::max(orx, ory), [&](double dx, double dy) {
        const int32_t c = EllipseRingCoverage(orx, ory, t.c, t.s, dx, dy, irx, iry);
        if (c > 0) callback(TruncToInt(cx + dx), TruncToInt(cy + dy), c);
    });
    return true;
}

bool CEllipseRaster::Fill(CoverageCallback callback) const {
    if (!roundraster::Usable(owner) || !(rx > 0) || !(ry > 0)) return false;
    const CTurn t = InverseTurn(angle);
    CEllipseDiscRows disc(t.c, t.s, rx, ry);
    WalkIndexGridRows(
        *owner, cx, cy, std::max(rx, ry), [&](double dy) { disc.SetRow(dy); },
        [&](double dx, double dy) {
            const int32_t c = disc.Coverage(dx, dy);
            if (c > 0) callback(TruncToInt(cx + dx), TruncToInt(cy + dy), c);
        });
    return true;
}

void CArcOutline::EnsureFourPaths() {
    paths.resize(4);
    traceSteps.resize(4);
}

void CArcOutline::SetAngleLimits(int32_t start, int32_t sweep) {
    if ((kind != kArc && kind != kSector) || start < 0 || sweep < 0) return;
    startLimit = DegreesToAngleUnits(start);
    endLimit = DegreesToAngleUnits(static_cast<int32_t>((int64_t{start} + sweep) % 360));
    // A sweep of a turn or more covers every angle; the end limit still marks where it stops.
    fullTurn = sweep >= 360;
}

void CArcOutline::TraceEllipse(double centreX, double centreY, double rx, double ry) {
    cx = centreX;
    cy = centreY;
    double x = rx;
    double y = 0;
    const double a = ry * ry;
    const double b = rx * rx;
    const double c = rx * a;
    double d1 = a - 2 * c + 2 * b;
    double d2 = 2 * a - 4 * c + b;
    while (x >= 0) {
        AddMirroredPoints(x, y);
        bool moved = false;
        if (d1 >= 0) {
            x = x - 1;
            d2 = d2 - (4 * a * x - 2 * a);
            d1 = d1 - 4 * a * x;
            moved = true;
        }
        if (d2 < 0) {
            y = y + 1;
            d1 = d1 + 2 * b + 4 * b * y;
            d2 = d2 + 4 * b * y;
            moved = true;
        }
        if (!moved) break;  // a walk that stops moving would never end
        ++traceStep;
    }
}

void CArcOutline::AddMirroredPoints(double x, double y) {
    if (kind != kArc && kind != kSector) return;
    AddPoint(cx + x, cy + y, 0);
    AddPoint(cx - x, cy + y, 1);
    AddPoint(cx - x, cy - y, 2);
    AddPoint(cx + x, cy - y, 3);
}

void CArcOutline::AddPoint(double x, double y, int32_t path) {
    if (startLimit < 0 || endLimit < 0 || path < 0 || static_cast<size_t>(path) >= paths.size()) return;
    if (traceSteps.size() < paths.size()) traceSteps.resize(paths.size());
    const int32_t angle = Units(PointAngleUnits(x, y, cx, cy));
    if (!InLimits(angle)) return;
    CShapePath& p = paths[static_cast<size_t>(path)];
    const int32_t toStart = std::abs(angle - startLimit);
    if (toStart < startBest) {
        startPath = path;
        startIndex = static_cast<int32_t>(p.Size());
        startBest = toStart;
    }
    const int32_t toEnd = std::abs(angle - endLimit);
    if (toEnd < endBest) {
        endPath = path;
        endIndex = static_cast<int32_t>(p.Size());
        endBest = toEnd;
    }
    const size_t before = p.Size();
    p.AddPointExact(x, y, true);
    if (p.Size() != before) traceSteps[static_cast<size_t>(path)].push_back(traceStep);
}

bool CArcOutline::HasPoints() const {
    return std::any_of(paths.begin(), paths.end(), [](const CShapePath& p) { return !p.Empty(); });
}

bool CArcOutline::GetBoxCentre(double& px, double& py) const {
    if (!HasPoints()) return false;
    CDirtyBox box;
    for (const CShapePath& p : paths) {
        for (size_t i = 0; i < p.Size(); ++i) box.AddPoint(TruncToInt(p.xs[i]), TruncToInt(p.ys[i]));
    }
    if (kind == kSector) box.AddPoint(TruncToInt(cx), TruncToInt(cy));
    px = (static_cast<double>(box.right) - box.left + 1) * 0.5 + box.left;
    py = (static_cast<double>(box.bottom) - box.top + 1) * 0.5 + box.top;
    return true;
}

void CArcOutline::Rotate(double radians) {
    double px = 0, py = 0;
    if (radians == 0 || !GetBoxCentre(px, py)) return;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    const auto turn = [&](double& x, double& y) {
        const double dx = x - px;
        const double dy = y - py;
        x = dx * c - dy * s + px;
        y = dx * s + dy * c + py;
    };
    for (CShapePath& p : paths) {
        for (size_t i = 0; i < p.Size(); ++i) turn(p.xs[i], p.ys[i]);
    }
    turn(cx, cy);
}

bool CArcOutline::InLimits(int32_t angleUnits) const {
    if (startLimit < 0 || endLimit < 0) return false;
    if (fullTurn) return true;
    if (startLimit <= endLimit) return angleUnits >= startLimit && angleUnits <= endLimit;
    return angleUnits >= startLimit || angleUnits <= endLimit;
}

bool CArcOutline::ContainsAngle(double x, double y) const { return InLimits(Units(PointAngleUnits(x, y, cx, cy))); }

bool CArcOutline::ContainsAngleQuick(const CAngleTest& test, double x, double y) const {
    const int32_t quick = test.Decide(x - cx, y - cy);
    return quick >= 0 ? quick == 1 : ContainsAngle(x, y);
}

CAngleTest::CAngleTest(const CArcOutline& outline) {
    if (outline.startLimit < 0 || outline.endLimit < 0) {
        none = true;
        return;
    }
    all = outline.fullTurn;
    const int32_t end = outline.endLimit + 1;
    const int32_t length = ((end - outline.startLimit) % kAngleUnitsPerTurn + kAngleUnitsPerTurn) % kAngleUnitsPerTurn;
    wide = length > kAngleUnitsPerTurn / 2;
    constexpr double kRadiansPerUnit = 2 * M_PI / kAngleUnitsPerTurn;
    ax = std::cos(outline.startLimit * kRadiansPerUnit);
    ay = std::sin(outline.startLimit * kRadiansPerUnit);
    bx = std::cos(end * kRadiansPerUnit);
    by = std::sin(end * kRadiansPerUnit);
}

int32_t CAngleTest::Decide(double px, double py) const {
    if (all) return 1;
    if (none) return 0;
    const double size = std::max(std::fabs(px), std::fabs(py));
    if (!(size >= 1e-100 && size <= 1e100)) return -1;
    // Sines of the angles from the start ray to the point and from the point to the end ray,
    // times the point's length.
    const double fromStart = ax * py - ay * px;
    const double toEnd = px * by - py * bx;
    const double margin = 1e-9 * size;
    if (!(std::fabs(fromStart) > margin && std::fabs(toEnd) > margin)) return -1;
    // A short arc is where both turns are positive; a long one is everywhere but where both
    // are negative (its short complement, from the end ray to the start ray).
    if (!wide) return fromStart > 0 && toEnd > 0 ? 1 : 0;
    return fromStart < 0 && toEnd < 0 ? 0 : 1;
}

namespace {

bool PointAt(const std::vector<CShapePath>& paths, int32_t path, int32_t index) {
    return path >= 0 && static_cast<size_t>(path) < paths.size() && index >= 0 &&
           static_cast<size_t>(index) < paths[static_cast<size_t>(path)].Size();
}

}  // namespace

bool CArcOutline::HasStart() const { return PointAt(paths, startPath, startIndex); }
bool CArcOutline::HasEnd() const { return PointAt(paths, endPath, endIndex); }
double CArcOutline::StartX() const { return HasStart() ? paths[startPath].xs[startIndex] : 0; }
double CArcOutline::StartY() const { return HasStart() ? paths[startPath].ys[startIndex] : 0; }
double CArcOutline::EndX() const { return HasEnd() ? paths[endPath].xs[endIndex] : 0; }
double CArcOutline::EndY() const { return HasEnd() ? paths[endPath].ys[endIndex] : 0; }

CShapePath CArcOutline::CopyPath(size_t i) const { return i < paths.size() ? paths[i] : CShapePath{}; }

bool PrepareArcOutline(CRasterTarget* owner, int32_t kind, double& cx, double& cy, double rx, double ry, int32_t start,
                       int32_t sweep, int32_t angle, CArcOutline& outline) {
    if (!roundraster::Usable(owner) || !(rx > 0) || !(ry > 0)) return false;
    if (rx > formatconst::kRasterMaxTraceRadius || ry > formatconst::kRasterMaxTraceRadius) return false;
    outline.EnsureFourPaths();
    outline.kind = kind;
    outline.SetAngleLimits(start, sweep);
    outline.TraceEllipse(cx, cy, rx, ry);
    outline.Rotate(DegreesToRadians(angle));
    cx = outline.cx;
    cy = outline.cy;
    // The rotation normalised first: a negative one turns the limits with the points.
    const int64_t turned = int64_t{NormaliseDegrees(angle)} + start;
    outline.SetAngleLimits(turned < 0 ? -1 : static_cast<int32_t>(turned % 360), sweep);
    return true;
}

namespace {

CArcRaster MakeArc(CRasterTarget& owner, double cx, double cy, double rx, double ry, int32_t start, int32_t sweep,
                   int32_t r, int32_t g, int32_t b, int32_t a, int32_t width, bool roundCap, int32_t angle) {
    CArcRaster arc;
    arc.owner = &owner;
    arc.cx = cx;
    arc.cy = cy;
    arc.rx = rx;
    arc.ry = ry;
    arc.start = start;
    arc.sweep = sweep;
    arc.r = r;
    arc.g = g;
    arc.b = b;
    arc.a = a;
    arc.lineWidth = width;
    arc.roundCap = roundCap;
    arc.angle = angle;
    return arc;
}

}  // namespace

bool CArcRaster::DrawArcColour(CRasterTarget& owner, int32_t x, int32_t y, int32_t rx, int32_t ry, int32_t start,
                               int32_t sweep, int32_t r, int32_t g, int32_t b, int32_t width, bool roundCap,
                               int32_t angle) {
    return MakeArc(owner, x + 0.5, y + 0.5, rx, ry, start, sweep, r, g, b, 0, width, roundCap, angle)
        .DrawPrepared(kModeColour);
}

bool CArcRaster::DrawArcInRectColour(CRasterTarget& owner, int32_t x, int32_t y, int32_t w, int32_t h, int32_t start,
                                     int32_t sweep, int32_t r, int32_t g, int32_t b, int32_t width, bool roundCap,
                                     int32_t angle) {
    return MakeArc(owner, x + 0.5 + w / 2.0, y + 0.5 + h / 2.0, w / 2.0, h / 2.0, start, sweep, r, g, b, 0, width,
                   roundCap, angle)
        .DrawPrepared(kModeColour);
}

bool CArcRaster::DrawArcAlpha(CRasterTarget& owner, int32_t x, int32_t y, int32_t rx, int32_t ry, int32_t start,
                              int32_t sweep, int32_t a, int32_t width, bool roundCap, int32_t angle) {
    return MakeArc(owner, x + 0.5, y + 0.5, rx, ry, start, sweep, 0, 0, 0, a, width, roundCap, angle)
        .DrawPrepared(kModeAlpha);
}

bool CArcRaster::DrawArcInRectAlpha(CRasterTarget& owner, int32_t x, int32_t y, int32_t w, int32_t h, int32_t start,
                                    int32_t sweep, int32_t a, int32_t width, bool roundCap, int32_t angle) {
    return MakeArc(owner, x + 0.5 + w / 2.0, y + 0.5 + h / 2.0, w / 2.0, h / 2.0, start, sweep, 0, 0, 0, a, width,
                   roundCap, angle)
        .DrawPrepared(kModeAlpha);
}

bool CArcRaster::DrawArcColourAlpha(CRasterTarget& owner, int32_t x, int32_t y, int32_t rx, int32_t ry, int32_t start,
                                    int32_t sweep, int32_t r, int32_t g, int32_t b, int32_t a, int32_t width,
                                    bool roundCap, int32_t angle) {
    return MakeArc(owner, x + 0.5, y + 0.5, rx, ry, start, sweep, r, g, b, a, width, roundCap, angle)
        .DrawPrepared(kModeColourAlpha);
}

bool CArcRaster::DrawArcInRectColourAlpha(CRasterTarget& owner, int32_t x, int32_t y, int32_t w, int32_t h,
                                          int32_t start, int32_t sweep, int32_t r, int32_t g, int32_t b, int32_t a,
                                          int32_t width, bool roundCap, int32_t angle) {
    return MakeArc(owner, x + 0.5 + w / 2.0, y + 0.5 + h / 2.0, w / 2.0, h / 2.0, start, sweep, r, g, b, a, width,
                   roundCap, angle)
        .DrawPrepared(kModeColourAlpha);
}

bool CArcRaster::DrawPrepared(int32_t mode) {
    CArcOutline outline;
    if (!PrepareArcOutline(owner, CArcOutline::kArc, cx, cy, rx, ry, start, sweep, angle, outline)) return false;
    return Draw(mode, outline);
}

bool CArcRaster::Draw(int32_t mode, const CArcOutline& outline) const {
    if (!roundraster::Usable(owner)) return false;
    if (mode != kModeBatch && !owner->PrepareSpanBatch()) return false;
    AccumulateRing(outline);
    if (roundCap && lineWidth >= 2) {
        // An end with no traced point near its limit has nowhere to put its cap.
        if (outline.HasStart()) DrawRoundCap(outline.StartX(), outline.StartY());
        if (outline.HasEnd()) DrawRoundCap(outline.EndX(), outline.EndY());
    }
    if (mode == kModeBatch) return true;
    owner->FlushSpanBatch(mode, r, g, b, a);
    owner->ClearSpanBatch();
    return true;
}

void CArcRaster::AccumulateRing(const CArcOutline& outline) const {
    const double half = lineWidth / 2.0;
    const CTurn t = InverseTurn(angle);
    const double orx = rx + half, ory = ry + half;
    const double irx = std::max(0.0, rx - half), iry = std::max(0.0, ry - half);
    CSpanBatch& batch = owner->SpanBatch();
    const CAngleTest angles(outline);
    WalkIndexGrid(*owner, cx, cy, std::max(orx, ory), [&](double dx, double dy) {
        // Both tests are pure: the cheap coverage goes first so that the angle (an atan2) is
        // only taken where something would be drawn.
        const int32_t c = EllipseRingCoverage(orx, ory, t.c, t.s, dx, dy, irx, iry);
        if (c <= 0) return;
        const double px = cx + dx;
        const double py = cy + dy;
        if (outline.ContainsAngleQuick(angles, px, py)) batch.AddCoverage(TruncToInt(px), TruncToInt(py), c);
    });
}

void CArcRaster::DrawRoundCap(double x, double y) const {
    const double half = lineWidth / 2.0;
    const CTurn t = InverseTurn(angle);
    CCoverageMask ring;
    ring.kind = CCoverageMask::kRing;
    ring.cx = cx;
    ring.cy = cy;
    ring.innerRx = std::max(0.0, rx - half);
    ring.innerRy = std::max(0.0, ry - half);
    ring.outerRx = rx + half;
    ring.outerRy = ry + half;
    ring.cosA = t.c;
    ring.sinA = t.s;
    CCircleRaster cap;
    cap.owner = owner;
    cap.cx = x;
    cap.cy = y;
    cap.radius = CapRadius(lineWidth);
    cap.mask = &ring;
    CSpanBatch& batch = owner->SpanBatch();
    auto sink = [&batch](int32_t px, int32_t py, int32_t c) { batch.AddCoverage(px, py, c); };
    cap.Fill(sink);
}

double CArcRaster::CapRadius(int32_t lineWidth) {
    if (lineWidth < 2) return 0;
    const double half = lineWidth / 2.0;
    return half + (half > 10 ? 0.1 * half : 1);
}

bool CSectorRaster::Prepare() {
    outline = CArcOutline{};
    return PrepareArcOutline(owner, CArcOutline::kSector, cx, cy, rx, ry, start, sweep, angle, outline);
}

bool CSectorRaster::Fill(CoverageCallback callback) {
    if (!Prepare()) return false;
    const CTurn t = InverseTurn(angle);
    const CAngleTest angles(outline);
    CEllipseDiscRows disc(t.c, t.s, rx, ry);
    WalkIndexGridRows(
        *owner, cx, cy, std::max(rx, ry), [&](double dy) { disc.SetRow(dy); },
        [&](double dx, double dy) {
            // Coverage first, as for arcs: the angle only where something would be drawn.
            const int32_t c = disc.Coverage(dx, dy);
            if (c <= 0) return;
            const double px = cx + dx;
            const double py = cy + dy;
            if (outline.ContainsAngleQuick(angles, px, py)) callback(TruncToInt(px), TruncToInt(py), c);
        });
    return true;
}

}  // namespace partsengine

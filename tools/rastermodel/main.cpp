// rastermodel: a second, independent rendering of the golden shapes. Written straight from the
// shape rules (sampling grids, crossings, bars, traces) without any of the engine's code, it
// draws each line of a golden-shape file on a 64 x 64 surface of opaque black pixels and checks
// the FNV-1a 64 hash of the bytes against the one recorded there. Grids are walked in full here,
// exactly as the rules state them; the engine skips what cannot land on the surface, so
// agreement also shows that skipping changes nothing.
//
// usage: rastermodel <golden file>      exit 0 when every shape matches
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/common/toolcli.h"
#include "tools/common/toolfile.h"

namespace {

constexpr int W = 64, H = 64;
// The four values differ, so writing a channel to the wrong byte changes the hash.
constexpr int CR = 200, CG = 120, CB = 40, CA = 180;

struct Pt {
    double x, y;
};
bool Same(Pt a, Pt b) { return a.x == b.x && a.y == b.y; }

int Clip255(long long v) { return v < 0 ? 0 : (v > 255 ? 255 : static_cast<int>(v)); }
// Truncates toward zero, so -0.5 gives 0. The bounds are tested first because converting an
// out-of-range double or a NaN to int is undefined in C++; here they saturate or give 0.
int Tr(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT_MAX;
    if (v <= -2147483648.0) return INT_MIN;
    return static_cast<int>(v);
}
// The second remainder brings negative angles into 0 to 359: -90 gives -90, then 270.
int Norm(int d) { return ((d % 360) + 360) % 360; }
double Rad(int d) { return Norm(d) * 0.017453292519943295; }
// Brings an angle counted in 65536 units a turn into 0 to 65536, both ends included. It steps one
// turn at a time, which suits the small values that Units and AngleOf pass in.
double Wrap(double u) {
    while (u < 0) u += 65536;
    while (u > 65536) u -= 65536;
    return u;
}
// Whole degrees to units of 65536 a turn, truncated: 1 degree is 182 and 100 degrees are 18204.
// Outline compares its limits in these units.
int Units(int d) { return Tr(Wrap(Norm(d) * 182.04444444444445)); }

// ---- the surface, its writers and the batch ----
unsigned char pix[W * H * 4];
// The highest coverage each pixel has received since BatchStart, or -1 where nothing landed.
// Pieces of one stroke gather here so that their overlaps are written once.
int batch[W * H];
// While false, mode 4 writes are dropped and BatchFlush changes no pixel.
bool batchOn = false;

// Four bytes a pixel: red, green, blue, alpha. There is no bounds check, so callers must have
// tested or clipped x and y.
unsigned char* At(int x, int y) { return pix + (y * W + x) * 4; }

// Writes one pixel with coverage c. Mode 1 scales the colour by it, mode 2 the alpha, mode 3
// writes the plain colour and scales the alpha, and mode 4 records c in the batch. Nothing is
// blended with the old pixel, so a later write replaces an earlier one. In mode 1, c = 127 and r =
// 200 store 25400 / 255 = 99.
void Put(int mode, int x, int y, int c, int r, int g, int b, int a) {
    if (mode == 4) {
        if (x < 0 || y < 0 || x >= W || y >= H || !batchOn) return;
        int cc = c < 0 ? 0 : (c > 255 ? 255 : c);
        // Keeps the maximum, not the sum: coverages of 100 and 180 leave 180. A coverage of 0
        // would lift -1 to 0 and make the flush write the pixel, so the fill routines skip zero
        // counts before coming here.
        if (batch[y * W + x] < cc) batch[y * W + x] = cc;
        return;
    }
    if (x < 0 || y < 0 || x >= W || y >= H) return;
    unsigned char* p = At(x, y);
    if (mode == 1) {
        p[0] = Clip255(1LL * c * r / 255);
        p[1] = Clip255(1LL * c * g / 255);
        p[2] = Clip255(1LL * c * b / 255);
    } else if (mode == 2) {
        p[3] = Clip255(1LL * a * c / 255);
    } else if (mode == 3) {
        p[0] = Clip255(r);
        p[1] = Clip255(g);
        p[2] = Clip255(b);
        p[3] = Clip255(1LL * a * c / 255);
    }
}

void BatchStart() {
    for (int& v : batch) v = -1;
    batchOn = true;
}

// Writes the gathered coverage in mode 1, 2 or 3 and closes the batch. The colours are clamped
// once up front, so with coverage at most 255 no product below leaves the byte range after the
// division.
void BatchFlush(int mode, int r, int g, int b, int a) {
    r = Clip255(r), g = Clip255(g), b = Clip255(b), a = Clip255(a);
    for (int i = 0; i < W * H && batchOn; ++i) {
        int v = batch[i];
        // Untouched pixels keep what they had; a 0 here would blacken the colour in mode 1.
        if (v < 0) continue;
        unsigned char* p = pix + i * 4;
        if (mode == 1) {
            p[0] = v * r / 255, p[1] = v * g / 255, p[2] = v * b / 255;
        } else if (mode == 2) {
            p[3] = v * a / 255;
        } else if (mode == 3) {
            p[0] = r, p[1] = g, p[2] = b, p[3] = v * a / 255;
        }
    }
    batchOn = false;
}

// ---- one-pixel lines ----
bool ClipSeg(int& x0, int& y0, int& x1, int& y1) {
    // Segments wholly beyond one edge go at once. The others are cut against the left and right
    // edges, then top and bottom, with both ends changed in place and divisions truncated.
    if ((x0 < 0 && x1 < 0) || (x0 >= W && x1 >= W) || (y0 < 0 && y1 < 0) || (y0 >= H && y1 >= H)) return false;
    if (x0 != x1) {
        if (x0 < 0 || x0 > W - 1) {
            int e = x0 < 0 ? 0 : W - 1;
            // From (-10, 0) to (10, 20) the cut at x = 0 gives y0 = 0 + 20 * 10 / 20 = 10. The
            // 64-bit product keeps far-off coordinates from overflowing the multiplication.
            y0 = static_cast<int>(y0 + 1LL * (y1 - y0) * (e - x0) / (x1 - x0));
            x0 = e;
        }
        if (x1 < 0 || x1 > W - 1) {
            int e = x1 < 0 ? 0 : W - 1;
            // Uses the start point as already cut above, so the order of the two cuts affects the
            // rounding.
            y1 = static_cast<int>(y1 + 1LL * (y1 - y0) * (e - x1) / (x1 - x0));
            x1 = e;
        }
    }
    // Tested afresh, since the cuts in x may have made both ends level, and the divisions below
    // need a difference.
    if (y0 != y1) {
        if (y0 < 0 || y0 > H - 1) {
            int e = y0 < 0 ? 0 : H - 1;
            x0 = static_cast<int>(x0 + 1LL * (x1 - x0) * (e - y0) / (y1 - y0));
            y0 = e;
        }
        if (y1 < 0 || y1 > H - 1) {
            int e = y1 < 0 ? 0 : H - 1;
            x1 = static_cast<int>(x1 + 1LL * (x1 - x0) * (e - y1) / (y1 - y0));
            y1 = e;
        }
    }
    // A line that passes outside a corner can still fail here: (-10, 5) to (5, -10) ends with both
    // points at (-5, 0). Without this test ThinLine would write outside the surface.
    return x0 >= 0 && x0 < W && x1 >= 0 && x1 < W && y0 >= 0 && y0 < H && y1 >= 0 && y1 < H;
}

// Draws a line one pixel wide with both ends included and no coverage. It writes either the colour
// or the alpha, leaving the other as it was; Thin calls it twice for mode 3.
void ThinLine(bool alpha, int x1, int y1, int x2, int y2, int r, int g, int b, int a) {
    if (!ClipSeg(x1, y1, x2, y2)) return;
    auto set = [&](int x, int y) {
        unsigned char* p = At(x, y);
        if (alpha) {
            p[3] = Clip255(a);
        } else {
            p[0] = Clip255(r), p[1] = Clip255(g), p[2] = Clip255(b);
        }
    };
    int dx = x2 - x1, dy = y2 - y1;
    if (dy == 0) {
        for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x) set(x, y1);
    } else if (dx == 0) {
        for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y) set(x1, y);
    } else if (std::abs(dy) < std::abs(dx)) {
        // The slope is in 1/256 pixel. From (0, 0) to (10, 5) it is 128, so x = 3 gives 384 >> 8 =
        // row 1. Truncating it toward zero keeps each step between the two end rows, and so on the
        // surface.
        int slope = dy * 256 / dx;
        int fy = (x1 < x2 ? y1 : y2) * 256;
        for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x, fy += slope) set(x, fy >> 8);
    } else {
        // Steep lines walk down the rows instead, so that no row is left without a pixel. Exact
        // diagonals come here too, with a slope of 256 or -256.
        int slope = dx * 256 / dy;
        int fx = (y1 < y2 ? x1 : x2) * 256;
        for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y, fx += slope) set(fx >> 8, y);
    }
}

void Thin(int mode, int x1, int y1, int x2, int y2, int r, int g, int b, int a) {
    if (mode == 1 || mode == 3) ThinLine(false, x1, y1, x2, y2, r, g, b, a);
    if (mode == 2 || mode == 3) ThinLine(true, x1, y1, x2, y2, r, g, b, a);
}

// ---- sampling ----
int Count(int n) { return n == 0 ? 0 : n * 255 / 64; }

// Coverage of one pixel by a ring, from an 8 x 8 grid of samples starting at the offset (dx, dy)
// from the centre. The bounds are squared radii, both inclusive. Count scales the hits to 0 to
// 255: 64 hits give 255, 32 give 127 and 1 gives 3.
int Ring(double dx, double dy, double in2, double out2) {
    int n = 0;
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i) {
            double X = dx + i / 8.0, Y = dy + j / 8.0;
            double d = X * X + Y * Y;
            if (d >= in2 && d <= out2) ++n;
        }
    return Count(n);
}

// The same grid with no inner bound. With dx = dy = 0 and r2 = 0.25, 17 samples are inside and the
// result is 17 * 255 / 64 = 67.
int Disc(double dx, double dy, double r2) {
    int n = 0;
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i) {
            double X = dx + i / 8.0, Y = dy + j / 8.0;
            if (X * X + Y * Y <= r2) ++n;
        }
    return Count(n);
}

// Turns each sample into the ellipse's own axes and divides by the radii, which leaves a unit
// circle to test. The callers pass the cosine and sine of the negated shape angle, and radii above
// zero.
int EDisc(double c, double s, double dx, double dy, double rx, double ry) {
    int n = 0;
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i) {
            double X = dx + i / 8.0, Y = dy + j / 8.0;
            double u = (X * c - Y * s) / rx, v = (X * s + Y * c) / ry;
            if (u * u + v * v <= 1) ++n;
        }
    return Count(n);
}

int ERing(double orx, double ory, double c, double s, double dx, double dy, double irx, double iry) {
    int n = 0;
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i) {
            double X = dx + i / 8.0, Y = dy + j / 8.0;
            double u = X * c - Y * s, v = X * s + Y * c;
            // The hole applies only when both inner radii are above zero, which also avoids
            // dividing by zero; otherwise the shape is solid. The strict comparison lets samples
            // exactly on the inner edge count.
            if (irx > 0 && iry > 0 && (v / iry) * (v / iry) + (u / irx) * (u / irx) < 1) continue;
            if ((v / ory) * (v / ory) + (u / orx) * (u / orx) <= 1) ++n;
        }
    return Count(n);
}

// Confines a fill to an ellipse ring (kind 1) or a solid ellipse (kind 2, which uses orx and ory
// as its radii). It keeps round caps and sector radii from sticking out of the shape they belong
// to.
struct Mask {
    int kind = 0;
    double cx = 0, cy = 0, irx = 0, iry = 0, orx = 0, ory = 0, c = 0, s = 0;
    int Eval(int x, int y) const {
        double dx = x - cx, dy = y - cy;
        int v = kind == 1 ? ERing(orx, ory, c, s, dx, dy, irx, iry) : kind == 2 ? EDisc(c, s, dx, dy, orx, ory) : -1;
        // Zero coverage also becomes -1, so the fills need one test to skip a pixel and can
        // otherwise take the smaller of the two coverages.
        return v >= 1 ? v : -1;
    }
};

// ---- paths ----
using Path = std::vector<Pt>;

// With skip set, a point exactly equal to the last one is dropped, so paths get no zero-length
// edge between neighbours. The first and last point are not compared.
void Add(Path& p, double x, double y, bool skip) {
    if (skip && !p.empty() && p.back().x == x && p.back().y == y) return;
    p.push_back({x, y});
}

// The point c pixels from f toward t, then half a pixel further by sign. For c = 2 from (10, 10)
// to (20, 10) it is (12.5, 9.5): a difference of zero takes the minus side. With c = 0 the corner
// comes back without the half pixel.
Pt Chamfer(int c, int fx, int fy, int tx, int ty) {
    if (c <= 0) return {double(fx), double(fy)};
    double dx = double(tx) - fx, dy = double(ty) - fy;
    double th = std::atan2(dy, dx);
    return {c * std::cos(th) + (dx > 0 ? 0.5 : -0.5) + fx, c * std::sin(th) + (dy > 0 ? 0.5 : -0.5) + fy};
}

void ChamferEdge(Path& p, int px, int py, int qx, int qy, bool cp, bool cq) {
    int c = 0;
    if (cp || cq) {
        double dx = double(qx) - px, dy = double(qy) - py;
        double len = std::sqrt(dx * dx + dy * dy);
        // Both ends are cut back by a quarter of the edge, truncated and at most 4: length 10
        // gives 2, length 3 gives 0, and anything from 16 up gives 4.
        c = len <= 0 ? 0 : std::min(4, Tr(len * 0.25));
    }
    if (cp) {
        Pt a = Chamfer(c, px, py, qx, qy);
        Add(p, a.x, a.y, true);
    } else {
        Add(p, px + 0.5, py + 0.5, true);
    }
    if (cq) {
        Pt a = Chamfer(c, qx, qy, px, py);
        Add(p, a.x, a.y, true);
    } else {
        Add(p, qx + 0.5, qy + 0.5, true);
    }
}

// Turns a flat x, y list into a path whose last point joins the first by index wrap, without a
// repeated point. Chamfered, each edge adds its own two shortened ends, and the gap between one
// edge's end and the next edge's start becomes the cut corner.
void ClosedPath(Path& p, const std::vector<int>& xy, bool chamfer) {
    size_t n = xy.size() / 2;
    if (chamfer && n > 2) {
        for (size_t i = 0; i < n; ++i) {
            size_t k = (i + 1) % n;
            ChamferEdge(p, xy[2 * i], xy[2 * i + 1], xy[2 * k], xy[2 * k + 1], true, true);
        }
    } else {
        for (size_t i = 0; i < n; ++i) Add(p, xy[2 * i] + 0.5, xy[2 * i + 1] + 0.5, true);
    }
}

void OpenPath(Path& p, const std::vector<int>& xy, bool chamfer) {
    size_t n = xy.size() / 2;
    if (n <= 2) {
        ClosedPath(p, xy, false);
        return;
    }
    for (size_t i = 0; i + 1 < n; ++i) {
        // The two free ends of the line stay whole; only inner corners are cut. Without
        // chamfering, neighbouring edges offer the shared corner twice and Add drops the repeat.
        bool cp = i > 0 && chamfer, cq = i + 2 < n && chamfer;
        ChamferEdge(p, xy[2 * i], xy[2 * i + 1], xy[2 * i + 2], xy[2 * i + 3], cp, cq);
    }
}

void RectPath(Path& p, int x, int y, int w, int h, bool chamfer) {
    // The corners are the centres of the first and last pixels: x = 10 and w = 5 run from 10.5 to
    // 14.5. FillPath's span rule makes that five pixels of coverage again.
    ClosedPath(p, {x, y, x + w - 1, y, x + w - 1, y + h - 1, x, y + h - 1}, chamfer);
}

// Turns the path about the middle of its pixel box. The box is taken from truncated coordinates
// and its last pixel counts, so columns 10 to 14 give a pivot of 12.5. An empty path never sets
// the box and keeps the zero pivot.
void Turn(Path& p, int deg) {
    int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
    for (Pt q : p) {
        x0 = std::min(x0, Tr(q.x)), y0 = std::min(y0, Tr(q.y));
        x1 = std::max(x1, Tr(q.x)), y1 = std::max(y1, Tr(q.y));
    }
    double px = 0, py = 0;
    if (x1 >= x0 && y1 >= y0) px = (double(x1) - x0 + 1) * 0.5 + x0, py = (double(y1) - y0 + 1) * 0.5 + y0;
    double a = Rad(deg), c = std::cos(a), s = std::sin(a);
    for (Pt& q : p) {
        double dx = q.x - px, dy = q.y - py;
        q = {dx * c - dy * s + px, dy * c + dx * s + py};
    }
}

// ---- polygon fill ----
bool TurnsAt(const Path& p, size_t v) {
    size_t n = p.size();
    double a = p[(v + n - 1) % n].y, b = p[v].y, c = p[(v + 1) % n].y;
    // True where the path reaches a strict top or bottom at v. A level neighbour makes it false,
    // since Crossings handles level runs itself.
    return (b > a && c < b) || (b < a && c > b);
}

// Collects the sorted x positions where the row Y meets the closed path; FillPath takes them in
// pairs as inside spans. Most of the work is in vertices lying exactly on Y, which must add the
// right number of crossings or the pairing shifts.
void Crossings(const Path& p, double Y, int lo, int hi, std::vector<double>& xs) {
    xs.clear();
    size_t n = p.size();
    auto clampX = [&](double x) { return x < lo ? double(lo) : (x > hi ? double(hi) : x); };
    for (size_t i = 0; i < n;) {
        Pt a = p[i], b = p[(i + 1) % n];
        if (a.y == b.y) {
            if (a.y != Y) {
                ++i;
                continue;
            }
            double mx = a.x, mn = a.x;
            size_t j = i, k = 0;
            // Walks the whole run of level edges on Y and adds one crossing for it, at the side
            // toward which the path leaves. The k < n bound stops a path that lies entirely on Y
            // from looping forever.
            while (k < n && p[j % n].y == Y && p[(j + 1) % n].y == Y) {
                mx = std::max({mx, p[j % n].x, p[(j + 1) % n].x});
                mn = std::min({mn, p[j % n].x, p[(j + 1) % n].x});
                ++j, ++k;
            }
            if (k == n) break;
            double leave = p[(j + 1) % n].x;
            xs.push_back(clampX(leave > mx ? mx : mn));
            // Resumes at the edge that leaves the run, which adds a crossing of its own.
            i = j;
            continue;
        }
        double c = p[(i + 2) % n].y;
        // The path passes straight through b. The next edge starts at b and adds the crossing, so
        // counting it here too would double it.
        if (Y == b.y && ((b.y < a.y && c < b.y) || (b.y > a.y && c > b.y))) {
            ++i;
            continue;
        }
        // A tip that only touches the row adds nothing: both edges that meet there are skipped.
        if ((Y == b.y && TurnsAt(p, (i + 1) % n)) || (Y == a.y && TurnsAt(p, i))) {
            ++i;
            continue;
        }
        if (Y < std::min(a.y, b.y) || Y > std::max(a.y, b.y)) {
            ++i;
            continue;
        }
        // Interpolates from the end with the smaller y, so an edge gives the same x whichever way
        // it is walked. The level case above has ruled out a zero divisor.
        Pt t = a.y < b.y ? a : b, u = a.y < b.y ? b : a;
        xs.push_back(clampX(t.x + (u.x - t.x) * (Y - t.y) / (u.y - t.y)));
        ++i;
    }
    std::sort(xs.begin(), xs.end());
    for (size_t j = 0; j + 1 < xs.size();) {
        if (xs[j] != xs[j + 1]) {
            // Equal neighbours are resolved without advancing. At either end of the list one of
            // the two goes: the top row of a rectangle from 10 to 20 gives 10, 10, 20 and becomes
            // 10, 20. In the middle both go, joining the spans: 5, 9, 9, 12 becomes 5, 12.
            ++j;
        } else if (j == 0 || j + 2 == xs.size()) {
            xs.erase(xs.begin() + j);
        } else {
            xs.erase(xs.begin() + j, xs.begin() + j + 2);
        }
    }
}

// Fills the path; each pixel's coverage goes to Put in the given mode.
bool FillPath(const Path& p, int mode, int r, int g, int b, int a, const Mask* mask) {
    // Each pixel row is sampled at eight sub-rows, and the spans between paired crossings add up
    // in acc. False means nothing could be drawn, for want of three points or because the box
    // misses the surface; Segment then drops its batch.
    if (p.size() < 3) return false;
    int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
    for (Pt q : p) {
        x0 = std::min(x0, Tr(q.x)), y0 = std::min(y0, Tr(q.y));
        x1 = std::max(x1, Tr(q.x)), y1 = std::max(y1, Tr(q.y));
    }
    int cx0 = std::max(x0, 0), cy0 = std::max(y0, 0), cx1 = std::min(x1, W - 1), cy1 = std::min(y1, H - 1);
    if (cx1 < cx0 || cy1 < cy0) return false;
    // A margin of one column on the left and two past the right edge is kept, since a span may
    // spill one pixel beyond its truncated end. Crossings are clamped to the same range.
    int lo = std::max(0, cx0 - 1), hi = std::min(cx1 + 2, W);
    std::vector<int> acc(W + 2);
    std::vector<double> xs;
    for (int y = cy0; y <= cy1; ++y) {
        std::fill(acc.begin(), acc.end(), 0);
        auto add = [&](int x, int v) {
            if (x >= lo && x < hi) acc[x] += v;
        };
        for (int k = 0; k < 8; ++k) {
            Crossings(p, y + k / 8.0, lo, hi, xs);
            for (size_t i = 0; i + 1 < xs.size(); i += 2) {
                double s = xs[i], e = xs[i + 1];
                int is = Tr(s), ie = Tr(e);
                if (is == ie) {
                    add(is, Tr((e - s) * 255));
                    continue;
                }
                // The first pixel gets its remaining part, those up to and including ie are full,
                // and the one after takes the end's fraction. A span from 10.5 to 14.5 adds 127 to
                // pixel 10, 255 to 11 through 14 and 127 to 15.
                add(is, Tr(255 - (s - is) * 255));
                for (int x = is + 1; x <= ie; ++x) add(x, 255);
                add(ie + 1, Tr((e - ie) * 255));
            }
        }
        for (int x = lo; x < hi; ++x) {
            // Averages the eight sub-rows. Several spans may add to the same pixel, hence the cap
            // at 255.
            int c = std::min(acc[x] / 8, 255);
            if (c <= 0) continue;
            if (mask) {
                int m = mask->Eval(x, y);
                if (m < 0) continue;
                c = std::min(c, m);
            }
            Put(mode, x, y, c, r, g, b, a);
        }
    }
    return true;
}

// ---- round shapes ----
bool CircleRing(int mode, double cx, double cy, double rad, int lw, int r, int g, int b, int a) {
    // Written as a negation so that a NaN radius is refused as well.
    if (!(rad > 0)) return false;
    double h = lw / 2.0, in = std::max(0.0, rad - h), out = rad + h;
    // The grid starts at the ring's edge and steps by one, so its points need not be whole.
    // Coverage uses the exact offset and the write uses the truncated position. As -0.5 and 0.5
    // both truncate to 0, two points can hit one pixel and the later wins, so the loop order
    // matters.
    for (double y = cy - rad - h; y <= cy + rad + h; y += 1)
        for (double x = cx - rad - h; x <= cx + rad + h; x += 1) {
            int c = Ring(x - cx, y - cy, in * in, out * out);
            if (c > 0) Put(mode, Tr(x), Tr(y), c, r, g, b, a);
        }
    return true;
}

// Fills a disc on the same kind of stepped grid, either straight to the surface or, in mode 4, as
// a round cap in the open batch. A mask limits it pixel by pixel to the smaller coverage.
bool CircleFill(int mode, double cx, double cy, double rad, int r, int g, int b, int a, const Mask* mask) {
    if (!(rad > 0)) return false;
    for (double y = cy - rad; y <= cy + rad; y += 1)
        for (double x = cx - rad; x <= cx + rad; x += 1) {
            int c = Disc(x - cx, y - cy, rad * rad);
            if (c <= 0) continue;
            if (mask) {
                int m = mask->Eval(Tr(x), Tr(y));
                if (m < 0) continue;
                c = std::min(c, m);
            }
            Put(mode, Tr(x), Tr(y), c, r, g, b, a);
        }
    return true;
}

bool EllipseShape(int mode, bool fill, double cx, double cy, double rx, double ry, int lw, int ang, int r, int g, int b,
                  int a) {
    if (!(rx > 0) || !(ry > 0)) return false;
    // The angle is negated because samples are turned back into the ellipse's axes, not the
    // ellipse turned forward.
    double th = Rad(360 - Norm(ang)), c = std::cos(th), s = std::sin(th), h = lw / 2.0;
    // Half the side of a square that holds the ellipse at any angle. With M = 7.5 the grid has 15
    // steps a side, with offsets from -7.5 to 6.5.
    double M = fill ? std::max(rx, ry) : std::max(rx + h, ry + h);
    long long N = static_cast<long long>(std::trunc(2 * M));
    for (long long j = 0; j < N; ++j)
        for (long long i = 0; i < N; ++i) {
            double dx = i - M, dy = j - M;
            int v = fill ? EDisc(c, s, dx, dy, rx, ry)
                         : ERing(rx + h, ry + h, c, s, dx, dy, std::max(0.0, rx - h), std::max(0.0, ry - h));
            if (v > 0) Put(mode, Tr(cx + dx), Tr(cy + dy), v, r, g, b, a);
        }
    return true;
}

// The traced outline of an arc (kind 1) or sector (kind 2).
struct Outline {
    // Traced points by quadrant as mirrored in Prepare: 0 has positive x and y offsets, 1 negative
    // x, 2 both negative, 3 negative y.
    Path q[4];
    // The trace step at which each point in q was stored, kept at equal length. SectorLine reads
    // gaps in it as places where the limits cut the quadrant.
    std::vector<long long> step[4];
    int kind = 0;
    double cx = 0, cy = 0;
    // Start and end angle in 65536ths of a turn; -1 until Limits accepts them, and In then refuses
    // everything.
    int s0 = -1, s1 = -1;
    bool whole = false;
    // Quadrant and index of the stored point nearest the start limit, with its distance, then the
    // same for the end. Starting at 8192, an eighth of a turn, keeps farther points from being
    // taken as an end.
    int sp = -1, si = -1, sb = 8192, ep = -1, ei = -1, eb = 8192;

    void Limits(int start, int sweep) {
        // Negative input leaves the limits as they were.
        if (start < 0 || sweep < 0) return;
        s0 = Units(start);
        // Wraps past a full turn: start 300 and sweep 90 end at 30 degrees. A sweep of 360 would
        // end where it starts, so it is remembered in whole instead.
        s1 = Units(static_cast<int>((1LL * start + sweep) % 360));
        whole = sweep >= 360;
    }
    bool In(int u) const {
        if (s0 < 0 || s1 < 0) return false;
        if (whole) return true;
        // When the end is below the start, the range runs through angle zero and takes either
        // part.
        return s0 <= s1 ? (u >= s0 && u <= s1) : (u >= s0 || u <= s1);
    }
    // The angle of a point about the current centre, in the units of Units. As y grows downward,
    // angles grow clockwise on the surface.
    int AngleOf(double x, double y) const { return Tr(Wrap(std::atan2(y - cy, x - cx) * 10430.378350470453)); }
    // Stores a traced point if it lies within the limits, and notes it when it is the nearest yet
    // to either limit.
    void Offer(double x, double y, int k, long long st) {
        if (s0 < 0 || s1 < 0) return;
        int u = AngleOf(x, y);
        if (!In(u)) return;
        int ds = std::abs(u - s0), de = std::abs(u - s1);
        // The index is the slot this point is about to take. Should Add drop it as a repeat, the
        // slot may stay unfilled, which is why HasS and HasE check the range again.
        if (ds < sb) sp = k, si = static_cast<int>(q[k].size()), sb = ds;
        if (de < eb) ep = k, ei = static_cast<int>(q[k].size()), eb = de;
        size_t before = q[k].size();
        Add(q[k], x, y, true);
        if (q[k].size() != before) step[k].push_back(st);
    }
    bool HasS() const { return sp >= 0 && si >= 0 && si < static_cast<int>(q[sp].size()); }
    bool HasE() const { return ep >= 0 && ei >= 0 && ei < static_cast<int>(q[ep].size()); }
    // The zero point is a mere placeholder; callers ask HasS or HasE first.
    Pt S() const { return HasS() ? q[sp][si] : Pt{0, 0}; }
    Pt E() const { return HasE() ? q[ep][ei] : Pt{0, 0}; }
};

// Traces the outline within the limits, turns it by ang and hands the moved centre back through cx
// and cy. Callers must sample around that centre and use the limits as set at the end. False for
// radii not above zero.
bool Prepare(Outline& o, int kind, double& cx, double& cy, double rx, double ry, int start, int sweep, int ang) {
    if (!(rx > 0) || !(ry > 0)) return false;
    o.kind = kind;
    o.Limits(start, sweep);
    o.cx = cx, o.cy = cy;
    // The trace starts at the right end of the ellipse, (rx, 0), and runs one quadrant until x
    // falls below zero, mirroring each point into the other three.
    double x = rx, y = 0, A = ry * ry, B = rx * rx, C = rx * A;
    double d1 = A - 2 * C + 2 * B, d2 = 2 * A - 4 * C + B;
    long long st = 0;
    while (x >= 0) {
        // On an axis two quadrants get the same point. Offer replaces its nearest point only for a
        // smaller distance, so the quadrant offered first keeps it.
        o.Offer(cx + x, cy + y, 0, st);
        o.Offer(cx - x, cy + y, 1, st);
        o.Offer(cx - x, cy - y, 2, st);
        o.Offer(cx + x, cy - y, 3, st);
        bool moved = false;
        // Both moves may happen in one pass, giving a diagonal step. The second test sees d2 as
        // the first move left it, so the two lines cannot be swapped.
        if (d1 >= 0) x -= 1, d2 -= 4 * A * x - 2 * A, d1 -= 4 * A * x, moved = true;
        if (d2 < 0) y += 1, d1 += 2 * B + 4 * B * y, d2 += 4 * B * y, moved = true;
        // Without a move the values would repeat and the loop would not end.
        if (!moved) break;
        ++st;
    }
    double rr = Rad(ang);
    bool any = false;
    int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
    for (auto& path : o.q)
        for (Pt pt : path) {
            any = true;
            x0 = std::min(x0, Tr(pt.x)), y0 = std::min(y0, Tr(pt.y));
            x1 = std::max(x1, Tr(pt.x)), y1 = std::max(y1, Tr(pt.y));
        }
    if (rr != 0 && any) {
        if (kind == 2) {
            // A sector turns about the middle of its whole box, so its centre counts; an arc turns
            // about its traced points alone.
            x0 = std::min(x0, Tr(o.cx)), y0 = std::min(y0, Tr(o.cy));
            x1 = std::max(x1, Tr(o.cx)), y1 = std::max(y1, Tr(o.cy));
        }
        double px = (double(x1) - x0 + 1) * 0.5 + x0, py = (double(y1) - y0 + 1) * 0.5 + y0;
        double c = std::cos(rr), s = std::sin(rr);
        auto rot = [&](Pt& pt) {
            double dx = pt.x - px, dy = pt.y - py;
            pt = {dx * c - dy * s + px, dx * s + dy * c + py};
        };
        for (auto& path : o.q)
            for (Pt& pt : path) rot(pt);
        // The centre turns with the outline, since the ring and fill are sampled around it. S and
        // E follow by themselves, being indexes into the turned paths.
        Pt centre{o.cx, o.cy};
        rot(centre);
        o.cx = centre.x, o.cy = centre.y;
    }
    cx = o.cx, cy = o.cy;
    // The points were chosen with the unturned limits; from here on In must answer for the turned
    // shape.
    o.Limits(Norm(ang) + start, sweep);
    return true;
}

// The ring of an arc inside its limits, and its round caps, into the batch.
void ArcRing(const Outline& o, double cx, double cy, double rx, double ry, int lw, bool round, int ang) {
    // Works on the open batch, so callers wrap it in BatchStart and BatchFlush. The inner radii
    // stop at zero when the line is wider than the ellipse.
    double h = lw / 2.0, th = Rad(360 - Norm(ang)), c = std::cos(th), s = std::sin(th);
    double orx = rx + h, ory = ry + h, irx = std::max(0.0, rx - h), iry = std::max(0.0, ry - h);
    double M = std::max(orx, ory);
    long long N = static_cast<long long>(std::trunc(2 * M));
    for (long long i = 0; i < N; ++i)
        for (long long j = 0; j < N; ++j) {
            double dy = i - M, dx = j - M, px = cx + dx, py = cy + dy;
            // One angle test decides the whole pixel; the sub-samples test only the ring.
            if (!o.In(o.AngleOf(px, py))) continue;
            int v = ERing(orx, ory, c, s, dx, dy, irx, iry);
            if (v > 0) Put(4, Tr(px), Tr(py), v, 0, 0, 0, 0);
        }
    if (round && lw >= 2) {
        // The cap discs are a little larger than the line, so this mask cuts them to the ring's
        // own edges and lets them extend it only along its length.
        Mask m;
        m.kind = 1, m.cx = cx, m.cy = cy, m.irx = irx, m.iry = iry, m.orx = orx, m.ory = ory, m.c = c, m.s = s;
        // Half the width plus 1, or plus a tenth of it when above 10: width 10 gives 6 and width
        // 40 gives 22.
        double capR = h + (h > 10 ? 0.1 * h : 1);
        if (o.HasS()) CircleFill(4, o.S().x, o.S().y, capR, 0, 0, 0, 0, &m);
        if (o.HasE()) CircleFill(4, o.E().x, o.E().y, capR, 0, 0, 0, 0, &m);
    }
}

bool Arc(int mode, double cx, double cy, double rx, double ry, int start, int sweep, int lw, bool round, int ang, int r,
         int g, int b, int a) {
    Outline o;
    if (!Prepare(o, 1, cx, cy, rx, ry, start, sweep, ang)) return false;
    // The ring and its caps overlap, so they gather in one batch and each pixel is written once,
    // at its highest coverage.
    BatchStart();
    ArcRing(o, cx, cy, rx, ry, lw, round, ang);
    BatchFlush(mode, r, g, b, a);
    return true;
}

bool SectorFill(int mode, double cx, double cy, double rx, double ry, int start, int sweep, int ang, int r, int g,
                int b, int a) {
    Outline o;
    if (!Prepare(o, 2, cx, cy, rx, ry, start, sweep, ang)) return false;
    double th = Rad(360 - Norm(ang)), c = std::cos(th), s = std::sin(th), M = std::max(rx, ry);
    long long N = static_cast<long long>(std::trunc(2 * M));
    for (long long bb = 0; bb < N; ++bb)
        for (long long i = 0; i < N; ++i) {
            double dy = bb - M, dx = i - M, px = cx + dx, py = cy + dy;
            // The two straight sides come from this test alone, one answer a pixel, while the
            // curved edge gets sampled coverage.
            if (!o.In(o.AngleOf(px, py))) continue;
            int v = EDisc(c, s, dx, dy, rx, ry);
            if (v > 0) Put(mode, Tr(px), Tr(py), v, r, g, b, a);
        }
    return true;
}

// ---- strokes ----
double Ext(int cap, int w) { return cap == 2 ? w : (cap == 1 ? w / 2.0 : 0); }

// Appends the four corners of a thick segment. Ext lengthens an end by the full width for cap 2
// and by half for cap 1; caps 0 and 3 add nothing. The corner order matters to Edge and Mitre: in
// level and slanted bars 0-1 and 2-3 are the long sides, in upright ones 1-2 and 3-0.
bool Bar(Path& out, int w, int cs, int ce, Pt p1, Pt p2) {
    double total = Ext(cs, w) + Ext(ce, w);
    if (p1.y == p2.y) {
        double left = std::min(p1.x, p2.x);
        // The left end takes the cap of whichever point is there. From (10.5, 20.5) to (20.5,
        // 20.5) with width 4 and cap 1 at both ends, x = 8, y = 18 and len = 14.
        int x = Tr(left - Ext(p1.x < p2.x ? cs : ce, w)), y = Tr(p1.y - w / 2.0);
        int len = Tr(std::fabs(p2.x - p1.x) + total);
        if (len < 1 || w < 1) return false;
        RectPath(out, x, y, len, w, false);
        return true;
    }
    if (p1.x == p2.x) {
        double top = std::min(p1.y, p2.y);
        int x = Tr(p1.x - w / 2.0), y = Tr(top - Ext(p1.y < p2.y ? cs : ce, w));
        int len = Tr(std::fabs(p2.y - p1.y) + total);
        if (w < 1 || len < 1) return false;
        RectPath(out, x, y, w, len, false);
        return true;
    }
    // Slanted bars are built from the left point, swapping the caps with the ends, so that corners
    // 0 and 1 are on the upper side in either direction.
    bool sw = p2.x <= p1.x;
    Pt f = sw ? p2 : p1, n = sw ? p1 : p2;
    double dx = n.x - f.x, dy = n.y - f.y, th = std::atan2(dy, dx), L = std::sqrt(dx * dx + dy * dy);
    // The far end lies at the length plus the other cap's extension, as total holds both.
    double e0 = Ext(sw ? ce : cs, w), far = L + total - e0, h = w / 2.0, c = std::cos(th), s = std::sin(th);
    double uv[4][2] = {{-e0, -h}, {far, -h}, {far, h}, {-e0, h}};
    for (auto& k : uv) Add(out, f.x + (k[0] * c - k[1] * s), f.y + (k[0] * s + k[1] * c), true);
    return true;
}

void RoundCap(Pt p, int cap, int w) {
    // Cap 3 adds no length to the bar; the rounding is this disc of half the width around the end
    // point.
    if (cap == 3 && w >= 2) CircleFill(4, p.x, p.y, w * 0.5, 0, 0, 0, 0, nullptr);
}

// One segment in a mode: thin, or a bar of its own batch cycle (mode 4: the caller's batch).
bool Segment(int mode, int w, int cs, int ce, const Mask* m, Pt p1, Pt p2, int r, int g, int b, int a) {
    // Thin lines ignore the caps and the mask.
    if (w <= 1) {
        Thin(mode, Tr(p1.x), Tr(p1.y), Tr(p2.x), Tr(p2.y), r, g, b, a);
        return true;
    }
    if (mode < 1 || mode > 4) return false;
    Path bar;
    if (!Bar(bar, w, cs, ce, p1, p2)) return false;
    if (mode != 4) BatchStart();
    if (!FillPath(bar, 4, 0, 0, 0, 0, m)) {
        // With no bar drawn, the batch is closed unflushed and the round caps are left out too.
        if (mode != 4) batchOn = false;
        return false;
    }
    RoundCap(p1, cs, w);
    RoundCap(p2, ce, w);
    if (mode != 4) BatchFlush(mode, r, g, b, a);
    return true;
}

// Whole degrees from one point toward another, 0 to 359, truncated.
int Dir(Pt to, Pt from) { return Norm(Tr(std::atan2(to.y - from.y, to.x - from.x) * 57.29577951308232)); }

// Chooses which side of the next bar, C to N, the bar from P to C is cut against: 1 the upper, 2
// the lower, 3 the left, 4 the right, as Edge reads them. For P (0, 0), C (10, 0), N (20, 10) the
// answer is 1.
int Classify(Pt N, Pt P, Pt C) {
    if (P.y == C.y) {
        bool s = (N.x > C.x) != (N.y > C.y);
        return C.x > P.x ? (s ? 2 : 1) : (s ? 1 : 2);
    }
    if (P.x == C.x || N.y == C.y) return C.y > P.y ? 2 : 1;
    if (N.x == C.x) return C.x > P.x ? 4 : 3;
    // Both segments slant here, so the quadrants alone may not settle it. g points from C back to
    // P and h from C on to N, and their order or difference shows to which side the path bends.
    int g = Dir(P, C), h = Dir(N, C);
    bool R = N.x > C.x, D = N.y > C.y;
    if (C.x > P.x && C.y > P.y) {
        if (R && D) return g - h < 180 ? 1 : 2;
        if (!R && !D) return g < h ? 1 : 2;
        return 2;
    }
    if (C.x > P.x) {
        if (R && !D) return h - g < 180 ? 2 : 1;
        if (!R && D) return g < h ? 1 : 2;
        return 1;
    }
    if (C.y > P.y) {
        if (R && !D) return g < h ? 2 : 1;
        if (!R && D) return g - h < 180 ? 2 : 1;
        return 2;
    }
    if (R && D) return g < h ? 2 : 1;
    if (!R && !D) return h - g < 180 ? 1 : 2;
    return 1;
}

// Finds the side of a bar that reaches furthest in the chosen direction, as two end points.
// Choices 1 and 2 compare sides 0-1 and 2-3 by y; 3 and 4 compare 1-2 and 3-0 by x.
bool Edge(const Path& bar, int choice, Pt& a, Pt& b) {
    if (bar.size() < 4) return false;
    const Path& B = bar;
    bool first;
    switch (choice) {
    case 1: first = std::min(B[2].y, B[3].y) > std::min(B[0].y, B[1].y); break;
    case 2: first = std::max(B[0].y, B[1].y) > std::max(B[2].y, B[3].y); break;
    case 3: first = std::min(B[0].x, B[3].x) > std::min(B[1].x, B[2].x); break;
    case 4: first = std::max(B[1].x, B[2].x) > std::max(B[0].x, B[3].x); break;
    default: return false;
    }
    if (choice <= 2) {
        a = first ? B[0] : B[2], b = first ? B[1] : B[3];
    } else {
        a = first ? B[1] : B[3], b = first ? B[2] : B[0];
    }
    return true;
}

// Where p1-p2 meets e1-e2; false for (near) parallel lines.
bool Meet(Pt p1, Pt p2, Pt e1, Pt e2, Pt& out) {
    double ex = e2.x - e1.x, ey = e2.y - e1.y;
    // Signed distances of p1 and p2 from the line through e1 and e2, scaled by its length.
    double s1 = ex * (p1.y - e1.y) - ey * (p1.x - e1.x), s2 = ex * (p2.y - e1.y) - ey * (p2.x - e1.x);
    double px = p2.x - p1.x, py = p2.y - p1.y;
    // The tolerance grows with both lengths, so it depends on the angle between the lines and not
    // on their size. The negated test refuses NaN as well.
    if (!(std::fabs(s1 - s2) > 1e-9 * std::sqrt((ex * ex + ey * ey) * (px * px + py * py)))) return false;
    // The share of the way from p1 to p2, which may fall outside 0 to 1 because the lines are
    // endless. For (0, 0)-(10, 0) and (4, -1)-(4, 1), s1 = 8 and s2 = -12, so t = 0.4 and the
    // point is (4, 0).
    double t = s1 / (s1 - s2);
    out = {p1.x + (p2.x - p1.x) * t, p1.y + (p2.y - p1.y) * t};
    return std::isfinite(out.x) && std::isfinite(out.y);
}

// Builds the bar from P to C with its end at C cut along a side of the next bar, so the two meet
// without a notch. A bar that Bar refuses is noticed by its missing corners.
bool Mitre(Path& out, int w, int cs, Pt P, Pt C, Pt N, bool vertical) {
    Path A, B;
    Bar(A, w, cs, 0, P, C);
    Bar(B, w, 0, 0, C, N);
    if (A.size() < 4 || B.size() < 4) return false;
    Pt e1, e2;
    if (!Edge(B, vertical ? (C.y > P.y ? 2 : 1) : Classify(N, P, C), e1, e2)) return false;
    Pt i1, i2;
    // The lines to cut are the bar's long sides, which are 1-2 and 0-3 in an upright bar.
    bool ok = vertical ? (Meet(A[1], A[2], e1, e2, i1) && Meet(A[0], A[3], e1, e2, i2))
                       : (Meet(A[0], A[1], e1, e2, i1) && Meet(A[2], A[3], e1, e2, i2));
    if (!ok) {
        // With sides running parallel to the cut there is no corner to shape, so the bar stays
        // square.
        out = A;
        return true;
    }
    // The two corners at P stay and those at C give way to the cut points. Which pair is at C
    // depends on the direction, as Bar numbers corners from the left or top.
    std::vector<Pt> pts;
    if (vertical)
        pts = C.y > P.y ? std::vector<Pt>{A[0], A[1], i1, i2} : std::vector<Pt>{i1, A[2], A[3], i2};
    else
        pts = C.x > P.x ? std::vector<Pt>{A[0], i1, i2, A[3]} : std::vector<Pt>{i1, A[1], A[2], i2};
    for (Pt q : pts) Add(out, q.x, q.y, true);
    return true;
}

// A segment P-C joined toward N, into the batch.
void Joined(int w, int cs, const Mask* m, Pt P, Pt C, Pt N) {
    // A segment without length has no direction to join; only its round cap can show.
    if (Same(P, C)) {
        RoundCap(P, cs, w);
        return;
    }
    bool ok;
    if (P.y == C.y && (C.y == N.y || C.x == N.x)) {
        // At a right angle, half a width of extension fills the corner square; straight on, none
        // is needed. The same holds for the upright case below, and only the slanted joins need
        // Mitre.
        ok = Segment(4, w, cs, C.y == N.y ? 0 : 1, m, P, C, 0, 0, 0, 0);
    } else if (P.y != C.y && P.x == C.x && (C.y == N.y || C.x == N.x)) {
        ok = Segment(4, w, cs, C.y == N.y ? 1 : 0, m, P, C, 0, 0, 0, 0);
    } else {
        Path bar;
        ok = Mitre(bar, w, cs, P, C, N, P.y != C.y && P.x == C.x) && FillPath(bar, 4, 0, 0, 0, 0, m);
    }
    // The cap goes with its bar: if the bar failed, the cap is skipped as well.
    if (ok) RoundCap(P, cs, w);
}

void Polyline(int mode, const Path& p, int w, int cs, int ce, bool roundJoins, int r, int g, int b, int a) {
    size_t n = p.size();
    if (n < 2) return;
    if (n == 2) {
        Segment(mode, w, cs, ce, nullptr, p[0], p[1], r, g, b, a);
        return;
    }
    if (w < 2) {
        // Thin pieces go straight to the surface, as they carry no coverage to merge.
        for (size_t i = 1; i < n; ++i) Thin(mode, Tr(p[i - 1].x), Tr(p[i - 1].y), Tr(p[i].x), Tr(p[i].y), r, g, b, a);
        return;
    }
    BatchStart();
    // Each segment after the first starts with cap 3, whose disc fills the joint with the segment
    // before.
    if (roundJoins) {
        for (size_t i = 0; i + 1 < n; ++i)
            Segment(4, w, i == 0 ? cs : 3, i + 2 == n ? ce : 0, nullptr, p[i], p[i + 1], 0, 0, 0, 0);
    } else {
        // Each segment is shaped toward the one after it. The last has none, so it is drawn
        // plainly with the end cap.
        for (size_t i = 1; i + 1 < n; ++i) Joined(w, i == 1 ? cs : 0, nullptr, p[i - 1], p[i], p[i + 1]);
        Segment(4, w, 0, ce, nullptr, p[n - 2], p[n - 1], 0, 0, 0, 0);
    }
    BatchFlush(mode, r, g, b, a);
}

void Closed(int mode, const Path& p, int w, bool roundJoins, int r, int g, int b, int a) {
    size_t n = p.size();
    if (n < 2) return;
    if (n == 2) {
        // Two points enclose nothing and are drawn as a line, lengthened by half the width at both
        // ends.
        Segment(mode, w, 1, 1, nullptr, p[0], p[1], r, g, b, a);
        return;
    }
    if (w < 2) {
        for (size_t i = 1; i <= n; ++i)
            Thin(mode, Tr(p[i - 1].x), Tr(p[i - 1].y), Tr(p[i % n].x), Tr(p[i % n].y), r, g, b, a);
        return;
    }
    BatchStart();
    // Indexes wrap, so the closing edge is joined like the others and no end is left free to take
    // a cap.
    for (size_t i = 0; i < n; ++i) {
        if (roundJoins)
            Segment(4, w, 3, 0, nullptr, p[i], p[(i + 1) % n], 0, 0, 0, 0);
        else
            Joined(w, 0, nullptr, p[i], p[(i + 1) % n], p[(i + 2) % n]);
    }
    BatchFlush(mode, r, g, b, a);
}

void SectorLine(int mode, double cx, double cy, double rx, double ry, int start, int sweep, int w, int ang, int r,
                int g, int b, int a) {
    Outline o;
    if (!Prepare(o, 2, cx, cy, rx, ry, start, sweep, ang)) return;
    if (w < 2) {
        for (int k = 0; k < 4; ++k) {
            // Runs of consecutive trace steps only: a gap is where the limits cut the quadrant.
            size_t from = 0;
            // Runs one past the last point to draw the final run; the size test comes first and
            // keeps step from being read beyond its end. A run of a single point draws nothing.
            for (size_t i = 1; i <= o.q[k].size(); ++i) {
                if (i == o.q[k].size() || o.step[k][i] != o.step[k][i - 1] + 1) {
                    Path run(o.q[k].begin() + from, o.q[k].begin() + i);
                    Polyline(mode, run, 1, 0, 0, false, r, g, b, a);
                    from = i;
                }
            }
        }
        // The two radii form one path from the start through the centre to the end; a missing end
        // leaves just the other radius.
        Path radii;
        if (o.HasS()) Add(radii, o.S().x, o.S().y, true);
        Add(radii, cx, cy, true);
        if (o.HasE()) Add(radii, o.E().x, o.E().y, true);
        Polyline(mode, radii, 1, 0, 0, false, r, g, b, a);
        return;
    }
    BatchStart();
    ArcRing(o, cx, cy, rx, ry, w, false, ang);
    double h = w / 2.0, th = Rad(360 - Norm(ang));
    // The radii are lengthened by a full width at the rim, and this solid ellipse with the line's
    // outer radii trims them to the curve.
    Mask m;
    m.kind = 2, m.cx = cx, m.cy = cy, m.orx = rx + h, m.ory = ry + h, m.c = std::cos(th), m.s = std::sin(th);
    Pt centre{cx, cy};
    if (o.HasS() && o.HasE())
        Joined(w, 2, &m, o.S(), centre, o.E());
    else if (o.HasS())
        Segment(4, w, 2, 0, &m, o.S(), centre, 0, 0, 0, 0);
    // Drawn whether or not the start was found, so an outline with only one end still shows its
    // radius.
    if (o.HasE()) Segment(4, w, 0, 2, &m, centre, o.E(), 0, 0, 0, 0);
    BatchFlush(mode, r, g, b, a);
}

// ---- the golden file ----
// The values each shape reads by place (polylines and polygons then take their points).
size_t ValuesTaken(const std::string& op) {
    if (op == "line" || op == "rect" || op == "sector" || op == "sectorrect") return 7;
    if (op == "polyline") return 4;
    if (op == "polygon") return 3;
    if (op == "fillpolygon") return 2;
    if (op == "fillellipse" || op == "fillellipserect") return 5;
    if (op == "ellipse" || op == "ellipserect") return 6;
    if (op == "sectorline" || op == "sectorlinerect") return 8;
    if (op == "arc" || op == "arcrect") return 9;
    return 0;
}

void Draw(const std::string& op, int mode, const std::vector<int>& v) {
    // Channels the mode leaves alone are passed as 0.
    int r = mode == 2 ? 0 : CR, g = mode == 2 ? 0 : CG, b = mode == 2 ? 0 : CB, a = mode == 1 ? 0 : CA;
    auto tail = [&](size_t from) { return std::vector<int>(v.begin() + from, v.end()); };
    if (op == "line") {
        Path p;
        Add(p, v[0] + 0.5, v[1] + 0.5, true);
        // Keeps an equal second point: a line without length still needs p[1] below.
        Add(p, v[2] + 0.5, v[3] + 0.5, false);
        Turn(p, v[6]);
        int cap = v[5] ? 3 : 1;
        Segment(mode, v[4], cap, cap, nullptr, p[0], p[1], r, g, b, a);
    } else if (op == "polyline") {
        Path p;
        // Below width 4, rounding is done by cutting the corners of the path; from 4 up the path
        // stays sharp and round joins do it. Closed shapes below split at the same width.
        OpenPath(p, tail(4), v[2] && v[0] < 4);
        Turn(p, v[3]);
        int cap = v[1] ? 3 : 1;
        Polyline(mode, p, v[0], cap, cap, v[0] >= 4 && v[2], r, g, b, a);
    } else if (op == "polygon" || op == "rect") {
        bool rect = op == "rect";
        int w = rect ? v[4] : v[0], round = rect ? v[5] : v[1], ang = rect ? v[6] : v[2];
        Path p;
        if (rect)
            RectPath(p, v[0], v[1], v[2], v[3], round && w < 4);
        else
            ClosedPath(p, tail(3), round && w < 4);
        Turn(p, ang);
        Closed(mode, p, w, w >= 4 && round, r, g, b, a);
    } else if (op == "fillpolygon") {
        Path p;
        ClosedPath(p, tail(2), v[0]);
        Turn(p, v[1]);
        FillPath(p, mode, r, g, b, a, nullptr);
    } else if (op == "ellipse" || op == "ellipserect" || op == "fillellipse" || op == "fillellipserect") {
        // The prefix tells fills from outlines, and a final "t" tells the forms given by a
        // rectangle from those given by centre and radii.
        bool fill = op.rfind("fill", 0) == 0, rect = op.back() == 't';
        // A rectangle with x = 10 and width 20 has its centre at 10 + 0.5 + 10 = 20.5 and a radius
        // of 10.
        double cx = rect ? v[0] + 0.5 + v[2] / 2.0 : v[0] + 0.5, cy = rect ? v[1] + 0.5 + v[3] / 2.0 : v[1] + 0.5;
        double rx = rect ? v[2] / 2.0 : v[2], ry = rect ? v[3] / 2.0 : v[3];
        int lw = fill ? 0 : v[4], ang = fill ? v[4] : v[5];
        // Equal radii take the circle routines, which ignore the angle and step a different grid,
        // so merging the two branches could change the pixels.
        if (rx == ry) {
            if (fill)
                CircleFill(mode, cx, cy, rx, r, g, b, a, nullptr);
            else
                CircleRing(mode, cx, cy, rx, lw, r, g, b, a);
        } else {
            EllipseShape(mode, fill, cx, cy, rx, ry, lw, ang, r, g, b, a);
        }
    } else {
        bool rect = op.back() == 't';
        double cx = rect ? v[0] + 0.5 + v[2] / 2.0 : v[0] + 0.5, cy = rect ? v[1] + 0.5 + v[3] / 2.0 : v[1] + 0.5;
        double rx = rect ? v[2] / 2.0 : v[2], ry = rect ? v[3] / 2.0 : v[3];
        if (op == "arc" || op == "arcrect")
            Arc(mode, cx, cy, rx, ry, v[4], v[5], v[6], v[7] != 0, v[8], r, g, b, a);
        else if (op == "sector" || op == "sectorrect")
            SectorFill(mode, cx, cy, rx, ry, v[4], v[5], v[6], r, g, b, a);
        else if (op == "sectorline" || op == "sectorlinerect")
            SectorLine(mode, cx, cy, rx, ry, v[4], v[5], v[6], v[7], r, g, b, a);
        else
            std::cerr << "unknown op " << op << "\n";
    }
}

}  // namespace

// Reads the golden file line by line. A line that does not read ends the run at once, while a
// mismatch is reported and the remaining shapes are still checked.
static int Run(int argc, char** argv) {
    static const toolcli::CTool tool("rastermodel",
                                     "usage: rastermodel GOLDEN_FILE\n"
                                     "       rastermodel --help | --version\n"
                                     "Draws every shape of the golden file with the independent model of the\n"
                                     "shape rasteriser and compares.\n"
                                     "Exit status: 0 every shape matches; 1 a shape differs, or the file holds\n"
                                     "  no shape; 2 bad command line, or a golden file that cannot be read or\n"
                                     "  has an error (its line and the reason).\n");
    int status = 0;
    if (tool.AnswersStandardOptions(argc, argv, status)) return status;
    if (argc != 2) {
        return tool.BadCommandLine("expected one golden file");
    }
    // Cleared so that the reason reported does not come from an earlier call.
    errno = 0;
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "rastermodel: %s\n", toolfile::CannotRead(argv[1], errno).c_str());
        return 2;
    }
    // A golden file that does not read is told with its line; exit status 2, as its usage says.
    auto badGolden = [&](int line, const std::string& why) {
        std::fprintf(stderr, "rastermodel: %s:%d: %s\n", argv[1], line, why.c_str());
        return 2;
    };
    int passed = 0, failed = 0;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string name, op, word;
        int mode = 0;
        // A line holds a name, the mode, the shape, its values and, as the last word, the recorded
        // hash.
        words >> name >> mode >> op;
        std::vector<std::string> rest;
        while (words >> word) rest.push_back(word);
        if (rest.empty()) continue;
        const std::string want = rest.back();
        rest.pop_back();
        std::vector<int> args;
        for (const auto& w : rest) {
            char* end = nullptr;
            errno = 0;
            const long v = std::strtol(w.c_str(), &end, 10);
            // Where long has 64 bits, strtol accepts more than an int holds, so the range is
            // tested as well as errno.
            if (*end || end == w.c_str() || errno || v < INT32_MIN || v > INT32_MAX)
                return badGolden(number, w + " is no 32-bit whole number");
            args.push_back(static_cast<int>(v));
        }
        // The shapes read their values by place: a short line would read past them.
        if (args.size() < ValuesTaken(op))
            return badGolden(number, op + " takes " + std::to_string(ValuesTaken(op)) +
                                         " values before the hash, not " + std::to_string(args.size()));
        // Reset for each shape, so the order of the lines has no effect on the hashes.
        for (int i = 0; i < W * H; ++i) pix[i * 4] = pix[i * 4 + 1] = pix[i * 4 + 2] = 0, pix[i * 4 + 3] = 255;
        Draw(op, mode, args);
        uint64_t h = 14695981039346656037ull;
        // The exclusive or comes before the multiplication, which makes this the 1a form; the
        // product wraps at 64 bits by design.
        for (unsigned char c : pix) h = (h ^ c) * 1099511628211ull;
        char got[17];
        // Sixteen lower-case digits with leading zeros. The comparison below is of text, so the
        // file must record its hashes in the same form.
        std::snprintf(got, sizeof got, "%016" PRIx64, h);
        if (want == got) {
            ++passed;
        } else {
            ++failed;
            std::cout << "mismatch: " << name << " " << mode << " model " << got << " recorded " << want << "\n";
        }
    }
    std::cout << passed << " passed, " << failed << " failed\n";
    return failed == 0 && passed > 0 ? 0 : 1;
}

int main(int argc, char** argv) {
    return toolcli::RunGuarded("rastermodel", [&] { return Run(argc, argv); });
}

// The grid both ground maps share (a model's height map and a scene's collision map): a uniform
// 128 x 128 grid over the x/z extent of upward-facing triangles, each cell listing the triangles
// over it. Heights and ray hits are answered from the few cells a query touches.
#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

#include "foundation/math3d/vectors.h"

namespace plovengine::ground {

constexpr int32_t kCells = 128;
// Cell entries one grid may hold: a triangle spanning the whole extent is listed in every cell,
// 16,384 pointers for its 36 bytes, so a grid that would list more is not made.
constexpr int64_t kMaxCellEntries = int64_t{1} << 22;

using math3d::Cross;
using math3d::Dot;

// (v - lo) * n / (hi - lo) truncated toward zero. The range is checked in float first, so NaN,
// infinities, huge values and a zero extent come out as -1 (below) or n (above), never as an
// out-of-range conversion.
inline int32_t CellCoordinate(float v, float lo, float hi, int32_t n) {
    const float c = (v - lo) * static_cast<float>(n) / (hi - lo);
    if (!(c > -1.0f)) return -1;
    if (c >= static_cast<float>(n)) return n;
    return static_cast<int32_t>(c);
}

// The x/z projection holds the point: on the inner side of, or on, every edge (the map's
// triangles all face up, so they wind alike seen from above).
template <class T>
bool ContainsXZ(const T& t, float x, float z) {
    static constexpr int kEdges[3][2] = {{2, 0}, {0, 1}, {1, 2}};
    for (const auto& e : kEdges) {
        const math3d::S3D& a = t.vertex[e[0]];
        const math3d::S3D& b = t.vertex[e[1]];
        if ((b.x - a.x) * (z - b.z) - (b.z - a.z) * (x - b.x) > 0) return false;
    }
    return true;
}

template <class T>
bool IsPointInside(const T& t, const math3d::S3D& p) {
    const math3d::S3D a = t.vertex[0] - p, b = t.vertex[1] - p, c = t.vertex[2] - p;
    return Dot(Cross(a, b), t.normal) >= 0 && Dot(Cross(b, c), t.normal) >= 0 && Dot(Cross(c, a), t.normal) >= 0;
}

// The segment p0-p1 meets the cell square (x0..x1, z0..z1) in x/z: it crosses one of the four
// sides (both parameters in [0, 1]) or lies wholly inside (lower bounds inclusive). A side parallel
// to the segment counts as crossed only when parallelCounts is set.
inline bool SegmentMeetsCell(const math3d::S3D& p0, const math3d::S3D& p1, float x0, float x1, float z0, float z1,
                             bool parallelCounts) {
    const float dx = p1.x - p0.x, dz = p1.z - p0.z;
    const float sides[4][4] = {{x0, z0, x1, z0}, {x1, z0, x1, z1}, {x1, z1, x0, z1}, {x0, z1, x0, z0}};
    for (const auto& s : sides) {
        const float ex = s[2] - s[0], ez = s[3] - s[1];
        const float den = dx * ez - dz * ex;
        if (den == 0) {
            if (parallelCounts) return true;
            continue;
        }
        const float wx = s[0] - p0.x, wz = s[1] - p0.z;
        const float t = (wx * ez - wz * ex) / den;
        const float u = (wx * dz - wz * dx) / den;
        if (t >= 0 && t <= 1 && u >= 0 && u <= 1) return true;
    }
    auto inside = [&](const math3d::S3D& p) { return p.x >= x0 && p.x < x1 && p.z >= z0 && p.z < z1; };
    return inside(p0) && inside(p1);
}

struct SCellRect {
    int32_t i0 = 0, i1 = -1, j0 = 0, j1 = -1;
};

// Triangles of type T binned into the cells; T has vertex[3], normal and d.
template <class T>
class CGrid {
public:
    std::vector<T> triangles;
    std::vector<std::vector<T*>> cells;
    float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
    int32_t nx = kCells, nz = kCells;

    int32_t Column(float x) const { return CellCoordinate(x, minX, maxX, nx); }
    int32_t Row(float z) const { return CellCoordinate(z, minZ, maxZ, nz); }

    void Reset() {
        triangles.clear();
        cells.clear();
        minX = maxX = minZ = maxZ = 0;
    }

    // Extent, cells and binning; widen adds one cell on each side where the grid allows. False,
    // with no cells, when the triangles would need more than kMaxCellEntries entries.
    bool Bin(bool widen) {
        if (triangles.empty()) return true;
        minX = maxX = triangles[0].vertex[0].x;
        minZ = maxZ = triangles[0].vertex[0].z;
        for (const T& t : triangles)
            for (const math3d::S3D& v : t.vertex) {
                minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
                minZ = std::min(minZ, v.z), maxZ = std::max(maxZ, v.z);
            }
        const auto span = [&](const T& t) { return Span(t, widen); };
        int64_t entries = 0;
        for (const T& t : triangles) {
            const SCellRect r = span(t);
            entries += int64_t{r.i1 - r.i0 + 1} * (r.j1 - r.j0 + 1);
            if (entries > kMaxCellEntries) {
                cells.clear();
                return false;
            }
        }
        cells.assign(static_cast<size_t>(nx) * static_cast<size_t>(nz), {});
        for (T& t : triangles) {
            const SCellRect r = span(t);
            for (int32_t j = r.j0; j <= r.j1; ++j)
                for (int32_t i = r.i0; i <= r.i1; ++i) cells[static_cast<size_t>(j * nx + i)].push_back(&t);
        }
        return true;
    }

    // The cells a triangle is listed in (once the extent is known): those of its x/z box, widened
    // by one cell on each side where the grid allows when `widen` is set.
    SCellRect Span(const T& t, bool widen) const {
        float x0 = t.vertex[0].x, x1 = x0, z0 = t.vertex[0].z, z1 = z0;
        for (const math3d::S3D& v : t.vertex) {
            x0 = std::min(x0, v.x), x1 = std::max(x1, v.x);
            z0 = std::min(z0, v.z), z1 = std::max(z1, v.z);
        }
        SCellRect r{std::clamp(Column(x0), 0, nx - 1), std::clamp(Column(x1), 0, nx - 1),
                    std::clamp(Row(z0), 0, nz - 1), std::clamp(Row(z1), 0, nz - 1)};
        if (widen) {
            if (r.i0 > 0) --r.i0;
            if (r.i1 < nx - 1) ++r.i1;
            if (r.j0 > 0) --r.j0;
            if (r.j1 < nz - 1) ++r.j1;
        }
        return r;
    }

    // The cell of a point; null outside the grid or without cells.
    const std::vector<T*>* CellAt(float x, float z) const {
        const int32_t i = Column(x), j = Row(z);
        if (i < 0 || i >= nx || j < 0 || j >= nz) return nullptr;
        const size_t index = static_cast<size_t>(j) * static_cast<size_t>(nx) + static_cast<size_t>(i);
        return index < cells.size() ? &cells[index] : nullptr;
    }

    bool GetHeight(float x, float z, float& out) const {
        const std::vector<T*>* cell = CellAt(x, z);
        if (!cell) return false;
        float best = -FLT_MAX;
        for (const T* t : *cell)
            if (ContainsXZ(*t, x, z)) best = std::max(best, (-t->normal.x * x - t->normal.z * z - t->d) / t->normal.y);
        if (best == -FLT_MAX) return false;
        out = best;
        return true;
    }

    // Clamped to the grid; false when it lies wholly outside (or there are no cells).
    bool Clamp(SCellRect& r) const {
        if (cells.empty() || r.i0 >= nx || r.i1 < 0 || r.j0 >= nz || r.j1 < 0) return false;
        r.i0 = std::max(r.i0, 0), r.i1 = std::min(r.i1, nx - 1);
        r.j0 = std::max(r.j0, 0), r.j1 = std::min(r.j1, nz - 1);
        return true;
    }

    // Distinct triangles of the rectangle, in triangle-array order.
    void Collect(SCellRect r, std::vector<T*>& out) const {
        out.clear();
        if (!Clamp(r)) return;
        for (int32_t j = r.j0; j <= r.j1; ++j)
            for (int32_t i = r.i0; i <= r.i1; ++i) {
                const auto& cell = cells[static_cast<size_t>(j * nx + i)];
                out.insert(out.end(), cell.begin(), cell.end());
            }
        SortUnique(out);
    }

    // Calls f(i, j) for the cells of the clamped rectangle r that lie within margin (world units)
    // of the segment p0-p1, row by row: each row only from a little before to a little after the
    // columns the segment (widened by the margin) spans within the row's band. A superset of the
    // cells the segment's margin-wide neighbourhood touches, so exact tests made per cell give the
    // same answers as over the whole rectangle.
    template <class F>
    void ForCellsNearSegment(const math3d::S3D& p0, const math3d::S3D& p1, float margin, const SCellRect& r,
                             F&& f) const {
        const float w = (maxX - minX) / static_cast<float>(nx), h = (maxZ - minZ) / static_cast<float>(nz);
        const float dx = p1.x - p0.x, dz = p1.z - p0.z;
        const bool finite = std::isfinite(p0.x) && std::isfinite(p0.z) && std::isfinite(p1.x) && std::isfinite(p1.z) &&
                            std::isfinite(w) && std::isfinite(h);
        for (int32_t j = r.j0; j <= r.j1; ++j) {
            int32_t i0 = r.i0, i1 = r.i1;
            if (finite && dz != 0) {
                // The band of the row, widened by the margin and one more row against rounding.
                const float z0 = minZ + static_cast<float>(j) * h - margin - h;
                const float z1 = minZ + static_cast<float>(j + 1) * h + margin + h;
                const float ta = (z0 - p0.z) / dz, tb = (z1 - p0.z) / dz;
                const float lo = std::max(0.0f, std::min(ta, tb)), hi = std::min(1.0f, std::max(ta, tb));
                if (lo > hi) continue;
                const float xa = p0.x + lo * dx, xb = p0.x + hi * dx;
                i0 = std::max(i0, Column(std::min(xa, xb) - margin) - 1);
                i1 = std::min(i1, Column(std::max(xa, xb) + margin) + 1);
            }
            for (int32_t i = i0; i <= i1; ++i) f(i, j);
        }
    }

    // The hit nearest by the depth m gives it (z, divided by w unless w is 1 or 0) among the
    // triangles of the cells the segment meets; on equal depths the triangle earlier in the array.
    // The cells are read directly (a triangle met in several cells is tested again), which gives
    // the same answer as a sorted set of distinct triangles.
    bool IntersectSegment(const math3d::S3D& p0, const math3d::S3D& p1, bool parallelCounts, const math3d::SMatrix& m,
                          math3d::S3D& out) const {
        SCellRect r{Column(std::min(p0.x, p1.x)), Column(std::max(p0.x, p1.x)), Row(std::min(p0.z, p1.z)),
                    Row(std::max(p0.z, p1.z))};
        if (!Clamp(r)) return false;
        const float w = (maxX - minX) / static_cast<float>(nx), h = (maxZ - minZ) / static_cast<float>(nz);
        float best = FLT_MAX;
        const T* bestTriangle = nullptr;
        ForCellsNearSegment(p0, p1, 0.0f, r, [&](int32_t i, int32_t j) {
            const float x0 = minX + static_cast<float>(i) * w, x1 = minX + static_cast<float>(i + 1) * w;
            const float z0 = minZ + static_cast<float>(j) * h, z1 = minZ + static_cast<float>(j + 1) * h;
            if (!SegmentMeetsCell(p0, p1, x0, x1, z0, z1, parallelCounts)) return;
            for (const T* t : cells[static_cast<size_t>(j * nx + i)]) {
                if (t == bestTriangle) continue;
                math3d::S3D p;
                float depth = 0;
                if (!Hit(*t, p0, p1, m, p, depth)) continue;
                if (depth < best || (depth == best && t < bestTriangle)) best = depth, bestTriangle = t, out = p;
            }
        });
        return bestTriangle != nullptr;
    }

    // The point where the segment meets the triangle's plane inside the triangle, and its depth.
    static bool Hit(const T& t, const math3d::S3D& p0, const math3d::S3D& p1, const math3d::SMatrix& m, math3d::S3D& p,
                    float& depth) {
        const math3d::S3D d = p1 - p0;
        const float den = Dot(t.normal, d);
        if (den == 0) return false;
        const float s = -(Dot(t.normal, p0) + t.d) / den;
        if (!(s >= 0 && s <= 1)) return false;
        p = {p0.x + s * d.x, p0.y + s * d.y, p0.z + s * d.z};
        if (!IsPointInside(t, p)) return false;
        const auto& mm = m.m;
        depth = p.x * mm[0][2] + p.y * mm[1][2] + p.z * mm[2][2] + mm[3][2];
        const float w = p.x * mm[0][3] + p.y * mm[1][3] + p.z * mm[2][3] + mm[3][3];
        if (w != 1.0f && w != 0.0f) depth /= w;
        return true;
    }

private:
    void SortUnique(std::vector<T*>& v) const {
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
    }
};

}  // namespace plovengine::ground

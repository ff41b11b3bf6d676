// The ground-height helper every model carries: a grid over the upward-facing triangles of its
// height-hit meshes, in the model's own coordinates. It answers the height of the model's surface
// at a point and the nearest point where a segment meets it. Built before the model is handed
// out and only read afterwards, so it needs no lock.
#pragma once

#include <array>
#include <vector>

#include "foundation/math3d/math3d.h"
#include "plovengine/model/groundgrid.h"

namespace plovengine {

// Three corner positions, in the model's coordinates.
using ModelTriangle = std::array<math3d::S3D, 3>;

struct SHeightTriangle {
    math3d::S3D vertex[3];
    math3d::S3D normal;
    float d = 0;  // normal . p + d = 0 on the plane
};

class CHeightMap {
public:
    CHeightMap() = default;

    // Replaces the contents with a grid over the triangles that face up (normal.y > 0); false,
    // with a grid of no cells, when the grid would list too many (ground::kMaxCellEntries).
    bool Build(const std::vector<ModelTriangle>& triangles);
    void Clear() { m_grid.Reset(); }
    bool IsEmpty() const { return m_grid.triangles.empty(); }

    // The highest surface over (x, z); false outside the grid or over no triangle.
    bool GetHeight(float x, float z, float& out) const { return m_grid.GetHeight(x, z, out); }
    // The hit of the segment p0-p1 nearest by the depth m gives it.
    bool IntersectRay(const math3d::S3D& p0, const math3d::S3D& p1, const math3d::SMatrix& m, math3d::S3D& out) const;

    const ground::CGrid<SHeightTriangle>& Grid() const { return m_grid; }

private:
    ground::CGrid<SHeightTriangle> m_grid;
};

}  // namespace plovengine

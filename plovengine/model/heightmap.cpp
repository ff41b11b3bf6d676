/*
 * Turns the upward-facing triangles of a model into planes on the shared grid, which then answers
 * the segment queries.
 */
#include "plovengine/model/heightmap.h"

namespace plovengine {

bool CHeightMap::Build(const std::vector<ModelTriangle>& triangles) {
    m_grid.Reset();
    for (const ModelTriangle& t : triangles) {
        SHeightTriangle h{{t[0], t[1], t[2]}, math3d::ComputeTriangleNormal(t[0], t[1], t[2]), 0};
        // Negated so that a NaN normal is dropped too; GetHeight divides by normal.y.
        if (!(h.normal.y > 0)) continue;
        h.d = -math3d::Dot(h.normal, t[0]);
        m_grid.triangles.push_back(h);
    }
    return m_grid.Bin(false);
}

bool CHeightMap::IntersectRay(const math3d::S3D& p0, const math3d::S3D& p1, const math3d::SMatrix& m,
                              math3d::S3D& out) const {
    return m_grid.IntersectSegment(p0, p1, false, m, out);
}

}  // namespace plovengine

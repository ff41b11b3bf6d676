/*
 * Finds the direction in a triangle's plane along which v does not change, as a unit vector.
 */
#include "plovengine/model/tangent.h"

namespace plovengine {

math3d::S3D ComputeTriangleTangent(const math3d::S3D& p0, const math3d::S3D& p1, const math3d::S3D& p2,
                                   const math3d::S2D& uv0, const math3d::S2D& uv1, const math3d::S2D& uv2) {
    const math3d::S3D e1 = p1 - p0, e2 = p2 - p0;
    const float d2 = uv2.y - uv0.y, d1 = uv1.y - uv0.y;
    const math3d::S3D t{e1.x * d2 - e2.x * d1, e1.y * d2 - e2.y * d1, e1.z * d2 - e2.z * d1};
    // Equal v at all corners gives zero here, which has no direction to normalise.
    if (t.x == 0 && t.y == 0 && t.z == 0) return {1, 0, 0};
    return t.Normalize();
}

}  // namespace plovengine

#include "partsengine/sprites/bezier.h"

#include <cmath>

namespace partsengine {

namespace {

float PlaneLength(const math3d::S3D& a, const math3d::S3D& b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

bool IsOrigin(const math3d::S3D& p) { return p.x == 0.0f && p.y == 0.0f && p.z == 0.0f; }

}  // namespace

std::vector<math3d::S3D> SampleQuadraticBezier(const math3d::S3D& p0, const math3d::S3D& p1, const math3d::S3D& p2,
                                               int32_t n) {
    std::vector<math3d::S3D> out;
    if (n < 1) return out;
    out.resize(static_cast<size_t>(n));
    const float step = 1.0f / static_cast<float>(n);
    for (int32_t i = 0; i < n; ++i) {
        const float t = step * static_cast<float>(i);
        const float u = 1.0f - t;
        const float a = u * u, b = 2.0f * t * u, c = t * t;
        out[static_cast<size_t>(i)] = {p0.x * a + p1.x * b + p2.x * c, p0.y * a + p1.y * b + p2.y * c,
                                       p0.z * a + p1.z * b + p2.z * c};
    }
    return out;
}

math3d::S3D PointAtBezierLength(const math3d::S3D& p0, const math3d::S3D& p1, const math3d::S3D& p2, int32_t a) {
    if (a > kBezierLengthSteps) return {};
    const std::vector<math3d::S3D> p = SampleQuadraticBezier(p0, p1, p2, kBezierLengthSteps);
    // Each segment measured once: the walk adds the same lengths in the same order as the total,
    // so at a = 1024 it meets the total exactly.
    std::vector<float> segment(p.size(), 0.0f);
    float length = 0.0f;
    for (size_t k = 1; k < p.size(); ++k) {
        segment[k] = PlaneLength(p[k - 1], p[k]);
        length += segment[k];
    }
    const float step = length * (1.0f / static_cast<float>(kBezierLengthSteps));
    const float target = static_cast<float>(a) * step;
    float s = 0.0f;
    for (size_t k = 1; k < p.size(); ++k) {
        s += segment[k];
        if (s == target) return p[k];
        if (s > target) {
            if (k == p.size() - 1 || IsOrigin(p[k - 1])) return p[k];
            const float back = (s - target) / step;
            const math3d::S3D& from = p[k];
            const math3d::S3D& to = p[k - 1];
            return {from.x + (to.x - from.x) * back, from.y + (to.y - from.y) * back, from.z + (to.z - from.z) * back};
        }
    }
    return {};
}

}  // namespace partsengine

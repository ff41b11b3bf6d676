#include "partsengine/sprites/bezier.h"

#include <array>
#include <cmath>

namespace partsengine {

namespace {

struct SWeights {
    float a, b, c;
};

SWeights WeightsAt(float step, int32_t i) {
    const float t = step * static_cast<float>(i);
    const float u = 1.0f - t;
    return {u * u, 2.0f * t * u, t * t};
}

math3d::S3D Mix(const math3d::S3D& p0, const math3d::S3D& p1, const math3d::S3D& p2, const SWeights& w) {
    return {p0.x * w.a + p1.x * w.b + p2.x * w.c, p0.y * w.a + p1.y * w.b + p2.y * w.c,
            p0.z * w.a + p1.z * w.b + p2.z * w.c};
}

// The weights are the same for every curve: an emitter measures one curve per particle and frame.
const std::array<SWeights, kBezierLengthSteps>& LengthWeights() {
    static const std::array<SWeights, kBezierLengthSteps> table = [] {
        std::array<SWeights, kBezierLengthSteps> w{};
        const float step = 1.0f / static_cast<float>(kBezierLengthSteps);
        for (int32_t i = 0; i < kBezierLengthSteps; ++i) w[static_cast<size_t>(i)] = WeightsAt(step, i);
        return w;
    }();
    return table;
}

bool IsOrigin(const math3d::S3D& p) { return p.x == 0.0f && p.y == 0.0f && p.z == 0.0f; }

}  // namespace

std::vector<math3d::S3D> SampleQuadraticBezier(const math3d::S3D& p0, const math3d::S3D& p1, const math3d::S3D& p2,
                                               int32_t n) {
    std::vector<math3d::S3D> out;
    if (n < 1) return out;
    out.resize(static_cast<size_t>(n));
    const float step = 1.0f / static_cast<float>(n);
    for (int32_t i = 0; i < n; ++i) out[static_cast<size_t>(i)] = Mix(p0, p1, p2, WeightsAt(step, i));
    return out;
}

math3d::S3D PointAtBezierLength(const math3d::S3D& p0, const math3d::S3D& p1, const math3d::S3D& p2, int32_t a) {
    if (a > kBezierLengthSteps) return {};
    const auto& w = LengthWeights();
    // On the stack and in x and y only: the length is measured in the plane, and a whole sample
    // is made only for the point returned.
    std::array<float, kBezierLengthSteps> x, y, walked;
    for (size_t k = 0; k < w.size(); ++k) {
        x[k] = p0.x * w[k].a + p1.x * w[k].b + p2.x * w[k].c;
        y[k] = p0.y * w[k].a + p1.y * w[k].b + p2.y * w[k].c;
    }
    // Each segment measured once and summed in order: the walk meets the same running sums as
    // the total, so at a = 1024 it meets the total exactly.
    float length = 0.0f;
    walked[0] = 0.0f;
    for (size_t k = 1; k < w.size(); ++k) {
        const float dx = x[k] - x[k - 1], dy = y[k] - y[k - 1];
        length += std::sqrt(dx * dx + dy * dy);
        walked[k] = length;
    }
    const float step = length * (1.0f / static_cast<float>(kBezierLengthSteps));
    const float target = static_cast<float>(a) * step;
    for (size_t k = 1; k < w.size(); ++k) {
        const float s = walked[k];
        if (s == target) return Mix(p0, p1, p2, w[k]);
        if (s > target) {
            const math3d::S3D from = Mix(p0, p1, p2, w[k]);
            const math3d::S3D to = Mix(p0, p1, p2, w[k - 1]);
            if (k == w.size() - 1 || IsOrigin(to)) return from;
            const float back = (s - target) / step;
            return {from.x + (to.x - from.x) * back, from.y + (to.y - from.y) * back, from.z + (to.z - from.z) * back};
        }
    }
    return {};
}

}  // namespace partsengine

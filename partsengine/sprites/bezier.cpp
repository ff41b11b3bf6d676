#include "partsengine/sprites/bezier.h"

#include <algorithm>
#include <array>
#include <cmath>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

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
// One array per weight, so that four samples are made at once.
struct SLengthWeights {
    alignas(16) std::array<float, kBezierLengthSteps> a, b, c;

    SWeights At(size_t k) const { return {a[k], b[k], c[k]}; }
};

const SLengthWeights& LengthWeights() {
    static const SLengthWeights table = [] {
        SLengthWeights w{};
        const float step = 1.0f / static_cast<float>(kBezierLengthSteps);
        for (int32_t i = 0; i < kBezierLengthSteps; ++i) {
            const auto k = static_cast<size_t>(i);
            const SWeights at = WeightsAt(step, i);
            w.a[k] = at.a, w.b[k] = at.b, w.c[k] = at.c;
        }
        return w;
    }();
    return table;
}

bool IsOrigin(const math3d::S3D& p) { return p.x == 0.0f && p.y == 0.0f && p.z == 0.0f; }

// walked[k] := the x-y length from sample 0 to sample k, the segments added one after the other
// in order (so walked[1023] is the curve's length and every earlier sum is met on the way).
// Answers the length.
float WalkSamples(const math3d::S3D& p0, const math3d::S3D& p1, const math3d::S3D& p2, const SLengthWeights& w,
                  std::array<float, kBezierLengthSteps>& walked) {
    constexpr size_t kSteps = kBezierLengthSteps;
    float length = 0.0f;
#if defined(__SSE2__)
    // Four samples and four segment lengths at a time, each made with the same operations in the
    // same order as one at a time (a square root is correctly rounded either way); only the sum
    // is serial. Its adds read the segments back from walked: taken out of the register by
    // shuffles instead, they made the chain of adds longer.
    const __m128 x0 = _mm_set1_ps(p0.x), x1 = _mm_set1_ps(p1.x), x2 = _mm_set1_ps(p2.x);
    const __m128 y0 = _mm_set1_ps(p0.y), y1 = _mm_set1_ps(p1.y), y2 = _mm_set1_ps(p2.y);
    __m128 lastX = _mm_setzero_ps(), lastY = _mm_setzero_ps();
    // walked[k .. k + 3] := the segments ending at samples k .. k + 3.
    const auto segments = [&](size_t k) {
        const __m128 wa = _mm_load_ps(&w.a[k]), wb = _mm_load_ps(&w.b[k]), wc = _mm_load_ps(&w.c[k]);
        const __m128 x = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x0, wa), _mm_mul_ps(x1, wb)), _mm_mul_ps(x2, wc));
        const __m128 y = _mm_add_ps(_mm_add_ps(_mm_mul_ps(y0, wa), _mm_mul_ps(y1, wb)), _mm_mul_ps(y2, wc));
        // Samples k - 1 .. k + 2: the last of the four before, then the first three of these.
        const __m128 beforeX =
            _mm_shuffle_ps(_mm_shuffle_ps(lastX, x, _MM_SHUFFLE(0, 0, 3, 3)), x, _MM_SHUFFLE(2, 1, 2, 0));
        const __m128 beforeY =
            _mm_shuffle_ps(_mm_shuffle_ps(lastY, y, _MM_SHUFFLE(0, 0, 3, 3)), y, _MM_SHUFFLE(2, 1, 2, 0));
        lastX = x, lastY = y;
        const __m128 dx = _mm_sub_ps(x, beforeX), dy = _mm_sub_ps(y, beforeY);
        _mm_storeu_ps(&walked[k], _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy))));
    };
    // Sample 0 ends no segment: the first four give three.
    segments(0);
    for (size_t k = 1; k < 4; ++k) walked[k] = length += walked[k];
    for (size_t k = 4; k < kSteps; k += 4) {
        segments(k);
        for (size_t j = k; j < k + 4; ++j) walked[j] = length += walked[j];
    }
#else
    std::array<float, kSteps> x, y;
    for (size_t k = 0; k < kSteps; ++k) {
        x[k] = p0.x * w.a[k] + p1.x * w.b[k] + p2.x * w.c[k];
        y[k] = p0.y * w.a[k] + p1.y * w.b[k] + p2.y * w.c[k];
    }
    for (size_t k = 1; k < kSteps; ++k) {
        const float dx = x[k] - x[k - 1], dy = y[k] - y[k - 1];
        walked[k] = length += std::sqrt(dx * dx + dy * dy);
    }
#endif
    walked[0] = 0.0f;
    return length;
}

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
    const SLengthWeights& w = LengthWeights();
    // On the stack and in x and y only: the length is measured in the plane, and a whole sample
    // is made only for the point returned.
    alignas(16) std::array<float, kBezierLengthSteps> walked;
    const float length = WalkSamples(p0, p1, p2, w, walked);
    const float step = length * (1.0f / static_cast<float>(kBezierLengthSteps));
    const float target = static_cast<float>(a) * step;
    // A target that is not a number (nor is the length, or a = 0 on an infinite one) is never met.
    if (std::isnan(target)) return {};
    // The first segment whose running sum reaches the target, as a walk from the start meets it:
    // the sums never fall (no segment is below 0, and a NaN among them makes the length NaN).
    const auto reached = std::lower_bound(walked.begin() + 1, walked.end(), target);
    if (reached == walked.end()) return {};
    const auto k = static_cast<size_t>(reached - walked.begin());
    const float s = *reached;
    const math3d::S3D from = Mix(p0, p1, p2, w.At(k));
    if (s == target) return from;
    const math3d::S3D to = Mix(p0, p1, p2, w.At(k - 1));
    if (k == walked.size() - 1 || IsOrigin(to)) return from;
    const float back = (s - target) / step;
    return {from.x + (to.x - from.x) * back, from.y + (to.y - from.y) * back, from.z + (to.z - from.z) * back};
}

}  // namespace partsengine

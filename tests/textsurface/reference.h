// The text renderer's steps done the slow, obvious way, to check the renderer against: sample
// planes, a disc stamped on every set sample, and the 4 x 4 reduction to alpha.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/fnlpack/fnlpack.h"

namespace texttest {

struct Plane {
    int32_t w = 0, h = 0;
    std::vector<uint8_t> v;
    Plane(int32_t w_, int32_t h_) : w(w_), h(h_), v(static_cast<size_t>(w_) * h_, 0) {}
    uint8_t& At(int32_t x, int32_t y) { return v[static_cast<size_t>(y) * w + x]; }
    uint8_t At(int32_t x, int32_t y) const { return v[static_cast<size_t>(y) * w + x]; }
};

// The canvas a pack glyph is drawn on: 4 x ceil(width / 4) by `rows` samples, ink 255.
inline Plane CanvasOf(const fnlpack::SGlyph& g, int32_t rows) {
    Plane p((g.width + 3) / 4 * 4, rows);
    for (int32_t y = 0; y < g.Rows(); ++y)
        for (int32_t x = 0; x < g.width; ++x)
            if (g.ink[static_cast<size_t>(y) * g.width + x]) p.At(x, y) = 255;
    return p;
}

// The mask of margin `margin` pixels: the kernel of radius r (255 where 4r >= the distance from
// its centre) ORed in with its centre at (x + 4u, y + 4u) for every set sample, u = ceil(r).
inline Plane Stamp(const Plane& canvas, float r, int32_t margin) {
    Plane mask(canvas.w + 8 * margin, canvas.h + 8 * margin);
    const int32_t u = static_cast<int32_t>(std::ceil(r));
    const int32_t n = 8 * u + 1;
    for (int32_t y = 0; y < canvas.h; ++y)
        for (int32_t x = 0; x < canvas.w; ++x) {
            if (!canvas.At(x, y)) continue;
            for (int32_t j = 0; j < n; ++j)
                for (int32_t i = 0; i < n; ++i) {
                    const double d =
                        std::sqrt(static_cast<double>((i - 4 * u) * (i - 4 * u) + (j - 4 * u) * (j - 4 * u)));
                    if (static_cast<double>(4.0f * r) >= d) mask.At(x + i, y + j) = 255;
                }
        }
    return mask;
}

// Alpha of each pixel: the sum of its 4 x 4 samples, shifted down by 4. Rows top first.
inline std::vector<uint8_t> Reduce(const Plane& p) {
    std::vector<uint8_t> out;
    for (int32_t y = 0; y + 4 <= p.h; y += 4)
        for (int32_t x = 0; x + 4 <= p.w; x += 4) {
            uint32_t sum = 0;
            for (int32_t j = 0; j < 4; ++j)
                for (int32_t i = 0; i < 4; ++i) sum += p.At(x + i, y + j);
            out.push_back(static_cast<uint8_t>(sum >> 4));
        }
    return out;
}

}  // namespace texttest

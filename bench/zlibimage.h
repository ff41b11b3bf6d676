// The 4 MB image-like buffer the unpacking benchmarks share (zlib_bench, plovresource_bench):
// 1024 x 1024 pixels of 4 bytes, horizontal and vertical gradients, flat rectangles and
// low-amplitude noise, from a fixed xorshift generator so every run measures the same bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "bench/xorshift.h"

namespace benchdata {

inline std::vector<uint8_t> MakeZlibImage() {
    const int w = 1024, h = 1024;
    std::vector<uint8_t> img(static_cast<size_t>(w) * h * 4);
    XorShift32 next{0x9E3779B9u};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &img[(static_cast<size_t>(y) * w + x) * 4];
            const bool flat = ((x / 128) + (y / 96)) % 3 == 0;
            if (flat) {
                p[0] = 0x20, p[1] = 0x40, p[2] = 0x80, p[3] = 0xFF;
                continue;
            }
            const uint32_t noise = next();
            p[0] = static_cast<uint8_t>(x / 4 + (noise & 7));
            p[1] = static_cast<uint8_t>(y / 4 + ((noise >> 3) & 7));
            p[2] = static_cast<uint8_t>((x + y) / 8 + ((noise >> 6) & 3));
            p[3] = (x / 256 + y / 256) % 2 ? 0xFF : static_cast<uint8_t>(x ^ y);
        }
    }
    return img;
}

}  // namespace benchdata

// Fixture images as surfaces, for the tests that feed the encoders.
#pragma once

#include <cstdint>

#include "cg/graph/surface.h"
#include "tests/cg/imagefixtures.h"

namespace cgfixture {

// A new factory surface (count 1, caller owns) with colour and alpha, holding the image's pixels.
inline ISurface* SurfaceFrom(const SImage& img) {
    ISurface* s = surfacefactory::NewSurface(img.width, img.height, true, true);
    for (int32_t y = 0; y < img.height; ++y)
        for (int32_t x = 0; x < img.width; ++x) {
            const SPixel& p = img.At(x, y);
            uint8_t* d = s->GetPixelAddress(x, y);
            d[0] = p.r, d[1] = p.g, d[2] = p.b, d[3] = p.a;
        }
    return s;
}

}  // namespace cgfixture

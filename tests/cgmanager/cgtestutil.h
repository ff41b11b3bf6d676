// Shared helpers of the CG manager tests: pictures as surfaces and image files, pixel checks.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cg/graph/surface.h"
#include "foundation/common/interfaceptr.h"
#include "tools/cgpack/cgpack.h"

namespace cgtest {

// A picture whose every pixel differs from its neighbours and from pictures of another seed.
inline cgpack::Image Picture(int32_t width, int32_t height, uint32_t seed, bool colour = true, bool alpha = true) {
    return cgpack::MakeTestImage(width, height, colour, alpha, seed);
}

inline common::CInterfacePtr<ISurface> Surface(const cgpack::Image& image) {
    return common::CInterfacePtr<ISurface>(cgpack::MakeSurface(image));
}

// A lossless image file of the picture (QNT keeps colour-only and alpha-only kinds).
inline std::vector<uint8_t> QNT(const cgpack::Image& image) {
    std::vector<uint8_t> out;
    EXPECT_TRUE(cgpack::WriteQNT(image, cgpack::QNTOptions(), out));
    return out;
}

// The four bytes of a surface pixel as one number, for readable comparisons.
inline uint32_t At(ISurface* s, int32_t x, int32_t y) {
    uint32_t v = 0;
    std::memcpy(&v, s->GetPixelAddress(x, y), 4);
    return v;
}
inline uint32_t At(const cgpack::Image& image, int32_t x, int32_t y) {
    uint32_t v = 0;
    std::memcpy(&v, image.Pixel(x, y), 4);
    return v;
}

// The picture as a decoder shows it: colour-only pictures get alpha 255, alpha-only ones white.
inline cgpack::Image AsDecoded(cgpack::Image image) {
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x) {
            uint8_t* p = image.Pixel(x, y);
            if (!image.hasAlpha) p[3] = 255;
            if (!image.hasColour) p[0] = p[1] = p[2] = 255;
        }
    return image;
}

// Every pixel of the surface equals the picture at the same place.
inline ::testing::AssertionResult SameAs(ISurface* s, const cgpack::Image& image) {
    if (!s) return ::testing::AssertionFailure() << "no surface";
    if (s->GetWidth() != image.width || s->GetHeight() != image.height)
        return ::testing::AssertionFailure()
               << "size " << s->GetWidth() << "x" << s->GetHeight() << " vs " << image.width << "x" << image.height;
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x)
            if (At(s, x, y) != At(image, x, y))
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") differs";
    return ::testing::AssertionSuccess();
}

}  // namespace cgtest

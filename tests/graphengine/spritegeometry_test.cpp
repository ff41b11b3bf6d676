// The sprite record's view and hit corners against the corner-at-a-time formula, bit for bit.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "graphengine/quabbit/sprite.h"

namespace {

using quabbit::SCorner;

// (x/w * W/2, -y/w * H/2, z/w, w): the reciprocal of w first (1 for w = 0), then the factors in
// this order.
SCorner ViewCorner(const SCorner& c, const common::CSize& size) {
    const float r = c.w == 0.0f ? 1.0f : 1.0f / c.w;
    return {c.x * r * static_cast<float>(size.width) / 2.0f, c.y * r * (-static_cast<float>(size.height) / 2.0f),
            c.z * r, c.w};
}

// Equal bits; any NaN matches any NaN.
::testing::AssertionResult SameCorner(const SCorner& got, const SCorner& want) {
    const float g[4] = {got.x, got.y, got.z, got.w}, w[4] = {want.x, want.y, want.z, want.w};
    for (int k = 0; k < 4; ++k)
        if (!(std::isnan(g[k]) && std::isnan(w[k])) && std::bit_cast<uint32_t>(g[k]) != std::bit_cast<uint32_t>(w[k]))
            return ::testing::AssertionFailure() << "element " << k << ": " << std::hexfloat << g[k] << " vs " << w[k];
    return ::testing::AssertionSuccess();
}

TEST(SpriteGeometry, ViewCornersHaveTheFormulasBits) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float values[] = {0.0f,  -0.0f,   1.0f, -1.0f, 0.5f, 20.5f,   -333.25f, 1e-40f,    -1e-45f,
                            1e30f, -1e-30f, inf,  -inf,  nan,  1.7e38f, 3.0e-39f, 19.999998f};
    const size_t count = sizeof(values) / sizeof(values[0]);
    const common::CSize sizes[] = {{1280, 720}, {801, 601}, {0, 0}, {-5, 3}};
    uint32_t seed = 99;
    const auto pick = [&]() {
        seed = seed * 1103515245u + 12345u;
        return values[((seed >> 16) & 0x7FFF) % count];
    };
    auto sprite = std::make_shared<quabbit::CSprite>();
    for (const auto& size : sizes)
        for (size_t n = 0; n < count * 8; ++n) {
            SCorner corners[4], hit[4];
            for (int i = 0; i < 4; ++i) {
                corners[i] = {pick(), pick(), pick(), pick()};
                hit[i] = {pick(), pick(), pick(), pick()};
            }
            // Every value as some corner's w, which picks the reciprocal.
            corners[n % 4].w = values[n % count];
            // A picture without margins is hit on its image quad.
            if (n % 5 == 0) std::copy(std::begin(corners), std::end(corners), std::begin(hit));
            const float uv[8] = {1, 2, 3, 4, 5, 6, 7, 8};
            sprite->SetGeometry(corners, hit, uv, size);
            for (int i = 0; i < 4; ++i) {
                EXPECT_TRUE(SameCorner(sprite->m_viewCorners[i], ViewCorner(corners[i], size))) << n << " corner " << i;
                EXPECT_TRUE(SameCorner(sprite->m_hitQuad[i], ViewCorner(hit[i], size))) << n << " hit corner " << i;
                EXPECT_TRUE(SameCorner(sprite->m_corners[i], corners[i])) << n;
            }
        }
}

}  // namespace

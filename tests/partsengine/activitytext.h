// Activity data written in a test as EX text (UTF-8 here, cp932 for the reader), and the screen
// rectangle and source rectangle an engine sprite was given.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "exfile/exloader.h"
#include "exfile/exreaderwrap.h"
#include "foundation/common/codepage.h"
#include "graphengine/quabbit/sprite.h"

namespace partstest {

class CActivityText {
public:
    explicit CActivityText(const std::string& utf8) {
        const std::string text = common::Cp932(utf8);
        m_reader = exfile::CreateEXReaderFromText(text.data(), static_cast<int32_t>(text.size()));
        EXPECT_TRUE(m_reader.IsValid()) << utf8;
    }
    common::CEXTreeReader Tree(const std::string& utf8Name) const {
        IEXTreeReader* root = m_reader.IsValid() ? GetEXTreeFace(m_reader.Get()) : nullptr;
        return common::CEXTreeReader(root ? root->GetTree(common::Cp932(utf8Name).c_str()) : nullptr);
    }

private:
    common::CInterfacePtr<IEXReader> m_reader;
};

// x, y, width, height: printed plainly when a comparison fails.
using Box = std::array<int32_t, 4>;

// The screen pixels the sprite's picture covers (from its view corners, rounded).
inline Box ScreenRect(const quabbit::CSprite& s) {
    float minX = s.m_viewCorners[0].x, maxX = minX, minY = s.m_viewCorners[0].y, maxY = minY;
    for (const auto& c : s.m_viewCorners) {
        minX = std::min(minX, c.x), maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y), maxY = std::max(maxY, c.y);
    }
    const auto r = [](float v) { return static_cast<int32_t>(v < 0 ? v - 0.5f : v + 0.5f); };
    return {r(minX), r(minY), r(maxX) - r(minX), r(maxY) - r(minY)};
}

// The part of the surface the sprite shows, in texels.
inline Box SourceRect(const quabbit::CSprite& s) {
    const float* t = s.m_textureCoordinates;
    return {static_cast<int32_t>(t[0]), static_cast<int32_t>(t[1]), static_cast<int32_t>(t[2] - t[0]),
            static_cast<int32_t>(t[5] - t[1])};
}

}  // namespace partstest

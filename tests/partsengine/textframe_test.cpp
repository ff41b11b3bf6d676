// Golden headless frames of a text sprite: two rows with ruby, a highlight and a joined dash run,
// revealed 50 ms a character, drawn through the sprite engine at 0, 150 and 400 ms, checked by a
// few pixels and by the frame's hash.
#include <array>
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "partsengine/sprites/text/textsprite.h"
#include "tests/partsengine/textfixture.h"

namespace {

using namespace partsengine;
using Rgb = std::array<int, 3>;

std::string Hex(uint64_t v) {
    char s[17];
    std::snprintf(s, sizeof s, "%016" PRIx64, v);
    return s;
}

class TextFrameTest : public partstest::TextFixture {
protected:
    std::vector<uint8_t> Frame(CTextSprite& sprite) {
        CDrawState state;
        state.Offset(4, 8);
        sprite.ApplyDrawState(state);
        quabbit::ClearFrameList();
        sprite.Update();
        EXPECT_TRUE(quabbit::UpdateFrame());
        return DrawFrame();
    }
    Rgb At(const std::vector<uint8_t>& frame, int32_t x, int32_t y) {
        const uint8_t* p = Pixel(frame, x, y);
        return {p[0], p[1], p[2]};
    }
};

TEST_F(TextFrameTest, RevealedOverTime) {
    common::CInterfacePtr<CTextSprite> sprite(new CTextSprite());
    sprite->SetTextProperty(partstest::PackStyle(8));
    auto ruby = partstest::PackStyle(4, 255, 255, 0);
    sprite->SetRubyProperty(ruby);
    sprite->SetTagProcessing(true);
    sprite->SetTimePerCharacter(50);
    sprite->SetText(common::Cp932("${ruby text=かな}仮名${/ruby}ab――――\ncd"));
    sprite->AddHighlight(2, 3, 0, 0, 200);
    ASSERT_EQ(sprite->Measure(), common::CSize(56, 16));

    const Rgb black = {0, 0, 0}, white = {255, 255, 255}, blue = {0, 0, 200};
    std::vector<std::pair<int32_t, uint64_t>> hashes;

    // Nothing revealed yet: nothing is queued.
    auto frame = Frame(*sprite.Get());
    EXPECT_TRUE(Queued().empty());
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) ASSERT_EQ(At(frame, x, y), black) << x << "," << y;
    hashes.emplace_back(0, graphtest::Fnv1a(frame));

    // 150 ms: 仮 three quarters in, 名 half, a a quarter with its bar, b still hidden.
    sprite->AdvanceTime(150);
    frame = Frame(*sprite.Get());
    const Rgb faded = At(frame, 6, 12);
    EXPECT_EQ(faded[0], faded[2]);
    EXPECT_NEAR(faded[0], 191, 2);
    EXPECT_NEAR(At(frame, 14, 12)[0], 127, 2);
    EXPECT_NEAR(At(frame, 20, 8)[2], 200 / 4, 2);
    EXPECT_EQ(At(frame, 25, 12), black);
    hashes.emplace_back(150, graphtest::Fnv1a(frame));

    // 400 ms: the first row shown up to the first dash, the bar fading out to its end; the
    // highlight behind a, b and the first dash; ruby above 仮名; the second row still hidden.
    sprite->AdvanceTime(250);
    frame = Frame(*sprite.Get());
    EXPECT_EQ(At(frame, 6, 12), white);
    EXPECT_EQ(At(frame, 20, 8), blue);               // a's transparent border over its bar
    EXPECT_EQ(At(frame, 21, 10), white);             // a's ink
    EXPECT_EQ(At(frame, 28, 8), blue);               // the first dash's bar
    EXPECT_EQ(At(frame, 36, 8), black);              // no bar behind the second dash
    EXPECT_EQ(At(frame, 9, 5), (Rgb{255, 255, 0}));  // ruby
    EXPECT_EQ(At(frame, 5, 21), black);              // c not yet
    hashes.emplace_back(400, graphtest::Fnv1a(frame));

    const std::pair<int32_t, uint64_t> golden[] = {
        {0, 0x4b404aa0a9cf4383ull},
        {150, 0x47ebe104c1c05133ull},
        {400, 0x460d54052b88fa13ull},
    };
    ASSERT_EQ(hashes.size(), std::size(golden));
    for (size_t i = 0; i < hashes.size(); ++i)
        EXPECT_EQ(Hex(hashes[i].second), Hex(golden[i].second)) << hashes[i].first << " ms";
}

}  // namespace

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

// A text laid out again renews the bridges of the last layout: whether the runs stay, shrink or
// grow, and whatever the last layout left in them (a window hiding glyphs, a texture option,
// suspended textures), the sprite queues and draws what a new sprite of the same text does.
TEST_F(TextFrameTest, LaidOutAgainItDrawsWhatANewSpriteDraws) {
    const auto make = [](const std::string& utf8, bool suspended) {
        common::CInterfacePtr<CTextSprite> s(new CTextSprite());
        if (suspended) s->SuspendTexture();
        s->SetTextProperty(partstest::PackStyle(8));
        s->SetRubyProperty(partstest::PackStyle(4, 255, 255, 0));
        s->SetTagProcessing(true);
        s->SetTimePerCharacter(50);
        s->AddHighlight(2, 3, 0, 0, 200);
        s->SetText(common::Cp932(utf8));
        s->AdvanceTime(400);
        return s;
    };
    const std::string first = "${ruby text=かな}仮名${/ruby}ab――――\ncd";
    const struct {
        const char* what;
        std::string text;
        bool suspended;
    } steps[] = {
        {"the same text", first, false},
        {"fewer glyphs", "ab\nc", false},
        {"more glyphs", "${ruby text=かなかな}仮名仮名${/ruby}ab――――――\ncd${font size=10}ax${/font}", false},
        {"textures suspended", "cd――\nab", true},
    };
    auto sprite = make(first, false);
    for (const auto& step : steps) {
        // Leave the last layout's glyphs hidden by a window and with a texture option.
        ASSERT_TRUE(sprite->SetSurfaceArea(2, 0, 30, 12));
        sprite->SetTextureOption(3);
        Frame(*sprite.Get());
        ASSERT_TRUE(sprite->SetSurfaceArea(0, 0, 0, 0));
        if (step.suspended) sprite->SuspendTexture();
        if (common::Cp932(step.text) == sprite->GetText())
            sprite->RebuildText();
        else
            sprite->SetText(common::Cp932(step.text));
        auto fresh = make(step.text, step.suspended);

        std::vector<std::shared_ptr<quabbit::CSprite>> renewed, made;
        sprite->CollectEngineSprites(renewed);
        fresh->CollectEngineSprites(made);
        ASSERT_EQ(renewed.size(), made.size()) << step.what;
        for (size_t i = 0; i < made.size(); ++i) {
            EXPECT_EQ(renewed[i]->m_mipmap, made[i]->m_mipmap) << step.what << " " << i;
            EXPECT_EQ(renewed[i]->m_visible, made[i]->m_visible) << step.what << " " << i;
            EXPECT_EQ(renewed[i]->m_textureSuspended, made[i]->m_textureSuspended) << step.what << " " << i;
        }
        // Queued before any layout: a glyph left hidden would be missing.
        quabbit::ClearFrameList();
        sprite->Update();
        const size_t queued = Queued().size();
        quabbit::ClearFrameList();
        fresh->Update();
        EXPECT_EQ(queued, Queued().size()) << step.what;

        if (step.suspended) {
            sprite->ResumeTexture();
            fresh->ResumeTexture();
        }
        const std::vector<uint8_t> expected = Frame(*fresh.Get());
        EXPECT_EQ(graphtest::Fnv1a(Frame(*sprite.Get())), graphtest::Fnv1a(expected)) << step.what;
    }
}

}  // namespace

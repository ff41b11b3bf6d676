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

// Many short rows scrolled through a window, down and back, while they reveal and under
// highlights, then typed on: a row that leaves the window gives up its line object, and one that
// comes back is made again, drawing what a sprite laid out there at once draws.
TEST_F(TextFrameTest, ShortRowsScrolledAwayAndBackDrawWhatANewSpriteDraws) {
    std::string rows;
    for (int i = 0; i < 400; ++i) rows += i % 4 == 0 ? "あ\n" : (i % 4 == 1 ? "ab\n" : (i % 4 == 2 ? "\n" : "x―y\n"));
    const auto make = [&](const std::string& text, int32_t elapsed) {
        common::CInterfacePtr<CTextSprite> s(new CTextSprite());
        s->SetTextProperty(partstest::PackStyle(8));
        s->SetTimePerCharacter(3);
        s->AddHighlight(5, 40, 0, 0, 200);
        s->AddHighlight(300, 4, 200, 0, 0);
        s->SetText(common::Cp932(text));
        s->AdvanceTime(elapsed);
        return s;
    };
    auto scrolled = make(rows, 0);
    std::string text = rows;
    int32_t elapsed = 0;
    for (const int32_t y : {0, 40, 900, 2000, 2900, 1200, 30, 0}) {
        ASSERT_TRUE(scrolled->SetSurfaceArea(0, y, 40, 36));
        if (y == 1200) {
            scrolled->AddText(common::Cp932("あい\nう"));
            text += "あい\nう";
        }
        scrolled->AdvanceTime(250);
        elapsed += 250;
        const std::vector<uint8_t> frame = Frame(*scrolled.Get());
        // Only the rows the window shows (and the text's last run) keep their objects.
        EXPECT_LE(scrolled->Lines().CountMade(), 12u) << y;
        auto fresh = make(text, elapsed);
        ASSERT_TRUE(fresh->SetSurfaceArea(0, y, 40, 36));
        EXPECT_EQ(graphtest::Fnv1a(frame), graphtest::Fnv1a(Frame(*fresh.Get()))) << y;
        EXPECT_EQ(scrolled->IsRevealing(), fresh->IsRevealing()) << y;
    }
}

// Golden frames of text that reaches past what is shown: rows scrolled through a surface area,
// text typed in by appends while it reveals, and rows that run off the screen's edges, turned or
// not. Each frame is checked by its hash.
TEST_F(TextFrameTest, ScrolledTypedAndOffTheScreen) {
    const auto make = [] {
        common::CInterfacePtr<CTextSprite> s(new CTextSprite());
        s->SetTextProperty(partstest::PackStyle(8));
        s->SetRubyProperty(partstest::PackStyle(4, 255, 255, 0));
        s->SetTagProcessing(true);
        return s;
    };
    std::string rows;
    for (int i = 0; i < 12; ++i)
        rows += i % 3 == 0
                    ? "abcdefあいxyABCD\n"
                    : (i % 3 == 1 ? "${ruby text=かな}仮名${/ruby}ab―――cd\n" : "${font size=10}ABCD${/font}ef$ab\n");
    std::vector<std::pair<std::string, uint64_t>> hashes;
    const auto shoot = [&](const std::string& what, CTextSprite& s, float x = 4, float y = 8, float angle = 0) {
        CDrawState state;
        if (angle != 0) {
            SPartsDrawProperties turn;
            turn.angleZ = angle;
            state.ApplyComponentProperties(x, y, 1.0f, turn);
        } else {
            state.Offset(x, y);
        }
        s.ApplyDrawState(state);
        quabbit::ClearFrameList();
        s.Update();
        EXPECT_TRUE(quabbit::UpdateFrame());
        hashes.emplace_back(what, graphtest::Fnv1a(DrawFrame()));
    };

    // Scrolled through a window of 40 x 20 and then 24 x 30, down and across.
    auto scrolled = make();
    scrolled->SetText(common::Cp932(rows));
    scrolled->AddHighlight(3, 40, 0, 0, 200);
    for (const auto& [x, y, w, h] : std::vector<std::array<int32_t, 4>>{
             {0, 0, 40, 20}, {0, 5, 40, 20}, {0, 23, 40, 20}, {0, 61, 40, 20}, {7, 30, 24, 30}, {19, 90, 24, 30}}) {
        ASSERT_TRUE(scrolled->SetSurfaceArea(x, y, w, h));
        shoot("scrolled " + std::to_string(x) + "," + std::to_string(y), *scrolled.Get());
    }

    // Typed in: appends while earlier characters still fade in, 30 ms a character.
    auto typed = make();
    typed->SetTimePerCharacter(30);
    typed->SetText(common::Cp932("ab"));
    shoot("typed 0", *typed.Get());
    typed->AdvanceTime(45);
    typed->AddText(common::Cp932("cd\nあい"));
    shoot("typed 45", *typed.Get());
    typed->AdvanceTime(100);
    typed->AddText(common::Cp932("${time 10}xyxyxyxyxyxyxyxyxyxy${/time}\nABCD"));
    shoot("typed 145", *typed.Get());
    typed->AdvanceTime(150);
    shoot("typed 295", *typed.Get());
    typed->AdvanceTime(1000);
    shoot("typed 1295", *typed.Get());

    // The whole text in a 64 x 48 frame: rows off the bottom and the right, then off the top and
    // the left, then turned.
    auto whole = make();
    whole->SetText(common::Cp932(rows + rows));
    shoot("whole", *whole.Get());
    shoot("whole up-left", *whole.Get(), -30, -70);
    shoot("whole turned", *whole.Get(), 20, -10, 30);

    const std::pair<const char*, uint64_t> golden[] = {
        {"scrolled 0,0", 0x50d395e6d06d79dbull},  {"scrolled 0,5", 0x3bcdc377e7882ff3ull},
        {"scrolled 0,23", 0x6f70d4091d67bac7ull}, {"scrolled 0,61", 0x592a71ac26a82bcbull},
        {"scrolled 7,30", 0x48181554a2dd2403ull}, {"scrolled 19,90", 0x317858818b2f9f6full},
        {"typed 0", 0x4b404aa0a9cf4383ull},       {"typed 45", 0x834dd8f784433e43ull},
        {"typed 145", 0x802f74f13f1e7dd3ull},     {"typed 295", 0x67569e07afe8a0e3ull},
        {"typed 1295", 0xcd15a9d8717d39d3ull},    {"whole", 0x86bc5d9cb9f52e33ull},
        {"whole up-left", 0x93f15afff4da9c9bull}, {"whole turned", 0x08e43164d6a3e825ull},
    };
    ASSERT_EQ(hashes.size(), std::size(golden));
    for (size_t i = 0; i < hashes.size(); ++i) {
        EXPECT_EQ(hashes[i].first, golden[i].first);
        EXPECT_EQ(Hex(hashes[i].second), Hex(golden[i].second)) << hashes[i].first;
    }
}

}  // namespace

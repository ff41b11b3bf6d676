// The text sprite: rows measured and aligned, highlights shared out among the runs, the surface
// area as a window, reveal over time, hit tests, its three record forms and its kind's factory.
#include "partsengine/sprites/text/textsprite.h"

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/codepage.h"
#include "partsengine/sprites/llparts.h"
#include "partsengine/sprites/loadbudget.h"
#include "tests/partsengine/textfixture.h"

namespace {

using namespace partsengine;

class TextSpriteTest : public partstest::TextFixture {
protected:
    void TearDown() override {
        RegisterSpriteKind(kKindText, nullptr);
        TextFixture::TearDown();
    }
    // A sprite in the pack font (size 8, ruby 4) with tags on.
    static common::CInterfacePtr<CTextSprite> Sprite(const std::string& utf8Text, int32_t size = 8) {
        common::CInterfacePtr<CTextSprite> s(new CTextSprite());
        s->SetTextProperty(partstest::PackStyle(size));
        s->SetRubyProperty(partstest::PackStyle(4));
        s->SetTagProcessing(true);
        s->SetText(common::Cp932(utf8Text));
        return s;
    }
    static const CSpriteSurface& Glyph(const common::CInterfacePtr<CTextSprite>& s, size_t line, size_t i) {
        return *s->Lines()[line]->Glyphs()[i];
    }
    // The hash of the frame the sprite alone draws, laid out at the origin.
    uint64_t FrameHash(CTextSprite& s) {
        CDrawState state;
        s.ApplyDrawState(state);
        quabbit::ClearFrameList();
        s.Update();
        EXPECT_TRUE(quabbit::UpdateFrame());
        return graphtest::Fnv1a(DrawFrame());
    }
    static float Left(const CSpriteSurface& b) { return b.EngineSprite()->m_viewCorners[0].x; }
    static float Top(const CSpriteSurface& b) { return b.EngineSprite()->m_viewCorners[0].y; }
};

TEST_F(TextSpriteTest, RunsOfOneRowShareTheirBottomEdge) {
    auto s = Sprite("${font size=40}A${/font}B");
    ASSERT_EQ(s->Lines().size(), 2u);
    EXPECT_EQ(s->Measure(), common::CSize(24, 40));
    CDrawState state;
    s->ApplyDrawState(state);
    EXPECT_NEAR(Top(Glyph(s, 0, 0)), 0.0f, 1e-3);
    EXPECT_NEAR(Left(Glyph(s, 1, 0)), 20.0f, 1e-3);
    EXPECT_NEAR(Top(Glyph(s, 1, 0)), 32.0f, 1e-3);

    // Top-left: both at the top of the row.
    auto top = Sprite("${pos 左上}${font size=40}A${/font}B");
    top->ApplyDrawState(state);
    EXPECT_NEAR(Top(Glyph(top, 1, 0)), 0.0f, 1e-3);

    // Right-aligned rows against the widest row; a centred anchor moves the block.
    auto right = Sprite("${pos 右上}ab\nabcd");
    CDrawState centred;
    centred.originMode = 5;
    right->ApplyDrawState(centred);
    EXPECT_EQ(right->GetShownWidth(), 16);
    EXPECT_EQ(right->GetShownHeight(), 16);
    EXPECT_NEAR(Left(Glyph(right, 0, 0)), -8.0f + 8.0f, 1e-3);
    EXPECT_NEAR(Left(Glyph(right, 2, 0)), -8.0f, 1e-3);
    EXPECT_NEAR(Top(Glyph(right, 2, 0)), 0.0f, 1e-3);
}

TEST_F(TextSpriteTest, MeasuresEmptyTextAndLoneLineFeeds) {
    auto empty = Sprite("");
    EXPECT_TRUE(empty->Lines().empty());
    EXPECT_FALSE(empty->HasEngineSprite());
    EXPECT_EQ(empty->Measure(), common::CSize(0, 0));
    EXPECT_EQ(empty->GetWidth(), 0);

    auto lf = Sprite("");
    lf->SetLineSpacing(3);
    lf->SetText("\n");
    ASSERT_EQ(lf->Lines().size(), 1u);
    EXPECT_TRUE(lf->HasEngineSprite());
    EXPECT_EQ(lf->Measure(), common::CSize(0, 8 + 3 + 8));

    auto two = Sprite("ab\n\ncd");
    EXPECT_EQ(two->Measure(), common::CSize(8, 24));
}

TEST_F(TextSpriteTest, HighlightsAreSharedOutAmongRuns) {
    auto s = Sprite("abc\ndef");
    s->AddHighlight(2, 3, 10, 20, 30);
    s->AddHighlight(7, 2, 1, 1, 1);  // past the text
    s->DistributeHighlights();
    const auto& first = s->Lines()[0]->GetHighlights();
    const auto& second = s->Lines()[2]->GetHighlights();
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ((std::vector<int32_t>{first[0].start, first[0].count, first[0].last, first[0].red}),
              (std::vector<int32_t>{2, 1, 2, 10}));
    EXPECT_EQ((std::vector<int32_t>{second[0].start, second[0].count, second[0].last, second[0].blue}),
              (std::vector<int32_t>{0, 2, 1, 30}));
    // Laid out: bars behind c, d and e, drawn before the glyphs.
    CDrawState state;
    s->ApplyDrawState(state);
    EXPECT_EQ(s->Lines()[0]->HighlightBars().size(), 1u);
    EXPECT_EQ(s->Lines()[2]->HighlightBars().size(), 2u);
    EXPECT_NEAR(Left(*s->Lines()[2]->HighlightBars()[1]), 4.0f, 1e-3);
    EXPECT_NEAR(Top(*s->Lines()[2]->HighlightBars()[1]), 8.0f, 1e-3);
    // A count that would pass the int range keeps its last index in range.
    s->AddHighlight(5, INT32_MAX, 0, 0, 0);
    EXPECT_EQ(s->GetHighlights().back().last, INT32_MAX);
}

TEST_F(TextSpriteTest, ARunGetsTheHighlightsItDrawsInTheirOrder) {
    auto s = Sprite("abc\ndef\ng");
    s->AddHighlight(4, 2, 1, 0, 0);  // e f
    s->AddHighlight(0, 6, 2, 0, 0);  // all of both runs: first at a b c and d only
    s->AddHighlight(1, 1, 3, 0, 0);  // b, shadowed by the one before
    s->AddHighlight(6, 0, 4, 0, 0);  // no character
    s->AddHighlight(5, 2, 5, 0, 0);  // f, shadowed; g
    s->DistributeHighlights();
    auto copies = [&](size_t line) {
        std::vector<std::vector<int32_t>> out;
        for (const auto& h : s->Lines()[line]->GetHighlights()) out.push_back({h.red, h.start, h.count, h.last});
        return out;
    };
    EXPECT_EQ(copies(0), (std::vector<std::vector<int32_t>>{{2, 0, 3, 2}}));
    EXPECT_EQ(copies(2), (std::vector<std::vector<int32_t>>{{1, 1, 2, 2}, {2, 0, 3, 2}}));
    EXPECT_EQ(copies(4), (std::vector<std::vector<int32_t>>{{5, 0, 1, 0}}));
}

TEST_F(TextSpriteTest, TheSurfaceAreaIsAWindow) {
    auto s = Sprite("abcdefabcdef", 20);
    ASSERT_EQ(s->Measure(), common::CSize(120, 20));
    ASSERT_TRUE(s->SetSurfaceArea(0, 0, 50, 10));
    EXPECT_FALSE(s->SetSurfaceArea(0, -1, 50, 10));
    EXPECT_EQ(s->GetSurfaceArea(), common::CRect(0, 0, 50, 10));
    EXPECT_EQ(s->GetWidth(), 50);
    EXPECT_EQ(s->GetHeight(), 10);
    CDrawState state;
    s->ApplyDrawState(state);
    quabbit::ClearFrameList();
    s->Update();
    EXPECT_EQ(Queued().size(), 5u);
    for (size_t i = 0; i < 12; ++i) EXPECT_EQ(Glyph(s, 0, i).EngineSprite()->m_visible, i < 5 ? 1 : 0) << i;
    // The fifth glyph ends at the window's edge: cut to its top 10 rows.
    const auto& fifth = *Glyph(s, 0, 4).EngineSprite();
    EXPECT_NEAR(fifth.m_viewCorners[3].y, 10.0f, 1e-3);
    EXPECT_NEAR(fifth.m_viewCorners[3].x, 50.0f, 1e-3);

    // A window further in shows that part at the part's place.
    ASSERT_TRUE(s->SetSurfaceArea(15, 5, 20, 10));
    s->ApplyDrawState(state);
    EXPECT_EQ(s->GetShownWidth(), 20);
    const auto& second = *Glyph(s, 0, 1).EngineSprite();
    EXPECT_EQ(second.m_visible, 1);
    EXPECT_NEAR(second.m_viewCorners[0].x, 0.0f, 1e-3);
    // Its right half shown, rows 5..14.
    EXPECT_FLOAT_EQ(second.m_textureCoordinates[2] - second.m_textureCoordinates[0], 5.0f);
    EXPECT_FLOAT_EQ(second.m_textureCoordinates[5] - second.m_textureCoordinates[1], 10.0f);
    EXPECT_NEAR(second.m_viewCorners[3].x, 5.0f, 1e-3);
}

TEST_F(TextSpriteTest, RevealRunsOnAcrossRuns) {
    auto s = Sprite("${time 100}ab${time 0}cd");
    const auto alphas = [&] {
        CDrawState state;
        s->ApplyDrawState(state);
        return std::vector<int32_t>{Glyph(s, 0, 0).EngineSprite()->m_alpha, Glyph(s, 0, 1).EngineSprite()->m_alpha,
                                    Glyph(s, 1, 0).EngineSprite()->m_alpha, Glyph(s, 1, 1).EngineSprite()->m_alpha};
    };
    EXPECT_EQ(alphas(), (std::vector<int32_t>{0, 0, 255, 255}));
    s->AdvanceTime(150);
    EXPECT_EQ(alphas(), (std::vector<int32_t>{191, 63, 255, 255}));
    // Added text is laid out again from the start against the same time: what showed stays.
    s->AdvanceTime(150);
    s->AddText("e");
    EXPECT_EQ(alphas()[0], 255);
    s->ResetTime();
    EXPECT_EQ(s->GetElapsedTime(), 0);
    s->AdvanceTime(INT32_MAX);
    s->AdvanceTime(5);
    EXPECT_EQ(s->GetElapsedTime(), INT32_MAX);
}

TEST_F(TextSpriteTest, HitTests) {
    auto s = Sprite("ab");
    CDrawState state;
    state.Offset(10, 10);
    EXPECT_TRUE(s->HitTest(11, 11, state, false));
    EXPECT_TRUE(s->HitTest(17, 17, state, false));
    EXPECT_FALSE(s->HitTest(19, 11, state, false));
    EXPECT_FALSE(s->HitTest(11, 9, state, false));
    // By pixels: the glyph's box border is transparent.
    EXPECT_TRUE(s->HitTest(12, 14, state, true));
    EXPECT_FALSE(s->HitTest(10, 10, state, true));
}

TEST_F(TextSpriteTest, RecordRoundTripAndDamage) {
    auto s = Sprite("${ruby text=かな}仮名${/ruby}ab\ncd");
    s->SetSurfaceArea(1, 2, 30, 40);
    s->AddHighlight(1, 2, 255, 300, -1);
    s->SetTimePerCharacter(25);
    s->SetTextPosition(9);
    s->SetShowLineBreaks(true);
    s->SetDashJoining(false);
    s->AdvanceTime(77);
    s->RebuildText();
    fileimage::CFileImageMaker out;
    ASSERT_TRUE(s->Save(out));
    const std::vector<uint8_t> bytes = out.GetData();

    common::CInterfacePtr<CTextSprite> back(new CTextSprite());
    fileimage::CFileImageAnalyser in(bytes);
    ASSERT_TRUE(back->Load(kPartsDataVersion, in, false));
    EXPECT_TRUE(in.IsEnd());
    EXPECT_EQ(back->GetText(), s->GetText());
    EXPECT_EQ(back->GetDecoration(), s->GetDecoration());
    EXPECT_EQ(back->GetSurfaceArea(), common::CRect(1, 2, 30, 40));
    EXPECT_EQ(back->GetTextPosition(), 9);
    EXPECT_EQ(back->GetElapsedTime(), 77);
    EXPECT_TRUE(back->IsShowLineBreaks());
    EXPECT_FALSE(back->IsDashJoining());
    ASSERT_EQ(back->GetHighlights().size(), 1u);
    EXPECT_EQ(back->GetHighlights()[0].green, 300);  // stored as given
    EXPECT_EQ(back->Lines().size(), s->Lines().size());
    fileimage::CFileImageMaker again;
    back->Save(again);
    EXPECT_EQ(again.GetData(), bytes);

    // Before version 39 the position is an int32 whose low byte counts.
    std::vector<uint8_t> old(bytes.size() + 3, 0);
    std::copy(bytes.begin(), bytes.begin() + 105, old.begin());
    old[105] = 0x05;
    old[106] = 0x01;
    std::copy(bytes.begin() + 106, bytes.end(), old.begin() + 109);
    common::CInterfacePtr<CTextSprite> older(new CTextSprite());
    fileimage::CFileImageAnalyser oldIn(old);
    ASSERT_TRUE(older->Load(38, oldIn, false));
    EXPECT_EQ(older->GetTextPosition(), 5);

    // The highlight count is checked against what is left; records that end early fail.
    for (const int32_t count : {INT32_MAX, -1, 2}) {
        std::vector<uint8_t> damaged = bytes;
        std::memcpy(damaged.data() + 122, &count, 4);
        common::CInterfacePtr<CTextSprite> d(new CTextSprite());
        fileimage::CFileImageAnalyser din(damaged);
        EXPECT_EQ(d->Load(kPartsDataVersion, din, false), count == 2) << count;
    }
    for (size_t cut : {size_t{0}, size_t{47}, size_t{100}, bytes.size() - 1}) {
        std::vector<uint8_t> shortRecord(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        common::CInterfacePtr<CTextSprite> d(new CTextSprite());
        fileimage::CFileImageAnalyser din(shortRecord);
        EXPECT_FALSE(d->Load(kPartsDataVersion, din, false)) << cut;
    }
}

// A record the load would refuse is never written: past the byte bound or the records an image
// may make, the save answers false; up to them, what it writes loads and saves the same bytes.
TEST_F(TextSpriteTest, ASaveAnswersTrueOnlyForWhatTheLoadTakes) {
    const int64_t lineFeedsAtTheBound = kPartsImageMaxRecords - 1 - (kPartsImageMaxRecords - 1) / 65;
    const struct {
        const char* what;
        std::string text;
        bool stored;
    } cases[] = {
        {"seventeen times 64 KiB", std::string(17 * 65536, 'a'), false},
        {"one byte past the bound", std::string(kMaxStoredTextBytes + 1, 'a'), false},
        {"590,000 line feeds", std::string(590000, '\n'), false},
        {"the byte bound", std::string(kMaxStoredTextBytes, 'a'), true},
        {"line feeds up to the records", std::string(static_cast<size_t>(lineFeedsAtTheBound), '\n'), true},
        {"one line feed more", std::string(static_cast<size_t>(lineFeedsAtTheBound) + 64, '\n'), false},
    };
    for (const auto& c : cases) {
        common::CInterfacePtr<CTextSprite> s(new CTextSprite());
        s->SetTextProperty(partstest::PackStyle(8));
        ASSERT_TRUE(s->SetSurfaceArea(0, 0, 16, 16));
        s->SetText(c.text);
        EXPECT_EQ(IsStorableText(c.text), c.stored) << c.what;
        fileimage::CFileImageMaker out;
        ASSERT_EQ(s->Save(out), c.stored) << c.what;
        if (!c.stored) continue;
        const std::vector<uint8_t> bytes = out.GetData();
        common::CInterfacePtr<CTextSprite> back(new CTextSprite());
        {
            const CPartsImageLoad budget;
            fileimage::CFileImageAnalyser in(bytes);
            ASSERT_TRUE(back->Load(kPartsDataVersion, in, false)) << c.what;
        }
        EXPECT_EQ(back->GetText(), c.text) << c.what;
        fileimage::CFileImageMaker again;
        ASSERT_TRUE(back->Save(again));
        EXPECT_EQ(again.GetData(), bytes) << c.what;
    }
}

// Text appended piece by piece (cut anywhere, even inside a character or a tag) makes the lines
// and the frame that setting the whole text at once makes, whatever was laid out in between.
TEST_F(TextSpriteTest, AppendsMakeWhatTheWholeTextMakes) {
    const char* const pieces[] = {"ab",         "\n",          "${font size=10}",
                                  "${/font}",   "${pos 右上}", "${/pos}",
                                  "${time 20}", "${/time}",    "${ruby text=かな}",
                                  "${/ruby}",   "\"",          "${",
                                  "}",          "―",           "――",
                                  "あ",         "$",           " ",
                                  "\n\n",       "cd"};
    std::mt19937 random(20261217);
    // The last rounds type one long row a byte at a time: each append lengthens its last run.
    const char* const row[] = {"a", "あ", "―", "$", "い", "b"};
    for (int round = 0; round < 70; ++round) {
        std::string whole;
        const bool typed = round >= 60;
        const int count = typed ? 300 : 1 + static_cast<int>(random() % 40);
        for (int i = 0; i < count; ++i)
            whole += common::Cp932(typed ? row[random() % (round % 2 == 0 ? 2 : std::size(row))]
                                         : pieces[random() % std::size(pieces)]);
        const bool tags = round % 3 != 2, lineBreaks = round % 4 == 1;
        const auto make = [&] {
            common::CInterfacePtr<CTextSprite> s(new CTextSprite());
            s->SetTextProperty(partstest::PackStyle(8));
            s->SetRubyProperty(partstest::PackStyle(4));
            s->SetTagProcessing(tags);
            s->SetShowLineBreaks(lineBreaks);
            s->SetTimePerCharacter(10);
            return s;
        };
        auto appended = make(), set = make();
        for (size_t at = 0; at < whole.size();) {
            const size_t n = std::min(whole.size() - at, typed ? size_t{1} : size_t{1} + random() % 9);
            appended->AddText(whole.substr(at, n));
            at += n;
            if (random() % 3 == 0) {
                CDrawState state;
                appended->ApplyDrawState(state);
            }
            // Typing waits now and then until what is typed shows in full.
            if (typed && random() % 5 == 0) {
                appended->AdvanceTime(40);
                set->AdvanceTime(40);
            }
        }
        set->SetText(whole);
        ASSERT_EQ(appended->GetText(), whole);
        ASSERT_EQ(appended->Lines().size(), set->Lines().size()) << whole;
        for (size_t i = 0; i < set->Lines().size(); ++i) {
            const CTextLineSprite& a = *appended->Lines()[i];
            const CTextLineSprite& b = *set->Lines()[i];
            EXPECT_EQ(a.GetText(), b.GetText()) << whole << " line " << i;
            EXPECT_EQ(a.GetRuby(), b.GetRuby()) << whole << " line " << i;
            EXPECT_EQ(a.GetDecoration(), b.GetDecoration()) << whole << " line " << i;
            EXPECT_EQ(a.GetRubyDecoration(), b.GetRubyDecoration()) << whole << " line " << i;
            EXPECT_EQ(a.GetAlignment(), b.GetAlignment()) << whole << " line " << i;
            EXPECT_EQ(a.GetStartTime(), b.GetStartTime()) << whole << " line " << i;
            EXPECT_EQ(a.GetEndTime(), b.GetEndTime()) << whole << " line " << i;
            EXPECT_EQ(a.GetTextWidth(), b.GetTextWidth()) << whole << " line " << i;
            EXPECT_EQ(a.GetTextHeight(), b.GetTextHeight()) << whole << " line " << i;
            EXPECT_EQ(a.CountGlyphs(), b.CountGlyphs()) << whole << " line " << i;
        }
        const auto frame = [&](CTextSprite& s) { return FrameHash(s); };
        // Typed text is still being revealed.
        if (typed) EXPECT_EQ(frame(*appended.Get()), frame(*set.Get())) << whole;
        appended->AdvanceTime(100000);
        set->AdvanceTime(100000);
        EXPECT_EQ(frame(*appended.Get()), frame(*set.Get())) << whole;
    }
}

// A lead byte typed alone is dropped from the run until the next byte makes it a character: that
// byte joins it, however the run was lengthened before.
TEST_F(TextSpriteTest, ALeadByteTypedAloneTakesTheNextByte) {
    for (const std::string& whole :
         {std::string("\xff\x9f\xff", 3), std::string("\0\x02\x88\x02", 4), std::string("ab\x82\xa0\x82", 5)}) {
        common::CInterfacePtr<CTextSprite> typed(new CTextSprite()), set(new CTextSprite());
        for (char c : whole) typed->AddText(std::string(1, c));
        set->SetText(whole);
        ASSERT_EQ(typed->Lines().size(), set->Lines().size());
        for (size_t i = 0; i < set->Lines().size(); ++i)
            EXPECT_EQ(typed->Lines()[i]->GetText(), set->Lines()[i]->GetText()) << i;
    }
}

// Text added after ShowAllText is laid out again as a whole: every line reveals from its own time
// again, those shown at once by ShowAllText too, as if the whole text had been set.
TEST_F(TextSpriteTest, TextAddedAfterShowAllRevealsEveryLineAgain) {
    const auto make = [] {
        common::CInterfacePtr<CTextSprite> s(new CTextSprite());
        s->SetTextProperty(partstest::PackStyle(8));
        s->SetTimePerCharacter(100);
        return s;
    };
    const auto frame = [&](CTextSprite& s) { return FrameHash(s); };
    for (const char* added : {"gh", "\nij"}) {
        auto shown = make(), set = make();
        shown->SetText("ab\ncd\nef");
        shown->AdvanceTime(150);
        frame(*shown.Get());
        shown->ShowAllText();
        frame(*shown.Get());
        shown->AddText(added);
        set->SetText(std::string("ab\ncd\nef") + added);
        set->AdvanceTime(150);
        ASSERT_EQ(shown->Lines().size(), set->Lines().size()) << added;
        for (size_t i = 0; i < set->Lines().size(); ++i)
            EXPECT_EQ(shown->Lines()[i]->GetTimePerCharacter(), set->Lines()[i]->GetTimePerCharacter())
                << added << " line " << i;
        EXPECT_EQ(frame(*shown.Get()), frame(*set.Get())) << added;
    }
}

TEST_F(TextSpriteTest, ActivityText) {
    common::CInterfacePtr<CTextSprite> s(new CTextSprite());
    s->SetTextProperty(partstest::PackStyle(8));
    s->SetText("a\"b\\\nc");
    s->AddHighlight(1, 2, 3, 4, 5);
    std::string text;
    ASSERT_TRUE(s->WriteText("P", text));
    std::string expected = common::Cp932(
        "P改行を表示する = 0\r\n"
        "P一文字辺りの表示時間 = 0\r\n"
        "Pテキスト位置 = 7\r\n"
        "Pサーフェイスエリア = [0, 0, 0, 0]\r\n"
        "Pテキスト = \"a\\\"b\\\\\\nc\"\r\n"
        "Pタグ処理有効 = 0\r\n"
        "Pダッシュ結合有効 = 1\r\n"
        "Pハイライト\r\n"
        "P*\t要素0\r\n"
        "P*\t*\t開始位置 = 1\r\n"
        "P*\t*\t文字数 = 2\r\n"
        "P*\t*\t色 = [3, 4, 5]\r\n"
        "Pテキスト装飾\r\n");
    s->GetDecoration().WriteText("P*\t", expected);
    expected += common::Cp932("Pルビ装飾\r\n");
    s->GetRubyDecoration().WriteText("P*\t", expected);
    EXPECT_EQ(text, expected);
    EXPECT_NE(text.find(common::Cp932("Pルビ装飾\r\nP*\tフォントタイプ = 0\r\nP*\tフォントサイズ = 10\r\n")),
              std::string::npos);
}

TEST_F(TextSpriteTest, ActivityData) {
    common::CInterfacePtr<CTextSprite> s(new CTextSprite());
    ASSERT_TRUE(s->LoadFromEX(kPartsDataVersion, Activity("textAll"), true));
    EXPECT_EQ(s->GetSurfaceArea(), common::CRect(1, 2, 50, 10));
    EXPECT_TRUE(s->IsShowLineBreaks());
    EXPECT_EQ(s->GetTimePerCharacter(), 50);
    EXPECT_EQ(s->GetTextPosition(), 5);
    EXPECT_TRUE(s->IsTagProcessing());
    EXPECT_TRUE(s->IsDashJoining());
    EXPECT_EQ(s->GetText(), "${font size=20}ab${/font}\ncd");
    ASSERT_EQ(s->GetHighlights().size(), 2u);
    EXPECT_EQ(
        (std::vector<int32_t>{s->GetHighlights()[1].start, s->GetHighlights()[1].last, s->GetHighlights()[1].green}),
        (std::vector<int32_t>{3, 3, 300}));
    EXPECT_EQ(s->GetDecoration().property.colour.b, 30);
    EXPECT_EQ(s->GetRubyDecoration().property.size, 4);
    // ab (size 20), the space shown before the break, the break, cd.
    ASSERT_EQ(s->Lines().size(), 4u);
    EXPECT_EQ(s->Lines()[1]->GetText(), " ");
    CDrawState state;
    s->ApplyDrawState(state);  // glyphs are made by the layout that shows them
    EXPECT_EQ(s->Lines()[0]->Glyphs()[0]->GetHeight(), 20);
    EXPECT_TRUE(s->Lines()[0]->Glyphs()[0]->IsTextureSuspended());

    // Missing keys do not keep earlier values: dash joining goes off, the area to nothing.
    ASSERT_TRUE(s->LoadFromEX(kPartsDataVersion, Activity("textMinimal"), false));
    EXPECT_FALSE(s->IsDashJoining());
    EXPECT_FALSE(s->IsTagProcessing());
    EXPECT_EQ(s->GetSurfaceArea(), common::CRect(0, 0, 0, 0));
    EXPECT_TRUE(s->GetHighlights().empty());
    EXPECT_EQ(s->GetDecoration().property.size, 0);
    EXPECT_EQ(s->GetTextPosition(), 0);
}

TEST_F(TextSpriteTest, TheLowLevelPartMakesTextSprites) {
    common::CInterfacePtr<CLLParts> part(new CLLParts(1, nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(part->EnsureSpriteKind(kKindText, kStateNormal));
    ASSERT_TRUE(RegisterTextSpriteKind());
    auto sprite = part->EnsureSpriteKindAndGet(kKindText, kStateNormal);
    ASSERT_TRUE(sprite.IsValid());
    EXPECT_EQ(sprite->GetType(), kKindText);
    auto* text = static_cast<CTextSprite*>(sprite.Get());
    text->SetTextProperty(partstest::PackStyle(8));
    text->SetText("ab\ncd");
    EXPECT_EQ(part->GetStateSpriteWidth(kStateNormal), 8);
    EXPECT_EQ(part->GetStateSpriteHeight(kStateNormal), 16);
    // Saved with the part and read back into a text sprite.
    fileimage::CFileImageMaker out;
    ASSERT_TRUE(part->SaveStates(out));
    common::CInterfacePtr<CLLParts> back(new CLLParts(2, nullptr, nullptr, nullptr, nullptr));
    fileimage::CFileImageAnalyser in(out.GetData());
    ASSERT_TRUE(back->LoadStates(kPartsDataVersion, in));
    EXPECT_EQ(static_cast<CTextSprite*>(back->GetStateSprite(kStateNormal).Get())->GetText(), "ab\ncd");
    back->Draw(nullptr, CDrawState(), 0, 0);
    quabbit::ClearFrameList();
    back->UpdateStates();
    EXPECT_EQ(Queued().size(), 4u);
}

TEST_F(TextSpriteTest, DeleteFirstLineAndStyleChanges) {
    auto s = Sprite("ab\ncd\nef");
    s->DeleteFirstLine();
    EXPECT_EQ(s->GetText(), "cd\nef");
    s->ClearChanged();
    s->SetFontColour(300, 1, 2);
    EXPECT_TRUE(s->IsChanged());
    EXPECT_EQ(s->Lines()[0]->GetDecoration().property.colour.r, 255);
    s->ClearChanged();
    s->SetFontColour(255, 1, 2);  // the same: nothing
    EXPECT_FALSE(s->IsChanged());
    s->SetText("ef");
    s->DeleteFirstLine();
    EXPECT_EQ(s->GetText(), "ef");
}

// A new layout of the same runs takes the pages and dash pieces of the last one; what no run uses
// any more goes. Either way a glyph shows the same pixels as a line packed on its own.
TEST_F(TextSpriteTest, LayoutsAgainKeepThePagesOfTheRunsTheyShareAndNoOthers) {
    const std::string dashes = "――――";
    auto s = Sprite("ab\n" + dashes + "\nba");
    ASSERT_EQ(s->Lines().size(), 5u);
    // Pages pack the same way every time, so a kept page equals a line's own page pixel for pixel.
    const auto samePixels = [](CSpriteSurface& shown, CSpriteSurface& alone) {
        const auto a = shown.GetEngineSurface(), b = alone.GetEngineSurface();
        if (a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight()) return false;
        if (shown.GetWidth() != alone.GetWidth() || shown.GetHeight() != alone.GetHeight()) return false;
        for (int32_t y = 0; y < a->GetHeight(); ++y)
            if (std::memcmp(a->GetPixelAddress(0, y), b->GetPixelAddress(0, y), size_t(a->GetWidth()) * 4) != 0)
                return false;
        return true;
    };
    const auto check = [&](const char* when) {
        CDrawState state;
        s->ApplyDrawState(state);
        for (size_t line : {0u, 2u, 4u}) {
            CTextLineSprite alone;
            alone.SetDecoration(s->Lines()[line]->GetDecoration());
            int32_t cursor = 0;
            alone.SetText(s->Lines()[line]->GetText(), "", true, 0, cursor);
            ASSERT_EQ(alone.Glyphs().size(), s->Lines()[line]->Glyphs().size()) << when;
            for (size_t i = 0; i < alone.Glyphs().size(); ++i)
                EXPECT_TRUE(samePixels(*s->Lines()[line]->Glyphs()[i], *alone.Glyphs()[i]))
                    << when << " " << line << " " << i;
        }
    };
    check("first layout");
    // "ab" and "ba" are different runs of the same glyphs, in another order: pages of their own.
    const ISurface* page = Glyph(s, 0, 0).GetEngineSurface().Get();
    const ISurface* middle = Glyph(s, 2, 1).GetEngineSurface().Get();
    EXPECT_EQ(Glyph(s, 2, 2).GetEngineSurface().Get(), middle);
    EXPECT_EQ(s->GlyphPages().Size(), 6u);  // three packs (ab, ba, the dash), head, middle and tail

    s->RebuildText();
    check("laid out again");
    EXPECT_EQ(Glyph(s, 0, 0).GetEngineSurface().Get(), page);
    EXPECT_EQ(Glyph(s, 2, 1).GetEngineSurface().Get(), middle);
    EXPECT_EQ(s->GlyphPages().Size(), 6u);

    s->SetText(common::Cp932("ab"));
    CDrawState state;
    s->ApplyDrawState(state);
    EXPECT_EQ(Glyph(s, 0, 0).GetEngineSurface().Get(), page);
    EXPECT_EQ(s->GlyphPages().Size(), 1u);
}

}  // namespace

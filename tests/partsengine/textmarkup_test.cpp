// The text markup: chunks, tag names, token splitting, the tag parsers and the line builder's
// state machine (positions, fonts, times, ruby and the breaks inserted where alignment changes).
#include "partsengine/sprites/text/textmarkup.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/codepage.h"
#include "partsengine/sprites/text/textsprite.h"
#include "tests/partsengine/textfixture.h"

namespace {

using namespace partsengine;
using Strings = std::vector<std::string>;

// Held in the source's encoding and converted with Cp932 before comparing. The line feed at the
// end is part of the message, since traces are matched as whole strings.
const char kUnclosed[] = "${ に対応する } がありません\n";

class TextMarkupTest : public partstest::TextFixture {
protected:
    // Gives the running total over all traces collected so far, so a caller takes the difference
    // of two calls to learn what one step added.
    size_t UnclosedTraces() {
        size_t n = 0;
        for (const auto& line : Traces())
            if (line == common::Cp932(kUnclosed)) ++n;
        return n;
    }
};

// A closed tag runs to its first "}" outside quotes, even over another "${", so "a${b${c}" gives
// "a" and "${b${c}". An unclosed one stops before the next "${" or line feed, or at the end of the
// text, and traces once: "${a\n${b" gives three chunks and two traces. With tags off, "${" is
// plain text.
TEST_F(TextMarkupTest, Chunks) {
    const struct {
        const char* text;
        // With breaks on, each line feed gets a " " chunk of its own in front, so a blank line
        // still yields something to show: "\n\n" becomes four chunks.
        bool tags, breaks;
        Strings chunks;
        size_t traces;
    } cases[] = {
        {"abc\ndef", false, false, {"abc", "\n", "def"}, 0},
        {"abc\ndef", false, true, {"abc", " ", "\n", "def"}, 0},
        {"\n\n", false, true, {" ", "\n", " ", "\n"}, 0},
        {"${font size=30}x", false, false, {"${font size=30}x"}, 0},
        {"${font size=30}x", true, false, {"${font size=30}", "x"}, 0},
        {"${bogus}x", true, false, {"${bogus}", "x"}, 0},
        {"ab${x}c\n", true, false, {"ab", "${x}", "c", "\n"}, 0},
        {"${ruby text=\"}\"}x${/ruby}", true, false, {"${ruby text=\"}\"}", "x", "${/ruby}"}, 0},
        {"${font size=30", true, false, {"${font size=30"}, 1},
        {"a${b${c}", true, false, {"a", "${b${c}"}, 0},
        {"${a\n${b", true, false, {"${a", "\n", "${b"}, 2},
        {"a$b$", true, false, {"a$b$"}, 0},
        // A "}" quoted for one unclosed tag is outside quotes for a later one.
        {"${a\"}${b}", true, false, {"${a\"}", "${b}"}, 1},
        {"${${${", true, false, {"${", "${", "${"}, 3},
        // A lead byte with nothing after it is dropped, and the text ends there.
        {"ab\x82", false, false, {"ab"}, 0},
        {"\x82", true, false, {}, 0},
        {"a\n\x82\xA0\x82", false, false, {"a", "\n", "\x82\xA0"}, 0},
        // A two-byte character is one: its second byte never ends a chunk.
        {"\x83\x24{x", true, false, {"\x83\x24{x"}, 0},
    };
    for (const auto& c : cases) {
        const size_t before = UnclosedTraces();
        // The text goes in unconverted: rows with two-byte characters spell out their CP932 bytes.
        // In "\x83\x24{x" the second byte equals "$", and taking it alone would wrongly start a
        // tag at "${".
        EXPECT_EQ(SplitChunks(c.text, c.tags, c.breaks), c.chunks) << c.text;
        EXPECT_EQ(UnclosedTraces() - before, c.traces) << c.text;
    }
}

TEST(TextTagTest, NamesTokensAndValues) {
    // A closing tag keeps its slash in the name. Plain text, an unclosed tag, an empty tag and
    // tags turned off all give the same empty name.
    const struct {
        const char* chunk;
        bool tags;
        const char* name;
    } names[] = {{"${pos 右上}", true, "pos"},
                 {"${/pos}", true, "/pos"},
                 {"${font}", true, "font"},
                 {"${ruby text=a}", true, "ruby"},
                 {"${}", true, ""},
                 {"${a", true, ""},
                 {"x", true, ""},
                 {"${pos}", false, ""}};
    for (const auto& n : names) EXPECT_EQ(GetTagName(common::Cp932(n.chunk), n.tags), n.name) << n.chunk;

    // The second argument is a set of separator characters, not one string. Runs of them count as
    // one and leave no empty tokens. Quotes stay in the token and shield separators inside them;
    // an unclosed quote shields the rest of the text.
    EXPECT_EQ(SplitTokens("a  b ", " "), (Strings{"a", "b"}));
    EXPECT_EQ(SplitTokens("text=\"a b\" x", " "), (Strings{"text=\"a b\"", "x"}));
    EXPECT_EQ(SplitTokens("k=\"open a", " ="), (Strings{"k", "\"open a"}));
    EXPECT_TRUE(SplitTokens("", " ").empty());

    // Positions count along the rows from the top left, three to a row: 右下 is the third column of
    // the third row, so 2 * 3 + 3 = 9. A missing, incomplete or overlong argument falls back to 7,
    // the bottom left.
    const struct {
        const char* chunk;
        int32_t position;
    } positions[] = {{"${pos 左上}", 1}, {"${pos 中中}", 5}, {"${pos 右上}", 3},  {"${pos 右下}", 9},
                     {"${pos}", 7},      {"${pos 上}", 7},   {"${pos 左上 x}", 7}};
    for (const auto& p : positions) EXPECT_EQ(ParsePosTag(common::Cp932(p.chunk)), p.position) << p.chunk;

    // Just one numeric value is accepted; none, a word or two values give 0. An "@" may stand
    // between name and value in place of the space.
    const struct {
        const char* chunk;
        int32_t time;
    } times[] = {{"${time 50}", 50}, {"${time}", 0}, {"${time x}", 0}, {"${time@20}", 20}, {"${time 1 2}", 0}};
    for (const auto& t : times) EXPECT_EQ(ParseTimeTag(t.chunk), t.time) << t.chunk;

    CTextDecoration d;
    ParseFontTag(
        "${font size=24 r=300 g=0 b=-4 bold=1.5 edge=2 er=7 eg=1.9 leading=3 tracking=-1 type=257 x= "
        "eb=z junk}",
        d);
    // Attributes are read independently, so the empty "x=" and the bare "junk" do not disturb the
    // others. Colours are clamped to 0..255 (300 becomes 255, -4 becomes 0) and lose their
    // fraction (1.9 becomes 1), while bold keeps its 1.5.
    EXPECT_EQ(d.property.size, 24);
    EXPECT_EQ(d.property.fontType, 257);
    EXPECT_EQ((std::vector<int32_t>{d.property.colour.r, d.property.colour.g, d.property.colour.b}),
              (std::vector<int32_t>{255, 0, 0}));
    EXPECT_EQ(d.property.weight, 1.5f);
    EXPECT_EQ(d.property.edge, 2.0f);
    EXPECT_EQ((std::vector<int32_t>{d.property.edgeColour.r, d.property.edgeColour.g, d.property.edgeColour.b}),
              (std::vector<int32_t>{7, 1, 0}));
    EXPECT_EQ(d.lineSpacing, 3);
    EXPECT_EQ(d.characterSpacing, -1);

    // Starts non-empty to show that the tag's text replaces the old one. The same two variables
    // then pass through every call below, so each result also depends on the calls before it.
    std::string ruby = "old";
    CTextDecoration rd;
    ParseRubyTag("${ruby text=\"}\"}", ruby, rd);
    EXPECT_EQ(ruby, "}");
    ParseRubyTag(common::Cp932("${ruby text=かな size=12}"), ruby, rd);
    EXPECT_EQ(ruby, common::Cp932("かな"));
    EXPECT_EQ(rd.property.size, 12);
    // Attributes apply from left to right, so the last text wins; a tag without one leaves both
    // the earlier text and its "b" untouched.
    ParseRubyTag("${ruby size=5 text=a text=b}", ruby, rd);
    EXPECT_EQ(ruby, "b");
    ParseRubyTag("${ruby size=6}", ruby, rd);
    EXPECT_EQ(ruby, "b");
    EXPECT_EQ(rd.property.size, 6);
}

// A run's alignment is fixed when it is made, so a change after text needs a break. The inserted
// "\n" carries the new alignment, but a break already written serves instead and keeps the old
// one: "A\n${/pos}B" has its "\n" at 3, "A${/pos}B" at 7. No break is added before the first text,
// and several closing tags in a row add only one.
TEST_F(TextMarkupTest, LinesFromTags) {
    struct SLine {
        const char* text;
        int32_t alignment;
    };
    // Unknown and unclosed tags come out as text. A stray ${/ruby} makes an empty run, while text
    // after a ${ruby} that is never closed makes no run at all.
    const struct {
        const char* text;
        bool breaks;
        std::vector<SLine> lines;
    } cases[] = {
        {"abc\ndef", false, {{"abc", 7}, {"\n", 7}, {"def", 7}}},
        {"abc\ndef", true, {{"abc", 7}, {" ", 7}, {"\n", 7}, {"def", 7}}},
        {"${bogus}x", false, {{"${bogus}", 7}, {"x", 7}}},
        {"${font size=30", false, {{"${font size=30", 7}}},
        {"${pos 右上}A${/pos}B", false, {{"A", 3}, {"\n", 7}, {"B", 7}}},
        {"${pos 右上}A\n${/pos}B", false, {{"A", 3}, {"\n", 3}, {"B", 7}}},
        {"${pos 左上}${font size=40}A${/font}B", false, {{"A", 1}, {"B", 1}}},
        {"${pos 右上}a${pos bogus}b", false, {{"a", 3}, {"\n", 7}, {"b", 7}}},
        {"${pos 中上}${pos 中下}a${/pos}${/pos}${/pos}b", false, {{"a", 8}, {"\n", 7}, {"b", 7}}},
        {"${/font}${/pos}${/time}${/ruby}a", false, {{"", 7}, {"a", 7}}},
        {"${ruby text=a}b", false, {}},
    };
    for (const auto& c : cases) {
        // A new sprite for each case keeps tags left open by one text from reaching the next.
        CTextSprite sprite;
        sprite.SetTextProperty(partstest::PackStyle(8));
        sprite.SetRubyProperty(partstest::PackStyle(4));
        sprite.SetTagProcessing(true);
        sprite.SetShowLineBreaks(c.breaks);
        sprite.SetText(common::Cp932(c.text));
        // Stops here on a mismatch, because the loop below indexes the sprite's lines by the
        // expected count.
        ASSERT_EQ(sprite.Lines().size(), c.lines.size()) << c.text;
        for (size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(sprite.Lines()[i]->GetText(), c.lines[i].text) << c.text << " line " << i;
            EXPECT_EQ(sprite.Lines()[i]->GetAlignment(), c.lines[i].alignment) << c.text << " line " << i;
        }
    }
}

TEST_F(TextMarkupTest, FontsTimesAndRuby) {
    CTextSprite sprite;
    sprite.SetTagProcessing(true);
    sprite.SetTextProperty(partstest::PackStyle(8));
    sprite.SetRubyProperty(partstest::PackStyle(10));
    sprite.SetText("${font size=20 r=0}A${/font}B");
    ASSERT_EQ(sprite.Lines().size(), 2u);
    EXPECT_EQ(sprite.Lines()[0]->GetDecoration().property.size, 20);
    EXPECT_EQ(sprite.Lines()[0]->GetDecoration().property.colour.r, 0);
    // ${/font} brings back the whole style, colour included, not just the size.
    EXPECT_EQ(sprite.Lines()[1]->GetDecoration().property, partstest::PackStyle(8));

    // Steps and reveal cursors run on across the runs.
    sprite.SetText("${time 100}ab${time 0}cd${/time}ef");
    ASSERT_EQ(sprite.Lines().size(), 3u);
    // "ab" takes 2 * 100 ms, so "cd" starts at 200. With a step of 0 it uses no time and "ef"
    // starts at 200 too, where ${/time} has restored the step of 100 that was in force before.
    const int32_t steps[] = {100, 0, 100}, starts[] = {0, 200, 200};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(sprite.Lines()[i]->GetTimePerCharacter(), steps[i]) << i;
        EXPECT_EQ(sprite.Lines()[i]->GetStartTime(), starts[i]) << i;
    }

    // Ruby: the base text gathered up to ${/ruby}; the tag's attributes restyle the ruby for the
    // rest of the text.
    sprite.SetText(common::Cp932("${ruby text=かな size=4}仮名${/ruby}${ruby text=\"}\"}x${/ruby}"));
    ASSERT_EQ(sprite.Lines().size(), 2u);
    EXPECT_EQ(sprite.Lines()[0]->GetText(), common::Cp932("仮名"));
    EXPECT_EQ(sprite.Lines()[0]->GetRuby(), common::Cp932("かな"));
    EXPECT_EQ(sprite.Lines()[0]->GetRubyDecoration().property.size, 4);
    EXPECT_EQ(sprite.Lines()[1]->GetRuby(), "}");
    // The second tag names no size: the 4 is left from the first tag, not the 10 set on the
    // sprite.
    EXPECT_EQ(sprite.Lines()[1]->GetRubyDecoration().property.size, 4);
    CDrawState state;
    sprite.ApplyDrawState(state);  // glyphs are made by the layout that shows them
    EXPECT_EQ(sprite.Lines()[0]->RubyGlyphs().size(), 2u);

    // Tags off: shown as written.
    CTextSprite plain;
    // Tag processing is never switched on here, so this also relies on it being off by default.
    plain.SetTextProperty(partstest::PackStyle(8));
    plain.SetText("${font size=30}x");
    ASSERT_EQ(plain.Lines().size(), 1u);
    EXPECT_EQ(plain.Lines()[0]->GetText(), "${font size=30}x");
    // Counts characters as written and knows nothing of tags: 15 for the tag and 1 for the "x".
    EXPECT_EQ(CountCharacters("${font size=30}x"), 16);

    // A lead byte at the very end has no second byte: dropped.
    plain.SetText("ab\x82");
    ASSERT_EQ(plain.Lines().size(), 1u);
    EXPECT_EQ(plain.Lines()[0]->GetText(), "ab");
    // The stored text keeps the lone lead byte although the line drops it, so a byte appended
    // later can still complete the character.
    EXPECT_EQ(plain.GetText(), "ab\x82");
    // Counts "a" and the two-byte character; the line feed and the lone lead byte count for
    // nothing.
    EXPECT_EQ(CountCharacters("a\n\x82\xA0\x82"), 2);
}

}  // namespace

/*
 * Feeds short cp932 texts to the token analyser and compares the tokens it returns, first by kind
 * and text, then by line and column. Further tests cover stepping back, saved positions and the
 * end of the text, and the token list that walks over tokens already made. Double-byte characters
 * matter throughout, because their second byte can look like a backslash or a brace and must not
 * be taken for one.
 */
#include "adv/advengine/token.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/codepage.h"

namespace {

using namespace advengine;

// Holds only kind and text, so the lexical cases need not state positions; those have their own
// test.
struct STok {
    int32_t kind;
    std::string text;
    bool operator==(const STok& o) const { return kind == o.kind && text == o.text; }
};

// Lets a failed comparison print the tokens in readable form.
std::ostream& operator<<(std::ostream& os, const STok& t) { return os << "{" << t.kind << ", \"" << t.text << "\"}"; }

// Every token of the text, read from a buffer of exactly its size, so that a look past the end
// is caught by the address sanitizer.
std::vector<CToken> Tokens(const std::string& text) {
    const std::vector<char> bytes(text.begin(), text.end());
    // An empty text is passed as a null range; adding 0 to a null pointer is valid in C++.
    const char* begin = bytes.empty() ? nullptr : bytes.data();
    CTokenAnalyser analyser(begin, begin + bytes.size());
    std::vector<CToken> out;
    // The limit stops an analyser that never reports the end. The test then fails on a wrong token
    // list instead of hanging.
    for (int guard = 0; guard < 1000; ++guard) {
        CToken t = analyser.NextToken();
        if (t.Is(kTokenEndOfText)) break;
        out.push_back(std::move(t));
    }
    return out;
}

std::vector<STok> Kinds(const std::string& text) {
    std::vector<STok> out;
    for (const CToken& t : Tokens(text)) out.push_back({t.GetKind(), t.GetText()});
    return out;
}

// Strings that contain a NUL are built with an explicit length, because a plain literal would be
// cut at the NUL. The table shows that a lead byte with nothing after it is completed with a NUL:
// the two bytes "a\x82" give a word of three bytes.
TEST(AdvTokens, TheLexicalRules) {
    const std::string hyo = "\x95\x5C";  // 表: second byte is a backslash
    const std::string bo = "\x83\x7B";   // ボ: second byte is "{"
    const std::string fullWidthSpace = "\x81\x40";
    // Some rows depend on where a character stands. An equals sign inside a word stays in it, so
    // a=b is one word, but at the start of a token it stands alone, so == gives two tokens. A dot
    // starts a comment line only in the first column or right after a NUL. A backslash is removed
    // only before a quote; before other characters both stay.
    const struct {
        const char* name;
        std::string text;
        std::vector<STok> tokens;
    } cases[] = {
        {"line comment", "a//x\ny", {{kTokenWord, "a"}, {kTokenWord, "y"}}},
        {"block comment separates", "a/*x*/b", {{kTokenWord, "a"}, {kTokenWord, "b"}}},
        {"block comments nest", "/* a /* b */ c */ d", {{kTokenWord, "d"}}},
        {"unclosed block comment", "a /* b", {{kTokenWord, "a"}}},
        {"dot in the first column", ".x y\nz", {{kTokenWord, "z"}}},
        {"dot after a NUL", std::string("a\0.b\nc", 6), {{kTokenWord, std::string("a\0", 2)}, {kTokenWord, "c"}}},
        {"indented dot", " .x", {{kTokenDot, "."}, {kTokenWord, "x"}}},
        {"one hash is a word", "# x", {{kTokenWord, "#"}, {kTokenWord, "x"}}},
        {"two hashes comment", "## x\ny", {{kTokenWord, "y"}}},
        {"real stops at the second dot", "1.2.3", {{kTokenReal, "1.2"}, {kTokenDot, "."}, {kTokenNumber, "3"}}},
        {"trailing f dropped", "1.5f;", {{kTokenReal, "1.5"}, {kTokenSemicolon, ";"}}},
        {"f that starts a word", "1.5foo", {{kTokenReal, "1.5"}, {kTokenWord, "foo"}}},
        {"f after a number", "1f", {{kTokenNumber, "1"}, {kTokenWord, "f"}}},
        {"real without digits after", "2.", {{kTokenReal, "2."}}},
        {"escaped quote", "'it\\'s'", {{kTokenMessage, "it's"}}},
        {"other escapes stay", "\"a\\nb\\\\\"", {{kTokenString, "a\\nb\\\\"}}},
        {"escape before a line feed continues", "'a\\\nb'", {{kTokenMessage, "a\\\nb"}}},
        {"open string ends at the line", "'abc\nx", {{kTokenMessage, "abc"}, {kTokenWord, "x"}}},
        {"double-byte word", hyo + bo + "x", {{kTokenWord, hyo + bo + "x"}}},
        {"double-byte text in a string", "'" + hyo + "'", {{kTokenMessage, hyo}}},
        {"full-width space separates", "a" + fullWidthSpace + "b", {{kTokenWord, "a"}, {kTokenWord, "b"}}},
        {"equals is no delimiter",
         "a=b f()==1",
         {{kTokenWord, "a=b"},
          {kTokenWord, "f"},
          {kTokenOpenParen, "("},
          {kTokenCloseParen, ")"},
          {kTokenEquals, "="},
          {kTokenEquals, "="},
          {kTokenNumber, "1"}}},
        {"lone slash is a word", "a / b", {{kTokenWord, "a"}, {kTokenWord, "/"}, {kTokenWord, "b"}}},
        {"slash ends a word", "a/b", {{kTokenWord, "a"}, {kTokenWord, "/"}, {kTokenWord, "b"}}},
        {"minus and punctuation",
         "-[],{};",
         {{kTokenMinus, "-"},
          {kTokenOpenBracket, "["},
          {kTokenCloseBracket, "]"},
          {kTokenComma, ","},
          {kTokenOpenBrace, "{"},
          {kTokenCloseBrace, "}"},
          {kTokenSemicolon, ";"}}},
        {"lead byte last in a word", "a\x82", {{kTokenWord, std::string("a\x82\0", 3)}}},
        {"lead byte last in a string", "'\x82", {{kTokenMessage, std::string("\x82\0", 2)}}},
        {"backslash last in a string", "'a\\", {{kTokenMessage, "a\\"}}},
        {"escaped lead byte last", "'\\\x82", {{kTokenMessage, std::string("\\\x82\0", 3)}}},
        {"lead byte last in a comment", "a//\x82", {{kTokenWord, "a"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(Kinds(c.text), c.tokens) << c.name;
}

TEST(AdvTokens, LinesAndColumns) {
    // Line 1 column 1 at the first byte; a double-byte character counts as one column; a line
    // feed belongs to the line it ends.
    const std::vector<CToken> t = Tokens(
        "ab c\n  \x95\x5C"
        "d e /* x\n y */ f\n");
    // The five tokens are ab, c, the double-byte word, e and f. The literal is split after \x5C
    // because the d that follows would otherwise be read as one more hex digit.
    ASSERT_EQ(t.size(), 5u);
    const int32_t expected[][2] = {{1, 1}, {1, 4}, {2, 3}, {2, 6}, {3, 7}};
    for (size_t i = 0; i < t.size(); ++i) {
        EXPECT_EQ(t[i].GetLine(), expected[i][0]) << i;
        EXPECT_EQ(t[i].GetColumn(), expected[i][1]) << i;
    }
    // Going back and reading again gives the same positions.
    const std::string text = "x yy\nzz w";
    CTokenAnalyser analyser(text.data(), text.data() + text.size());
    analyser.NextToken();
    analyser.NextToken();
    const CToken third = analyser.NextToken();
    // The last token read was zz. If both calls took effect, the next token would be yy.
    analyser.Unget();
    analyser.Unget();  // only one token goes back
    EXPECT_EQ(analyser.NextToken().GetText(), "zz");
    EXPECT_EQ(third.GetLine(), 2);
    EXPECT_EQ(third.GetColumn(), 1);
    // Saved between zz and w, so restoring must give w again with the same column, not just the
    // same text.
    analyser.PushPosition();
    EXPECT_EQ(analyser.NextToken().GetColumn(), 4);
    analyser.RestorePosition();
    const CToken again = analyser.NextToken();
    EXPECT_EQ(again.GetText(), "w");
    EXPECT_EQ(again.GetColumn(), 4);
    // The end-of-text token lies outside the text.
    EXPECT_EQ(analyser.NextToken().GetLine(), -1);
}

TEST(AdvTokens, EndOfText) {
    const std::string text = "  // only a comment\n/* and another */ \t";
    CTokenAnalyser analyser(text.data(), text.data() + text.size());
    // True although many bytes are left: spaces and comments count as nothing, even when they run
    // over several lines.
    EXPECT_TRUE(analyser.IsEnd());
    EXPECT_TRUE(analyser.NextToken().Is(kTokenEndOfText));
    // Asking again after the end is allowed and gives the same answer.
    EXPECT_TRUE(analyser.NextToken().Is(kTokenEndOfText));

    const std::string word = " w ";
    CTokenAnalyser other(word.data(), word.data() + word.size());
    EXPECT_FALSE(other.IsEnd());
    EXPECT_EQ(other.NextToken().GetText(), "w") << "IsEnd consumes nothing";
    EXPECT_TRUE(other.IsEnd());
}

// The list has its own end token, kTokenNone, where the analyser gives kTokenEndOfText.
TEST(AdvTokens, TokenList) {
    std::vector<CToken> tokens{CToken(kTokenWord, "a"), CToken(kTokenWord, "b")};
    CTokenList list(tokens.data(), tokens.data() + tokens.size());
    list.Restore();  // no mark: nothing happens
    list.Unget();    // at the first token: stays
    EXPECT_EQ(list.Next().GetText(), "a");
    // Marks the place before b, so that Restore can come back to it even after reading beyond the
    // end.
    list.Mark();
    EXPECT_EQ(list.Next().GetText(), "b");
    EXPECT_TRUE(list.Next().Is(kTokenNone));
    EXPECT_TRUE(list.Next().Is(kTokenNone)) << "the end token again";
    list.Restore();
    EXPECT_EQ(list.Next().GetText(), "b");
    // Reads the end token, which sets up the step back below.
    list.Next();
    list.Unget();  // after the end token: back to the last token
    EXPECT_EQ(list.Next().GetText(), "b");
}

}  // namespace

// The String library: cp932-aware counting, cutting, searching, padding, trimming and splitting,
// the in-place functions on the script's string object, and the regular-expression functions
// with their arrays and error reports.
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/shellapi/processwide.h"
#include "libraries/string/regex.h"
#include "libraries/string/stringlib.h"
#include "platform/console.h"
#include "tests/libraries/support/dispatchrun.h"
#include "vm/pages/arraypage.h"
#include "vm/pages/stringpage.h"

using namespace vormelvm;
using dispatchrun::Args;
using dispatchrun::CInstalledMachine;
using dispatchrun::Cp932;
namespace text = stringlib::text;

namespace {

// ---- references written from the description of the walks, one candidate at a time

bool IsLead(char c) {
    // The cast matters because char may be signed: 0x82 would then be negative and fail both range
    // tests, so no two-byte character would be seen.
    const auto b = static_cast<unsigned char>(c);
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF);
}

// Byte offsets at which a character begins. A lead byte takes the byte after it whatever that byte
// is, and a lead byte at the very end stands alone. The bytes 0x95 0x5C 0x5C (表 and a backslash)
// give {0, 2}, and "a\x82" gives {0, 1}.
std::vector<size_t> CharStarts(const std::string& s) {
    std::vector<size_t> starts;
    for (size_t p = 0; p < s.size(); p += (IsLead(s[p]) && p + 1 < s.size()) ? 2 : 1) starts.push_back(p);
    return starts;
}

// Compares bytes, with no regard for where the needle ends inside a character. A needle that runs
// past the end of the text fails on the terminating NUL, so p plus the needle's length needs no
// bounds check. An empty needle equals at every position. Needles must hold no NUL, because
// strncmp stops there.
bool EqualAt(const std::string& s, size_t p, const std::string& needle) {
    return std::strncmp(s.c_str() + p, needle.c_str(), needle.size()) == 0;
}

// The result is a character index, not a byte offset: in "x表\" the backslash is at byte 3 but the
// answer is 2. An empty text has no starts, so even an empty needle gives -1.
int32_t NaiveFindFirst(const std::string& s, const std::string& needle) {
    const auto starts = CharStarts(s);
    for (size_t i = 0; i < starts.size(); ++i)
        if (EqualAt(s, starts[i], needle)) return static_cast<int32_t>(i);
    return -1;
}

// Runs through all the starts and keeps the latest hit, so overlapping hits count: "aa" in "aaa"
// fits at 0 and at 1, and the answer is 1.
int32_t NaiveFindLast(const std::string& s, const std::string& needle) {
    const auto starts = CharStarts(s);
    int32_t last = -1;
    for (size_t i = 0; i < starts.size(); ++i)
        if (EqualAt(s, starts[i], needle)) last = static_cast<int32_t>(i);
    return last;
}

// text::ReplaceAll's result, "<too long>" when it refuses.
std::string ReplaceAll(std::string_view s, std::string_view search, std::string_view replacement) {
    std::string out;
    return text::ReplaceAll(s, search, replacement, out) ? out : "<too long>";
}

// The search text must not be empty: EqualAt would then succeed at every p, p would not move and
// the loop would not end. The output is not read again, so a replacement that contains the search
// text is not replaced in turn.
std::string NaiveReplaceAll(const std::string& s, const std::string& search, const std::string& replacement) {
    std::string out;
    size_t p = 0;
    while (p < s.size()) {
        if (EqualAt(s, p, search)) {
            out += replacement;
            p += search.size();
        } else {
            // Copies the whole character, so the second byte of one that did not match is not
            // tried as a start. After a match the walk resumes at the next byte, even when the
            // match ended inside a character: for the needle 0x5C 0x95 in 0x5C 0x95 0x5C, the last
            // byte is left over and copied by itself, giving "<>\".
            const size_t n = (IsLead(s[p]) && p + 1 < s.size()) ? 2 : 1;
            out.append(s, p, n);
            p += n;
        }
    }
    return out;
}

// ---- plain text operations

TEST(StringText, CountsAndNumbers) {
    // The bytes are 0x61 0x82 0xA0 0x62: three characters, four bytes.
    const std::string aAb = "a" + Cp932("あ") + "b";
    EXPECT_EQ(text::CountChars(aAb), 3);
    EXPECT_EQ(aAb.size(), 4u);
    EXPECT_EQ(text::CountChars("a\x82"), 2) << "a cut two-byte character counts as one character";
    EXPECT_EQ(text::CountChars(""), 0);

    struct SInt {
        std::string text;
        int32_t expected;
    };
    // Full-width digits are read like ASCII ones, but a full-width minus is not a sign, so "－５" is
    // 0. Leading blanks are skipped, reading stops at the first character that does not fit, and a
    // number too large for an int32 gives the largest one instead of wrapping.
    for (const SInt& c : std::vector<SInt>{{Cp932("１２３"), 123},
                                           {"  -42xyz", -42},
                                           {"abc", 0},
                                           {"", 0},
                                           {Cp932("－５"), 0},
                                           {"99999999999", 2147483647}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(text::ParseInt(c.text), c.expected);
    }
    EXPECT_FLOAT_EQ(text::ParseFloat(Cp932("１２．５")), 12.5f);
    EXPECT_FLOAT_EQ(text::ParseFloat(" -0.25e1x"), -2.5f);
    // An exact comparison will do here, since no rounding is involved when no number is found.
    EXPECT_EQ(text::ParseFloat("abc"), 0.0f);
}

// The call is kept as a function and run in the loop, inside its case's trace. Cases that capture
// by reference need the test's local strings to be alive at that time.
struct SEdit {
    const char* name;
    std::function<std::string()> run;
    std::string expected;
};

TEST(StringText, EditsWalkByCharacter) {
    const std::string a = Cp932("あ"), i = Cp932("い");
    const std::string aAi = "a" + a + i;  // 3 characters, 5 bytes
    // The table pins two different answers to positions out of range. InsertText and Substring
    // clamp: -5 inserts at the front, and Substring from -2 with count 2 starts at 0. EraseChars
    // refuses a negative index and leaves the text alone, while its count of -1 means up to the
    // end. A character code is written high byte first: 0x82A0 gives 0x82 0xA0, 0x8200 stops after
    // 0x82, and 0x10041 adds nothing because its bits 8 to 15 are zero.
    const std::vector<SEdit> cases = {
        {"append two-byte code", [] { return text::AppendCharCode("x", 0x82A0); }, "x\x82\xA0"},
        {"append letter", [] { return text::AppendCharCode("x", 65); }, "xA"},
        {"append zero", [] { return text::AppendCharCode("x", 0); }, "x"},
        {"append negative code: low byte", [] { return text::AppendCharCode("x", -1); }, "x\xFF"},
        {"append zero low byte", [] { return text::AppendCharCode("x", 0x8200); }, "x\x82"},
        {"append zero high byte", [] { return text::AppendCharCode("x", 0x10041); }, "x"},
        {"remove last two-byte", [&] { return text::RemoveLastChar("a" + a); }, "a"},
        {"remove last of empty", [] { return text::RemoveLastChar(""); }, ""},
        {"remove cut character", [] { return text::RemoveLastChar("ab\x82"); }, "ab"},
        {"erase middle", [&] { return text::EraseChars(aAi, 1, 1); }, "a" + i},
        {"erase index = count", [&] { return text::EraseChars(aAi, 3, 1); }, aAi},
        {"erase negative index", [&] { return text::EraseChars(aAi, -1, 1); }, aAi},
        {"erase count -1", [&] { return text::EraseChars(aAi, 1, -1); }, "a"},
        {"erase count past end", [&] { return text::EraseChars(aAi, 1, 99); }, "a"},
        {"erase count 0", [&] { return text::EraseChars(aAi, 1, 0); }, aAi},
        {"insert -5", [&] { return text::InsertText(aAi, -5, "Z"); }, "Z" + aAi},
        {"insert 1000", [&] { return text::InsertText(aAi, 1000, "Z"); }, aAi + "Z"},
        {"insert after two-byte", [&] { return text::InsertText(aAi, 2, "Z"); }, "a" + a + "Z" + i},
        {"substring -2, 2", [&] { return text::Substring(aAi, -2, 2); }, "a" + a},
        {"substring count 0", [&] { return text::Substring(aAi, 0, 0); }, ""},
        {"substring from 1", [&] { return text::Substring(aAi, 1, 0x7FFFFFFF); }, a + i},
        {"substring past end", [&] { return text::Substring(aAi, 3, 5); }, ""},
        {"substring huge index", [&] { return text::Substring(aAi, 0x7FFFFFFF, 0x7FFFFFFF); }, ""},
    };
    for (const SEdit& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.run(), c.expected);
    }
}

// The byte search of the library skips ahead; the reference tries every character start. Mixed
// texts with 0x5C second bytes (表 is 0x95 0x5C) and overlapping runs must agree everywhere.
TEST(StringText, FindAndReplaceAgreeWithTheCharacterWalk) {
    const std::string hyo = Cp932("表"), a = Cp932("あ");
    const std::vector<std::string> texts = {"",
                                            "abc",
                                            "aaaa",
                                            hyo + "\\" + hyo,
                                            "\\" + hyo,
                                            "x" + hyo + "\\\\",
                                            a + "a" + a + "a",
                                            "\x95\\\x95",
                                            "ab\x82",
                                            "\x82\\" + hyo + "\\"};
    // Each needle is tried on each text, and none is empty, since NaiveReplaceAll would not end on
    // one. The needle 0x5C 0x95 starts with a byte that can also be a second byte: in the text
    // 0x95 0x5C 0x95 those two bytes are there at offset 1, but that is the middle of 表, so it
    // must not be found.
    const std::vector<std::string> needles = {"\\", "a", "aa", hyo, "\\\\", a + "a", "\\" + hyo, "\x5C\x95", "zz"};
    for (const std::string& s : texts) {
        for (const std::string& n : needles) {
            // PrintToString writes bytes outside printable ASCII as escapes, so the cp932 bytes of
            // a failing pair can be read in the report.
            SCOPED_TRACE(::testing::PrintToString(s) + " / " + ::testing::PrintToString(n));
            EXPECT_EQ(text::FindFirst(s, n), NaiveFindFirst(s, n));
            EXPECT_EQ(text::FindLast(s, n), NaiveFindLast(s, n));
            EXPECT_EQ(ReplaceAll(s, n, "<>"), NaiveReplaceAll(s, n, "<>"));
        }
    }
    // The characters are x at 0, 表 at 1 and the backslash at 2. A plain byte search would stop at
    // byte 2, inside 表.
    EXPECT_EQ(text::FindFirst("x" + hyo + "\\", "\\"), 2) << "the 0x5C inside 表 is no match";
    EXPECT_EQ(text::FindLast("aaa", "aa"), 1) << "overlapping candidates count";
    EXPECT_EQ(ReplaceAll("aaa", "a", "aa"), "aaaaaa") << "replacements are not searched again";
}

// Longer needles go through the one-pass search; texts and needles of few bytes (a lead byte, a
// 0x5C second byte, "a", "b") make periodic needles, overlapping runs and matches on second bytes.
TEST(StringText, LongNeedlesAgreeWithTheCharacterWalk) {
    // The fixed seed gives the same rounds on each run of a build, so a pair that disagrees comes
    // back.
    std::mt19937 random(140);
    const char alphabet[] = {'a', 'b', '\x95', '\\', '\x82'};
    auto make = [&](size_t n, size_t letters) {
        std::string t;
        for (size_t i = 0; i < n; ++i) t += alphabet[random() % letters];
        return t;
    };
    for (int round = 0; round < 3000; ++round) {
        // Runs through 2, 3, 4 and 5 letters of the alphabet, taken from its front: two letters
        // make plain ASCII texts, the third adds the lead byte 0x95, the fourth the backslash and
        // the fifth the lead byte 0x82.
        const size_t letters = 2 + static_cast<size_t>(round % 4);
        // Gives 4 to 12 bytes. The needles of the test before this one have at most 4.
        std::string needle = make(4 + random() % 9, letters);
        if (round % 3 == 0) needle = std::string(4 + random() % 6, alphabet[random() % letters]);      // one byte again
        // Works on whatever the lines above left, so a round divisible by both 3 and 5 repeats a
        // needle that is already one byte over and over. The result is 6 bytes with a period of 2
        // or 1.
        if (round % 5 == 0) needle = needle.substr(0, 2) + needle.substr(0, 2) + needle.substr(0, 2);  // periodic
        std::string s = make(random() % 200, letters);
        // Random text seldom holds a needle of this length, so half of the rounds plant one. The
        // second copy lacks its first byte, which makes the two overlap when the needle starts and
        // ends with the same byte: "aaaa" becomes seven a's with four matches. The position may
        // fall inside a two-byte character, so a planted match can also be one that must be passed
        // over. The + 1 allows the end of the text and avoids a modulo by zero when the text is
        // empty.
        if (round % 2 == 0) s.insert(random() % (s.size() + 1), needle + needle.substr(1));
        SCOPED_TRACE(::testing::PrintToString(s) + " / " + ::testing::PrintToString(needle));
        // ASSERT ends the test at the first pair that disagrees, instead of reporting up to 3000
        // rounds.
        ASSERT_EQ(text::FindFirst(s, needle), NaiveFindFirst(s, needle));
        ASSERT_EQ(text::FindLast(s, needle), NaiveFindLast(s, needle));
        ASSERT_EQ(ReplaceAll(s, needle, "<>"), NaiveReplaceAll(s, needle, "<>"));
    }
}

// An empty search text matches at each character start but not at the end of the text: the last
// match in "abc" is 2, not 3, and an empty text has no match at all. This is what the reference
// walks give too.
TEST(StringText, EmptySearchTexts) {
    EXPECT_EQ(text::FindFirst("abc", ""), 0);
    EXPECT_EQ(text::FindLast("abc", ""), 2);
    EXPECT_EQ(text::FindLast("a" + Cp932("あ"), ""), 1);
    EXPECT_EQ(text::FindFirst("", ""), -1);
    EXPECT_EQ(text::FindLast("", ""), -1);
    EXPECT_TRUE(text::StartsWith("abc", ""));
    EXPECT_TRUE(text::EndsWith("abc", ""));
    // A suffix longer than the text must be refused before the lengths are subtracted, because an
    // unsigned difference would wrap.
    EXPECT_FALSE(text::EndsWith("abc", "abcd"));
    // An empty search text matches nowhere: the call ends and the text comes back unchanged.
    EXPECT_EQ(ReplaceAll("abc", "", "X"), "abc");
    EXPECT_EQ(ReplaceAll("", "", "X"), "");
}

TEST(StringText, PaddingCountsBytes) {
    const std::string fullSpace = "\x81\x40";
    // The width is in bytes, and a fill character goes in as long as the whole of it fits. For
    // "ab" at width 5 the shortfall is 3, so one two-byte space goes in and the result has 4
    // bytes; at width 6 there is room for two. Unlike AppendCharCode, which writes the lead byte
    // of 0x8200, padding with a zero low byte adds nothing.
    const std::vector<SEdit> cases = {
        {"left two-byte fill, odd shortfall", [] { return text::PadLeft("ab", 5, 0x8140); }, fullSpace + "ab"},
        {"left two-byte fill, even shortfall", [] { return text::PadLeft("ab", 6, 0x8140); },
         fullSpace + fullSpace + "ab"},
        {"left spaces", [] { return text::PadLeft("ab", 4, ' '); }, "  ab"},
        {"right zeros", [] { return text::PadRight("ab", 4, '0'); }, "ab00"},
        {"no shortfall", [] { return text::PadLeft("abcdef", 4, ' '); }, "abcdef"},
        {"negative width", [] { return text::PadRight("ab", -7, ' '); }, "ab"},
        {"width counts bytes, not characters", [] { return text::PadLeft(Cp932("あ"), 3, '*'); }, "*" + Cp932("あ")},
        {"zero fill pads nothing", [] { return text::PadLeft("ab", 5, 0); }, "ab"},
        {"zero low byte pads nothing", [] { return text::PadRight("ab", 6, 0x8200); }, "ab"},
        {"bits above 15 ignored", [] { return text::PadRight("ab", 3, 0x10000 | '-'); }, "ab-"},
    };
    for (const SEdit& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.run(), c.expected);
    }
}

TEST(StringText, CaseChangeTouchesAsciiAndFullWidthLettersOnly) {
    // ｚ (0x829A) and Ａ (0x8260) are the ends of the ranges; あ and 表 (second byte 0x5C) pass.
    const std::string in = "aZ" + Cp932("ｚＡあ表") + "!";
    // ｚ (0x829A) becomes Ｚ (0x8279), while Ａ is upper case already. あ (0x82A0) shares the lead
    // byte of both, so the second byte has to decide whether a character is a letter.
    EXPECT_EQ(text::ToUpper(in), "AZ" + Cp932("ＺＡあ表") + "!");
    EXPECT_EQ(text::ToLower(in), "az" + Cp932("ｚａあ表") + "!");
    // The second byte of a two-byte character is never taken for a letter: 0x82 0x61 is Ｂ, and
    // 0x88 0x61 (a kanji) has a second byte that looks like 'a'.
    EXPECT_EQ(text::ToUpper("\x88\x61"), "\x88\x61");
    EXPECT_EQ(text::ToLower("\x88\x41"), "\x88\x41");
}

TEST(StringText, Trimming) {
    const std::string fs = Cp932("　");
    // Blanks at both ends mix ASCII white space, \v and \f included, with the two-byte space. The
    // pair between a and b is there to show that trimming stops at the first other character from
    // each side.
    const std::string in = fs + " \t\r\n" + fs + "a " + fs + "b\v\f" + fs + "\n";
    EXPECT_EQ(text::Trim(in, nullptr, true, true), "a " + fs + "b");
    EXPECT_EQ(text::Trim(in, nullptr, true, false), "a " + fs + "b\v\f" + fs + "\n");
    EXPECT_EQ(text::Trim(in, nullptr, false, true), fs + " \t\r\n" + fs + "a " + fs + "b");
    EXPECT_EQ(text::Trim(fs + "\t ", nullptr, true, true), "");

    const std::string set = "-" + Cp932("・");
    // The set is passed by pointer because a null pointer and an empty set mean different things:
    // null asks for the built-in blanks, an empty set trims nothing.
    const std::string_view setView(set);
    EXPECT_EQ(text::Trim(Cp932("・-表・") + "-", &setView, true, true), Cp932("表"));
    const std::string_view none;
    EXPECT_EQ(text::Trim("  a  ", &none, true, true), "  a  ") << "an empty set trims nothing";
    // The set is made of characters: the 0x5C inside 表 is not the backslash.
    const std::string_view backslash("\\");
    // The bytes are 0x95 0x5C 0x5C. Trimming byte by byte from the end would take both 0x5C and
    // leave half of 表.
    EXPECT_EQ(text::Trim(Cp932("表") + "\\", &backslash, true, true), Cp932("表"));
}

TEST(StringText, Splitting) {
    using V = std::vector<std::string>;
    const std::string ten = Cp932("、");
    struct SSplit {
        const char* name;
        std::string text, separators;
        bool keep;
        V expected;
    };
    // With separators kept, each one is a piece of its own, but the empty text between two of them
    // still yields nothing: ",a,,b," gives six pieces, not nine. An empty set leaves the whole
    // text as one piece, while an empty text gives no piece at all.
    const std::vector<SSplit> cases = {
        {"empty parts dropped", ",a,,b,", ",", false, V{"a", "b"}},
        {"separators kept", ",a,,b,", ",", true, V{",", "a", ",", ",", "b", ","}},
        {"empty text", "", ",", false, V{}},
        {"empty set", "a,b", "", false, V{"a,b"}},
        {"two-byte separator", "a" + ten + Cp932("表") + ten, ten + ",", true, V{"a", ten, Cp932("表"), ten}},
        {"0x5C inside 表 is no separator", Cp932("表") + "\\x", "\\", false, V{Cp932("表"), "x"}},
        {"several separators", "a b;c", " ;", false, V{"a", "b", "c"}},
    };
    for (const SSplit& c : cases) {
        SCOPED_TRACE(c.name);
        // The pieces are views and own no text, so they are copied into strings for the comparison
        // while the case they were cut from is still alive.
        const std::vector<std::string_view> pieces = text::Split(c.text, c.separators, c.keep);
        EXPECT_EQ(V(pieces.begin(), pieces.end()), c.expected);
        // CountPieces must give the number of pieces Split returns for the same arguments;
        // checking both on each case keeps the two walks from drifting apart.
        EXPECT_EQ(text::CountPieces(c.text, c.separators, c.keep), static_cast<int64_t>(c.expected.size()));
    }
}

// Every byte sequence converts to code points and back unchanged, characters outside the
// code-page table (user-defined rows, stray bytes) included.
TEST(StringRegex, CodePointsRoundTripEveryByteSequence) {
    const std::string a = Cp932("あ");
    // Besides ordinary text the list holds both ends of the user-defined range (0xF0 0x40 and 0xF9
    // 0xFC), single bytes with no partner, a lead byte cut off at the end and half-width katakana.
    // The text with NULs needs its length of 3 spelled out, since construction from the literal
    // alone would stop at the first byte and test an empty string.
    const std::vector<std::string> texts = {"",
                                            "abc",
                                            a + "x" + Cp932("表"),
                                            "\xED\x40\xEE\xFC",
                                            "\xF0\x40\xF9\xFC",
                                            "\x80\xA0\xFD\xFE\xFF",
                                            "a\x81",
                                            std::string("\0x\0", 3),
                                            "\xB1\xDF"};
    for (const std::string& t : texts) {
        SCOPED_TRACE(t);
        EXPECT_EQ(stringlib::regex::ToCp932(stringlib::regex::ToCodePoints(t)), t);
    }
    EXPECT_EQ(stringlib::regex::ToCodePoints(a), U"あ");
    // The two bytes must become one code point, so that a dot in a pattern takes both; the round
    // trip alone would also pass if each byte had its own.
    EXPECT_EQ(stringlib::regex::ToCodePoints("\xF0\x40").size(), 1u);  // one user-defined character
}

// A call's buffers come from its thread's spare and go back to it: matches alive together, one
// of them past the kept size and one found again into the same object, keep their own texts.
TEST(StringRegex, FindAllResultsAliveTogetherKeepTheirTexts) {
    using stringlib::regex::CMatches;
    using stringlib::regex::EStatus;
    std::string error;
    const stringlib::regex::CRegex regex("[a-z]+", error);
    // Two code points more than fit in kKeptBufferBytes at four bytes each, so the converted
    // subject exceeds the kept size whatever that constant is.
    const std::string big(stringlib::regex::kKeptBufferBytes / sizeof(char32_t) + 2, 'q');
    const auto texts = [](const CMatches& m) {
        std::vector<std::string> out;
        for (size_t i = 0; i < m.Kept(); ++i) out.push_back(m.Text(i));
        return out;
    };
    CMatches first, second, third;
    ASSERT_EQ(regex.FindAll("ab cd", first, error), EStatus::kMatch);
    ASSERT_EQ(regex.FindAll(big + " x", second, error), EStatus::kMatch);
    {
        // Destroyed at the end of this block, so its buffers are free for the next call to take
        // up. If they were still shared with first or second, the later calls would overwrite the
        // texts of those two.
        CMatches gone;
        ASSERT_EQ(regex.FindAll("zz yy", gone, error), EStatus::kMatch);
    }
    ASSERT_EQ(regex.FindAll("ef", third, error), EStatus::kMatch);
    // Searching into an object that already holds two matches must replace them: three new ones,
    // with nothing of "ab" and "cd" left.
    ASSERT_EQ(regex.FindAll("gh ij kl", first, error), EStatus::kMatch);
    // All three are compared after the last call, because a buffer shared by mistake shows its
    // damage only once another call has written to it.
    EXPECT_EQ(texts(first), (std::vector<std::string>{"gh", "ij", "kl"}));
    EXPECT_EQ(texts(second), (std::vector<std::string>{big, "x"}));
    EXPECT_EQ(texts(third), (std::vector<std::string>{"ef"}));
}

// ---- through the dispatcher

constexpr const char* kScript = ".main main\n.function void main\n EndOfFile\n";

// Calls the library's dispatcher directly, with arguments built on an installed machine. The
// helpers cover what a script would see: the returned value, the notices, the string object an
// in-place function changed and the elements of an array passed by reference.
class StringLibraryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m.Load(kScript)); }
    // Both settings belong to the process, not to the fixture, and the capture points at a string
    // local to a test; neither may last into the next test.
    void TearDown() override {
        platform::SetConsoleCapture(nullptr);
        mainsystem::SetConsoleMode(false);
    }

    // The dispatcher must return the very value object it was given, which is checked on each call
    // made this way. The arguments are taken by value and end with the call.
    CHLLValue Call(uint32_t function, std::vector<CHLLArg> args) {
        CHLLValue result;
        EXPECT_EQ(stringlib::Dispatch(&result, function, args), &result);
        return result;
    }
    // The call with its notices captured (UTF-8).
    CHLLValue Captured(uint32_t function, std::vector<CHLLArg> args, std::string& out) {
        out.clear();
        // Console mode sends the notices to the console, where the capture picks them up. The
        // capture is removed before returning, so out holds the notices of this one call.
        mainsystem::SetConsoleMode(true);
        platform::SetConsoleCapture(&out);
        CHLLValue result = Call(function, std::move(args));
        platform::SetConsoleCapture(nullptr);
        mainsystem::SetConsoleMode(false);
        return result;
    }
    // The text of argument 0 after an in-place call.
    std::string SubjectAfter(uint32_t function, std::string subject, std::vector<CHLLArg> rest) {
        // Goes around Call, because the arguments must outlive the dispatch: the changed text is
        // read back through argument 0, which Call would have destroyed by then.
        std::vector<CHLLArg> args;
        args.push_back(m.String(subject));
        for (CHLLArg& a : rest) args.push_back(std::move(a));
        CHLLValue result;
        stringlib::Dispatch(&result, function, args);
        EXPECT_EQ(result.type, kTypeVoid);
        IString* s = args[0].GetRefString();
        return s && s->GetString() ? s->GetString() : "<none>";
    }

    // A new array of strings holding `texts`, owned by the test, and an argument naming it.
    int32_t NewStringArray(const std::vector<std::string>& texts) {
        CHLLValue value;
        value.InitStringArray(texts);
        EXPECT_EQ(value.type, kTypeArray);
        const int32_t page = value.page;
        // The value would release its page when it goes out of scope. Clearing the page and the
        // type takes the reference away from it, and m_arrays holds the page until the fixture's
        // destructor releases it.
        value.page = -1;  // the test keeps the reference
        value.type = kTypeVoid;
        m_arrays.push_back(page);
        return page;
    }
    CHLLArg ArrayArg(int32_t page) {
        // An argument reads its value from the machine's stack, so the page number has to be there
        // before the argument is built.
        m.Vm().Stack().PushBack(page);
        return CHLLArg(CObjType(kTypeRefArray, -1, {CObjType(kTypeString)}), m.Vm().Stack());
    }
    std::vector<std::string> Elements(int32_t page) {
        std::vector<std::string> out;
        // A missing page gives "<no array>", whereas an array that was emptied gives an empty
        // list. The tests for no match rely on this difference: the page number stays valid with
        // no elements behind it.
        CArrayPage* array = m.Vm().GetPageHeap().GetArrayPage(page);
        if (!array) return {"<no array>"};
        for (int32_t i = 0; i < array->GetCount(); ++i) {
            IString* s = array->GetString(i);
            out.push_back(s && s->GetString() ? s->GetString() : "<no string>");
        }
        return out;
    }
    std::vector<std::string> Elements(const CHLLValue& result) {
        // A result of another kind comes back as its type number, so a failed comparison shows
        // what was returned instead of an array.
        if (result.type != kTypeArray) return {"<type " + std::to_string(result.type) + ">"};
        return Elements(result.page);
    }

    // Releases the arrays here because the machine is a member and is still alive while this body
    // runs; after it the page heap would be gone.
    ~StringLibraryTest() override {
        for (int32_t page : m_arrays) m.Vm().GetPageHeap().ReleasePage(page);
    }

    CInstalledMachine m;
    std::vector<int32_t> m_arrays;
};

TEST_F(StringLibraryTest, InPlaceFunctionsChangeTheStringObject) {
    const std::string a = Cp932("あ");
    EXPECT_EQ(SubjectAfter(stringlib::kAppendCharCode, "x", Args(m.Int(0x82A0))), "x" + a);
    EXPECT_EQ(SubjectAfter(stringlib::kRemoveLastChar, "a" + a, {}), "a");
    // Index 1 is the two-byte character, and a count of -1 takes it and everything after it.
    EXPECT_EQ(SubjectAfter(stringlib::kEraseChars, "a" + a + "b", Args(m.Int(1), m.Int(-1))), "a");
    EXPECT_EQ(SubjectAfter(stringlib::kInsertText, "ab", Args(m.Int(1), m.String(a))), "a" + a + "b");
    // Arguments convert: an int text is its decimal form.
    EXPECT_EQ(SubjectAfter(stringlib::kInsertText, "ab", Args(m.Int(-5), m.Int(42))), "42ab");
}

TEST_F(StringLibraryTest, ResultsHaveTheirKinds) {
    const std::string aAb = "a" + Cp932("あ") + "b";
    struct SKind {
        uint32_t function;
        int32_t type;
        int32_t value;
    };
    for (const SKind& c : std::vector<SKind>{{stringlib::kCountChars, kTypeInt, 3},
                                             {stringlib::kCountBytes, kTypeInt, 4},
                                             {stringlib::kIsEmptyText, kTypeBool, 0},
                                             {stringlib::kParseInt, kTypeInt, 0}}) {
        SCOPED_TRACE(c.function);
        // One text serves all four functions: 3 characters, 4 bytes, not empty, and no number at
        // its start, so it parses as 0.
        const CHLLValue r = Call(c.function, Args(m.String(aAb)));
        EXPECT_EQ(r.type, c.type);
        EXPECT_EQ(r.value, c.value);
    }
    EXPECT_EQ(Call(stringlib::kIsEmptyText, Args(m.String(""))).value, 1);
    EXPECT_EQ(Call(stringlib::kFindLast, Args(m.String("abc"), m.String(""))).value, 2);
    EXPECT_EQ(Call(stringlib::kContainsText, Args(m.String("abc"), m.String("bc"))).value, 1);
    EXPECT_EQ(m.Text(Call(stringlib::kSubstringFrom, Args(m.String(aAb), m.Int(-3)))), aAb);
    // Width 5 leaves room for one two-byte fill. The expected text is written as two literals
    // because a and b are hex digits: joined to \x40 they would be read as part of the escape.
    EXPECT_EQ(m.Text(Call(stringlib::kPadLeftWith, Args(m.String("ab"), m.Int(5), m.Int(0x8140)))),
              "\x81\x40"
              "ab");
    EXPECT_EQ(m.Text(Call(stringlib::kTrimEndSet, Args(m.String("xxaxx"), m.String("x")))), "xxa");
    EXPECT_EQ(m.Text(Call(stringlib::kReplaceAll, Args(m.String("abc"), m.String(""), m.String("X")))), "abc");
    EXPECT_EQ(Elements(Call(stringlib::kSplitBySet, Args(m.String(",a,,b,"), m.String(","), m.Int(1)))),
              (std::vector<std::string>{",", "a", ",", ",", "b", ","}));
    EXPECT_EQ(Elements(Call(stringlib::kSplitBySet, Args(m.String(",a,,b,"), m.String(","), m.Int(0)))),
              (std::vector<std::string>{"a", "b"}));
    // An empty text still answers with an array, one without elements; any other kind of result
    // would show up as a type number in the list.
    EXPECT_EQ(Elements(Call(stringlib::kSplitBySet, Args(m.String(""), m.String(","), m.Int(0)))),
              std::vector<std::string>{});
}

// The longest text a string page holds is built; one byte more is refused (the refusals of every
// library function: tests/libraries/librarybounds_test.cpp).
TEST_F(StringLibraryTest, TheLongestStringItselfIsBuilt) {
    std::string out;
    const CHLLValue r =
        Captured(stringlib::kPadRightSpaces, Args(m.String("ab"), m.Int(static_cast<int32_t>(kMaxStringBytes))), out);
    // The width counts bytes, so padding to exactly kMaxStringBytes gives a text of that size. The
    // two checks after it make sure that no notice went to the console or to a dialog.
    EXPECT_EQ(m.Text(r).size(), kMaxStringBytes);
    EXPECT_EQ(out, "");
    EXPECT_TRUE(m.dialog.messages.empty());
}

TEST_F(StringLibraryTest, NumbersOutsideTheTableAndShortDeclarations) {
    // 36 is a number the table does not have, so a function added under it needs another number
    // here. 0xFFFFFFFF would pass an upper bound check if the number were compared as a signed -1.
    for (uint32_t number : {36u, 1000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(number);
        EXPECT_EQ(Call(number, Args(m.String("abc"))).type, kTypeUnset);
    }
    // No arguments at all: argument 0 reads as the empty text and nothing is written anywhere.
    for (uint32_t number = 0; number < stringlib::kStringFunctionCount; ++number) {
        SCOPED_TRACE(number);
        std::string out;
        EXPECT_NE(Captured(number, {}, out).type, kTypeUnset);
    }
}

TEST_F(StringLibraryTest, RegexGroupsFindAllAndReplace) {
    const int32_t groups = NewStringArray({"old"});
    EXPECT_EQ(
        Call(stringlib::kRegexSearchGroups, Args(m.String("x12-34y"), ArrayArg(groups), m.String("(\\d+)-(\\d+)")))
            .value,
        1);
    // Element 0 is the whole match and the groups follow in the order of their opening brackets.
    // The old element is gone, so the array is replaced and not added to.
    EXPECT_EQ(Elements(groups), (std::vector<std::string>{"12-34", "12", "34"}));

    // The Match functions need the pattern to cover the whole text, and the x and y around the
    // numbers prevent that; the Search call above finds the same pattern inside the text.
    EXPECT_EQ(Call(stringlib::kRegexMatchGroups, Args(m.String("x12-34y"), ArrayArg(groups), m.String("(\\d+)-(\\d+)")))
                  .value,
              0);
    // A plain no match empties the array, while a call that fails leaves it as it was, as the
    // tests below check.
    EXPECT_EQ(Elements(groups), std::vector<std::string>{}) << "no match frees the array";

    // A group that took no part is the empty string.
    EXPECT_EQ(Call(stringlib::kRegexMatchGroups, Args(m.String("ac"), ArrayArg(groups), m.String("a(b)?(c)"))).value,
              1);
    EXPECT_EQ(Elements(groups), (std::vector<std::string>{"ac", "", "c"}));

    const int32_t all = NewStringArray({"old", "older"});
    const std::string a = Cp932("あ"), hyo = Cp932("表");
    // The plus must repeat the whole two-byte character and not just its second byte. The runs are
    // ああ and あ, ended by y and by 表.
    EXPECT_EQ(
        Call(stringlib::kRegexFindAll, Args(m.String("x" + a + a + "y" + a + hyo), ArrayArg(all), m.String(a + "+")))
            .value,
        1);
    EXPECT_EQ(Elements(all), (std::vector<std::string>{a + a, a}));
    EXPECT_EQ(Call(stringlib::kRegexFindAll, Args(m.String("xyz"), ArrayArg(all), m.String("\\d"))).value, 0);
    EXPECT_EQ(Elements(all), std::vector<std::string>{});

    struct SReplace {
        std::string subject, pattern, format, expected;
    };
    // In the formats $& is the match, $` the text before it, $' the text after it and $$ a dollar
    // sign. For "ab" with b matched, the text before is "a" and the text after is empty, so the b
    // becomes "(a|)$" and the whole is "a(a|)$".
    for (const SReplace& c : std::vector<SReplace>{
             {"banana", "a", "[$&]", "b[a]n[a]n[a]"},
             {"x12-34y", "(\\d+)-(\\d+)", "$2-$1", "x34-12y"},
             {"ab", "b", "($`|$')$$", "a(a|)$"},
             {"x" + hyo + "y", hyo, "<$&>", "x<" + hyo + ">y"},
         }) {
        SCOPED_TRACE(c.subject + " " + c.pattern);
        EXPECT_EQ(
            m.Text(Call(stringlib::kRegexReplace, Args(m.String(c.subject), m.String(c.pattern), m.String(c.format)))),
            c.expected);
    }
    EXPECT_EQ(Call(stringlib::kRegexSearch, Args(m.String("x12y"), m.String("\\d+"))).value, 1);
    EXPECT_EQ(Call(stringlib::kRegexMatch, Args(m.String("x12y"), m.String("\\d+"))).value, 0);
    EXPECT_EQ(Call(stringlib::kRegexMatch, Args(m.String("12"), m.String("\\d+"))).value, 1);
}

// Every refusal shows "不正な正規表現【 pattern 】です" with a description, answers false (the
// replacement: the subject unchanged) and leaves the array as it was.
TEST_F(StringLibraryTest, RegexFailuresAreReportedAndTouchNothing) {
    struct SFail {
        const char* name;
        std::string subject, pattern;
    };
    // In the last case the closing b makes each attempt fail at the end, and the 40 a's can be
    // split into ones and twos in 165580141 ways, all of which a backtracking matcher would try.
    const std::vector<SFail> cases = {
        {"invalid pattern", "abc", "("},
        {"unclosed bracket", "abc", "[a"},
        // Exponential backtracking runs out of its step budget instead of running for ever.
        {"pathological pattern", std::string(40, 'a') + "b", "^(a|aa)*$"},
    };
    // One array serves all the cases and functions, so a single call that changed it would also
    // show in the checks after it.
    const int32_t array = NewStringArray({"keep"});
    for (const SFail& c : cases) {
        SCOPED_TRACE(c.name);
        for (uint32_t f : {stringlib::kRegexSearch, stringlib::kRegexMatch}) {
            std::string out;
            const CHLLValue r = Captured(f, Args(m.String(c.subject), m.String(c.pattern)), out);
            EXPECT_EQ(r.type, kTypeBool);
            EXPECT_EQ(r.value, 0);
            // The notice is captured as UTF-8, so the pattern is converted before it is looked
            // for.
            EXPECT_NE(out.find("不正な正規表現【 " + dispatchrun::Utf8(c.pattern) + " 】です\n"), std::string::npos)
                << out;
        }
        for (uint32_t f : {stringlib::kRegexSearchGroups, stringlib::kRegexMatchGroups, stringlib::kRegexFindAll}) {
            std::string out;
            const CHLLValue r = Captured(f, Args(m.String(c.subject), ArrayArg(array), m.String(c.pattern)), out);
            EXPECT_EQ(r.value, 0);
            EXPECT_NE(out.find("不正な正規表現"), std::string::npos);
            EXPECT_EQ(Elements(array), std::vector<std::string>{"keep"});
        }
        std::string out;
        const CHLLValue r =
            Captured(stringlib::kRegexReplace, Args(m.String(c.subject), m.String(c.pattern), m.String("x")), out);
        EXPECT_EQ(m.Text(r), c.subject);
        EXPECT_NE(out.find("不正な正規表現"), std::string::npos);
    }
}

// Work that grows past any per-position step limit: attempts at every position of a long subject,
// and one attempt whose loop scans the rest of the subject at every step (never counted as steps).
// Each call stops at its time budget (a small one here) with the report of a failed match, a trace
// line naming the call, and the answer of a failure: false, the array as it was, the subject
// unchanged. Without the budget each ran for seconds (minutes and hours at ten times the length)
// and answered as if nothing had gone wrong.
TEST_F(StringLibraryTest, RegexCallsStopAtTheirBudget) {
    // The destructor runs however the test ends, so the 100 ms budget does not carry over into
    // later tests.
    struct SBudget {
        SBudget() { stringlib::regex::CRegex::SetCallBudgetMsForTests(100); }
        ~SBudget() { stringlib::regex::CRegex::SetCallBudgetMsForTests(0); }
    } budget;
    // No c follows any run, so the part before the bar always fails. From the first a of a run,
    // its 28 a's can be split into ones and twos in 514229 ways. The single a after the bar then
    // matches, and the search starts again one position further on.
    std::string blocks;  // a million ways to take each run of a's
    for (int i = 0; i < 128; ++i) blocks += std::string(28, 'a') + "b";
    const std::string as(8000, 'a'), xs = std::string(40000, 'x') + "z";
    // 2^16 steps at every position; one attempt that rescans the x's for every x it gives back.
    const std::string manyPaths = "(?:(?:a|a){1,16})c|a", rescans = ".*x*(?:y|q)";
    struct SCase {
        uint32_t function;
        const char* name;
        std::string subject, pattern;
    };
    const std::vector<SCase> cases = {
        {stringlib::kRegexFindAll, "RegexFindAll", as, manyPaths},
        {stringlib::kRegexReplace, "RegexReplace", blocks, "(a|aa)*c|a"},
        {stringlib::kRegexReplace, "RegexReplace", xs, rescans},
        {stringlib::kRegexSearch, "RegexSearch", xs, rescans},
        {stringlib::kRegexMatch, "RegexMatch", xs, rescans},
        {stringlib::kRegexSearchGroups, "RegexSearchGroups", as + "bc", "((?:a|a){1,16})c"},
        {stringlib::kRegexMatchGroups, "RegexMatchGroups", xs, "(.*)x*(?:y|q)"},
    };
    const int32_t array = NewStringArray({"keep"});
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.pattern);
        // These three functions take the array between the subject and the pattern, so the
        // arguments have to be added in that order. RegexReplace has no array and takes its
        // replacement text last.
        const bool hasArray = c.function == stringlib::kRegexFindAll || c.function == stringlib::kRegexSearchGroups ||
                              c.function == stringlib::kRegexMatchGroups;
        std::vector<CHLLArg> args = Args(m.String(c.subject));
        if (hasArray) args.push_back(ArrayArg(array));
        args.push_back(m.String(c.pattern));
        if (c.function == stringlib::kRegexReplace) args.push_back(m.String("x"));
        std::string out;
        const CHLLValue r = Captured(c.function, std::move(args), out);
        if (c.function == stringlib::kRegexReplace)
            EXPECT_EQ(m.Text(r), c.subject);
        else
            EXPECT_EQ(r.value, 0);
        EXPECT_EQ(Elements(array), std::vector<std::string>{"keep"});
        // The 100 ms in the expected text is the budget set at the top of the test; the two must
        // be changed together.
        EXPECT_NE(
            out.find("不正な正規表現【 " + c.pattern + " 】です\nthe call ran past its budget of 100 ms of matching"),
            std::string::npos)
            << out;
        // The trace line goes to the same captured output as the notice. It carries the function's
        // name, which the notice does not.
        EXPECT_NE(
            out.find(std::string("String.") + c.name + ": the call ran past its budget of 100 ms of matching; stopped"),
            std::string::npos)
            << out;
    }
}

// Work that a recursive matcher could not do: long subjects, and text the code-page table
// does not cover, which comes back byte for byte.
TEST_F(StringLibraryTest, RegexOnLongSubjectsAndUnmappedText) {
    struct SLong {
        const char* pattern;
        size_t length;
    };
    // A matcher that called itself once per character would need about a million nested calls for
    // the starred groups. The nested groups get 65536 characters.
    for (const SLong& c : std::vector<SLong>{
             {"a", 1 << 20}, {"(a|b)*", 1 << 20}, {"(.)*", 1 << 20}, {"[a-z]+", 1 << 20}, {"((((a))))*", 1 << 16}}) {
        SCOPED_TRACE(c.pattern);
        std::string out;
        const CHLLValue r =
            Captured(stringlib::kRegexMatch, Args(m.String(std::string(c.length, 'a')), m.String(c.pattern)), out);
        // The bare "a" covers one character of a million, so a whole-text match fails; the other
        // patterns repeat over all of it. The check after this one shows that the 0 is a true no
        // match and not a call that gave up.
        EXPECT_EQ(r.value, std::string(c.pattern) == "a" ? 0 : 1) << out;
        EXPECT_EQ(out.find("不正な正規表現"), std::string::npos) << out;
    }
    EXPECT_EQ(Call(stringlib::kRegexSearch, Args(m.String(std::string(1 << 20, 'x') + "a"), m.String("a"))).value, 1);
    EXPECT_EQ(Call(stringlib::kRegexSearch, Args(m.String(std::string(5000, 'x') + "a"), m.String("a"))).value, 1);

    const std::string user = "\xF0\x40", stray = "\xFF";
    const int32_t all = NewStringArray({});
    EXPECT_EQ(
        Call(stringlib::kRegexFindAll, Args(m.String("a" + user + stray + "b"), ArrayArg(all), m.String("."))).value,
        1);
    // The dot takes one character at a time: the two bytes of the user-defined one stay together,
    // and the stray 0xFF counts as one by itself.
    EXPECT_EQ(Elements(all), (std::vector<std::string>{"a", user, stray, "b"}));
    EXPECT_EQ(
        m.Text(Call(stringlib::kRegexReplace, Args(m.String(user + "x" + user), m.String("x"), m.String("[$`|$']")))),
        user + "[" + user + "|" + user + "]" + user);
}

// The same groups and replacements as the standard library's ECMAScript engine, where that
// engine copes.
TEST_F(StringLibraryTest, RegexAgreesWithTheStandardEngine) {
    struct SCase {
        std::string subject, pattern, format;
    };
    // All the texts are ASCII, because the standard engine works on single chars and would split
    // two-byte characters. Empty matches are included: the empty pattern on "abc" gives "-a-b-c-",
    // and "a*" on "aaa" finds the whole text and then the empty text at its end.
    const std::vector<SCase> cases = {
        {"x12-34y", "(\\d+)-(\\d+)", "<$2|$1|$&>"},
        {"aaa", "a*", "[$&]"},
        {"abc", "", "-"},
        {"abcabc", "(a)|(b)", "$1$2$3$$"},
        {"hello world", "\\b\\w", "^$&"},
        {"a1b22c333", "\\d+", "($`)"},
        {"a.b.c", "\\.", "$'"},
        {"xAyBz", "[A-Z]", "$0$9$10"},
        {"line1\nline2", "^\\w+$", "L"},
        {"aXbX", "(X)\\1?", "!"},
        {"foo", "(f)(o)(o)", "$3$2$1$4"},
        {"tab\there", "\\s", "_"},
        {"abc", "(?:a|b)+", "<$&>"},
        {"aaa", "a{2}", "b"},
        {"a-b_c", "[^a-z]", "."},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.subject + " / " + c.pattern);
        const std::regex standard(c.pattern, std::regex_constants::ECMAScript);
        // The expected text is computed by the standard library of the build and not written down,
        // so where such libraries differ, this test follows the one it is built with.
        const std::string expected = std::regex_replace(c.subject, standard, c.format);
        EXPECT_EQ(
            m.Text(Call(stringlib::kRegexReplace, Args(m.String(c.subject), m.String(c.pattern), m.String(c.format)))),
            expected);

        // The match holds iterators into the subject and no copy of it, so it may be read only
        // while the case is alive.
        std::smatch match;
        const bool found = std::regex_search(c.subject, match, standard);
        const int32_t groups = NewStringArray({});
        EXPECT_EQ(
            Call(stringlib::kRegexSearchGroups, Args(m.String(c.subject), ArrayArg(groups), m.String(c.pattern))).value,
            found ? 1 : 0);
        // Stays empty when nothing was found, which is what the array holds after a search without
        // a match. A group that took no part is entered as the empty string, as the library does.
        std::vector<std::string> standardGroups;
        if (found)
            for (size_t i = 0; i < match.size(); ++i) standardGroups.push_back(match[i].matched ? match[i].str() : "");
        EXPECT_EQ(Elements(groups), standardGroups);

        std::vector<std::string> standardAll;
        // The iterator moves on after an empty match by itself, so patterns such as "a*" come to
        // an end here. Its list is compared whole, which checks the number and order of the
        // matches as well as their texts.
        for (std::sregex_iterator it(c.subject.begin(), c.subject.end(), standard), end; it != end; ++it)
            standardAll.push_back(it->str());
        const int32_t all = NewStringArray({});
        Call(stringlib::kRegexFindAll, Args(m.String(c.subject), ArrayArg(all), m.String(c.pattern)));
        EXPECT_EQ(Elements(all), standardAll);
    }
}

}  // namespace

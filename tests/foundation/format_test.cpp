/*
 * Pins down the exact text that FormatString gives for printf-like formats. Most tests build a
 * table in which the call has already run and its result sits beside the wanted text, and hand it
 * to CheckAll, which compares row by row. The tables go from argument order through stars, flags
 * and argument types to malformed specs; the length cap is checked on sizes instead. No state
 * passes between the tests.
 */
#include "foundation/common/format.h"

#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

using common::FormatString;

namespace {

struct Case {
    const char* what;
    std::string got;
    std::string want;
};

// The list is built before this function starts, so a table's FormatString calls have all run
// before the first row is compared. EXPECT_EQ records a mismatch and goes on, so one bad row does
// not hide later ones.
void CheckAll(std::initializer_list<Case> cases) {
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

enum class Colour { Red = 2 };

// While an argument is being placed, a %% on the way to its spec becomes one %: "%%%d" with 5
// gives %5. Once the arguments are used up, the rest is copied raw, so "%d%%" with 5 gives 5%%
// with both signs. A format without arguments is copied raw for the same reason.
TEST(FormatString, ArgumentStepsAndLiteralText) {
    CheckAll({
        {"plain", FormatString("%d items", 5), "5 items"},
        {"tail after last argument is copied unchanged", FormatString("%d%%", 5), "5%%"},
        {"%% before a conversion gives one %", FormatString("%%%d", 5), "%5"},
        {"missing argument stays visible", FormatString("a=%d b=%d", 1), "a=1 b=%d"},
        {"no conversion drops the argument", FormatString("none", 7), "none"},
        {"surplus arguments ignored", FormatString("%d", 1, 2, 3), "1"},
        {"no arguments copies the text", FormatString("%d %% %s"), "%d %% %s"},
        {"several kinds", FormatString("%d %s %d", 1, "two", 3), "1 two 3"},
        {"six ints", FormatString("%d%d%d%d%d%d", 1, 2, 3, 4, 5, 6), "123456"},
        {"name pattern", FormatString("%s_%02d", "cg", 7), "cg_07"},
        {"file pattern", FormatString("[%d].png", 3), "[3].png"},
        {"explicit instance", FormatString<unsigned>("%u", 5u), "5"},
        {"float pair", FormatString<float, float>("[%f, %f]", 1.f, 2.5f), "[1.000000, 2.500000]"},
        {"std::string format", FormatString(std::string("<%d>"), 9), "<9>"},
        {"null format", FormatString(static_cast<const char*>(nullptr), 5), ""},
    });
}

TEST(FormatString, StarWidths) {
    CheckAll({
        {"star width", FormatString("%*d|", 3, 42), " 42|"},
        {"star then plain", FormatString("%*d %d", 3, 42, 7), " 42 7"},
        {"negative star width left-justifies", FormatString("%*d|", -4, 7), "7   |"},
        {"minus flag with star", FormatString("%-*d|", 4, 7), "7   |"},
        {"star precision", FormatString("%.*f", 2, 3.14159), "3.14"},
        {"negative star precision counts as none", FormatString("%.*f", -1, 1.5), "1.500000"},
        {"star width on text", FormatString("%*s|", 5, "ab"), "   ab|"},
        {"star precision on text", FormatString("%.*s", 2, "abcdef"), "ab"},
        {"float width", FormatString<float, float>("%*f|", 12.f, 1.5f), "    1.500000|"},
        // A star spec that gets only one argument, or a text as its width, is written as it
        // stands; two stars never get their three arguments, as arguments go in pairs at most.
        {"star without its value", FormatString("%*d", 5), "%*d"},
        {"text as width", FormatString("%*d", "x", 5), "%*d"},
        {"two stars", FormatString("%*.*f", 8, 2, 3.14159), "%*.*f"},
        // A literal %% does not hide the '*' of the following spec.
        {"%% before a star spec", FormatString("%%%*d", 3, 42), "% 42"},
    });
}

// The prefixes h and hh cut the value: 70000 - 65536 is 4464, and 300 - 256 is 44. INT64_MIN has
// no positive counterpart in 64 bits, so it catches code that negates a number before writing its
// digits.
TEST(FormatString, FlagsWidthPrecisionAndSizes) {
    CheckAll({
        {"zero pad", FormatString("%05d", 42), "00042"},
        {"left", FormatString("%-5d|", 42), "42   |"},
        {"plus", FormatString("%+d", 5), "+5"},
        {"space", FormatString("% d", 5), " 5"},
        {"precision on int", FormatString("%.3d", 7), "007"},
        {"hash hex", FormatString("%#x", 255), "0xff"},
        {"hash octal", FormatString("%#o", 8), "010"},
        {"I64 prefix", FormatString("%I64d", 5), "5"},
        {"l prefix", FormatString("%lu", 7u), "7"},
        {"int64", FormatString("%lld", INT64_MIN), "-9223372036854775808"},
        {"h cuts to 16 bits", FormatString("%hd", 70000), "4464"},
        {"hh cuts to 8 bits", FormatString("%hhu", 300), "44"},
        {"i", FormatString("%i", -3), "-3"},
        {"bool", FormatString("%d", true), "1"},
        {"enum", FormatString("%d", Colour::Red), "2"},
        {"byte", FormatString("%d", static_cast<unsigned char>(200)), "200"},
    });
}

// With no size prefix the argument's type sets the width: -1 gives eight f digits as an int and
// sixteen as an int64_t, both through plain %x.
TEST(FormatString, HexAndSignUseTheArgumentsOwnWidth) {
    CheckAll({
        {"int -1 as hex", FormatString("%x", -1), "ffffffff"},
        {"int -1 as unsigned", FormatString("%u", -1), "4294967295"},
        {"unsigned max as signed", FormatString("%d", 0xFFFFFFFFu), "-1"},
        {"upper hex", FormatString("%X", 0xABCu), "ABC"},
        {"int64 -1 as hex", FormatString("%x", int64_t{-1}), "ffffffffffffffff"},
    });
}

TEST(FormatString, CharConversion) {
    CheckAll({
        {"char", FormatString("%c", 'A'), "A"},
        {"width", FormatString("%3c|", 'z'), "  z|"},
        {"left", FormatString("%-3c|", 'z'), "z  |"},
        {"NUL ends the conversion's text", FormatString("[%c]", 0), "[]"},
        {"text to %c is written as text", FormatString("%c", "xyz"), "xyz"},
    });
}

// A floating value given to %d is cut toward zero, so -2.7 gives -2 and not -3. 1e300 does not fit
// int64_t, where a plain cast is undefined in C++, so the result is held at the largest int64_t.
TEST(FormatString, FloatConversions) {
    CheckAll({
        {"f", FormatString("%f", 1.5f), "1.500000"},
        {"float passed as double", FormatString("%.2f", 3.14159f), "3.14"},
        {"e", FormatString("%e", 12345.678), "1.234568e+04"},
        {"E", FormatString("%E", 12345.678), "1.234568E+04"},
        {"g", FormatString("%g", 0.0001), "0.0001"},
        {"G", FormatString("%G", 1e-10), "1E-10"},
        {"width and precision", FormatString("%10.3f|", 3.14159), "     3.142|"},
        {"negative zero", FormatString("%f", -0.0f), "-0.000000"},
        {"int to %f is widened", FormatString("%f", 2), "2.000000"},
        {"float to %d is truncated", FormatString("%d", 2.7), "2"},
        {"negative float to %d", FormatString("%d", -2.7f), "-2"},
        {"huge float to %d saturates", FormatString("%d", 1e300), "9223372036854775807"},
    });
}

TEST(FormatString, TextConversion) {
    const char* nothing = nullptr;
    const std::string cp932 = "\x82\xA0\x82\xA2";  // two cp932 characters pass through as bytes
    // The view bc is taken out of abcdef with no NUL behind it, so its length has to end the text.
    // The last row needs the explicit length 5 to carry a NUL inside the string; the text stops
    // there, yet the | after it is still written.
    CheckAll({
        {"null text", FormatString("%s", nothing), "(null)"},
        {"null text with precision", FormatString("%.3s", nothing), "(nu"},
        {"null text with width", FormatString("%8s|", nothing), "  (null)|"},
        {"nullptr as text", FormatString("%s", nullptr), "(null)"},
        {"std::string", FormatString("%s", std::string("abc")), "abc"},
        {"string_view", FormatString("%s!", std::string_view("abcdef").substr(1, 2)), "bc!"},
        {"width", FormatString("%5s|", "ab"), "   ab|"},
        {"left", FormatString("%-5s|", "ab"), "ab   |"},
        {"precision", FormatString("%.2s", "abcdef"), "ab"},
        {"zero flag pads with spaces", FormatString("%05s", "ab"), "   ab"},
        {"int to %s is decimal text", FormatString("%s", 42), "42"},
        {"negative int to %s", FormatString("%s", -3), "-3"},
        {"float to %s is %f text", FormatString("%s", 1.5f), "1.500000"},
        {"text to %d is written as text", FormatString("%4d|", "ab"), "  ab|"},
        {"cp932 bytes", FormatString("<%s>", cp932), "<" + cp932 + ">"},
        {"text cut at its NUL", FormatString("%s|", std::string("ab\0cd", 5)), "ab|"},
    });
}

TEST(FormatString, PointerAndNConversions) {
    // A marker that no character count in these short texts could equal, so a store through %n
    // would show.
    int target = 77;
    CheckAll({
        {"%n writes nothing", FormatString("x%ny", 5), "xy"},
        {"%n with a pointer", FormatString("a%nb", &target), "ab"},
        {"null pointer", FormatString("%p", nullptr), "0x0"},
        {"pointer", FormatString("%p", reinterpret_cast<void*>(0x1234)), "0x1234"},
        {"pointer width", FormatString("%8p|", reinterpret_cast<void*>(0xab)), "    0xab|"},
    });
    EXPECT_EQ(target, 77) << "%n must never store";
}

// A spec that cannot be used stays visible in the result. In "%F x %d!" the 5 appears nowhere,
// although %d alone would be valid.
TEST(FormatString, MalformedSpecsAreWrittenAsTheyStand) {
    CheckAll({
        {"open spec at end", FormatString("100%", 5), "100%"},
        {"open spec with flags", FormatString("x%-", 5), "x%-"},
        {"unknown letter", FormatString("%q", 5), "%q"},
        // 'F' is not a conversion here, so the conversion runs on to the next conversion letter.
        {"spec spans to next conversion", FormatString("%F x %d!", 5), "%F x %d!"},
        {"width before %", FormatString("%5%|", 7), "%5%|"},
    });
}

TEST(FormatString, LongConversionsAreCapped) {
    // The cap shortens the padding and keeps the value: 12286 spaces, then the 5. Cutting a
    // finished 20000-character text at its end would leave only spaces.
    const std::string right = FormatString("%20000d", 5);
    EXPECT_EQ(right.size(), 12287u);
    EXPECT_EQ(right.back(), '5');
    EXPECT_EQ(FormatString("%-20000d", 5).size(), 12287u);
    EXPECT_EQ(FormatString("%s", std::string(20000, 'a')).size(), 12287u);
    // A width that arrives as an argument is capped as well; honouring this one would take about 2
    // GB.
    EXPECT_EQ(FormatString("%*d", 2000000000, 1).size(), 12287u);
    EXPECT_EQ(FormatString("%.20000f", 1.0).size(), 12287u);
    // Each conversion is capped on its own, not the whole result.
    EXPECT_EQ(FormatString("%s%s", std::string(12000, 'a'), std::string(12000, 'b')).size(), 24000u);
}

}  // namespace

// The string-modulus formatter: first conversion only, Shift-JIS aware scan, star rule,
// full-width digits, and conversions that cannot be performed keep their own text.
#include "vm/valueformat.h"

#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vm/pages/stringpage.h"

namespace {

using vormelvm::FormatWithFloat;
using vormelvm::FormatWithInt;
using vormelvm::FormatWithString;

struct SIntCase {
    const char* format;
    int32_t value;
    std::string expected;
};

TEST(ValueFormatTest, IntConversions) {
    const SIntCase cases[] = {
        {"%d", -42, "-42"},
        {"[%5d]", 7, "[    7]"},
        {"[%-3d]", 7, "[7  ]"},
        {"%05d", 42, "00042"},
        {"%+d", 3, "+3"},
        {"%x/%X", 255, "ff/%X"},  // the second conversion stays for a later application
        {"%X", 255, "FF"},
        {"HP:%D", 120, "HP:\x82\x50\x82\x51\x82\x4F"},
        {"%4D", -5, "\x81\x40\x81\x40\x81\x7C\x82\x54"},
        {"%b", 0, "false"},
        {"%5b", 1, "true"},  // width dropped
        {"%c", 0x82A0, "\x82\xA0"},
        {"%c", 65, "A"},
        {"a%cb", 0, "ab"},     // a 0 byte ends the code, the rest still follows
        {"%c", 0x4100, "A"},   // low byte 0 ends after the high one
        {"%d%%", 50, "50%%"},  // "%%" after the conversion is not collapsed
        {"%%%d", 50, "%50"},
        {"%q %d", 5, "%q 5"},  // unsupported q is text; the next conversion is used
        {"%5q %d", 5, "%5q 5"},
        {"100%", 1, "100%"},  // a lone '%' at the end
        {"no conversion %%", 1, "no conversion %"},
        {"%*d", 5, "%5d"},  // star rule: a new format
        {"%.*f", 3, "%.3f"},
        {"%-0*d!", 4, "%-04d!"},  // the 0 before the star stays
        {"%.3d", 7, "007"},
        // the trail byte 0x25 ('%') of a double-byte character never starts a conversion
        {"\x81\x25%d", 9,
         "\x81\x25"
         "9"},
    };
    for (const SIntCase& c : cases) {
        EXPECT_EQ(FormatWithInt(c.format, c.value), c.expected) << "format " << c.format << " value " << c.value;
    }
}

TEST(ValueFormatTest, FloatConversions) {
    EXPECT_EQ(FormatWithFloat("%f", 1.5f), "1.500000");
    EXPECT_EQ(FormatWithFloat("%.2f", 2.0f), "2.00");
    EXPECT_EQ(FormatWithFloat("%F", -1.5f), "\x81\x7C\x82\x50\x81\x44\x82\x54\x82\x4F\x82\x4F\x82\x4F\x82\x4F\x82\x4F");
    EXPECT_EQ(FormatWithFloat("%*f", 2.0f), "%*f");  // star: unchanged, value unused
    EXPECT_EQ(FormatWithFloat("%d %f", 2.0f), "%d 2.000000");
}

TEST(ValueFormatTest, StringConversions) {
    EXPECT_EQ(FormatWithString("<%s>", "abc"), "<abc>");
    EXPECT_EQ(FormatWithString("<%5s>", "ab"), "<   ab>");
    EXPECT_EQ(FormatWithString("%s and %s", "one"), "one and %s");
    EXPECT_EQ(FormatWithString("%.*s", "abc"), "%.*s");
    const std::string big(0x3000, 'x');
    EXPECT_EQ(FormatWithString("[%s]", big), "[%s]");
    const std::string fits(0x2FFF, 'y');
    EXPECT_EQ(FormatWithString("%s", fits), fits);
    // Embedded NUL ends the value and the format.
    EXPECT_EQ(FormatWithString(std::string_view("%s|\0tail", 8), std::string_view("ab\0cd", 5)), "ab|");
}

// The C library's own answer with room for any width: what every width and precision must give,
// also those past the formatter's work buffer (which once gave back the conversion text).
template <class T>
std::string Reference(const std::string& conversion, T value) {
    static std::vector<char> room(1u << 20);  // one buffer for every case: the test makes a thousand
    const int n = std::snprintf(room.data(), room.size(), conversion.c_str(), value);
    return n < 0 ? "<error>" : std::string(room.data(), static_cast<size_t>(n));
}

TEST(ValueFormatTest, WidthsAndPrecisionsPastTheWorkBufferAreBuilt) {
    // Just under, at and past the work buffer (0x3000 bytes), and far past it.
    for (const int count : {0x2F00, 0x2FFF, 0x3000, 0x3001, 100000}) {
        const std::string n = std::to_string(count);
        SCOPED_TRACE(count);
        for (const std::string& spec : {"%" + n, "%-" + n, "%0" + n, "%+0" + n, "%." + n, "%" + n + ".5",
                                        "%0" + n + ".3", "%+." + n, "%-" + n + ".2"}) {
            for (const char which : {'d', 'x', 'X'})
                for (const int32_t value : {0, 42, -7, INT32_MIN})
                    EXPECT_EQ(FormatWithInt(spec + which, value), Reference(spec + which, value))
                        << spec << which << " " << value;
            EXPECT_EQ(FormatWithInt(spec + "D", -7), vormelvm::ToFullWidthDigits(Reference(spec + "d", -7))) << spec;
            for (const float value : {1.5f, -0.1f, 3.0e38f, std::numeric_limits<float>::infinity(),
                                      -std::numeric_limits<float>::quiet_NaN()}) {
                const auto wide = static_cast<double>(value);
                EXPECT_EQ(FormatWithFloat(spec + "f", value), Reference(spec + "f", wide)) << spec << "f " << value;
                EXPECT_EQ(FormatWithFloat(spec + "F", value), vormelvm::ToFullWidthDigits(Reference(spec + "f", wide)))
                    << spec << "F " << value;
            }
            EXPECT_EQ(FormatWithString("<" + spec + "s>", "ab"), Reference("<" + spec + "s>", "ab")) << spec;
        }
    }
    // "%.0d" of 0 has no digits, whatever the width.
    EXPECT_EQ(FormatWithInt("%20000.0d", 0), std::string(20000, ' '));
}

// A result longer than a string page holds is not built: "" and the length it would have had,
// before any padding is made; the longest one is built. The ways a width or precision reaches it:
TEST(ValueFormatTest, ResultsPastTheLongestStringAreRefused) {
    const int64_t most = vormelvm::kMaxStringBytes;
    int64_t tooLong = -1;
    EXPECT_EQ(FormatWithInt("%" + std::to_string(most) + "d", 5, &tooLong).size(), static_cast<size_t>(most));
    EXPECT_EQ(tooLong, 0);
    struct SCase {
        std::string what;
        std::function<std::string(int64_t*)> format;
        int64_t length;
    };
    const std::vector<SCase> cases = {
        {"width one past", [&](int64_t* t) { return FormatWithInt("%" + std::to_string(most + 1) + "d", 5, t); },
         most + 1},
        {"width INT_MAX", [](int64_t* t) { return FormatWithInt("%2147483647d", 5, t); }, INT32_MAX},
        {"text around the number", [&](int64_t* t) { return FormatWithInt("a%" + std::to_string(most) + "dbc", 5, t); },
         most + 3},
        {"full-width digits take two bytes",
         [&](int64_t* t) { return FormatWithInt("%" + std::to_string(most / 2 + 1) + "D", 5, t); }, most + 2},
        {"precision of an int",
         [&](int64_t* t) { return FormatWithInt("%+." + std::to_string(most + 1) + "x", 255, t); }, most + 1},
        {"precision of a float",
         [&](int64_t* t) { return FormatWithFloat("%." + std::to_string(most) + "f", -0.5f, t); }, most + 3},
        {"width of a string",
         [&](int64_t* t) { return FormatWithString("%" + std::to_string(most + 1) + "s", "ab", t); }, most + 1},
        {"a width no string could have",
         [](int64_t* t) { return FormatWithFloat("%99999999999999999999999f", 1.0f, t); }, int64_t{1} << 40},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        tooLong = 0;
        EXPECT_EQ(c.format(&tooLong), "");
        EXPECT_EQ(tooLong, c.length);
    }
}

TEST(ValueFormatTest, FullWidthDigits) {
    EXPECT_EQ(vormelvm::ToFullWidthDigits("+0a."),
              "+\x82\x4F"
              "a\x81\x44");
}

}  // namespace

// The string-modulus formatter: first conversion only, Shift-JIS aware scan, star rule,
// full-width digits, and conversions that cannot be performed keep their own text.
#include "vm/valueformat.h"

#include <string>

#include <gtest/gtest.h>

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
        {"%99999d", 1, "%99999d"},  // does not fit the work buffer: the conversion text stays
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

TEST(ValueFormatTest, FullWidthDigits) {
    EXPECT_EQ(vormelvm::ToFullWidthDigits("+0a."),
              "+\x82\x4F"
              "a\x81\x44");
}

}  // namespace

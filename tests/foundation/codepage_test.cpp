#include "foundation/common/codepage.h"

#include <string>

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* name;
    std::string from;
    std::string to;
    bool ok;
};

TEST(CodePage, SjisToUtf8) {
    const Case cases[] = {
        {"empty", "", "", true},
        {"ascii", "abc XYZ~\\", "abc XYZ~\\", true},
        {"tab and line feed", "a\tb\n", "a\tb\n", true},
        {"half-width ka", "\xB1", "\xEF\xBD\xB1", true},
        {"NEC-selected IBM code", "\xED\x40", "*", false},
        {"its IBM code", "\xFA\x5C", "\xE7\xBA\x8A", true},
        {"lone lead byte at the end", "\x82\xA0\x82", "\xE3\x81\x82*", false},
        {"stops at a nul", std::string("ab\0\x82\xA0", 5), "ab", true},
        {"replacement after a nul still counts", std::string("a\0\xED\x40", 4), "a", false},
        {"nul swallowed as trail byte", std::string("\x82\0z", 3), "*z", false},
    };
    for (const auto& c : cases) {
        std::string out = "previous";
        EXPECT_EQ(common::ConvertSjisToUtf8(out, c.from), c.ok) << c.name;
        EXPECT_EQ(out, c.to) << c.name;
    }
}

TEST(CodePage, Utf8ToSjis) {
    const Case cases[] = {
        {"empty", "", "", true},
        {"ascii", "abc\t\n", "abc\t\n", true},
        {"half-width ka", "\xEF\xBD\xB1", "\xB1", true},
        {"kanji with trail 0x5C", "\xE8\xA1\xA8", "\x95\x5C", true},
        {"IBM-only character", "\xE7\xBA\x8A", "\xFA\x5C", true},
        {"four-byte sequence",
         "\xF0\x9F\x98\x80"
         "ab",
         "**", false},
        {"four-byte sequence at the end", "x\xF0\x9F\x98\x80", "x**", false},
        {"stops at a nul", std::string("a\0\xE3\x81\x82", 5), "a", true},
    };
    for (const auto& c : cases) {
        std::string out = "previous";
        EXPECT_EQ(common::ConvertUtf8ToSjis(out, c.from), c.ok) << c.name;
        EXPECT_EQ(out, c.to) << c.name;
    }
}

TEST(CodePage, TableIndexAndLookups) {
    EXPECT_EQ(common::GetSjisTableIndex(0, 0x20), 0);
    EXPECT_EQ(common::GetSjisTableIndex(0, 0x7E), 94);
    EXPECT_EQ(common::GetSjisTableIndex(0, 0xA1), 95);
    EXPECT_EQ(common::GetSjisTableIndex(0, 0xDF), 157);
    EXPECT_EQ(common::GetSjisTableIndex(0x81, 0x40), 158);
    EXPECT_EQ(common::GetSjisTableIndex(0xFC, 0x4B), 7483);
    EXPECT_EQ(common::GetSjisTableIndex(0, 0x1F), -1);
    EXPECT_EQ(common::GetSjisTableIndex(0x81, 0x3F), -1);
    EXPECT_EQ(common::GetSjisTableIndex(0x81, 0x7F), -1);
    EXPECT_EQ(common::GetSjisTableIndex(0xED, 0x40), -1);
    EXPECT_EQ(common::GetSjisTableIndex(0xFC, 0x4C), -1);
    EXPECT_EQ(common::GetSjisTableIndex(0xFF, 0xFF), -1);

    EXPECT_EQ(common::LookupUtf8TwoByte(0xC2, 0xA7), 0x8198);  // section sign
    EXPECT_EQ(common::LookupUtf8TwoByte(0xC2, 0x41), 0);
    EXPECT_EQ(common::LookupUtf8TwoByte(0xC4, 0x80), 0);  // no such row
    EXPECT_EQ(common::LookupUtf8ThreeByte(0xEF, 0xBD, 0xB1), 0xB1);
    EXPECT_EQ(common::LookupUtf8ThreeByte(0xE8, 0xA1, 0xA8), 0x955C);
    EXPECT_EQ(common::LookupUtf8ThreeByte(0xE8, 0xA1, 0xC0), 0);
    EXPECT_EQ(common::LookupUtf8ThreeByte(0xF0, 0x9F, 0x98), 0);
}

// Every code of the character set survives the trip through UTF-8 and back.
TEST(CodePage, WholeSetRoundTrips) {
    std::string all;
    int count = 0;
    for (unsigned lead = 0; lead <= 0xFF; ++lead) {
        for (unsigned trail = 0; trail <= 0xFF; ++trail) {
            if (common::GetSjisTableIndex(static_cast<uint8_t>(lead), static_cast<uint8_t>(trail)) < 0) continue;
            if (lead) all += static_cast<char>(lead);
            all += static_cast<char>(trail);
            ++count;
        }
    }
    EXPECT_EQ(count, 7484);
    std::string utf8, back;
    ASSERT_TRUE(common::ConvertSjisToUtf8(utf8, all));
    ASSERT_TRUE(common::ConvertUtf8ToSjis(back, utf8));
    EXPECT_EQ(back, all);
}

}  // namespace

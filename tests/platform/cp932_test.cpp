/*
 * Checks the conversions between cp932 and UTF-8, and the numbering of cp932 codes, from two
 * sides. Two tables pin the exact output and return value for chosen inputs, including malformed
 * ones. Two sweeps then run through every 16-bit code and every BMP character outside the
 * surrogates, converting there and back and comparing totals, so a changed mapping shows up even
 * where no table row covers it. Small helpers build the byte strings for the sweeps. The last test
 * converts strings into themselves. The tests share no state and can run in any order.
 */
#include "platform/cp932.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

namespace {

using platform::cp932::CodeIndex;
using platform::cp932::FromUtf8;
using platform::cp932::ToUtf8;

// One row: input, expected output, expected return value. The output is compared for failing rows
// too, since a failed conversion still delivers its text with `*` in place of what it could not
// read.
struct ToUtf8Case {
    const char* name;
    std::string cp932;
    std::string utf8;
    bool ok;
};

// cp932 -> UTF-8: the character set's choices, its exclusions and the replacement rules.
TEST(Cp932ToUtf8, Table) {
    // Literals are split where a hex digit follows an escape, because "\x7FA" would be read as one
    // escape. Rows holding a NUL pass their length, or the string would stop there. The
    // user-defined rows follow from 188 trail bytes per lead (0x40-0x7E and 0x80-0xFC): 0xF140 is
    // 188 = 0xBC past U+E000, and 0xF080 is 63 = 0x3F past it, as 0x7F is skipped.
    const ToUtf8Case cases[] = {
        {"empty", "", "", true},
        {"ascii", "Hello, World! 0123~", "Hello, World! 0123~", true},
        {"backslash and tilde are themselves", "\x5C\x7E", "\\~", true},
        {"controls pass", std::string("\t\n\r\x01\x1F", 5), std::string("\t\n\r\x01\x1F", 5), true},
        {"nul is data", std::string("a\0b", 3), std::string("a\0b", 3), true},
        {"half-width katakana", "\xB1\xA1\xDF", "\xEF\xBD\xB1\xEF\xBD\xA1\xEF\xBE\x9F", true},
        {"hiragana a", "\x82\xA0", "\xE3\x81\x82", true},
        {"hyou (trail 0x5C)", "\x95\x5C", "\xE8\xA1\xA8", true},
        {"fullwidth reverse solidus", "\x81\x5F", "\xEF\xBC\xBC", true},
        {"fullwidth tilde", "\x81\x60", "\xEF\xBD\x9E", true},
        {"fullwidth minus", "\x81\x7C", "\xEF\xBC\x8D", true},
        {"not sign", "\x81\xCA", "\xEF\xBF\xA2", true},
        {"NEC row 13 roman one", "\x87\x54", "\xE2\x85\xA0", true},
        {"NEC row 13 numero", "\x87\x82", "\xE2\x84\x96", true},
        {"IBM small roman one", "\xFA\x40", "\xE2\x85\xB0", true},
        {"IBM extension kanji", "\xFA\x5C", "\xE7\xBA\x8A", true},
        {"last code", "\xFC\x4B", "\xE9\xBB\x91", true},
        // Codes that are another code's character again read as that character.
        {"NEC-selected IBM extension", "\xED\x40", "\xE7\xBA\x8A", true},      // as 0xFA5C
        {"NEC-selected taka", "\xEE\xE0", "\xE9\xAB\x99", true},               // as 0xFBFC
        {"NEC-selected small roman one", "\xEE\xEF", "\xE2\x85\xB0", true},    // as 0xFA40
        {"NEC-selected IBM extension end", "\xEE\xFC", "\xEF\xBC\x82", true},  // as 0xFA57
        {"NEC-selected gap", "\xEE\xED", "*", false},
        {"NEC row 13 duplicate", "\x87\x90", "\xE2\x89\x92", true},           // as 0x81E0
        {"NEC row 13 duplicate 2", "\x87\x9C", "\xE2\x88\xAA", true},         // as 0x81BE
        {"IBM duplicate roman", "\xFA\x4A", "\xE2\x85\xA0", true},            // as 0x8754
        {"IBM duplicate not sign", "\xFA\x54", "\xEF\xBF\xA2", true},         // as 0x81CA
        {"IBM duplicate because", "\xFA\x5B", "\xE2\x88\xB5", true},          // as 0x81E6
        {"user-defined area", "\xF0\x40", "\xEE\x80\x80", true},              // U+E000
        {"user-defined area, second row", "\xF1\x40", "\xEE\x82\xBC", true},  // U+E0BC
        {"user-defined area after 0x7F", "\xF0\x80", "\xEE\x80\xBF", true},   // U+E03F
        {"user-defined area end", "\xF9\xFC", "\xEE\x9D\x97", true},          // U+E757
        {"no code in row 0x85", "\x85\x40", "*", false},
        {"no code in row 0xEF", "\xEF\x40", "*", false},
        {"unmapped trail consumed",
         "\x81\x7F"
         "A",
         "*A", false},
        {"trail byte taken even when ASCII",
         "\x82"
         "AB",
         "*B", false},
        {"lone trailing lead byte", "ab\x82", "ab*", false},
        {"DEL starts a pair",
         "\x7F"
         "A",
         "*", false},
        {"lone DEL", "\x7F", "*", false},
        {"0x80 starts a pair", "\x80\x40", "*", false},
        {"0xA0 starts a pair", "\xA0\x40", "*", false},
        {"0xFD starts a pair",
         "\xFD\xFD"
         "a",
         "*a", false},
        {"pair swallows a nul", std::string("\x82\0x", 3), "*x", false},
        {"mixed", "a\x82\xA0\xB1\xEB\x40z", "a\xE3\x81\x82\xEF\xBD\xB1*z", false},
    };
    for (const auto& c : cases) {
        // Stale text shows that the conversion replaces the output instead of appending to it; the
        // "empty" row would otherwise pass even if nothing were written.
        std::string out = "junk";
        EXPECT_EQ(ToUtf8(c.cp932, out), c.ok) << c.name;
        EXPECT_EQ(out, c.utf8) << c.name;
    }
}

// Rows are filled by position, so the fields stay in the order input, expected output, result; the
// two encodings therefore stand the other way round than in the struct above.
struct FromUtf8Case {
    const char* name;
    std::string utf8;
    std::string cp932;
    bool ok;
};

TEST(Cp932FromUtf8, Table) {
    // In malformed input the first byte decides how many bytes one `*` stands for. 0xF0 0x9F 0x98
    // 0x80 "abc" gives `*` for the first three bytes, `*` for 0x80 with "ab", then "c". Where
    // fewer bytes remain than the group needs, each is replaced by itself, so 0xE3 0x81 gives two.
    const FromUtf8Case cases[] = {
        {"empty", "", "", true},
        {"ascii", "Hello\\~", "Hello\x5C\x7E", true},
        {"controls and nul pass", std::string("\t\n\0", 3), std::string("\t\n\0", 3), true},
        {"half-width katakana", "\xEF\xBD\xB1", "\xB1", true},
        {"hyou", "\xE8\xA1\xA8", "\x95\x5C", true},
        {"two-byte sequence", "\xC2\xA7", "\x81\x98", true},  // section sign
        {"cyrillic", "\xD0\x90", "\x84\x40", true},
        {"JIS code wins over NEC row 13", "\xE2\x89\x92", "\x81\xE0", true},  // U+2252
        {"JIS code wins over IBM", "\xEF\xBF\xA2", "\x81\xCA", true},         // U+FFE2
        {"NEC row 13 wins over IBM", "\xE2\x85\xA0", "\x87\x54", true},       // U+2160
        {"NEC numero wins over IBM", "\xE2\x84\x96", "\x87\x82", true},
        {"only IBM code", "\xE7\xBA\x8A", "\xFA\x5C", true},
        {"wave dash reads as the tilde's code", "\xE3\x80\x9C", "\x81\x60", true},     // U+301C
        {"fullwidth tilde", "\xEF\xBD\x9E", "\x81\x60", true},                         // U+FF5E
        {"em dash reads as the bar's code", "\xE2\x80\x94", "\x81\x5C", true},         // U+2014
        {"minus sign", "\xE2\x88\x92", "\x81\x7C", true},                              // U+2212
        {"cent sign", "\xC2\xA2", "\x81\x91", true},                                   // U+00A2
        {"not sign", "\xC2\xAC", "\x81\xCA", true},                                    // U+00AC
        {"private use to the user-defined area", "\xEE\x80\x80", "\xF0\x40", true},    // U+E000
        {"private use to the area's end", "\xEE\x9D\x97", "\xF9\xFC", true},           // U+E757
        {"private use past the area", "\xEE\x9D\x98", "*", false},                     // U+E758
        {"NEC-selected character to its IBM code", "\xE9\xAB\x99", "\xFB\xFC", true},  // U+9AD9
        {"unmapped two-byte", "\xC2\xA0", "*", false},
        {"two-byte with bad continuation consumes both",
         "\xC2"
         "A"
         "b",
         "*b", false},
        {"cut-off two-byte", "a\xC2", "a*", false},
        {"cut-off three-byte replaces byte by byte", "\xE3\x81", "**", false},
        {"DEL starts a three-byte group",
         "\x7F"
         "ab"
         "c",
         "*c", false},
        {"lone continuation",
         "\x80"
         "ab",
         "*", false},
        {"four-byte alone", "\xF0\x9F\x98\x80", "**", false},
        {"four-byte swallows two more",
         "\xF0\x9F\x98\x80"
         "ab"
         "c",
         "**c", false},
        {"overlong is not mapped", "\xE0\x81\x81", "*", false},
    };
    for (const auto& c : cases) {
        std::string out = "junk";
        EXPECT_EQ(FromUtf8(c.utf8, out), c.ok) << c.name;
        EXPECT_EQ(out, c.cp932) << c.name;
    }
}

std::string Code(unsigned code) {
    if (code <= 0xFF) return std::string(1, static_cast<char>(code));
    // Lead byte first. The braces make a string of these two characters; the same arguments in
    // parentheses would mean a count and a fill character.
    return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

// Every code of the character set converts and comes back as itself; indices count the codes
// in ascending order without gaps. Of the codes without an index, the user-defined ones come
// back as themselves and every other one that reads comes back as the indexed code of its
// character.
TEST(Cp932, EveryCodeRoundTripsAndIndicesAreDense) {
    int expected = 0, userDefined = 0, readOnly = 0;
    // The counter is wider than 16 bits, as a uint16_t would wrap after 0xFFFF and the loop would
    // not end.
    for (unsigned code = 0; code <= 0xFFFF; ++code) {
        const int index = CodeIndex(static_cast<uint16_t>(code));
        std::string utf8, back;
        const bool single = code <= 0xFF;
        // Besides the answer, this fills utf8, but only for two-byte codes. Leads below 0x7F or in
        // 0xA1-0xDF are ruled out first because they are characters of their own: 0xB141 would
        // convert happily as a half-width katakana and an "A". A printable single byte without an
        // index arrives below with utf8 empty and fails the size check.
        const bool convertible =
            (single && code >= 0x20 && code != 0x7F && (code < 0x80 || (code >= 0xA1 && code <= 0xDF))) ||
            (!single && (code >> 8) >= 0x7F && !((code >> 8) >= 0xA1 && (code >> 8) <= 0xDF) &&
             ToUtf8(Code(code), utf8));
        if (index < 0) {
            if (!convertible) continue;
            ASSERT_TRUE(FromUtf8(utf8, back)) << std::hex << code;
            if ((code >> 8) >= 0xF0 && (code >> 8) <= 0xF9) {
                ASSERT_EQ(back, Code(code)) << std::hex << code;
                ++userDefined;
            } else {
                // Must come before the next check, which reads both bytes. For example 0xED40
                // reads as U+7E8A and comes back as 0xFA5C, which must have an index.
                ASSERT_EQ(back.size(), 2u) << std::hex << code;
                // Each byte goes through uint8_t because a signed char above 0x7F would extend its
                // sign into the high bits of the code.
                ASSERT_GE(CodeIndex(static_cast<uint16_t>(static_cast<uint8_t>(back[0]) << 8 |
                                                          static_cast<uint8_t>(back[1]))),
                          0)
                    << std::hex << code;
                ++readOnly;
            }
            continue;
        }
        // Codes are visited in ascending order, so comparing with a running count proves both
        // order and density. Stopping at the first mismatch avoids a failure for each later code.
        ASSERT_EQ(index, expected) << std::hex << code;
        ++expected;
        // Converted again here because utf8 is still empty for single bytes.
        ASSERT_TRUE(ToUtf8(Code(code), utf8)) << std::hex << code;
        ASSERT_TRUE(FromUtf8(utf8, back)) << std::hex << code;
        ASSERT_EQ(back, Code(code)) << std::hex << code;
    }
    EXPECT_EQ(expected, 7484);
    // Ten lead bytes, 0xF0 to 0xF9, with 188 trail bytes each.
    EXPECT_EQ(userDefined, 1880);
    // 374 is the two rows 0xED and 0xEE, 2 * 188 = 376, less two codes that do not read.
    EXPECT_EQ(readOnly, 9 + 15 + 374);  // row-13 and IBM duplicates, the NEC-selected rows
}

// Covers the BMP only, and the caller must leave out surrogates. U+3042 becomes 0xE0|3, 0x80|1,
// 0x80|2, that is E3 81 82.
std::string EncodeUtf8(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | c >> 6);
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | c >> 12);
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

// Every BMP character that maps comes back unchanged, but the JIS forms read as their cp932
// form's code; exactly the set's characters (and those forms) map.
TEST(Cp932, EveryMappedCharacterRoundTrips) {
    // These convert in one direction only: U+301C becomes 0x8160, which reads back as U+FF5E. They
    // are counted apart so that the round-trip check below can stay strict.
    const char32_t kJISForms[] = {0x301C, 0x2014, 0x2016, 0x2212, 0x00A2, 0x00A3, 0x00AC};
    int twoByte = 0, threeByte = 0, forms = 0;
    for (char32_t c = 0x80; c <= 0xFFFF; ++c) {
        // Surrogates are not characters and have no valid UTF-8 form.
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const std::string utf8 = EncodeUtf8(c);
        std::string cp, back;
        if (!FromUtf8(utf8, cp)) {
            // A refused character may leave nothing but replacement marks, however many.
            ASSERT_EQ(cp.find_first_not_of('*'), std::string::npos);
            continue;
        }
        if (std::find(std::begin(kJISForms), std::end(kJISForms), c) != std::end(kJISForms)) {
            ++forms;
            ASSERT_TRUE(ToUtf8(cp, back));
            // If one of these came back unchanged, it would be an ordinary character and belong in
            // the round-trip counts.
            EXPECT_NE(back, utf8) << std::hex << static_cast<unsigned>(c);
            continue;
        }
        (utf8.size() == 2 ? twoByte : threeByte)++;
        ASSERT_TRUE(ToUtf8(cp, back)) << std::hex << static_cast<unsigned>(c);
        ASSERT_EQ(back, utf8) << std::hex << static_cast<unsigned>(c);
    }
    // Agrees with the sweep over codes: 122 + 7267 characters here plus the 95 printable ASCII
    // ones, which this loop skips, make its 7484 indices.
    EXPECT_EQ(twoByte, 122);
    EXPECT_EQ(threeByte, 7267 + 1880);  // the private-use characters of the user-defined rows too
    // Equal to the length of the list, so each form in it converts.
    EXPECT_EQ(forms, 7);
}

TEST(Cp932, OutputMayAliasInput) {
    std::string s = "a\x95\x5C\xB1";
    // The text grows from 4 to 7 bytes, so writing straight into the shared string would overwrite
    // input not yet read.
    EXPECT_TRUE(ToUtf8(s, s));
    EXPECT_EQ(s, "a\xE8\xA1\xA8\xEF\xBD\xB1");
    EXPECT_TRUE(FromUtf8(s, s));
    EXPECT_EQ(s, "a\x95\x5C\xB1");
    std::string tail = "xy\x82\xA0";
    // The input is a view into the middle of the output's own buffer. It has to stay readable
    // until the conversion is done, and the result replaces the whole string, "xy" included.
    EXPECT_TRUE(ToUtf8(std::string_view(tail).substr(2), tail));
    EXPECT_EQ(tail, "\xE3\x81\x82");
}

}  // namespace

#include "foundation/common/sjis.h"

#include <climits>
#include <string>

#include <gtest/gtest.h>

namespace {

// 表 is 0x95 0x5C and ソ is 0x83 0x5C: their second byte is the backslash's.
#define HYOU "\x95\x5C"
#define SO "\x83\x5C"

TEST(SjisLeadByte, ExactRanges) {
    for (int b = 0; b < 256; ++b) {
        const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF);
        EXPECT_EQ(common::IsSJISLeadByte(static_cast<unsigned char>(b)), lead) << b;
    }
    EXPECT_TRUE(common::IsSJISLeadByte(static_cast<unsigned char>('\x95')));
}

struct PathCase {
    std::string path;
    std::string directoryWithBackslash;
    std::string directory;
    std::string fileName;
    std::string withoutExtension;
    std::string extensionLower;
    std::string removeBackslash;
    std::string addBackslash;
};

TEST(SjisPath, Table) {
    const PathCase cases[] = {
        // path, dir\, dir, file, no ext, ext, RemoveBackslash, AddBackslash
        {"", "", "", "", "", "", "", "\\"},
        {"name", "", "", "name", "name", "", "name", "name\\"},
        {"a\\b\\c", "a\\b\\", "a\\b", "c", "a\\b\\c", "", "a\\b\\c", "a\\b\\c\\"},
        {"C:\\", "C:\\", "C:", "", "C:\\", "", "C:", "C:\\"},
        {"a\\", "a\\", "a", "", "a\\", "", "a", "a\\"},
        {"data\\" HYOU ".bmp", "data\\", "data", HYOU ".bmp", "data\\" HYOU, "bmp", "data\\" HYOU ".bmp",
         "data\\" HYOU ".bmp\\"},
        {"data\\" SO, "data\\", "data", SO, "data\\" SO, "", "data\\" SO, "data\\" SO "\\"},
        {SO, "", "", SO, SO, "", SO, SO "\\"},
        {"a.b\\c", "a.b\\", "a.b", "c", "a.b\\c", "", "a.b\\c", "a.b\\c\\"},
        {"a\\c.d.e", "a\\", "a", "c.d.e", "a\\c.d", "e", "a\\c.d.e", "a\\c.d.e\\"},
        {"Image.PNG", "", "", "Image.PNG", "Image", "png", "Image.PNG", "Image.PNG\\"},
        {"file.", "", "", "file.", "file", "", "file.", "file.\\"},
        {".hidden", "", "", ".hidden", "", "hidden", ".hidden", ".hidden\\"},
        // A full stop as a second byte (0x82 0x2E is not a code, but still one character).
        {"x\x82.y", "", "", "x\x82.y", "x\x82.y", "", "x\x82.y", "x\x82.y\\"},
        // 0xF0 is not a lead byte, so the 0x5C after it is a separator.
        {"\xF0\\a", "\xF0\\", "\xF0", "a", "\xF0\\a", "", "\xF0\\a", "\xF0\\a\\"},
        // A cut-off lead byte at the end swallows nothing and is never a backslash.
        {"d\\\x95", "d\\", "d", "\x95", "d\\\x95", "", "d\\\x95", "d\\\x95\\"},
        {"d\\.TXT", "d\\", "d", ".TXT", "d\\", "txt", "d\\.TXT", "d\\.TXT\\"},
        {"d\\e." HYOU, "d\\", "d", "e." HYOU, "d\\e", HYOU, "d\\e." HYOU, "d\\e." HYOU "\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(common::GetDirectoryWithBackslash(c.path), c.directoryWithBackslash);
        EXPECT_EQ(common::GetDirectory(c.path), c.directory);
        EXPECT_EQ(common::GetFileName(c.path), c.fileName);
        EXPECT_EQ(common::RemoveExtension(c.path), c.withoutExtension);
        EXPECT_EQ(common::ReplaceExtension(c.path, ".new"), c.withoutExtension + ".new");
        EXPECT_EQ(common::GetExtensionLower(c.path), c.extensionLower);
        EXPECT_EQ(common::RemoveBackslash(c.path), c.removeBackslash);
        EXPECT_EQ(common::AddBackslash(c.path), c.addBackslash);
    }
}

TEST(SjisText, ToLowerLowersOnlySingleByteLetters) {
    // 0x82 0x60 is the full-width A: its trail byte 0x60 must stay, as must 0x83 0x41 (ア).
    EXPECT_EQ(common::ToLowerSJIS("AbZ@[\x82\x60\x83\x41Q"), "abz@[\x82\x60\x83\x41q");
    EXPECT_EQ(common::ToLowerSJIS("X\x83"), "x\x83");  // cut-off lead byte kept
    EXPECT_EQ(common::ToLowerSJIS("\xF0"
                                  "A"),
              "\xF0"
              "a");
}

TEST(SjisText, StringToInt) {
    struct Case {
        std::string text;
        bool ok;
        int value;
    };
    const Case cases[] = {
        {" -12abc", true, -12},
        {"42", true, 42},
        {"\t\n+7", true, 7},
        {"0x10", true, 0},
        {"-0", true, 0},
        {"2147483647", true, INT_MAX},
        {"-2147483648", true, INT_MIN},
        {"99999999999999999999", true, INT_MAX},
        {"-2147483649", true, INT_MIN},
        {"abc", false, 0},
        {"", false, 0},
        {"   ", false, 0},
        {"-", false, 0},
        {"+ 1", false, 0},
        {"\x82\x4F", false, 0},  // full-width zero is not a digit
    };
    for (const auto& c : cases) {
        int out = 12345;
        EXPECT_EQ(common::StringToInt(c.text, out), c.ok) << c.text;
        EXPECT_EQ(out, c.ok ? c.value : 12345) << c.text;
    }
}

TEST(SjisText, NumberTexts) {
    EXPECT_EQ(common::IntToString(0), "0");
    EXPECT_EQ(common::IntToString(-42), "-42");
    EXPECT_EQ(common::IntToString(INT_MIN), "-2147483648");
    EXPECT_EQ(common::FloatToString(1.5f), "1.500000");
    EXPECT_EQ(common::FloatToString(-0.0f), "-0.000000");
    EXPECT_EQ(common::FloatToString(0.1f), "0.100000");
    EXPECT_EQ(common::FloatToString(3.4028234663852886e38f), "340282346638528859811704183484516925440.000000");
}

TEST(SjisText, ReplaceStrings) {
    struct Case {
        std::string text;
        std::vector<std::pair<std::string, std::string>> pairs;
        std::string result;
    };
    const Case cases[] = {
        {"aab", {{"ab", "b"}}, "ab"},              // no rescanning within a pair
        {"aaaa", {{"aa", "b"}}, "bb"},             // no overlap
        {"abc", {{"a", "x"}, {"x", "y"}}, "ybc"},  // pairs apply in order
        {"", {{"a", "b"}}, ""},
        {"abc", {{"", "x"}, {"b", "B"}}, "aBc"},  // empty search skipped
        {"abcabc", {{"abc", ""}}, ""},
        {HYOU "\\", {{"\\", "/"}}, HYOU "/"},        // trail 0x5C never matched
        {SO "\\" HYOU, {{"\\" HYOU, "!"}}, SO "!"},  // match starts only on a character
        {"x" HYOU "y", {{HYOU, "Z"}}, "xZy"},
        {"ab\x95", {{"\x95\\", "!"}}, "ab\x95"},  // search past the end does not match
        {"a\x95", {{"b", "c"}}, "a\x95"},         // cut-off lead byte copied
    };
    for (const auto& c : cases) EXPECT_EQ(common::ReplaceStrings(c.text, c.pairs), c.result) << c.text;
}

}  // namespace

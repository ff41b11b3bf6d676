// The command-line cutter: items of each form, and lines that are ignored as a whole.
#include "shell/mainsystem/cmdline.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/paramname.h"

namespace {

using Items = std::vector<std::pair<std::string, std::string>>;

// Items stand in the order they are cut, and a text without a switch has an empty key. A row with
// ok false leaves items empty, since the test compares them for refused lines too.
struct CutCase {
    const char* name;
    std::string line;
    bool ok;
    Items items;
};

const CutCase kCases[] = {
    {"Empty", "", true, {}},
    {"Switches", "-D=Plugins /H=1a2b", true, {{"D", "Plugins"}, {"H", "1a2b"}}},
    {"QuotedValueKeepsSpaces", "-D=\"my plugins\"  -C=1", true, {{"D", "my plugins"}, {"C", "1"}}},
    {"BareWordsAndQuotedTexts", "game \"a b\" -A=x", true, {{"", "game"}, {"", "a b"}, {"A", "x"}}},
    {"TabsAreOrdinary", "-D=a\tb", true, {{"D", "a\tb"}}},
    {"EmptyValue", "-C=", true, {{"C", ""}}},
    {"LoneSwitchVoidsTheLine", "-D=Plugins -C", false, {}},
    {"LoneDash", "-D=x -", false, {}},
    {"SwitchWithoutEquals", "-Cx=1", false, {}},
    {"UnclosedQuoteVoidsTheLine", "-D=x \"open", false, {}},
    {"UnclosedQuotedValue", "-D=\"open", false, {}},
    // A lead byte takes the next byte with it: 0x81 0x22 is one character, not a closing quote,
    // and 0x81 0x20 none ending a word.
    {"LeadBytesTakeTheirTrail", "-D=\"a\x81\"b\" w\x81 x", true, {{"D", "a\x81\"b"}, {"", "w\x81 x"}}},
    {"LeadByteAtTheEnd", "w\x81", true, {{"", "w\x81"}}},
};

class CmdLine : public ::testing::TestWithParam<CutCase> {};

TEST_P(CmdLine, CutsAsTheTableSays) {
    const CutCase& c = GetParam();
    mainsystem::CCmdLineCutter cutter;
    // Expected rather than asserted, so the items are compared after a refusal as well:
    // "-D=Plugins -C" must not leave the D item that came before the fault.
    EXPECT_EQ(cutter.Cut(c.line), c.ok);
    Items got;
    for (const auto& item : cutter.GetItems()) got.emplace_back(item.key, item.value);
    EXPECT_EQ(got, c.items);
}

INSTANTIATE_TEST_SUITE_P(Table, CmdLine, ::testing::ValuesIn(kCases), testsupport::ByName());

TEST(CmdLineNumbers, ReadLikeTheScanner) {
    // A start value that no successful scan here yields, so an output left untouched can be told
    // from one written.
    uint32_t v = 7;
    EXPECT_TRUE(mainsystem::ScanHex("1a2b", v));
    EXPECT_EQ(v, 0x1A2Bu);
    // The prefix is skipped and the first z ends the number: 0x10, that is 16.
    EXPECT_TRUE(mainsystem::ScanHex("0x10zz", v));
    EXPECT_EQ(v, 0x10u);
    // A leading space is passed over and g ends the digits, leaving 255.
    EXPECT_TRUE(mainsystem::ScanHex(" FFg", v));
    EXPECT_EQ(v, 0xFFu);
    v = 7;
    EXPECT_FALSE(mainsystem::ScanHex("zz", v));
    EXPECT_FALSE(mainsystem::ScanHex("", v));
    // Neither failed scan wrote to v, which still holds the 7 set before them.
    EXPECT_EQ(v, 7u);
    EXPECT_TRUE(mainsystem::ScanUnsigned("1234x", v));
    EXPECT_EQ(v, 1234u);
    EXPECT_FALSE(mainsystem::ScanUnsigned("abc", v));
}

}  // namespace

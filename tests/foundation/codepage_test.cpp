#include "foundation/common/codepage.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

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
        {"NEC-selected IBM code reads as its character", "\xED\x40", "\xE7\xBA\x8A", true},
        {"its IBM code", "\xFA\x5C", "\xE7\xBA\x8A", true},
        {"no code", "\x85\x40", "*", false},
        {"lone lead byte at the end", "\x82\xA0\x82", "\xE3\x81\x82*", false},
        {"stops at a nul", std::string("ab\0\x82\xA0", 5), "ab", true},
        {"replacement after a nul still counts", std::string("a\0\x85\x40", 4), "a", false},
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

// Text for a box: characters stay, every byte that is no character (and every control byte) is
// shown in hex, and the next byte is read afresh.
TEST(CodePage, ShowableTextKeepsCharactersAndShowsOtherBytesInHex) {
    const std::pair<std::string, std::string> cases[] = {
        {"Game \x95\x5C\xB1", "Game \x95\x5C\xB1"},  // 表 and half-width ｱ
        {"\xED\x40\xF0\x40", "\xED\x40\xF0\x40"},    // NEC-selected and user-defined rows
        {"A\x85\x40", "A<85>@"},                     // no character at 0x8540
        {"\x81\x81", "\x81\x81"},                    // ＝
        {"\x81\x0A!", "<81><0A>!"},                  // a pair cut by a control byte
        {"x\x7F\x80\xA0\xFD\xFF", "x<7F><80><A0><FD><FF>"},
        {"end\x82", "end<82>"},
        {std::string("a\0b", 3), "a<00>b"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(common::ShowableCp932(in), out) << in;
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

// ---- Text saved as UTF-8 where cp932 was meant

// The surface forms of the IPA dictionary for MeCab (Debian's mecab-ipadic: its source lists,
// EUC-JP), as cp932: the real words a title or an EX text is written in.
constexpr const char* kDictionaryFolder = "/usr/share/mecab/dic/ipadic";

// EUC-JP to Shift-JIS by arithmetic; false for what cp932 has no code for (JIS X 0212).
bool EucJpToCp932(const std::string& euc, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < euc.size(); ++i) {
        const auto b = static_cast<uint8_t>(euc[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
        } else if (b == 0x8E && i + 1 < euc.size()) {
            out += euc[++i];
        } else if (b >= 0xA1 && b <= 0xFE && i + 1 < euc.size()) {
            const int j1 = b - 0x80, j2 = static_cast<uint8_t>(euc[++i]) - 0x80;
            if (j2 < 0x21 || j2 > 0x7E) return false;
            out += static_cast<char>(((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0));
            out += static_cast<char>(j2 + ((j1 & 1) ? (j2 >= 0x60 ? 0x20 : 0x1F) : 0x7E));
        } else {
            return false;
        }
    }
    std::string utf8;
    return common::ConvertSjisToUtf8(utf8, out);
}

std::vector<std::string> DictionaryWords() {
    std::set<std::string> words;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(kDictionaryFolder, error)) {
        if (entry.path().extension() != ".csv") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string line, cp932;
        while (std::getline(in, line))
            if (EucJpToCp932(line.substr(0, line.find(',')), cp932) && !cp932.empty()) words.insert(cp932);
    }
    return {words.begin(), words.end()};
}

int Utf8Length(uint8_t lead) {
    return lead < 0x80                    ? 1
           : lead >= 0xC2 && lead <= 0xDF ? 2
           : lead >= 0xE0 && lead <= 0xEF ? 3
           : lead >= 0xF0 && lead <= 0xF4 ? 4
                                          : 0;
}
bool IsContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// How many continuation bytes a word's last, unfinished character still needs when all before it
// is UTF-8 in form (0: the word ends whole); -1 when it is not UTF-8 in form.
int OpenTail(const std::string& w) {
    for (std::size_t i = 0; i < w.size();) {
        const int n = Utf8Length(static_cast<uint8_t>(w[i]));
        if (n == 0) return -1;
        const std::size_t have = std::min<std::size_t>(n, w.size() - i);
        for (std::size_t k = 1; k < have; ++k)
            if (!IsContinuation(static_cast<uint8_t>(w[i + k]))) return -1;
        if (have < static_cast<std::size_t>(n)) return n - static_cast<int>(have);
        i += n;
    }
    return 0;
}

// Whether a word starts with `k` continuation bytes and is UTF-8 in form after them.
bool ClosesTail(const std::string& w, int k) {
    if (w.size() < static_cast<std::size_t>(k)) return false;
    for (int i = 0; i < k; ++i)
        if (!IsContinuation(static_cast<uint8_t>(w[i]))) return false;
    return OpenTail(w.substr(k)) == 0;
}

TEST(Utf8Saved, TellsUtf8FromCp932) {
    struct SCase {
        const char* utf8;
        bool utf8Refused;  // saved as UTF-8; as cp932 none is
    };
    const SCase cases[] = {
        {"星空", true}, {"ひだまりの庭", true}, {"螢ノ光", true},   {"Melody♪", true},
        {"ﾃｽﾄ", true},  {"螢咲く", true},       {"螢花咲く", true}, {"螢夜月", true},
        {"abc", false}, {"Café", false},        {"ああ", false},  // E3 81 82 E3 81 82 reads as two cp932 kanji and a pair: nothing shows it
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(common::IsSavedAsUtf8(c.utf8), c.utf8Refused) << c.utf8;
        std::string cp932;
        if (common::ConvertUtf8ToSjis(cp932, c.utf8)) {
            EXPECT_FALSE(common::IsSavedAsUtf8(cp932)) << c.utf8;
        }
    }
    // cp932 繧ｶ is E3 82 B6, the UTF-8 of ザ: a half-width katakana right behind a rare kanji is
    // the rule's known miss.
    EXPECT_TRUE(common::IsSavedAsUtf8("\xE3\x82\xB6"));
}

// No real word is taken for UTF-8, alone or beside another. A pair can be UTF-8 only where the
// first word's bytes are UTF-8 in form up to an unfinished character and the second's first bytes
// finish it: those pairs are all tried (about 2.6 million), every other pair is no UTF-8.
TEST(Utf8Saved, NoDictionaryWordOrPairIsTakenForUtf8) {
    const std::vector<std::string> words = DictionaryWords();
    ASSERT_GT(words.size(), 300000u) << "the dictionary " << kDictionaryFolder
                                     << " (Debian package mecab-ipadic, scripts/install-deps) is missing";
    std::vector<std::string> refused;
    std::vector<std::vector<const std::string*>> heads(4), tails(4);
    for (const std::string& w : words) {
        if (common::IsSavedAsUtf8(w)) refused.push_back(w);
        const int open = OpenTail(w);
        if (open >= 0) heads[open].push_back(&w);
        for (int k = 0; k < 4; ++k)
            if (ClosesTail(w, k)) tails[k].push_back(&w);
    }
    std::size_t pairs = 0;
    for (int k = 0; k < 4; ++k)
        for (const std::string* a : heads[k])
            for (const std::string* b : tails[k]) {
                ++pairs;
                if (common::IsSavedAsUtf8(*a + *b) && refused.size() < 20) refused.push_back(*a + *b);
            }
    EXPECT_GT(pairs, 1000000u);
    std::string shown;
    for (const std::string& r : refused) {
        std::string utf8;
        common::ConvertSjisToUtf8(utf8, r);
        shown += utf8 + " ";
    }
    EXPECT_TRUE(refused.empty()) << "taken for UTF-8: " << shown;
}

}  // namespace

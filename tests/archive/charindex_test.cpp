/*
 * Checks the coding of text as indices into a shared character table, and the bit streams that
 * store such index lists and tables. Each stored element is preceded by one to four filler bits,
 * whose lengths and values come from a generator started with the element count, so a reader can
 * work them out from the count alone. The streams are compared with a separately built rendering,
 * read back, cut short at many places, and read both with and without the cache of filler runs.
 */
#include "archive/charindex.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/formatconstants.h"

namespace {

using charindex::CFillerBits;

// Number of bits a maker has written.
uint64_t BitsWritten(const fileimage::CFileImageBitMaker& m) {
    // GetBitFill gives the bits used in the last byte, with 0 meaning that it is full. After 35
    // bits there are 5 bytes and a fill of 3, so 40 - 5 = 35.
    return m.GetSize() * 8 - (m.GetBitFill() ? 8 - m.GetBitFill() : 0);
}

// The stream as a string of '0'/'1', written bit by bit from the stated layout: an independent
// rendering that the writer and the reader must both agree with.
std::string ExpectedListBits(const std::vector<int32_t>& list) {
    std::string bits;
    // Writes the highest of the n bits first.
    auto put = [&](uint32_t v, int n) {
        for (int i = n - 1; i >= 0; --i) bits += ((v >> i) & 1) ? '1' : '0';
    };
    auto putByte = [&](uint8_t b) { put(b, 8); };
    const auto n = static_cast<uint32_t>(list.size());
    // The count goes out low byte first, though the bits within a byte run high to low: 300 is
    // written as 2C 01 00 00.
    for (int i = 0; i < 4; ++i) putByte(static_cast<uint8_t>(n >> (8 * i)));
    // The filler comes from the same class the library uses, so this rendering checks where the
    // filler stands, not how it is generated.
    CFillerBits filler(static_cast<int32_t>(n));
    for (int32_t c : list) {
        int32_t count = 0;
        uint32_t value = 0;
        filler.Next(count, value);
        put(value, count);
        putByte(static_cast<uint8_t>(c));
        putByte(static_cast<uint8_t>(c >> 8));
    }
    return bits;
}

std::string BitsOf(const fileimage::CFileImageBitMaker& m) {
    std::string bits;
    for (uint8_t b : m.GetData())
        for (int i = 7; i >= 0; --i) bits += ((b >> i) & 1) ? '1' : '0';
    // Drops the unused bits of the last byte, which are padding and not part of the stream.
    bits.resize(BitsWritten(m));
    return bits;
}

TEST(CharIndex, EncodeIsStableAndDecodeUndoesIt) {
    std::vector<char> table;
    // The coding works on bytes, so the second byte of the last character, 0x5C, is the same as
    // the backslash after "bg".
    const std::string text = "bg\\title\x95\x5C";  // ends with a two-byte character (表)
    const auto first = charindex::Encode(table, text, true);
    const size_t size = table.size();
    EXPECT_EQ(charindex::Encode(table, text, true), first);
    EXPECT_EQ(table.size(), size) << "known characters are not added again";
    EXPECT_EQ(first.size(), text.size()) << "one index per byte";
    EXPECT_EQ(charindex::Decode(table, first), text);
    // Different bytes never share a code; the table holds them scrambled.
    EXPECT_NE(first[0], first[1]);
    // The index leads to the stored byte, which is the character combined by XOR with a constant.
    EXPECT_EQ(static_cast<uint8_t>(table[static_cast<size_t>(first[0])]), 'b' ^ formatconst::kCharIndexScramble);
}

TEST(CharIndex, LookupEncodingDropsUnknownCharactersAndDecodeSkipsForeignCodes) {
    std::vector<char> table;
    charindex::Encode(table, "abc", true);
    // With false as the last argument the table must not grow, so x and y vanish from the list
    // instead of getting new entries.
    const auto list = charindex::Encode(table, "axbyc", false);
    EXPECT_EQ(table.size(), 3u);
    EXPECT_EQ(charindex::Decode(table, list), "abc");
    // The table has three entries, so only the codes 0 and 2 are valid here; -1, 3 and 65535 are
    // passed over.
    EXPECT_EQ(charindex::Decode(table, {0, -1, 3, 2, 65535}), "ac");
    EXPECT_EQ(charindex::Decode({}, {0, 1}), "");
}

TEST(CharIndex, ListStreamHasTheStatedLayout) {
    for (size_t n : {0u, 1u, 7u, 300u}) {  // 300 elements take 600 words: the generator refreshes
        std::vector<int32_t> list;
        // The factor spreads the values over both bytes. From i = 9 the product exceeds 16 bits:
        // 71271 is cut to 5735.
        for (size_t i = 0; i < n; ++i) list.push_back(static_cast<int32_t>((i * 7919) & 0xFFFF));
        fileimage::CFileImageBitMaker m;
        m.WriteBits(1, 3);  // start misaligned
        charindex::WriteCharIndexList(m, list);
        const uint64_t bits = BitsWritten(m) - 3;
        if (n == 0) {
            EXPECT_EQ(bits, 32u);
        }
        // An element is 16 bits plus 1 to 4 filler bits, after a 32-bit count. For 300 elements
        // that allows 5132 to 6032 bits.
        EXPECT_GE(bits, 32 + 17 * n);
        EXPECT_LE(bits, 32 + 20 * n);
        EXPECT_EQ(BitsOf(m).substr(3), ExpectedListBits(list)) << n << " elements";

        fileimage::CFileImageBitAnalyser r(m.GetData());
        ASSERT_TRUE(r.SkipBits(3));
        // The old element must be gone after the read; the list is replaced, not extended.
        std::vector<int32_t> back{42};
        ASSERT_TRUE(charindex::ReadCharIndexList(r, back));
        EXPECT_EQ(back, list);
        // The same through the run cache, twice (the second time from the cache).
        charindex::CFillerRunCache cache;
        for (int pass = 0; pass < 2; ++pass) {
            fileimage::CFileImageBitAnalyser rc(m.GetData());
            ASSERT_TRUE(rc.SkipBits(3));
            ASSERT_TRUE(charindex::ReadCharIndexList(rc, back, &cache));
            EXPECT_EQ(back, list);
        }
    }
}

TEST(CharIndex, FillerRunsUseEveryLengthFromOneToFour) {
    CFillerBits filler(1000);
    int seen[5] = {};
    for (int i = 0; i < 1000; ++i) {
        int32_t bits = 0;
        uint32_t value = 0;
        filler.Next(bits, value);
        ASSERT_GE(bits, 1);
        ASSERT_LE(bits, 4);
        ++seen[bits];
    }
    // An even spread would give 250 of each length; 150 leaves room for chance but catches a
    // length that is rare or absent.
    for (int b = 1; b <= 4; ++b) EXPECT_GT(seen[b], 150) << b;
}

TEST(CharIndex, TableRoundTripsAndAShortStreamKeepsWhatWasRead) {
    std::vector<char> table;
    charindex::Encode(table, "The quick brown fox \x82\xA0\x82\xA2", true);
    fileimage::CFileImageBitMaker m;
    charindex::WriteCharTable(m, table);
    {
        fileimage::CFileImageBitAnalyser r(m.GetData());
        std::vector<char> back;
        ASSERT_TRUE(charindex::ReadCharTable(r, back));
        EXPECT_EQ(back, table);
    }
    // Every cut fails, and what was read is a prefix of the table.
    for (size_t cut = 0; cut + 1 < m.GetSize(); ++cut) {
        fileimage::CFileImageBitAnalyser r(m.GetData().data(), cut);
        // Not empty at the start, so that old contents left in place by a failing read can show up
        // in the prefix check.
        std::vector<char> back{'z'};
        ASSERT_FALSE(charindex::ReadCharTable(r, back)) << cut;
        ASSERT_LE(back.size(), table.size());
        EXPECT_TRUE(std::equal(back.begin(), back.end(), table.begin())) << cut;
    }
}

TEST(CharIndex, ShortOrLyingStreamsFailWithoutOverreading) {
    std::vector<int32_t> list{1, 2, 3, 4, 5};
    fileimage::CFileImageBitMaker m;
    charindex::WriteCharIndexList(m, list);
    for (size_t cut = 0; cut + 1 < m.GetSize(); ++cut) {
        // A copy of exactly the cut size, so that reading too far leaves the buffer, where the
        // address sanitizer sees it, instead of landing on the rest of the stream.
        std::vector<uint8_t> head(m.GetData().begin(), m.GetData().begin() + static_cast<long>(cut));
        fileimage::CFileImageBitAnalyser r(head);
        std::vector<int32_t> back;
        EXPECT_FALSE(charindex::ReadCharIndexList(r, back)) << cut;
    }
    // A count far beyond the data is read element by element until the data ends.
    fileimage::CFileImageBitMaker lie;
    // Reserving room for this count up front would ask for about 8 GiB of int32_t, so the reader
    // must not trust it.
    lie.WriteInt32(0x7FFFFFFF);
    lie.WriteInt32(0);
    fileimage::CFileImageBitAnalyser r(lie.GetData());
    std::vector<int32_t> back;
    EXPECT_FALSE(charindex::ReadCharIndexList(r, back));
    // The 32 bits after the count hold one whole element of 17 to 20 bits, but not a second one.
    EXPECT_LE(back.size(), 2u);
    // A negative count is an empty list.
    fileimage::CFileImageBitMaker neg;
    neg.WriteInt32(-5);
    fileimage::CFileImageBitAnalyser rn(neg.GetData());
    EXPECT_TRUE(charindex::ReadCharIndexList(rn, back));
    EXPECT_TRUE(back.empty());
}

// The one-pass read of a cached length gives what the element-by-element read gives: the same
// elements at every bit offset, and on a short stream the same failure with the same prefix.
TEST(CharIndex, CachedReadsMatchTheElementwiseReads) {
    // One cache serves all counts, so runs of different lengths must not be mixed up.
    charindex::CFillerRunCache cache;
    for (int32_t count : {1, 2, 7, 64, 300}) {
        std::vector<int32_t> list;
        std::vector<char> table;
        for (int32_t i = 0; i < count; ++i) {
            list.push_back((i * 7919) & 0xFFFF);
            table.push_back(static_cast<char>(i * 31));
        }
        // Shifts the stream by 0 to 7 bits, which covers each position within a byte.
        for (int32_t lead = 0; lead < 8; ++lead) {
            fileimage::CFileImageBitMaker m;
            if (lead) m.WriteBits(0x55, lead);
            charindex::WriteCharIndexList(m, list);
            charindex::WriteCharTable(m, table);
            m.WriteBits(1, 1);
            // Short streams are cut at every byte, the one with 300 elements only at every 37th,
            // to keep the test quick.
            const size_t step = count > 64 ? 37 : 1;
            // The last step is shortened so that the whole stream is always tried too. With a size
            // of 100 and steps of 37 the cuts are 0, 37, 74 and 100; then 101 ends the loop.
            for (size_t cut = 0; cut <= m.GetSize();
                 cut = cut == m.GetSize() ? cut + 1 : std::min(cut + step, m.GetSize())) {
                const std::vector<uint8_t> head(m.GetData().begin(), m.GetData().begin() + static_cast<long>(cut));
                // Two readers over the same bytes: a goes through the cache, b reads element by
                // element.
                fileimage::CFileImageBitAnalyser a(head), b(head);
                a.SkipBits(lead);
                b.SkipBits(lead);
                std::vector<int32_t> la, lb;
                std::vector<char> ta, tb;
                const bool okA = charindex::ReadCharIndexList(a, la, &cache);
                const bool okB = charindex::ReadCharIndexList(b, lb);
                ASSERT_EQ(okA, okB) << count << " " << lead << " " << cut;
                ASSERT_EQ(la, lb) << count << " " << lead << " " << cut;
                // After a failed list neither reader stands at the start of the table, so there is
                // nothing more to compare.
                if (!okA) continue;
                EXPECT_EQ(la, list);
                const bool tA = charindex::ReadCharTable(a, ta, &cache);
                const bool tB = charindex::ReadCharTable(b, tb);
                ASSERT_EQ(tA, tB) << count << " " << lead << " " << cut;
                ASSERT_EQ(ta, tb) << count << " " << lead << " " << cut;
                // The cut may fall inside the table. Then only the equal prefixes count, not the
                // full contents.
                if (tA) {
                    EXPECT_EQ(ta, table);
                }
                // Both must also stop at the same bit, even after a failed table read, or whatever
                // is read next would differ.
                EXPECT_EQ(a.GetRemainingBits(), b.GetRemainingBits());
            }
        }
    }
}

}  // namespace

#include "archive/charindex.h"

#include <algorithm>

#include "foundation/common/formatconstants.h"

namespace charindex {

namespace {

constexpr char Scramble(char c) { return static_cast<char>(static_cast<uint8_t>(c) ^ formatconst::kCharIndexScramble); }

// Smallest number of bits one element can take: one filler bit and the element's own bits.
// Used only to cap a reservation by what the stream can still hold, never to reject a count.
size_t CapByStream(int32_t count, const fileimage::CFileImageBitAnalyser& reader, uint64_t minBits) {
    const uint64_t fit = reader.GetRemainingBits() / minBits;
    return static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(count), fit));
}

// Whether the stream still has the least bits `count` elements take (one filler bit each and
// their own bits): only then are their filler runs worked out and kept.
bool MayHold(const fileimage::CFileImageBitAnalyser& reader, int32_t count, int32_t bits) {
    return static_cast<uint64_t>(count) * static_cast<uint64_t>(1 + bits) <= reader.GetRemainingBits();
}

// Whether the stream still holds every element of a table or list whose filler runs are known,
// `bits` bits each after its run.
bool HoldsAll(const fileimage::CFileImageBitAnalyser& reader, const std::vector<uint8_t>& runs, int32_t bits,
              uint64_t& total) {
    total = static_cast<uint64_t>(bits) * runs.size();
    for (uint8_t r : runs) total += r;
    return total <= reader.GetRemainingBits();
}

// Reads those elements straight from the bytes, in one pass, once HoldsAll said they are there.
template <typename Put>
void ReadAll(fileimage::CFileImageBitAnalyser& reader, const std::vector<uint8_t>& runs, int32_t bits, uint64_t total,
             Put put) {
    const uint8_t* p = reader.GetCursor();
    uint64_t at = static_cast<uint64_t>(reader.GetBitOffset());
    // Eight bits from bit `at`; the next byte is touched only when the bits reach into it.
    auto byteAt = [p](uint64_t bit) {
        const uint8_t* b = p + bit / 8;
        const uint32_t shift = static_cast<uint32_t>(bit % 8);
        return static_cast<uint8_t>(shift ? (b[0] << shift) | (b[1] >> (8 - shift)) : b[0]);
    };
    for (uint8_t r : runs) {
        at += r;
        put(byteAt, at);
        at += static_cast<uint64_t>(bits);
    }
    reader.SkipBits(static_cast<int32_t>(total));
}

void WriteFiller(fileimage::CFileImageBitMaker& maker, CFillerBits& filler) {
    int32_t bits = 0;
    uint32_t value = 0;
    filler.Next(bits, value);
    maker.WriteBits(static_cast<uint8_t>(value & ((1u << bits) - 1u)), bits);
}

}  // namespace

CFillerBits::CFillerBits(int32_t count) { m_rand.Seed(formatconst::CharIndexFillerSeed(count)); }

void CFillerBits::Next(int32_t& bits, uint32_t& value) {
    bits = formatconst::CharIndexFillerBits(m_rand.Next());
    value = m_rand.Next();
}

const std::vector<uint8_t>& CFillerRunCache::Runs(int32_t count) {
    if (m_runs.size() <= static_cast<size_t>(count)) m_runs.resize(static_cast<size_t>(count) + 1);
    std::vector<uint8_t>& runs = m_runs[static_cast<size_t>(count)];
    if (runs.empty()) {
        CFillerBits filler(count);
        runs.resize(static_cast<size_t>(count));
        for (uint8_t& r : runs) {
            int32_t bits = 0;
            uint32_t value = 0;
            filler.Next(bits, value);
            r = static_cast<uint8_t>(bits);
        }
    }
    return runs;
}

std::vector<int32_t> Encode(std::vector<char>& table, const std::string& text, bool allowAdd) {
    std::vector<int32_t> out;
    out.reserve(text.size());
    for (char c : text) {
        const char s = Scramble(c);
        auto it = std::find(table.begin(), table.end(), s);
        if (it != table.end()) {
            out.push_back(static_cast<int32_t>(it - table.begin()));
        } else if (allowAdd) {
            table.push_back(s);
            out.push_back(static_cast<int32_t>(table.size() - 1));
        }
    }
    return out;
}

std::string Decode(const std::vector<char>& table, const std::vector<int32_t>& indices) {
    std::string out;
    out.reserve(indices.size());
    for (int32_t c : indices)
        if (c >= 0 && static_cast<size_t>(c) < table.size()) out.push_back(Scramble(table[static_cast<size_t>(c)]));
    return out;
}

bool ReadCharTable(fileimage::CFileImageBitAnalyser& reader, std::vector<char>& table, CFillerRunCache* cache) {
    table.clear();
    int32_t count = 0;
    if (!reader.ReadInt32(count)) return false;
    if (count < 1) return true;
    // A table's filler runs are those of a list of the same length.
    if (cache && count <= CFillerRunCache::kMaxCachedCount && MayHold(reader, count, 8)) {
        const std::vector<uint8_t>& runs = cache->Runs(count);
        uint64_t total = 0;
        if (HoldsAll(reader, runs, 8, total)) {
            table.resize(static_cast<size_t>(count));
            size_t i = 0;
            ReadAll(reader, runs, 8, total,
                    [&](auto byteAt, uint64_t at) { table[i++] = static_cast<char>(byteAt(at)); });
            return true;
        }
    }
    table.reserve(CapByStream(count, reader, 1 + 8));
    CFillerBits filler(count);
    for (int32_t i = 0; i < count; ++i) {
        int32_t bits = 0;
        uint32_t value = 0;
        filler.Next(bits, value);
        char c = 0;
        if (!reader.SkipBits(bits) || !reader.ReadByte(c)) return false;
        table.push_back(c);
    }
    return true;
}

bool ReadCharIndexList(fileimage::CFileImageBitAnalyser& reader, std::vector<int32_t>& list, CFillerRunCache* cache) {
    list.clear();
    int32_t count = 0;
    if (!reader.ReadInt32(count)) return false;
    if (count < 1) return true;
    list.reserve(CapByStream(count, reader, 1 + 16));
    auto readCode = [&](int32_t bits) {
        uint8_t code[2];
        if (!reader.SkipBits(bits) || !reader.ReadBytes(code, 2)) return false;
        list.push_back(static_cast<int32_t>(code[0] | (code[1] << 8)));
        return true;
    };
    if (cache && count <= CFillerRunCache::kMaxCachedCount && MayHold(reader, count, 16)) {
        const std::vector<uint8_t>& runs = cache->Runs(count);
        uint64_t total = 0;
        if (HoldsAll(reader, runs, 16, total)) {
            list.resize(static_cast<size_t>(count));
            size_t i = 0;
            ReadAll(reader, runs, 16, total, [&](auto byteAt, uint64_t at) {
                list[i++] = static_cast<int32_t>(byteAt(at) | (byteAt(at + 8) << 8));
            });
            return true;
        }
        for (uint8_t bits : runs)
            if (!readCode(bits)) return false;
        return true;
    }
    CFillerBits filler(count);
    for (int32_t i = 0; i < count; ++i) {
        int32_t bits = 0;
        uint32_t value = 0;
        filler.Next(bits, value);
        if (!readCode(bits)) return false;
    }
    return true;
}

void WriteCharTable(fileimage::CFileImageBitMaker& maker, const std::vector<char>& table) {
    const auto count = static_cast<int32_t>(table.size());
    maker.WriteInt32(count);
    CFillerBits filler(count);
    for (char c : table) {
        WriteFiller(maker, filler);
        maker.WriteByte(static_cast<uint8_t>(c));
    }
}

void WriteCharIndexList(fileimage::CFileImageBitMaker& maker, const std::vector<int32_t>& list) {
    const auto count = static_cast<int32_t>(list.size());
    maker.WriteInt32(count);
    CFillerBits filler(count);
    for (int32_t code : list) {
        WriteFiller(maker, filler);
        maker.WriteInt16(static_cast<int16_t>(static_cast<uint16_t>(code & 0xFFFF)));
    }
}

}  // namespace charindex

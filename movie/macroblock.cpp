/*
 * Turns the bits of one macroblock into its kind, vectors, skip run and six blocks of samples.
 * Most codes are read by using the next bits as an index into a table built at compile time, then
 * skipping the length stored there. The block functions follow the coefficient codes, scale each
 * level by the quantiser and the matrix, and finish with the inverse DCT or a flat fill.
 * CMacroBlockDecoder carries scale, DC predictors and vectors from one macroblock to the next, so
 * macroblocks must be decoded in stream order after Reset, with header and kernels already set.
 */
#include "movie/macroblock.h"

#include <array>
#include <cstring>

namespace ovek {

const uint8_t kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
                             41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
                             30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Indexed by natural position, like the coefficients, and not by place in the sequence. Entry 9
// (row 1, column 1) is 32 x 1.387 x 1.387 = 61.6, rounded to 62.
const int32_t kPrescale[64] = {
    32, 44, 42, 38, 32, 25, 17, 9,  44, 62, 58, 52, 44, 35, 24, 12, 42, 58, 55, 49, 42, 33,
    23, 12, 38, 52, 49, 44, 38, 30, 20, 10, 32, 44, 42, 38, 32, 25, 17, 9,  25, 35, 33, 30,
    25, 20, 14, 7,  17, 24, 23, 20, 17, 14, 9,  5,  9,  12, 12, 10, 9,  7,  5,  2,
};

int32_t Limit(int32_t v) {
    // Out-of-range values return at once and skip the odd step below: 3000 gives 2047.
    if (v > 2047) return 2047;
    if (v < -2048) return -2048;
    // 6 becomes 7, -6 becomes -7 and 0 becomes -1. The result is never 0, so every coefficient
    // that was coded stays non-zero after dequantisation.
    if ((v & 1) == 0) return v > 0 ? v + 1 : v - 1;
    return v;
}

namespace codes {

namespace {

// A decoded code: its value and its length in bits.
struct SCode {
    // Signed, so that negative markers (end of block, escape) can sit in the same tables as real
    // values.
    int16_t value;
    uint8_t length;
};

// A code written as text. Its length is the count of 0 and 1 characters, so leading zeros matter.
struct SCodeDef {
    const char* bits;  // spaces allowed
    int16_t value;
};

// A table over the next `Bits` bits: every index whose leading bits are a code holds that code.
template <int Bits, size_t N>
constexpr std::array<SCode, (1u << Bits)> BuildTable(const SCodeDef (&defs)[N]) {
    // The codes must not be prefixes of each other nor longer than Bits. The sets below also cover
    // every bit pattern, so no index keeps length 0 and each lookup moves the reader forward.
    std::array<SCode, (1u << Bits)> t{};
    for (const SCodeDef& d : defs) {
        uint32_t code = 0, length = 0;
        for (const char* p = d.bits; *p; ++p)
            if (*p == '0' || *p == '1') {
                code = code << 1 | static_cast<uint32_t>(*p - '0');
                ++length;
            }
        const uint32_t spare = Bits - length;
        // A code shorter than Bits owns one index for every setting of the bits after it. With
        // Bits = 6, the code 110 has 3 spare bits and fills indices 48 to 55.
        for (uint32_t i = 0; i < (1u << spare); ++i) t[(code << spare) | i] = {d.value, static_cast<uint8_t>(length)};
    }
    return t;
}

// The values are sums of kind bits: 10 is forward and pattern, 26 is the same with a new scale, 17
// is intra with a new scale.
constexpr SCodeDef kPKindDefs[] = {{"0", 10},      {"10", 2},      {"110", 8},      {"1110 0", 1},
                                   {"1110 1", 26}, {"1111 0", 18}, {"1111 10", 17}, {"1111 11", 24}};
constexpr auto kPKind = BuildTable<6>(kPKindDefs);

// Each kind here has the intra, forward or backward bit, so a B macroblock that is not intra names
// at least one reference.
constexpr SCodeDef kBKindDefs[] = {{"00", 14},       {"01", 12},      {"100", 6},       {"101", 4},
                                   {"1100", 10},     {"1101", 8},     {"1110 0", 1},    {"1110 1", 30},
                                   {"1111 00", 28},  {"1111 01", 22}, {"1111 100", 20}, {"1111 101", 26},
                                   {"1111 110", 24}, {"1111 111", 17}};
constexpr auto kBKind = BuildTable<7>(kBKindDefs);

// Negative, so it cannot be taken for one of the runs 0 to 34.
constexpr int16_t kEscape = -1;
constexpr SCodeDef kSkipDefs[] = {{"0", 0},
                                  {"100", 1},
                                  {"101", 2},
                                  {"1100", 3},
                                  {"1101", 4},
                                  {"1110 0", 5},
                                  {"1110 1", 6},
                                  {"1111 000", 7},
                                  {"1111 001", 8},
                                  {"1111 0100", 9},
                                  {"1111 0101", 10},
                                  {"1111 0110", 11},
                                  {"1111 0111", 12},
                                  {"1111 1000", 13},
                                  {"1111 1001", 14},
                                  {"1111 1010 00", 15},
                                  {"1111 1010 01", 16},
                                  {"1111 1010 10", 17},
                                  {"1111 1010 11", 18},
                                  {"1111 1011 00", 19},
                                  {"1111 1011 01", 20},
                                  {"1111 1011 10", 21},
                                  {"1111 1011 11", 22},
                                  {"1111 1100 00", 23},
                                  {"1111 1100 01", 24},
                                  {"1111 1100 10", 25},
                                  {"1111 1100 11", 26},
                                  {"1111 1101 00", 27},
                                  {"1111 1101 01", 28},
                                  {"1111 1101 10", 29},
                                  {"1111 1101 11", 30},
                                  {"1111 1110 00", 31},
                                  {"1111 1110 01", 32},
                                  {"1111 1110 10", 33},
                                  {"1111 1110 11", 34},
                                  {"1111 1111", kEscape}};
constexpr auto kSkip = BuildTable<10>(kSkipDefs);

// Codes of one length are consecutive binary numbers from the first.
constexpr std::array<SCode, 512> BuildPatternTable() {
    // Within a group the values stand in code order: 01101 is one past the 5-bit group's first
    // code, so it gives the second value, 2.
    struct Group {
        uint32_t first, length;
        const int16_t* values;
        uint32_t count;
    };
    constexpr int16_t l3[] = {60};
    constexpr int16_t l4[] = {4, 8, 16, 32};
    constexpr int16_t l5[] = {1, 2, 12, 20, 28, 40, 44, 48, 52, 56, 61, 62};
    constexpr int16_t l6[] = {3, 24, 36, 63};
    constexpr int16_t l7[] = {5, 6, 9, 10, 17, 18, 33, 34};
    constexpr int16_t l8[] = {7,  11, 13, 14, 15, 19, 21, 22, 23, 25, 26, 29, 30, 35,
                              37, 38, 41, 42, 43, 45, 46, 49, 50, 51, 53, 54, 57, 58};
    constexpr int16_t l9[] = {27, 31, 39, 47, 55, 59};
    // Pattern 63 has two codes, 110011 and this 11111111, which fills indices 510 and 511 after
    // the last 9-bit code. Pattern 0 has no code, so a macroblock with a pattern has at least one
    // coded block.
    constexpr int16_t all[] = {63};
    const Group groups[] = {{0b000, 3, l3, 1},       {0b0010, 4, l4, 4},     {0b01100, 5, l5, 12},
                            {0b110000, 6, l6, 4},    {0b1101000, 7, l7, 8},  {0b11100000, 8, l8, 28},
                            {0b111111000, 9, l9, 6}, {0b11111111, 8, all, 1}};
    std::array<SCode, 512> t{};
    for (const Group& g : groups)
        for (uint32_t i = 0; i < g.count; ++i) {
            const uint32_t spare = 9 - g.length;
            for (uint32_t j = 0; j < (1u << spare); ++j)
                t[((g.first + i) << spare) | j] = {g.values[i], static_cast<uint8_t>(g.length)};
        }
    return t;
}
constexpr auto kPattern = BuildPatternTable();

// Magnitudes only; ReadMotionVector reads the sign and the extra low bits that follow.
constexpr SCodeDef kMotionDefs[] = {{"0", 0},
                                    {"10", 1},
                                    {"110", 2},
                                    {"1110", 3},
                                    {"1111 00", 4},
                                    {"1111 010", 5},
                                    {"1111 011", 6},
                                    {"1111 100", 7},
                                    {"1111 1010", 8},
                                    {"1111 1011", 9},
                                    {"1111 1100", 10},
                                    {"1111 1101 0", 11},
                                    {"1111 1101 1", 12},
                                    {"1111 1110 0", 13},
                                    {"1111 1110 1", 14},
                                    {"1111 1111 0", 15},
                                    {"1111 1111 1", 16}};
constexpr auto kMotion = BuildTable<9>(kMotionDefs);

constexpr SCodeDef kLumaDCDefs[] = {{"100", 0},  {"00", 1},     {"01", 2},      {"101", 3},    {"110", 4},
                                    {"1110", 5}, {"1111 0", 6}, {"1111 10", 7}, {"1111 11", 8}};
constexpr auto kLumaDC = BuildTable<6>(kLumaDCDefs);
constexpr SCodeDef kChromaDCDefs[] = {{"00", 0},     {"01", 1},      {"10", 2},       {"110", 3},     {"1110", 4},
                                      {"1111 0", 5}, {"1111 10", 6}, {"1111 110", 7}, {"1111 111", 8}};
constexpr auto kChromaDC = BuildTable<7>(kChromaDCDefs);

// The coefficient codes: a canonical code over the entries below in code order, lengths
// alongside. Values: run << 8 | level; end of block and escape are marked.
constexpr int16_t kEnd = -1, kEsc = -2;
// Table runs end at 31 and levels at 40, so a packed pair is positive and distinct from the two
// markers. RL(3, 1) is 769.
constexpr int16_t RL(int run, int level) { return static_cast<int16_t>(run << 8 | level); }

struct SCoefficientDef {
    uint8_t length;
    int16_t value;
};

constexpr std::array<SCoefficientDef, 113> BuildCoefficientDefs() {
    std::array<SCoefficientDef, 113> d{};
    size_t n = 0;
    // The order of the calls defines the codes, because BuildCoefficientTables numbers the entries
    // as they stand. Lengths must not decrease, and the entries must number exactly 113.
    auto add = [&](uint8_t length, int16_t value) { d[n++] = {length, value}; };
    add(2, kEnd);
    add(2, RL(0, 1));
    add(3, RL(1, 1));
    add(4, RL(0, 2));
    add(4, RL(2, 1));
    for (int16_t v : {RL(0, 3), RL(3, 1), RL(4, 1)}) add(5, v);
    for (int16_t v : {kEsc, RL(1, 2), RL(5, 1), RL(6, 1), RL(7, 1)}) add(6, v);
    for (int16_t v : {RL(0, 4), RL(2, 2), RL(8, 1), RL(9, 1)}) add(7, v);
    for (int16_t v : {RL(0, 5), RL(0, 6), RL(1, 3), RL(3, 2), RL(10, 1), RL(11, 1), RL(12, 1), RL(13, 1)}) add(8, v);
    for (int16_t v : {RL(0, 7), RL(1, 4), RL(2, 3), RL(4, 2), RL(5, 2), RL(14, 1), RL(15, 1), RL(16, 1)}) add(10, v);
    for (int16_t v : {RL(0, 8), RL(0, 9), RL(0, 10), RL(0, 11), RL(1, 5), RL(2, 4), RL(3, 3), RL(4, 3), RL(6, 2),
                      RL(7, 2), RL(8, 2), RL(17, 1), RL(18, 1), RL(19, 1), RL(20, 1), RL(21, 1)})
        add(12, v);
    for (int16_t v : {RL(0, 12), RL(0, 13), RL(0, 14), RL(0, 15), RL(1, 6), RL(1, 7), RL(2, 5), RL(3, 4), RL(5, 3),
                      RL(9, 2), RL(10, 2), RL(22, 1), RL(23, 1), RL(24, 1), RL(25, 1), RL(26, 1)})
        add(13, v);
    for (int level = 16; level <= 31; ++level) add(14, RL(0, level));
    for (int level = 32; level <= 40; ++level) add(15, RL(0, level));
    for (int level = 8; level <= 18; ++level) add(15, RL(1, level));
    add(15, RL(6, 3));
    for (int run = 11; run <= 16; ++run) add(15, RL(run, 2));
    for (int run = 27; run <= 31; ++run) add(15, RL(run, 1));
    return d;
}

// Short codes (up to 8 bits) by the next 8 bits; codes beginning with six ones by the 9 bits
// after those.
struct SCoefficientTables {
    std::array<SCode, 256> shortCodes{};
    std::array<SCode, 512> longCodes{};
};

constexpr SCoefficientTables BuildCoefficientTables() {
    SCoefficientTables t;
    const auto defs = BuildCoefficientDefs();
    uint32_t code = 0, length = defs[0].length;
    // Each code is the one before plus 1, shifted left when the length grows. After the last 4-bit
    // code, 1011, comes 1100, which becomes 11000 as the first 5-bit code.
    for (size_t i = 0; i < defs.size(); ++i) {
        if (i > 0) {
            code += 1;
            code <<= defs[i].length - length;
            length = defs[i].length;
        }
        // The last 8-bit code is 11111011, so every longer code starts with six ones. The longest
        // has 15 bits, which leaves at most 9 to look up after them.
        if (length <= 8) {
            const uint32_t spare = 8 - length;
            for (uint32_t j = 0; j < (1u << spare); ++j)
                t.shortCodes[(code << spare) | j] = {defs[i].value, static_cast<uint8_t>(length)};
        } else {
            // code = 111111 followed by length - 6 bits.
            const uint32_t rest = code & ((1u << (length - 6)) - 1), spare = 15 - length;
            for (uint32_t j = 0; j < (1u << spare); ++j)
                t.longCodes[(rest << spare) | j] = {defs[i].value, static_cast<uint8_t>(length)};
        }
    }
    return t;
}
constexpr SCoefficientTables kCoefficients = BuildCoefficientTables();

// Reads the escape's run and level.
SCoefficient ReadEscape(CBitReader& bits) {
    const int32_t run = static_cast<int32_t>(bits.Read(6));
    // One byte holds the levels -127 to 127 except 0. The byte values 0 and 128 announce a second
    // byte instead: 0 then 200 gives 200, and 128 then 100 gives 100 - 256 = -156.
    const int32_t l = static_cast<int32_t>(bits.Read(8));
    int32_t level;
    if (l == 0)
        level = static_cast<int32_t>(bits.Read(8));
    else if (l == 128)
        level = static_cast<int32_t>(bits.Read(8)) - 256;
    else
        level = l < 128 ? l : l - 256;
    return {false, run, level};
}

// The peeked word must start at the code's first bit, since the sign is located by counting down
// from its top.
inline SCoefficient FromCode(CBitReader& bits, uint32_t peek, SCode c) {
    if (c.value == kEnd) {
        bits.Skip(c.length);
        return {true, 0, 0};
    }
    if (c.value == kEsc) {
        bits.Skip(c.length);
        return ReadEscape(bits);
    }
    // The sign is the bit right after the code: bit 26 of the word for a 5-bit code. The end and
    // escape codes have none, so they are handled before this.
    const bool negative = (peek >> (31 - c.length)) & 1;
    bits.Skip(c.length + 1u);
    const int32_t level = c.value & 0xFF;
    return {false, c.value >> 8, negative ? -level : level};
}

}  // namespace

int32_t ReadIKind(CBitReader& bits) { return bits.Read(1) ? kKindIntra | kKindScale : kKindIntra; }

// The shift must fit the table's width: 32 - 6 = 26 leaves the six bits that index kPKind. The
// other readers follow the same rule.
int32_t ReadPKind(CBitReader& bits) {
    const SCode c = kPKind[bits.Peek32() >> 26];
    bits.Skip(c.length);
    return c.value;
}

int32_t ReadBKind(CBitReader& bits) {
    const SCode c = kBKind[bits.Peek32() >> 25];
    bits.Skip(c.length);
    return c.value;
}

// Two escapes and then 1100 give 35 + 35 + 3 = 73.
int32_t ReadSkipRun(CBitReader& bits) {
    int32_t run = 0;
    for (;;) {
        const SCode c = kSkip[bits.Peek32() >> 22];
        bits.Skip(c.length);
        if (c.value != kEscape) return run + c.value;
        run += 35;
        // Bounds the loop on data that is nothing but escapes. The result can exceed the picture,
        // so callers cut it to the macroblocks that are left.
        if (run > kMaxSkipRun) return run;
    }
}

int32_t ReadBlockPattern(CBitReader& bits) {
    const SCode c = kPattern[bits.Peek32() >> 23];
    bits.Skip(c.length);
    return c.value;
}

int32_t ReadMotionMagnitude(CBitReader& bits) {
    const SCode c = kMotion[bits.Peek32() >> 23];
    bits.Skip(c.length);
    return c.value;
}

int32_t ReadLumaDCSize(CBitReader& bits) {
    const SCode c = kLumaDC[bits.Peek32() >> 26];
    bits.Skip(c.length);
    return c.value;
}

int32_t ReadChromaDCSize(CBitReader& bits) {
    const SCode c = kChromaDC[bits.Peek32() >> 25];
    bits.Skip(c.length);
    return c.value;
}

SCoefficient ReadCoefficient(CBitReader& bits) {
    const uint32_t peek = bits.Peek32();
    // Six leading ones select the long table, indexed by the nine bits after them; any other start
    // is a code of at most 8 bits.
    const SCode c =
        (peek >> 26) != 0x3F ? kCoefficients.shortCodes[peek >> 24] : kCoefficients.longCodes[(peek >> 17) & 0x1FF];
    return FromCode(bits, peek, c);
}

SCoefficient ReadFirstInterCoefficient(CBitReader& bits) {
    const uint32_t peek = bits.Peek32();
    // In the general table 00 ends the block and 01 is the pair (0, 1). A first coefficient cannot
    // be an end, so here 00 means level 1 and 01 means level -1. The result never has its end flag
    // set, and DecodeInterBlock relies on that.
    if ((peek >> 31) == 0) {
        bits.Skip(2);
        return {false, 0, (peek >> 30) & 1 ? -1 : 1};
    }
    return ReadCoefficient(bits);
}

}  // namespace codes

void ReadMotionVector(CBitReader& bits, int32_t& v, int32_t rangeShift) {
    const int32_t c = codes::ReadMotionMagnitude(bits);
    // A zero magnitude has no sign or extra bits after it; reading them would put the reader out
    // of step.
    if (c == 0) return;
    const bool negative = bits.Read(1) != 0;
    const int32_t e = rangeShift > 0 ? static_cast<int32_t>(bits.Read(static_cast<uint32_t>(rangeShift))) : 0;
    // With range shift 1, magnitude 3 and extra bit 1, delta is (2 << 1) + 1 + 1 = 6.
    int32_t delta = ((c - 1) << rangeShift) + e + 1;
    if (negative) delta = -delta;
    v += delta;
    // With range shift 1 the range is -32 to 31, so 30 + 6 = 36 wraps to -28. The largest delta is
    // 16 << rangeShift, half the range's width, so one correction is enough if v was in range
    // before.
    if (v < -(16 << rangeShift))
        v += 32 << rangeShift;
    else if (v > (16 << rangeShift) - 1)
        v -= 32 << rangeShift;
}

int32_t ReadDCDifference(CBitReader& bits, int32_t size) {
    // No bits follow a size of 0, and the shift by size - 1 below needs at least 1.
    if (size == 0) return 0;
    const int32_t d = static_cast<int32_t>(bits.Read(static_cast<uint32_t>(size)));
    // A leading 1 marks a positive difference, a leading 0 a negative one. For size 3, 101 gives 5
    // and 010 gives 2 - 7 = -5.
    return (d >> (size - 1)) & 1 ? d : d - ((1 << size) - 1);
}

namespace {

void Fill(int16_t* block, int32_t c0) {
    // The division rounds toward zero where a right shift would round down: -300 gives -1, not -2.
    const auto v = static_cast<int16_t>(c0 / 256);
    for (int32_t i = 0; i < 64; ++i) block[i] = v;
}

}  // namespace

bool DecodeIntraBlock(int16_t* block, CBitReader& bits, int32_t scale, int32_t dcValue, const uint8_t* matrix,
                      kernel::InverseDCTFunc inverseDCT) {
    alignas(32) int32_t c[64] = {};
    // The DC value skips scale and matrix. A predictor of 128 arrives as 1024, becomes 1025 in
    // Limit and 32800 here, and a flat block then holds 32800 / 256 = 128.
    c[0] = Limit(dcValue) * 32;
    // Position 0 belongs to the DC value, so a first code with run 0 lands on position 1.
    int32_t p = 0;
    bool ac = false;
    for (;;) {
        const codes::SCoefficient k = codes::ReadCoefficient(bits);
        if (k.end) break;
        p += k.run + 1;
        // Must come before the kZigzag lookup, which has 64 entries; an escape alone can add 64 to
        // the position.
        if (p > 63) return false;
        const int32_t n = kZigzag[p];
        // Level 3 with scale 2 and matrix entry 16 gives 2 x 3 x 2 x 16 / 16 = 12, which Limit
        // turns into 13.
        c[n] = Limit(2 * k.level * scale * matrix[n] / 16) * kPrescale[n];
        ac = true;
    }
    if (ac)
        inverseDCT(c, block);
    else
        Fill(block, c[0]);
    return true;
}

bool DecodeInterBlock(int16_t* block, CBitReader& bits, int32_t scale, const uint8_t* matrix,
                      kernel::InverseDCTFunc inverseDCT) {
    alignas(32) int32_t c[64] = {};
    codes::SCoefficient k = codes::ReadFirstInterCoefficient(bits);
    // No DC value comes first here, so the first coefficient lands on its run itself, without the
    // + 1 used for later ones.
    int32_t p = k.run, count = 0;
    for (;;) {
        if (p > 63) return false;
        const int32_t n = kZigzag[p];
        const int32_t sign = k.level > 0 ? 1 : (k.level < 0 ? -1 : 0);
        // The added sign moves the level half a step away from zero: level 3 with scale 2 and
        // matrix entry 16 gives 7 x 16 x 2 / 16 = 14, then 15 after Limit.
        c[n] = Limit((2 * k.level + sign) * matrix[n] * scale / 16) * kPrescale[n];
        ++count;
        k = codes::ReadCoefficient(bits);
        if (k.end) break;
        p += k.run + 1;
    }
    // A single coefficient can stand anywhere, so its position is tested too; only one at position
    // 0 gives a flat block.
    if (count == 1 && p == 0)
        Fill(block, c[0]);
    else
        inverseDCT(c, block);
    return true;
}

// The scale set here holds until a macroblock whose kind has the scale bit replaces it.
void CMacroBlockDecoder::Reset() {
    scale = 1;
    kind = 0;
    skipRun = 0;
    ResetDCPredictors();
    ResetVectors();
    ClearBlocks();
}

void CMacroBlockDecoder::ClearBlocks() { std::memset(blocks, 0, sizeof(blocks)); }

bool CMacroBlockDecoder::DecodeIntraBlocks(CBitReader& bits) {
    const kernel::InverseDCTFunc idct = m_kernels->inverseDCT;
    for (int32_t b = 0; b < 4; ++b) {
        // The four luma blocks share one running predictor, each block adding to the sum left by
        // the one before. It carries on into the next macroblock unless something resets it.
        dc[0] += ReadDCDifference(bits, codes::ReadLumaDCSize(bits));
        if (!DecodeIntraBlock(blocks[b], bits, scale, dc[0] * 8, m_header->intraMatrix, idct)) return false;
    }
    for (int32_t b = 4; b < 6; ++b) {
        // Block 4 uses dc[1] and block 5 uses dc[2].
        int32_t& predictor = dc[b - 3];
        predictor += ReadDCDifference(bits, codes::ReadChromaDCSize(bits));
        if (!DecodeIntraBlock(blocks[b], bits, scale, predictor * 8, m_header->intraMatrix, idct)) return false;
    }
    return true;
}

// The highest pattern bit stands for block 0: pattern 60 (111100) codes the four luma blocks and
// pattern 3 the two chroma blocks. Blocks without a bit keep the zeros from ClearBlocks, which
// must run first.
bool CMacroBlockDecoder::DecodeCodedBlocks(CBitReader& bits, int32_t pattern) {
    for (int32_t bit = 5; bit >= 0; --bit)
        if ((pattern >> bit) & 1)
            if (!DecodeInterBlock(blocks[5 - bit], bits, scale, m_header->nonIntraMatrix, m_kernels->inverseDCT))
                return false;
    return true;
}

bool CMacroBlockDecoder::DecodeIMacroBlock(CBitReader& bits) {
    kind = codes::ReadIKind(bits);
    if (kind & kKindScale) scale = static_cast<int32_t>(bits.Read(5));
    ClearBlocks();
    return DecodeIntraBlocks(bits);
}

// The reads follow the stream: pattern, scale, skip run, then block data. The skip run concerns
// the macroblocks after this one, yet it must be read before this one's blocks.
bool CMacroBlockDecoder::DecodeRest(CBitReader& bits) {
    const int32_t pattern = kind & kKindPattern ? codes::ReadBlockPattern(bits) : 0;
    if (kind & kKindScale) scale = static_cast<int32_t>(bits.Read(5));
    skipRun = codes::ReadSkipRun(bits);
    ClearBlocks();
    if (kind & kKindIntra) return DecodeIntraBlocks(bits);
    // A macroblock that is not intra breaks the DC chain, so the next intra one starts again from
    // 128.
    ResetDCPredictors();
    return DecodeCodedBlocks(bits, pattern);
}

bool CMacroBlockDecoder::DecodePMacroBlock(CBitReader& bits, int32_t forwardShift) {
    kind = codes::ReadPKind(bits);
    if (kind & kKindForward) {
        ReadMotionVector(bits, forward[0], forwardShift);
        ReadMotionVector(bits, forward[1], forwardShift);
    } else {
        // Covers intra kinds and the pattern-only kind 2. The latter is then predicted with zero
        // vectors, and the next coded vector starts from 0.
        ResetVectors();
    }
    return DecodeRest(bits);
}

bool CMacroBlockDecoder::DecodeBMacroBlock(CBitReader& bits, int32_t forwardShift, int32_t backwardShift) {
    kind = codes::ReadBKind(bits);
    if (kind & kKindForward) {
        ReadMotionVector(bits, forward[0], forwardShift);
        ReadMotionVector(bits, forward[1], forwardShift);
    }
    if (kind & kKindBackward) {
        ReadMotionVector(bits, backward[0], backwardShift);
        ReadMotionVector(bits, backward[1], backwardShift);
    }
    // A direction that this kind does not code keeps its old vector as the prediction for a later
    // macroblock. Only intra kinds have neither bit, and they clear both directions.
    if (!(kind & (kKindForward | kKindBackward))) ResetVectors();
    return DecodeRest(bits);
}

}  // namespace ovek

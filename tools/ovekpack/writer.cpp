// The syntax writer, the file writer and the text form.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <utility>

#include "tools/common/toolfile.h"
#include "tools/ovekpack/ovekpack.h"

namespace ovekpack {

// Turns a movie model into the exact bytes of an OVEK file, and fills that model from a line-based
// text description. The parser collects one picture at a time; the next picture or chunk line, or
// the end of the text, closes it, and WritePicture then runs its macroblocks through the code
// tables into a bit writer, whose bytes become a chunk. WriteMovie lays out header, index,
// optional thumbnail and sound, and the chunks, with offsets worked out beforehand. Codes go out
// most significant bit first, while whole 32-bit fields are little-endian.
void CBitWriter::Put(uint32_t value, int bits) {
    // Only the low bits asked for are written, so 37 in 5 bits gives 00101. A zeroed byte is added
    // just when a bit needs one, which keeps the last byte padded with zeros at any moment.
    for (int i = bits - 1; i >= 0; --i) {
        if (m_bits % 8 == 0) m_bytes.push_back(0);
        if ((value >> i) & 1) m_bytes.back() |= static_cast<uint8_t>(0x80 >> (m_bits % 8));
        ++m_bits;
    }
}

// Underscores are skipped as spaces are, and an empty text succeeds without writing. The bits
// before a wrong character are already in the output when this returns false, so the caller has to
// drop what the writer holds.
bool CBitWriter::PutText(const std::string& bits) {
    for (char c : bits) {
        if (c == ' ' || c == '_') continue;
        if (c != '0' && c != '1') return false;
        Put(c == '1' ? 1 : 0, 1);
    }
    return true;
}

void CBitWriter::PutAlignedU32(uint32_t value) {
    // Rounding the count up to the stored bytes is all the padding needed, since Put adds its
    // bytes zeroed. After 13 bits there are 2 bytes, so the count becomes 16 and the value takes
    // the four bytes after them.
    m_bits = m_bytes.size() * 8;
    for (int i = 0; i < 4; ++i) m_bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    m_bits += 32;
}

namespace {

// ---- code tables, as the format describes them ---------------------------------------------------

std::string Binary(uint32_t value, int bits) {
    std::string s;
    for (int i = bits - 1; i >= 0; --i) s += (value >> i) & 1 ? '1' : '0';
    return s;
}

// The keys are sums of the flags PutMacroBlock tests: 1 intra, 2 pattern, 4 backward vector, 8
// forward vector, 16 scale. So 26 = 16 + 8 + 2 carries a scale, a forward vector and a pattern. No
// key here has the 4. No code is the start of another, which a reader needs to find where each one
// ends.
const std::map<int32_t, std::string>& PKinds() {
    static const std::map<int32_t, std::string> m = {{10, "0"},     {2, "10"},     {8, "110"},     {1, "11100"},
                                                     {26, "11101"}, {18, "11110"}, {17, "111110"}, {24, "111111"}};
    return m;
}

// Apart from the intra kinds 1 and 17, each key has a vector flag, 4 or 8. Kinds 2 and 18, which a
// P picture can write, therefore have no code in a B picture.
const std::map<int32_t, std::string>& BKinds() {
    static const std::map<int32_t, std::string> m = {{14, "00"},      {12, "01"},     {6, "100"},      {4, "101"},
                                                     {10, "1100"},    {8, "1101"},    {1, "11100"},    {30, "11101"},
                                                     {28, "111100"},  {22, "111101"}, {20, "1111100"}, {26, "1111101"},
                                                     {24, "1111110"}, {17, "1111111"}};
    return m;
}

// Takes 0 .. 34 only; WriteSkipRun removes the multiples of 35 first. 12 gives 11110100 + 3 =
// 11110111, and 20 gives 1111101000 + 5 = 1111101101. The last code, 1111111011 for 34, still does
// not begin with the eight ones that stand for 35.
std::string SkipCode(int32_t value) {
    static const char* kShort[] = {"0", "100", "101", "1100", "1101", "11100", "11101", "1111000", "1111001"};
    if (value <= 8) return kShort[value];
    if (value <= 14) return Binary(0b11110100 + static_cast<uint32_t>(value - 9), 8);
    return Binary(0b1111101000 + static_cast<uint32_t>(value - 15), 10);
}

// Coded block patterns: per length, the first code and the values in code order.
const std::map<int32_t, std::string>& Patterns() {
    // Codes count up within a group, so the order of the values decides their bits: 12 is third in
    // the 5-bit group and gets 01100 + 2 = 01110. The groups cover 1 .. 63. Pattern 0 has no code,
    // so a macroblock kind with the pattern flag needs at least one bit set.
    static const std::map<int32_t, std::string> m = [] {
        struct Group {
            uint32_t first;
            int length;
            std::vector<int32_t> values;
        };
        const Group groups[] = {
            {0b000, 3, {60}},
            {0b0010, 4, {4, 8, 16, 32}},
            {0b01100, 5, {1, 2, 12, 20, 28, 40, 44, 48, 52, 56, 61, 62}},
            {0b110000, 6, {3, 24, 36, 63}},
            {0b1101000, 7, {5, 6, 9, 10, 17, 18, 33, 34}},
            {0b11100000, 8, {7,  11, 13, 14, 15, 19, 21, 22, 23, 25, 26, 29, 30, 35,
                             37, 38, 41, 42, 43, 45, 46, 49, 50, 51, 53, 54, 57, 58}},
            {0b111111000, 9, {27, 31, 39, 47, 55, 59}},
        };
        std::map<int32_t, std::string> codes;
        for (const Group& g : groups)
            for (size_t i = 0; i < g.values.size(); ++i)
                codes[g.values[i]] = Binary(g.first + static_cast<uint32_t>(i), g.length);
        return codes;
    }();
    return m;
}

// Takes magnitudes 0 .. 16, a limit PutDelta keeps by checking the delta first. 13 gives 111111010
// + 2 = 111111100, and 16 is nine ones. The sign is not part of the code; PutDelta adds it for
// magnitudes above 0.
std::string MotionCode(int32_t magnitude) {
    static const char* kCodes[] = {"0",       "10",      "110",      "1110",     "111100",  "1111010",
                                   "1111011", "1111100", "11111010", "11111011", "11111100"};
    if (magnitude <= 10) return kCodes[magnitude];
    return Binary(0b111111010 + static_cast<uint32_t>(magnitude - 11), 9);
}

// Indexed by the number of bits in the difference's magnitude. The nine entries cover sizes 0 ..
// 8, that is differences from -255 to 255.
const char* kLumaDC[] = {"100", "00", "01", "101", "110", "1110", "11110", "111110", "111111"};
const char* kChromaDC[] = {"00", "01", "10", "110", "1110", "11110", "111110", "1111110", "1111111"};

// The coefficient codes: entries in code order with their lengths; the first code is all zeros and
// each next one the previous plus one, shifted left by the growth in length.
constexpr int32_t kEnd = -1, kEscape = -2;
struct SCoefficientCode {
    int length;
    int32_t run, level;  // kEnd / kEscape in run for the two markers
};

// The bits are not stored here but follow from the order, so moving, adding or removing an entry
// changes the codes after it. Lengths must never shrink from one entry to the next, because
// CoefficientCodes shifts by the growth. Levels are magnitudes; the sign is a separate bit after
// the code.
const std::vector<SCoefficientCode>& CoefficientList() {
    static const std::vector<SCoefficientCode> list = [] {
        std::vector<SCoefficientCode> l;
        auto rl = [&](int length, std::initializer_list<std::pair<int, int>> pairs) {
            for (const auto& [r, v] : pairs) l.push_back({length, r, v});
        };
        l.push_back({2, kEnd, 0});
        rl(2, {{0, 1}});
        rl(3, {{1, 1}});
        rl(4, {{0, 2}, {2, 1}});
        rl(5, {{0, 3}, {3, 1}, {4, 1}});
        l.push_back({6, kEscape, 0});
        rl(6, {{1, 2}, {5, 1}, {6, 1}, {7, 1}});
        rl(7, {{0, 4}, {2, 2}, {8, 1}, {9, 1}});
        rl(8, {{0, 5}, {0, 6}, {1, 3}, {3, 2}, {10, 1}, {11, 1}, {12, 1}, {13, 1}});
        rl(10, {{0, 7}, {1, 4}, {2, 3}, {4, 2}, {5, 2}, {14, 1}, {15, 1}, {16, 1}});
        rl(12, {{0, 8},
                {0, 9},
                {0, 10},
                {0, 11},
                {1, 5},
                {2, 4},
                {3, 3},
                {4, 3},
                {6, 2},
                {7, 2},
                {8, 2},
                {17, 1},
                {18, 1},
                {19, 1},
                {20, 1},
                {21, 1}});
        rl(13, {{0, 12},
                {0, 13},
                {0, 14},
                {0, 15},
                {1, 6},
                {1, 7},
                {2, 5},
                {3, 4},
                {5, 3},
                {9, 2},
                {10, 2},
                {22, 1},
                {23, 1},
                {24, 1},
                {25, 1},
                {26, 1}});
        for (int v = 16; v <= 31; ++v) l.push_back({14, 0, v});
        for (int v = 32; v <= 40; ++v) l.push_back({15, 0, v});
        for (int v = 8; v <= 18; ++v) l.push_back({15, 1, v});
        l.push_back({15, 6, 3});
        for (int r = 11; r <= 16; ++r) l.push_back({15, r, 2});
        for (int r = 27; r <= 31; ++r) l.push_back({15, r, 1});
        return l;
    }();
    return list;
}

// The two markers are kept apart from the pairs, so a lookup by run and level can never return the
// end or escape code.
struct SCoefficientCodes {
    std::map<std::pair<int32_t, int32_t>, std::string> pairs;
    std::string end, escape;
};

const SCoefficientCodes& CoefficientCodes() {
    static const SCoefficientCodes codes = [] {
        SCoefficientCodes c;
        uint32_t code = 0;
        int length = 0;
        for (const SCoefficientCode& e : CoefficientList()) {
            // The first entry keeps code 0. From there the codes run 00 for the end, 01 for 0/1,
            // (01 + 1) << 1 = 100 for 1/1, then (100 + 1) << 1 = 1010 for 0/2 and 1011 for 2/1.
            // Adding one before the shift keeps a longer code from beginning with a shorter one.
            // From 8 to 10 bits the shift is 2.
            if (length != 0) {
                code += 1;
                code <<= e.length - length;
            }
            length = e.length;
            const std::string bits = Binary(code, length);
            if (e.run == kEnd)
                c.end = bits;
            else if (e.run == kEscape)
                c.escape = bits;
            else
                c.pairs[{e.run, e.level}] = bits;
        }
        return c;
    }();
    return codes;
}

// ---- writing the syntax ----------------------------------------------------------------------------

bool Fail(std::string& error, const std::string& reason) {
    error = reason;
    return false;
}

// One level byte is enough for -127 .. 127 without 0: 5 is written as 5 and -5 as 251. The bytes 0
// and 128 never arise that way, so they announce a second byte: 200 becomes 0, 200 and -200
// becomes 128, 56. With the escape code and the 6-bit run that makes 20 bits or 28. PutCoefficient
// has checked the ranges.
void PutEscape(CBitWriter& w, const SCoefficient& c) {
    w.PutText(CoefficientCodes().escape);
    w.Put(static_cast<uint32_t>(c.run), 6);
    const int32_t level = c.level;
    if (level >= 1 && level <= 127) {
        w.Put(static_cast<uint32_t>(level), 8);
    } else if (level >= -127 && level <= -1) {
        w.Put(static_cast<uint32_t>(level + 256), 8);
    } else if (level >= 0) {
        w.Put(0, 8);  // 0 and 128 .. 255: the level in a second byte
        w.Put(static_cast<uint32_t>(level), 8);
    } else {
        w.Put(128, 8);  // -256 .. -128: a second byte minus 256
        w.Put(static_cast<uint32_t>(level + 256), 8);
    }
}

// Picks the shortest form the coefficient allows: the two-bit form for a first 0/1 of a non-intra
// block, then a table code with a sign bit, then the escape. The range test comes first, so a
// refused coefficient writes nothing.
bool PutCoefficient(CBitWriter& w, const SCoefficient& c, bool firstInter, std::string& error) {
    if (c.run < 0 || c.run > 63 || c.level < -256 || c.level > 255)
        return Fail(error, "run/level " + std::to_string(c.run) + "/" + std::to_string(c.level) + " cannot be written");
    // Here 0/1 costs a 0 and the sign instead of 01 and the sign. The form 00 equals the end code,
    // so it can be told apart only in first place, where a block with coefficients does not end
    // yet. The other table codes begin with 1.
    if (firstInter && !c.escape && c.run == 0 && (c.level == 1 || c.level == -1)) {
        w.Put(0, 1);
        w.Put(c.level < 0 ? 1 : 0, 1);
        return true;
    }
    const auto& pairs = CoefficientCodes().pairs;
    const auto it = pairs.find({c.run, c.level < 0 ? -c.level : c.level});
    // Level 0 has no sign and no table entry, so it can only go out as an escape. The escape flag
    // forces the same path for a pair the table does hold, such as 0/1.
    if (c.escape || c.level == 0 || it == pairs.end()) {
        PutEscape(w, c);
        return true;
    }
    w.PutText(it->second);
    w.Put(c.level < 0 ? 1 : 0, 1);
    return true;
}

// Writes the size code, then that many bits. The difference must lie in -255 .. 255, since a
// larger one would index past the size tables; WriteDCDifference and the parser's dc= both hold to
// that.
void PutDC(CBitWriter& w, int32_t diff, bool luma) {
    int32_t size = 0;
    for (int32_t m = diff < 0 ? -diff : diff; m > 0; m >>= 1) ++size;
    w.PutText(luma ? kLumaDC[size] : kChromaDC[size]);
    if (size == 0) return;
    // Negative values are shifted up so that their top bit is 0, while positive ones begin with 1,
    // which makes a sign bit needless. 5 has size 3 and is written as 101; -5 has size 3 too and
    // becomes -5 + 8 - 1 = 2, written as 010.
    const int32_t bits = diff > 0 ? diff : diff + (1 << size) - 1;
    w.Put(static_cast<uint32_t>(bits), size);
}

// Splits the delta into a coded magnitude, a sign and as many plain low bits as the range shift
// says. Zero is the single bit 0, with neither sign nor low bits. The largest magnitude is 16 <<
// shift, so shift 2 reaches 64.
bool PutDelta(CBitWriter& w, int32_t delta, int32_t shift, std::string& error) {
    if (delta == 0) {
        w.PutText(MotionCode(0));
        return true;
    }
    const int32_t magnitude = delta < 0 ? -delta : delta;
    if (magnitude > (16 << shift))
        return Fail(error,
                    "vector delta " + std::to_string(delta) + " is outside range shift " + std::to_string(shift));
    // One is taken off first so that the steps start at magnitude 1. For delta -7 with shift 2, c
    // = (6 >> 2) + 1 = 2 and e = 6 & 3 = 2, written as 110, sign 1, then 10. At the limit of 64, c
    // is 16 and e is 3.
    const int32_t c = ((magnitude - 1) >> shift) + 1, e = (magnitude - 1) & ((1 << shift) - 1);
    w.PutText(MotionCode(c));
    w.Put(delta < 0 ? 1 : 0, 1);
    if (shift > 0) w.Put(static_cast<uint32_t>(e), shift);
    return true;
}

// Writes the blocks just as they are listed. Their number is not compared with the pattern, so
// keeping the two in step is up to whoever fills the macroblock.
bool PutBlocks(CBitWriter& w, const SMacroBlock& mb, std::string& error) {
    const bool intra = mb.kind & 1;
    for (size_t i = 0; i < mb.blocks.size(); ++i) {
        const SBlock& b = mb.blocks[i];
        // The position in the list picks the DC table: blocks 0 .. 3 are luma and later ones
        // chroma. An intra macroblock must therefore list its blocks in that order, without
        // leaving one out.
        if (intra) PutDC(w, b.dc, i < 4);
        for (size_t k = 0; k < b.coefficients.size(); ++k)
            if (!PutCoefficient(w, b.coefficients[k], !intra && k == 0, error)) return false;
        if (b.end) w.PutText(CoefficientCodes().end);
        if (!w.PutText(b.rawBits)) return Fail(error, "raw bits hold something other than 0 and 1");
    }
    return true;
}

// The order of the fields is the syntax itself: kind, forward vector, backward vector, pattern,
// scale, skip run, blocks. The bits of the kind decide which of them are present, and a field
// whose flag is clear is ignored. Raw bits replace the whole macroblock, its blocks included.
bool PutMacroBlock(CBitWriter& w, const SPicture& p, const SMacroBlock& mb, std::string& error) {
    if (!mb.rawBits.empty()) {
        if (!w.PutText(mb.rawBits)) return Fail(error, "raw bits hold something other than 0 and 1");
        return true;
    }
    if (p.type == 'I') {
        if (mb.kind != 1 && mb.kind != 17) return Fail(error, "an I macroblock is kind 1 or 17");
        w.Put(mb.kind == 17 ? 1 : 0, 1);
        if (mb.kind == 17) w.Put(static_cast<uint32_t>(mb.scale), 5);
        return PutBlocks(w, mb, error);
    }
    if (!WriteKind(w, p.type, mb.kind))
        return Fail(error, "kind " + std::to_string(mb.kind) + " has no code in a " + p.type + " picture");
    if (mb.kind & 8) {
        if (!PutDelta(w, mb.forward[0], p.forwardRange, error) || !PutDelta(w, mb.forward[1], p.forwardRange, error))
            return false;
    }
    if (p.type == 'B' && (mb.kind & 4)) {
        if (!PutDelta(w, mb.backward[0], p.backwardRange, error) ||
            !PutDelta(w, mb.backward[1], p.backwardRange, error))
            return false;
    }
    if (mb.kind & 2) {
        if (!WritePattern(w, mb.pattern, mb.patternAllSixCode))
            return Fail(error, "pattern " + std::to_string(mb.pattern) + " has no code");
    }
    // The scale goes out in 5 bits whatever its value, and 0 is written like any other.
    if (mb.kind & 16) w.Put(static_cast<uint32_t>(mb.scale), 5);
    if (!WriteSkipRun(w, mb.skip)) return Fail(error, "a skip run is not negative");
    return PutBlocks(w, mb, error);
}

}  // namespace

bool WriteKind(CBitWriter& w, char pictureType, int32_t kind) {
    if (pictureType == 'I') {
        if (kind != 1 && kind != 17) return false;
        w.Put(kind == 17 ? 1 : 0, 1);
        return true;
    }
    const auto& kinds = pictureType == 'P' ? PKinds() : BKinds();
    const auto it = kinds.find(kind);
    return it != kinds.end() && w.PutText(it->second);
}

// Each full 35 is written as eight ones and the rest follows as one code, even when the rest is 0.
// A run of 80 is two escapes and then 10, coded 11110101; a run of 35 is one escape and then the
// single bit 0.
bool WriteSkipRun(CBitWriter& w, int32_t run) {
    if (run < 0) return false;
    for (int32_t left = run; left >= 35; left -= 35) w.PutText("11111111");
    return w.PutText(SkipCode(run % 35));
}

// Pattern 63 has two spellings: 110011 from the table and, when asked for, eight ones. The flag
// has no effect on other patterns.
bool WritePattern(CBitWriter& w, int32_t pattern, bool allSixCode) {
    if (pattern == 63 && allSixCode) return w.PutText("11111111");
    const auto it = Patterns().find(pattern);
    return it != Patterns().end() && w.PutText(it->second);
}

// The reason for a refusal is dropped here; the caller learns only that the delta does not fit the
// range shift.
bool WriteMotionDelta(CBitWriter& w, int32_t delta, int32_t rangeShift) {
    std::string error;
    return PutDelta(w, delta, rangeShift, error);
}

bool WriteDCDifference(CBitWriter& w, int32_t difference, bool luma) {
    if (difference < -255 || difference > 255) return false;
    PutDC(w, difference, luma);
    return true;
}

bool WriteCoefficient(CBitWriter& w, const SCoefficient& c, bool firstInter) {
    std::string error;
    return PutCoefficient(w, c, firstInter, error);
}

void WriteEndOfBlock(CBitWriter& w) { w.PutText(CoefficientCodes().end); }

bool WritePicture(const SPicture& picture, std::vector<uint8_t>& data, std::string& error) {
    CBitWriter w;
    w.PutAlignedU32(picture.time);
    if (picture.type == 'P') {
        w.Put(static_cast<uint32_t>(picture.forwardFull), 1);
        w.Put(static_cast<uint32_t>(picture.forwardRange), 3);
        w.Put(static_cast<uint32_t>(picture.reserved), 4);
    } else if (picture.type == 'B') {
        w.Put(static_cast<uint32_t>(picture.forwardFull), 1);
        w.Put(static_cast<uint32_t>(picture.forwardRange), 3);
        w.Put(static_cast<uint32_t>(picture.backwardFull), 1);
        w.Put(static_cast<uint32_t>(picture.backwardRange), 3);
    } else if (picture.type != 'I') {
        return Fail(error, "a picture is I, P or B");
    }
    for (const SMacroBlock& mb : picture.macroBlocks)
        if (!PutMacroBlock(w, picture, mb, error)) return false;
    if (!w.PutText(picture.trailingBits)) return Fail(error, "raw bits hold something other than 0 and 1");
    data = w.Bytes();
    return true;
}

// ---- the file ----------------------------------------------------------------------------------------

const uint8_t kDefaultIntraMatrix[64] = {8,  16, 19, 22, 26, 27, 29, 34, 16, 16, 22, 24, 27, 29, 34, 37,
                                         19, 22, 26, 27, 29, 34, 34, 38, 22, 22, 26, 27, 29, 34, 37, 40,
                                         22, 26, 27, 29, 32, 35, 40, 48, 26, 27, 29, 32, 35, 40, 48, 58,
                                         26, 27, 29, 34, 38, 46, 56, 69, 27, 29, 35, 38, 46, 56, 69, 83};

// The matrices are plain arrays without initialisers, so a movie whose matrices are never set
// depends on these values.
SMovieFile::SMovieFile() {
    std::memcpy(intraMatrix, kDefaultIntraMatrix, 64);
    std::memset(nonIntraMatrix, 16, 64);
}

namespace {

void U32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A short tag is filled up with spaces and a long one cut, so a chunk header is always 8 bytes, as
// ChunkOffsets assumes.
void Tag(std::vector<uint8_t>& out, const std::string& tag) {
    for (size_t i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(i < tag.size() ? tag[i] : ' '));
}

// Counts what follows the tag and the size field: 4 bytes of version, 2 + 2 of width and height,
// 128 of matrices, 4 of length and 4 of index count make 144. Each index entry adds 8, so two
// entries without padding give 160.
uint32_t HeaderBlockSize(const SMovieFile& m) {
    return 144 + 8 * static_cast<uint32_t>(m.index.size()) + m.headerPadding;
}

}  // namespace

// Walks the same layout as WriteMovie, and the two must change together or the index points to the
// wrong bytes. With no index, no thumbnail and an empty sound chunk, the first chunk is at 8 + 144
// + 8 = 160. Real data sizes are used, not the replaced size fields, so the offsets stay right
// when a field is made to lie.
std::vector<uint32_t> ChunkOffsets(const SMovieFile& m) {
    uint32_t at = 8 + HeaderBlockSize(m);
    if (m.thumbnail) at += 8 + static_cast<uint32_t>(m.thumbnail->size());
    if (m.hasSound) at += 8 + static_cast<uint32_t>(m.sound.size());
    std::vector<uint32_t> offsets;
    for (const SChunk& c : m.chunks) {
        offsets.push_back(at);
        at += 8 + static_cast<uint32_t>(c.data.size());
    }
    return offsets;
}

std::vector<uint8_t> WriteMovie(const SMovieFile& m) {
    // Needed up front because the index comes before the chunks it points to.
    const std::vector<uint32_t> offsets = ChunkOffsets(m);
    std::vector<uint8_t> out = {'O', 'V', 'E', 'K'};
    U32(out, m.headerSizeField.value_or(HeaderBlockSize(m)));
    U32(out, m.version);
    // Width and height take 16 bits each, so higher bits are dropped.
    out.push_back(static_cast<uint8_t>(m.width));
    out.push_back(static_cast<uint8_t>(m.width >> 8));
    out.push_back(static_cast<uint8_t>(m.height));
    out.push_back(static_cast<uint8_t>(m.height >> 8));
    out.insert(out.end(), m.intraMatrix, m.intraMatrix + 64);
    out.insert(out.end(), m.nonIntraMatrix, m.nonIntraMatrix + 64);
    U32(out, m.length);
    U32(out, m.indexCountField.value_or(static_cast<uint32_t>(m.index.size())));
    for (const SIndexEntry& e : m.index) {
        U32(out, e.time);
        // A chunk number beyond the last chunk is treated like -1 and the entry's own offset is
        // written, which is 0 for entries made by an index line.
        const bool chunk = e.chunk >= 0 && static_cast<size_t>(e.chunk) < offsets.size();
        U32(out, chunk ? offsets[static_cast<size_t>(e.chunk)] : e.offset);
    }
    out.resize(out.size() + m.headerPadding, 0);
    if (m.thumbnail) {
        Tag(out, "TMNL");
        U32(out, static_cast<uint32_t>(m.thumbnail->size()));
        out.insert(out.end(), m.thumbnail->begin(), m.thumbnail->end());
    }
    // An empty sound still produces a chunk of size 0; only hasSound leaves the chunk out. The
    // thumbnail likewise is left out when unset, not when empty.
    if (m.hasSound) {
        Tag(out, "SOND");
        U32(out, static_cast<uint32_t>(m.sound.size()));
        out.insert(out.end(), m.sound.begin(), m.sound.end());
    }
    for (const SChunk& c : m.chunks) {
        Tag(out, c.tag);
        U32(out, c.sizeField.value_or(static_cast<uint32_t>(c.data.size())));
        out.insert(out.end(), c.data.begin(), c.data.end());
    }
    // Cutting comes last, so sizes and offsets still describe the whole file. A cut at or past the
    // end changes nothing.
    if (m.cutAt && *m.cutAt < out.size()) out.resize(*m.cutAt);
    return out;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* why) {
    return toolfile::WriteWhole(path, bytes, why);
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes, std::string* why) {
    return toolfile::ReadWhole(path, bytes, why);
}

// ---- the text form ----------------------------------------------------------------------------------

namespace {

// Filler a description names by its size alone (sound, thumbnail, header padding): 64 MiB each.
constexpr int64_t kMaxFillerBytes = int64_t{1} << 26;
// Macroblocks skipped in one picture; the largest picture the runner opens has 16,384.
constexpr int64_t kMaxSkip = int64_t{1} << 16;

// Base 0 lets a description use hexadecimal and octal: 0x10 is 16 and 010 is 8. The whole text
// must be used up. A number too large is clamped to the 64-bit limits rather than refused here, so
// it is the caller's range check that catches it.
bool Integer(const std::string& text, int64_t& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 0);
    return end && *end == '\0';
}

// One line: the command and its words; key=value words also as a map.
struct SLine {
    int number = 0;
    std::vector<std::string> words;
    std::map<std::string, std::string> keys;
};

// Handles the text line by line, keeping the open picture as its only context: mb lines add to
// that picture, block lines to its last macroblock. The movie and the error text are references to
// the caller's objects, so a failed parse leaves in the movie what the earlier lines had set.
class CParser {
public:
    CParser(const std::string& baseDir, SMovieFile& movie, std::string& error)
        : m_base(baseDir), m_movie(movie), m_error(error) {}

    bool Run(const std::string& text) {
        std::istringstream in(text);
        std::string raw;
        int number = 0;
        while (std::getline(in, raw)) {
            ++number;
            // A # starts a comment anywhere in the line, even inside a word, so a file name cannot
            // hold one. Lines left without words are skipped but still counted.
            const size_t hash = raw.find('#');
            if (hash != std::string::npos) raw.resize(hash);
            SLine line;
            line.number = number;
            std::istringstream words(raw);
            for (std::string w; words >> w;) {
                line.words.push_back(w);
                const size_t eq = w.find('=');
                // A word that begins with = is not a key. When a key is given twice the later
                // value wins, and a key the command does not ask for is ignored.
                if (eq != std::string::npos && eq > 0) line.keys[w.substr(0, eq)] = w.substr(eq + 1);
            }
            if (line.words.empty()) continue;
            if (!Line(line)) {
                m_error = "line " + std::to_string(number) + ": " + m_error;
                return false;
            }
        }
        // The last picture has no later line to close it; without this call it would be lost.
        return FinishPicture();
    }

private:
    bool Bad(const std::string& reason) {
        m_error = reason;
        return false;
    }

    // An absent optional key succeeds and leaves the value alone. Callers rely on this for their
    // defaults, so they must set the value before each call, or the number from the previous key
    // would be taken over.
    bool Key(const SLine& l, const std::string& key, int64_t& value, int64_t low, int64_t high, bool required = false) {
        const auto it = l.keys.find(key);
        if (it == l.keys.end()) return !required || Bad("needs " + key + "=");
        if (!Integer(it->second, value) || value < low || value > high)
            return Bad(key + "=" + it->second + " is not a number in " + std::to_string(low) + " .. " +
                       std::to_string(high));
        return true;
    }

    bool Matrix(const SLine& l, uint8_t* matrix) {
        if (l.words.size() == 2 && l.words[1] == "default") {
            std::memcpy(matrix, kDefaultIntraMatrix, 64);
            return true;
        }
        int64_t v = 0;
        if (l.words.size() == 3 && l.words[1] == "flat") {
            if (!Integer(l.words[2], v) || v < 0 || v > 255) return Bad("a flat matrix takes one byte");
            std::memset(matrix, static_cast<int>(v), 64);
            return true;
        }
        // The command word counts too, so 64 entries make 65 words.
        if (l.words.size() != 65) return Bad("a matrix is default, flat N or 64 bytes");
        for (size_t i = 0; i < 64; ++i) {
            if (!Integer(l.words[i + 1], v) || v < 0 || v > 255) return Bad("a matrix entry is a byte");
            matrix[i] = static_cast<uint8_t>(v);
        }
        return true;
    }

    bool Line(const SLine& l) {
        const std::string& c = l.words[0];
        int64_t v = 0;
        if (c == "ovek") {
            if (!Key(l, "width", v, 0, 65535, true)) return false;
            m_movie.width = static_cast<uint32_t>(v);
            if (!Key(l, "height", v, 0, 65535, true)) return false;
            m_movie.height = static_cast<uint32_t>(v);
            // The current value serves as the default, so an ovek line without version= or length=
            // keeps what the movie already has.
            v = m_movie.version;
            if (!Key(l, "version", v, 0, 0xFFFFFFFFll)) return false;
            m_movie.version = static_cast<uint32_t>(v);
            v = m_movie.length;
            if (!Key(l, "length", v, 0, 0xFFFFFFFFll)) return false;
            m_movie.length = static_cast<uint32_t>(v);
            return true;
        }
        if (c == "intra-matrix") return Matrix(l, m_movie.intraMatrix);
        if (c == "non-intra-matrix") return Matrix(l, m_movie.nonIntraMatrix);
        if (c == "sound") {
            if (l.words.size() != 2) return Bad("sound FILE");
            const std::string path = l.words[1][0] == '/' ? l.words[1] : m_base + "/" + l.words[1];
            std::string why;
            if (!ReadFile(path, m_movie.sound, &why)) return Bad(why);
            m_movie.hasSound = true;
            return true;
        }
        if (c == "sound-bytes") {
            if (l.words.size() != 2 || !Integer(l.words[1], v) || v < 0 || v > kMaxFillerBytes)
                return Bad("sound-bytes N");
            m_movie.sound.assign(static_cast<size_t>(v), 0x5A);
            m_movie.hasSound = true;
            return true;
        }
        if (c == "no-sound") {
            m_movie.hasSound = false;
            return true;
        }
        if (c == "thumbnail") {
            if (l.words.size() != 2 || !Integer(l.words[1], v) || v < 0 || v > kMaxFillerBytes)
                return Bad("thumbnail N");
            m_movie.thumbnail = std::vector<uint8_t>(static_cast<size_t>(v), 0xA5);
            return true;
        }
        if (c == "index") {
            int64_t t = 0, k = 0;
            if (l.words.size() != 3 || !Integer(l.words[1], t) || !Integer(l.words[2], k) || t < 0 ||
                t > 0xFFFFFFFFll || k < 0)
                return Bad("index TIME CHUNK");
            // The chunk number is only stored here and looked up in WriteMovie, so index lines may
            // come before the chunks they name.
            m_movie.index.push_back({static_cast<uint32_t>(t), static_cast<int32_t>(k), 0});
            return true;
        }
        if (c == "index-offset") {
            int64_t t = 0, o = 0;
            if (l.words.size() != 3 || !Integer(l.words[1], t) || !Integer(l.words[2], o) || t < 0 ||
                t > 0xFFFFFFFFll || o < 0 || o > 0xFFFFFFFFll)
                return Bad("index-offset TIME OFFSET");
            m_movie.index.push_back({static_cast<uint32_t>(t), -1, static_cast<uint32_t>(o)});
            return true;
        }
        if (c == "header-size" || c == "index-count" || c == "header-padding" || c == "cut") {
            if (l.words.size() != 2 || !Integer(l.words[1], v) || v < 0 || v > 0xFFFFFFFFll) return Bad(c + " N");
            // The padding is made, not only named: bounded as the other filler chunks are.
            if (c == "header-padding" && v > kMaxFillerBytes)
                return Bad("header-padding N takes at most " + std::to_string(kMaxFillerBytes) + " bytes");
            if (c == "header-size") m_movie.headerSizeField = static_cast<uint32_t>(v);
            if (c == "index-count") m_movie.indexCountField = static_cast<uint32_t>(v);
            if (c == "header-padding") m_movie.headerPadding = static_cast<uint32_t>(v);
            if (c == "cut") m_movie.cutAt = static_cast<size_t>(v);
            return true;
        }
        if (c == "chunk") {
            // The open picture has to be closed first, so that the chunks stand in the file in the
            // order of the text and the numbers in index lines fit.
            if (!FinishPicture()) return false;
            if (l.words.size() < 2 || l.words[1].size() != 4) return Bad("chunk TAG [BYTE ...]");
            SChunk chunk;
            chunk.tag = l.words[1];
            for (size_t i = 2; i < l.words.size(); ++i) {
                if (!Integer(l.words[i], v) || v < 0 || v > 255) return Bad("a chunk byte is 0 .. 255");
                chunk.data.push_back(static_cast<uint8_t>(v));
            }
            m_movie.chunks.push_back(std::move(chunk));
            return true;
        }
        if (c == "picture") return Picture(l);
        if (c == "mb") return MacroBlock(l);
        if (c == "block") return Block(l);
        if (c == "bits") {
            if (!m_picture) return Bad("bits outside a picture");
            std::string bits;
            for (size_t i = 1; i < l.words.size(); ++i) bits += l.words[i];
            // Bits go to the innermost item so far: the last block, else the last macroblock, else
            // the picture. After a raw-mb line they lengthen that macroblock's raw bits.
            if (m_picture->macroBlocks.empty()) {
                m_picture->trailingBits += bits;
            } else if (m_picture->macroBlocks.back().blocks.empty()) {
                m_picture->macroBlocks.back().rawBits += bits;
            } else {
                m_picture->macroBlocks.back().blocks.back().rawBits += bits;
            }
            return true;
        }
        if (c == "raw-mb") {
            if (!m_picture) return Bad("raw-mb outside a picture");
            SMacroBlock mb;
            for (size_t i = 1; i < l.words.size(); ++i) mb.rawBits += l.words[i];
            m_picture->macroBlocks.push_back(std::move(mb));
            return true;
        }
        return Bad("unknown line '" + c + "'");
    }

    // Closes the picture before and opens a new one, resetting what belongs to a single picture:
    // the tag, the size override and the sum of skip runs. The tag is made from the type, so P
    // gives PPIC, unless tag= replaces it.
    bool Picture(const SLine& l) {
        if (!FinishPicture()) return false;
        if (l.words.size() < 2 || l.words[1].size() != 1 || std::string("IPB").find(l.words[1][0]) == std::string::npos)
            return Bad("picture I|P|B ...");
        m_picture.emplace();
        m_pictureSkip = 0;
        m_picture->type = l.words[1][0];
        m_tag = std::string(1, m_picture->type) + "PIC";
        m_size.reset();
        int64_t v = 0;
        if (!Key(l, "time", v, 0, 0xFFFFFFFFll, true)) return false;
        m_picture->time = static_cast<uint32_t>(v);
        const std::pair<const char*, int32_t*> fields[] = {{"full", &m_picture->forwardFull},
                                                           {"range", &m_picture->forwardRange},
                                                           {"backward-full", &m_picture->backwardFull},
                                                           {"backward-range", &m_picture->backwardRange},
                                                           {"reserved", &m_picture->reserved}};
        // The limits match the widths WritePicture uses: 4 bits for reserved, 1 for the two full
        // flags and 3 for the two ranges. A wider value would lose its high bits there without
        // notice.
        for (const auto& [key, field] : fields) {
            v = 0;
            if (!Key(
                    l, key, v, 0,
                    std::string(key) == "reserved" ? 15 : (std::string(key).find("full") != std::string::npos ? 1 : 7)))
                return false;
            *field = static_cast<int32_t>(v);
        }
        if (const auto it = l.keys.find("tag"); it != l.keys.end()) {
            if (it->second.size() != 4) return Bad("tag= takes four characters");
            m_tag = it->second;
        }
        // Presence is tested on its own because Key also succeeds for an absent key; the size
        // would then be overridden with whatever v last held.
        if (l.keys.count("size")) {
            if (!Key(l, "size", v, 0, 0xFFFFFFFFll)) return false;
            m_size = static_cast<uint32_t>(v);
        }
        return true;
    }

    // Checks only what can be judged from the line itself. Whether the kind has a code in this
    // picture type, and whether a delta fits the picture's range, comes out when the picture is
    // written.
    bool MacroBlock(const SLine& l) {
        if (!m_picture) return Bad("mb outside a picture");
        if (l.words.size() < 2) return Bad("mb KIND ...");
        int64_t v = 0;
        if (!Integer(l.words[1], v) || v < 0 || v > 31) return Bad("a kind is 0 .. 31");
        SMacroBlock mb;
        mb.kind = static_cast<int32_t>(v);
        const std::pair<const char*, int32_t*> fields[] = {
            {"fx", &mb.forward[0]}, {"fy", &mb.forward[1]}, {"bx", &mb.backward[0]}, {"by", &mb.backward[1]}};
        for (const auto& [key, field] : fields) {
            v = 0;
            // 2048 is 16 << 7, the largest magnitude PutDelta can write at the widest range shift,
            // 7.
            if (!Key(l, key, v, -2048, 2048)) return false;
            *field = static_cast<int32_t>(v);
        }
        // pattern=all and pattern=63 mean the same blocks but different bits: eight ones against
        // the table's 110011.
        if (const auto it = l.keys.find("pattern"); it != l.keys.end() && it->second == "all") {
            mb.pattern = 63;
            mb.patternAllSixCode = true;
        } else {
            v = 0;
            if (!Key(l, "pattern", v, 0, 63)) return false;
            mb.pattern = static_cast<int32_t>(v);
        }
        // A macroblock without scale= gets 1. The value reaches the output only for kinds with the
        // 16 flag.
        v = 1;
        if (!Key(l, "scale", v, 0, 31)) return false;
        mb.scale = static_cast<int32_t>(v);
        v = 0;
        if (!Key(l, "skip", v, 0, kMaxSkip)) return false;
        // Every 33 skipped macroblocks are an escape code: the runs of a picture together are
        // bounded, else one short line each would write kilobytes.
        m_pictureSkip += v;
        if (m_pictureSkip > kMaxSkip)
            return Bad("the skip runs of one picture pass " + std::to_string(kMaxSkip) + " macroblocks");
        mb.skip = static_cast<int32_t>(v);
        m_picture->macroBlocks.push_back(std::move(mb));
        return true;
    }

    bool Block(const SLine& l) {
        if (!m_picture || m_picture->macroBlocks.empty()) return Bad("block outside a macroblock");
        SBlock b;
        int64_t v = 0;
        // Words may come in any order, since dc= and noeob set fields of the block; only the
        // coefficients keep their order. So "dc=5 0/3 esc:1/1 noeob" gives a DC difference, two
        // coefficients, the second forced to an escape, and no end code.
        for (size_t i = 1; i < l.words.size(); ++i) {
            // A copy, because the esc: prefix is cut from it while the error message still quotes
            // the word as it was given.
            std::string w = l.words[i];
            if (w.rfind("dc=", 0) == 0) {
                if (!Integer(w.substr(3), v) || v < -255 || v > 255) return Bad("dc= takes -255 .. 255");
                b.dc = static_cast<int32_t>(v);
                continue;
            }
            if (w == "noeob") {
                b.end = false;
                continue;
            }
            SCoefficient c;
            if (w.rfind("esc:", 0) == 0) {
                c.escape = true;
                w = w.substr(4);
            }
            const size_t slash = w.find('/');
            int64_t run = 0, level = 0;
            if (slash == std::string::npos || !Integer(w.substr(0, slash), run) || !Integer(w.substr(slash + 1), level))
                return Bad("'" + l.words[i] + "' is not RUN/LEVEL");
            c.run = static_cast<int32_t>(run);
            c.level = static_cast<int32_t>(level);
            b.coefficients.push_back(c);
        }
        m_picture->macroBlocks.back().blocks.push_back(std::move(b));
        return true;
    }

    // Does nothing when no picture is open, so it can be called before any new item. Encoding
    // waits until here, so a value without a code, such as kind 5 in a P picture, is found only
    // now and not at its mb line.
    bool FinishPicture() {
        if (!m_picture) return true;
        SChunk chunk;
        chunk.tag = m_tag;
        chunk.sizeField = m_size;
        if (!WritePicture(*m_picture, chunk.data, m_error)) return false;
        m_movie.chunks.push_back(std::move(chunk));
        // From here on mb, block and bits lines are refused until the next picture line.
        m_picture.reset();
        return true;
    }

    std::string m_base;
    SMovieFile& m_movie;
    std::string& m_error;
    // Set from a picture line until FinishPicture has made its chunk; its presence is what tells
    // whether a picture is open.
    std::optional<SPicture> m_picture;
    std::string m_tag;
    // Stays empty unless size= is given, and then the chunk header states the real size of the
    // data.
    std::optional<uint32_t> m_size;
    int64_t m_pictureSkip = 0;  // the skip runs of the current picture together
};

}  // namespace

// The movie is added to, not cleared: settings the text does not mention keep the values the
// caller passed in, and chunks go after those already there.
bool ParseDescription(const std::string& text, const std::string& baseDir, SMovieFile& movie, std::string& error) {
    return CParser(baseDir, movie, error).Run(text);
}

}  // namespace ovekpack

/*
 * Exercises a byte reader, a bit reader and the writers that match them, over images held in
 * memory. Reads run from tables: each row wraps one read in a function that starts its output at a
 * known value, and a parameterized test compares the result, the position afterwards and the
 * printed output. The rows pin down a shared contract: a read that does not fit returns false and
 * leaves output and position alone, except that a string with no closing NUL moves the byte reader
 * to the end. Writers are compared with exact bytes, and then read back through the readers.
 */
#include "foundation/fileimage/fileimage.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/memory.h"
#include "tests/support/paramname.h"

using fileimage::CFileImageAnalyser;
using fileimage::CFileImageBitAnalyser;
using fileimage::CFileImageBitMaker;
using fileimage::CFileImageMaker;

namespace {

using Bytes = std::vector<uint8_t>;

// Gives "01 02 03" for the bytes 1, 2, 3. The four-character buffer holds two digits, a space and
// the NUL, and the last space is removed at the end.
std::string Hex(const Bytes& b) {
    std::string s;
    char buf[4];
    for (uint8_t x : b) {
        std::snprintf(buf, sizeof buf, "%02X ", x);
        s += buf;
    }
    if (!s.empty()) s.pop_back();
    return s;
}

// Each operation starts its output at a sentinel and prints it after the read, so a failed read
// that touched the output shows up as a changed value.
using ReadOp = std::function<bool(CFileImageAnalyser&, std::string&)>;

// The type T picks the right overload when a reader method such as ReadByte exists for several
// output types.
template <class T>
ReadOp Scalar(bool (CFileImageAnalyser::*fn)(T&), T sentinel) {
    // Captures by value, because the returned function is stored in a table and runs long after
    // this call has returned.
    return [fn, sentinel](CFileImageAnalyser& a, std::string& v) {
        T x = sentinel;
        bool ok = (a.*fn)(x);
        // A char goes through uint8_t first, so 0xFE prints as 254 whether or not char is signed.
        // The starting 'q' prints as 113.
        if constexpr (std::is_same_v<T, char>)
            v = std::to_string(static_cast<int>(static_cast<uint8_t>(x)));
        else if constexpr (std::is_same_v<T, bool>)
            v = x ? "true" : "false";
        else
            v = std::to_string(x);
        return ok;
    };
}

// Has no output to watch, so the value stays empty and only the result and the cursor tell what
// happened.
ReadOp Skip(uint32_t n) {
    return [n](CFileImageAnalyser& a, std::string& v) { return a.Skip(n); };
}
ReadOp FixedString(uint32_t n) {
    return [n](CFileImageAnalyser& a, std::string& v) {
        v = "sentinel";
        return a.ReadFixedString(v, n);
    };
}
ReadOp String() {
    return [](CFileImageAnalyser& a, std::string& v) {
        v = "sentinel";
        return a.ReadString(v);
    };
}
// Starts at "x" because this read appends to the string: a decoded 'A' gives "xA", and a failed
// read leaves "x".
ReadOp Rotated(int32_t n) {
    return [n](CFileImageAnalyser& a, std::string& v) {
        v = "x";
        return a.ReadRotatedString(v, n);
    };
}
ReadOp RawBytes(uint32_t n) {
    return [n](CFileImageAnalyser& a, std::string& v) {
        // The output is larger than the counts that succeed, so a read that writes past n would
        // show as a changed EE.
        Bytes out(8, 0xEE);
        bool ok = a.ReadBytes(out.data(), n);
        v = Hex(out);
        return ok;
    };
}
ReadOp VectorBytes(uint32_t n) {
    return [n](CFileImageAnalyser& a, std::string& v) {
        // A successful read replaces this content and sets the size to n, so the EE disappears; a
        // failed one must leave the single byte and the size as they are.
        Bytes out{0xEE};
        bool ok = a.ReadBytes(out, n);
        v = Hex(out);
        return ok;
    };
}
ReadOp Int32Array(size_t count) {
    return [count](CFileImageAnalyser& a, std::string& v) {
        // The number of integers to read comes from the size of the output, which therefore has to
        // be set before the call.
        std::vector<int32_t> out(count, 7);
        bool ok = a.ReadInt32Array(out);
        for (int32_t x : out) v += std::to_string(x) + ",";
        return ok;
    };
}

struct ReadCase {
    const char* name;
    Bytes data;
    ReadOp op;
    bool ok;
    // Counted in bytes from the start of the data. A failed row expects 0, apart from the string
    // without NUL, which expects 2, the end of its data.
    size_t cursorAfter;
    std::string value;
};

// Values are little-endian: 04 03 02 01 is 0x01020304, or 16909060, and 00 00 C0 3F is 0x3FC00000,
// the bits of 1.5. For a bool only the byte 1 is true; 2 and 255 read as false but still consume
// their byte. The huge counts are there because adding them to a position could wrap and appear to
// fit.
const ReadCase kReadCases[] = {
    {"skip inside", {1, 2, 3}, Skip(3), true, 3, ""},
    {"skip past end", {1, 2, 3}, Skip(4), false, 0, ""},
    {"skip huge count does not wrap", {1, 2, 3}, Skip(UINT32_MAX), false, 0, ""},
    {"byte", {0xFE}, Scalar<char>(&CFileImageAnalyser::ReadByte, 'q'), true, 1, "254"},
    {"byte at end", {}, Scalar<char>(&CFileImageAnalyser::ReadByte, 'q'), false, 0, "113"},
    {"ubyte", {0x80}, Scalar<uint8_t>(&CFileImageAnalyser::ReadByte, 9), true, 1, "128"},
    {"bool 1", {1}, Scalar<bool>(&CFileImageAnalyser::ReadBool, false), true, 1, "true"},
    {"bool 0", {0}, Scalar<bool>(&CFileImageAnalyser::ReadBool, true), true, 1, "false"},
    {"bool 2 is false", {2}, Scalar<bool>(&CFileImageAnalyser::ReadBool, true), true, 1, "false"},
    {"bool 255 is false", {255}, Scalar<bool>(&CFileImageAnalyser::ReadBool, true), true, 1, "false"},
    {"bool at end", {}, Scalar<bool>(&CFileImageAnalyser::ReadBool, true), false, 0, "true"},
    {"int32 little-endian",
     {0x04, 0x03, 0x02, 0x01, 9},
     Scalar<int32_t>(&CFileImageAnalyser::ReadInt32, 5),
     true,
     4,
     "16909060"},
    {"int32 negative", {0xFE, 0xFF, 0xFF, 0xFF}, Scalar<int32_t>(&CFileImageAnalyser::ReadInt32, 5), true, 4, "-2"},
    {"int32 from 3 bytes", {1, 2, 3}, Scalar<int32_t>(&CFileImageAnalyser::ReadInt32, 5), false, 0, "5"},
    {"uint32 top bit",
     {0xFF, 0xFF, 0xFF, 0xFF},
     Scalar<uint32_t>(&CFileImageAnalyser::ReadUInt32, 5u),
     true,
     4,
     "4294967295"},
    {"uint32 from 3 bytes", {1, 2, 3}, Scalar<uint32_t>(&CFileImageAnalyser::ReadUInt32, 5u), false, 0, "5"},
    {"float bit pattern",
     {0x00, 0x00, 0xC0, 0x3F},
     Scalar<float>(&CFileImageAnalyser::ReadFloat, 0.f),
     true,
     4,
     "1.500000"},
    {"float from 3 bytes", {0, 0, 0x80}, Scalar<float>(&CFileImageAnalyser::ReadFloat, 2.f), false, 0, "2.000000"},
    {"fixed string stops at NUL, skips field", {'A', 'B', 0, 'C', 'D'}, FixedString(4), true, 4, "AB"},
    {"fixed string without NUL", {'A', 'B', 'C'}, FixedString(3), true, 3, "ABC"},
    {"fixed string of 0", {'A'}, FixedString(0), true, 0, ""},
    {"fixed string too long", {'A', 'B', 'C'}, FixedString(4), false, 0, "sentinel"},
    {"fixed string huge length", {'A', 'B', 'C'}, FixedString(UINT32_MAX - 1), false, 0, "sentinel"},
    {"string to NUL", {'A', 'B', 0, 'C'}, String(), true, 3, "AB"},
    {"lone NUL is empty string", {0}, String(), true, 1, ""},
    {"string without NUL leaves cursor at end", {'A', 'B'}, String(), false, 2, "sentinel"},
    {"string at end", {}, String(), false, 0, "sentinel"},
    // One stored byte rotates by 2: 0x50 is 'A' rotated right by 2.
    {"rotated string appends", {0x50}, Rotated(1), true, 1, "xA"},
    {"rotated string of 0", {0x50}, Rotated(0), true, 0, "x"},
    {"rotated string too long", {0x50}, Rotated(2), false, 0, "x"},
    {"rotated string negative length", {0x50}, Rotated(-1), false, 0, "x"},
    {"rotated string INT32_MAX", {0x50}, Rotated(INT32_MAX), false, 0, "x"},
    {"bytes", {1, 2, 3}, RawBytes(2), true, 2, "01 02 EE EE EE EE EE EE"},
    {"bytes of 0", {1}, RawBytes(0), true, 0, "EE EE EE EE EE EE EE EE"},
    {"bytes too many", {1, 2, 3}, RawBytes(4), false, 0, "EE EE EE EE EE EE EE EE"},
    {"bytes huge count", {1, 2, 3}, RawBytes(UINT32_MAX), false, 0, "EE EE EE EE EE EE EE EE"},
    {"bytes into vector", {1, 2, 3}, VectorBytes(3), true, 3, "01 02 03"},
    {"bytes into vector too many", {1, 2, 3}, VectorBytes(4), false, 0, "EE"},
    {"int32 array", {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, Int32Array(2), true, 8, "1,-1,"},
    {"empty int32 array", {}, Int32Array(0), true, 0, ""},
    {"int32 array one byte short reads nothing", {1, 0, 0, 0, 2, 0, 0}, Int32Array(2), false, 0, "7,7,"},
};

// GoogleTest finds this overload through the argument's namespace and prints the row's name in
// messages in place of the raw bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class AnalyserReads : public testing::TestWithParam<ReadCase> {};

TEST_P(AnalyserReads, ResultCursorAndOutput) {
    const ReadCase& c = GetParam();
    // The reader works on a pointer and a size; the row it points into belongs to the test
    // parameter and outlives it. For an empty row the pointer may be null with a size of 0.
    CFileImageAnalyser a(c.data.data(), c.data.size());
    std::string value;
    EXPECT_EQ(c.op(a, value), c.ok);
    EXPECT_EQ(a.GetPosition(), c.cursorAfter);
    EXPECT_EQ(value, c.value);
}

INSTANTIATE_TEST_SUITE_P(Table, AnalyserReads, testing::ValuesIn(kReadCases), testsupport::ByName());

// Record counts near the top of their type never wrap the room check.
TEST(Analyser, RoomForRecordsIsCheckedWithoutWrapping) {
    struct Case {
        uint64_t count, perRecord, available;
        bool fits;
    };
    // The exact fit is allowed, and records of 0 bytes fit into nothing. In the last row half of
    // the maximum, rounded down, times 2 is one less than the maximum, so it fits; the full count
    // times 2 in the row before would wrap.
    const Case cases[] = {
        {0, 44, 0, true},
        {1, 44, 43, false},
        {1, 44, 44, true},
        {3, 0, 0, true},
        {0x7FFFFFFF, 1, 0x7FFFFFFE, false},
        {0xFFFFFFFF, 0xFFFFFFFF, 1000, false},
        // 1757071723 records of 9 + 44 × 2147435191 bytes wrap to 661,055 in 64 bits.
        {1757071723, 9 + 44ull * 2147435191ull, 661055, false},
        {UINT64_MAX, 2, UINT64_MAX, false},
        {UINT64_MAX / 2, 2, UINT64_MAX, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fileimage::CountFits(c.count, c.perRecord, c.available), c.fits)
            << c.count << " x " << c.perRecord << " in " << c.available;
    const std::vector<uint8_t> bytes(88);
    fileimage::CFileImageAnalyser a(bytes);
    EXPECT_TRUE(a.HasRoomFor(2, 44));
    EXPECT_FALSE(a.HasRoomFor(3, 44));
    int32_t v = 0;
    ASSERT_TRUE(a.ReadInt32(v));
    // Room is counted from the cursor and not from the start: after the 4-byte read 84 bytes are
    // left, fewer than the 88 that two records need.
    EXPECT_FALSE(a.HasRoomFor(2, 44));
}

TEST(Analyser, ThreeByteRemainderStillReadsBytes) {
    const Bytes d{9, 1, 2, 3};
    CFileImageAnalyser a(d);
    // Leaves three bytes, one too few for each of the 4-byte reads. As those fail without moving,
    // the loop still gets 1, 2 and 3.
    ASSERT_TRUE(a.Skip(1));
    int32_t i = 0;
    uint32_t u = 0;
    float f = 0;
    EXPECT_FALSE(a.ReadInt32(i));
    EXPECT_FALSE(a.ReadUInt32(u));
    EXPECT_FALSE(a.ReadFloat(f));
    for (int k = 1; k <= 3; ++k) {
        char ch = 0;
        ASSERT_TRUE(a.ReadByte(ch));
        EXPECT_EQ(ch, k);
    }
    EXPECT_TRUE(a.IsEnd());
}

TEST(Analyser, RangesFromMemoryVectorAndNull) {
    common::CIMemory mem("\x01\x00\x00\x00", 4);
    CFileImageAnalyser fromMemory(&mem);
    // This call returns the value itself and so cannot report a short range. The caller has to
    // know that four bytes are left, as they are here.
    EXPECT_EQ(fromMemory.ReadInt32Unchecked(), 1);
    EXPECT_TRUE(fromMemory.IsEnd());

    // The cast gives the null the type of a memory object pointer, so that constructor is chosen
    // rather than one of the others.
    CFileImageAnalyser fromNull(static_cast<IMemory*>(nullptr));
    EXPECT_EQ(fromNull.GetRemaining(), 0u);
    char ch;
    EXPECT_FALSE(fromNull.ReadByte(ch));

    // A null pointer with a size is an empty range, not a licence to read.
    CFileImageAnalyser bogus(nullptr, 100);
    EXPECT_EQ(bogus.GetRemaining(), 0u);
}

// The shift follows from the length alone, so writer and reader agree on it without storing it.
// The length is not stored either: the image is exactly as long as the text, and the reader must
// be told how much to take.
TEST(Analyser, RotatedStringsRoundTripForEveryShift) {
    for (size_t len = 0; len <= 15; ++len) {
        std::string text;
        // Steps of 37 from 0x81, cut to one byte, give differing values with and without the top
        // bit, so lost or sign-extended bits would show.
        for (size_t i = 0; i < len; ++i) text.push_back(static_cast<char>(0x81 + 37 * i));
        if (len > 3) text[2] = '\0';  // NULs are ordinary bytes inside the field
        CFileImageMaker m;
        m.WriteRotatedString(text);
        ASSERT_EQ(m.GetSize(), len);
        // An empty text has no bytes that could differ, so the check that the stored form is
        // changed skips it.
        if (len > 0) {
            EXPECT_NE(std::memcmp(m.GetData().data(), text.data(), len), 0) << len;
        }
        CFileImageAnalyser a(m.GetData());
        std::string back;
        ASSERT_TRUE(a.ReadRotatedString(back, static_cast<int32_t>(len)));
        EXPECT_EQ(back, text) << len;
        const int32_t r = fileimage::RotatedStringShift(static_cast<uint32_t>(len));
        // A shift of 0 or 8 would leave the bytes as they were, so the range stops short of both.
        EXPECT_GE(r, 1);
        EXPECT_LE(r, 7);
    }
}

// ---------------------------------------------------------------------------------------------
// Bit reader

using BitOp = std::function<bool(CFileImageBitAnalyser&, std::string&)>;

// The output starts at 0xEE, which is the 238 expected by the failing rows.
BitOp Bits(int32_t n) {
    return [n](CFileImageBitAnalyser& a, std::string& v) {
        uint8_t x = 0xEE;
        bool ok = a.ReadBits(x, n);
        v = std::to_string(x);
        return ok;
    };
}
BitOp BitByte() {
    return [](CFileImageBitAnalyser& a, std::string& v) {
        uint8_t x = 0xEE;
        bool ok = a.ReadByte(x);
        v = std::to_string(x);
        return ok;
    };
}
BitOp BitBool() {
    return [](CFileImageBitAnalyser& a, std::string& v) {
        // The start value is the same as a false result, so for this read only the returned flag
        // separates a failure from a read 0.
        bool x = false;
        bool ok = a.ReadBool(x);
        v = x ? "true" : "false";
        return ok;
    };
}
BitOp BitInt32() {
    return [](CFileImageBitAnalyser& a, std::string& v) {
        int32_t x = 5;
        bool ok = a.ReadInt32(x);
        v = std::to_string(x);
        return ok;
    };
}
// A tag always takes four bytes, even when its text ends earlier: 'A', 'B', 0, 'C' gives "AB" and
// moves the cursor to 4.
BitOp BitTag() {
    return [](CFileImageBitAnalyser& a, std::string& v) {
        v = "sentinel";
        return a.ReadTag(v);
    };
}
BitOp BitBytes(int32_t n) {
    return [n](CFileImageBitAnalyser& a, std::string& v) {
        Bytes out(4, 0xEE);
        bool ok = a.ReadBytes(out.data(), n);
        v = Hex(out);
        return ok;
    };
}
BitOp BitSkip(int32_t n) {
    return [n](CFileImageBitAnalyser& a, std::string& v) { return a.SkipBits(n); };
}

// One read on the bit reader. Its position has two parts, a byte and a bit from 0 to 7; when a
// read uses up the last bit of a byte, the position is bit 0 of the next byte, never bit 8.
struct BitCase {
    const char* name;
    Bytes data;
    int32_t skipFirst;  // bits skipped before the operation
    BitOp op;
    bool ok;
    size_t cursorAfter;
    int32_t bitAfter;
    std::string value;
};

// Bits come from the top of each byte: the first three of A0 are 101, which is 5. At offset 6 the
// bytes 03 80 give 11 and then 1, so 7. After three bits of BF E0 the next eight are 11111 and
// 111, so 255. An int32 keeps its little-endian byte order at any offset: 00 10 00 00 00 from bit
// 4 is 01 00 00 00, which is 1.
const BitCase kBitCases[] = {
    {"3 bits", {0xA0}, 0, Bits(3), true, 0, 3, "5"},
    {"8 bits whole byte", {0xC3}, 0, Bits(8), true, 1, 0, "195"},
    {"2 bits at offset 6 finish the byte", {0x03}, 6, Bits(2), true, 1, 0, "3"},
    {"3 bits at offset 6 need the next byte", {0x03}, 6, Bits(3), false, 0, 6, "238"},
    {"3 bits at offset 6 across bytes", {0x03, 0x80}, 6, Bits(3), true, 1, 1, "7"},
    {"8 bits at offset 5 across bytes", {0x07, 0xF8}, 5, Bits(8), true, 1, 5, "255"},
    {"0 bits fail", {0xFF}, 0, Bits(0), false, 0, 0, "238"},
    {"9 bits fail", {0xFF, 0xFF}, 0, Bits(9), false, 0, 0, "238"},
    {"byte at offset 0", {0x5A}, 0, BitByte(), true, 1, 0, "90"},
    {"byte at offset 1 with one byte left", {0x5A}, 1, BitByte(), false, 0, 1, "238"},
    {"byte after 101 in BF E0", {0xBF, 0xE0}, 3, BitByte(), true, 1, 3, "255"},
    {"bool 1", {0x80}, 0, BitBool(), true, 0, 1, "true"},
    {"bool 0", {0x7F}, 0, BitBool(), true, 0, 1, "false"},
    {"bool last bit", {0x01}, 7, BitBool(), true, 1, 0, "true"},
    {"bool at end", {0x01}, 8, BitBool(), false, 1, 0, "false"},
    {"int32 at offset 0", {0x04, 0x03, 0x02, 0x01}, 0, BitInt32(), true, 4, 0, "16909060"},
    {"int32 at offset 4", {0x00, 0x10, 0x00, 0x00, 0x00}, 4, BitInt32(), true, 4, 4, "1"},
    {"int32 at offset 4 needs a fifth byte", {0, 0, 0, 0}, 4, BitInt32(), false, 0, 4, "5"},
    {"tag to NUL", {'A', 'B', 0, 'C'}, 0, BitTag(), true, 4, 0, "AB"},
    {"tag of four", {'F', 'L', 'A', 'T'}, 0, BitTag(), true, 4, 0, "FLAT"},
    {"tag short", {'F', 'L', 'A'}, 0, BitTag(), false, 0, 0, "sentinel"},
    {"bytes at offset 4", {0x01, 0x23, 0x40}, 4, BitBytes(2), true, 2, 4, "12 34 EE EE"},
    {"bytes at offset 4 one short", {0x01, 0x23}, 4, BitBytes(2), false, 0, 4, "EE EE EE EE"},
    {"0 bytes at offset 3", {0x01}, 3, BitBytes(0), true, 0, 3, "EE EE EE EE"},
    {"negative bytes", {0x01}, 0, BitBytes(-1), false, 0, 0, "EE EE EE EE"},
    {"INT32_MAX bytes", {0x01}, 0, BitBytes(INT32_MAX), false, 0, 0, "EE EE EE EE"},
    {"skip 9", {0, 0}, 0, BitSkip(9), true, 1, 1, ""},
    {"skip to the exact end", {0, 0}, 0, BitSkip(16), true, 2, 0, ""},
    {"skip one past the end", {0, 0}, 0, BitSkip(17), false, 0, 0, ""},
    {"skip negative", {0, 0}, 3, BitSkip(-1), false, 0, 3, ""},
    {"skip INT32_MAX", {0, 0}, 3, BitSkip(INT32_MAX), false, 0, 3, ""},
};

void PrintTo(const BitCase& c, std::ostream* os) { *os << c.name; }

class BitAnalyserReads : public testing::TestWithParam<BitCase> {};

TEST_P(BitAnalyserReads, ResultPositionAndOutput) {
    const BitCase& c = GetParam();
    CFileImageBitAnalyser a(c.data);
    // Must succeed for the row to mean anything. Skipping 8 bits of a single byte is allowed and
    // lands exactly on the end, which is how the row for a bool at the end is set up.
    ASSERT_TRUE(a.SkipBits(c.skipFirst));
    std::string value;
    EXPECT_EQ(c.op(a, value), c.ok);
    // The cursor is a pointer into the row's own data, so subtracting the start turns it into a
    // byte index.
    EXPECT_EQ(static_cast<size_t>(a.GetCursor() - c.data.data()), c.cursorAfter);
    EXPECT_EQ(a.GetBitOffset(), c.bitAfter);
    EXPECT_EQ(value, c.value);
}

INSTANTIATE_TEST_SUITE_P(Table, BitAnalyserReads, testing::ValuesIn(kBitCases), testsupport::ByName());

// ---------------------------------------------------------------------------------------------
// Writers

struct WriteCase {
    const char* name;
    // Does the writes of the row on a fresh writer; a row may make several calls to show how they
    // join up.
    std::function<void(CFileImageMaker&)> write;
    Bytes expected;
};

// Lives at namespace scope so that the lambdas in the table can use it without a capture.
const uint8_t kThree[] = {7, 8, 9};

// Text and string differ only in the closing NUL, so an empty text leaves no trace while an empty
// string still takes one byte. Integers go out lowest byte first: -2 as an int16 is FFFE, stored
// as FE FF.
const WriteCase kWriteCases[] = {
    {"byte", [](CFileImageMaker& m) { m.WriteByte(0xAB); }, {0xAB}},
    {"bools", [](CFileImageMaker& m) { m.WriteBool(true), m.WriteBool(false); }, {1, 0}},
    {"int16", [](CFileImageMaker& m) { m.WriteInt16(-2); }, {0xFE, 0xFF}},
    {"int32", [](CFileImageMaker& m) { m.WriteInt32(0x01020304); }, {4, 3, 2, 1}},
    {"float as bit pattern", [](CFileImageMaker& m) { m.WriteFloat(1.5f); }, {0, 0, 0xC0, 0x3F}},
    {"text has no terminator", [](CFileImageMaker& m) { m.WriteText("AB"); }, {'A', 'B'}},
    {"empty text writes nothing", [](CFileImageMaker& m) { m.WriteText(""); }, {}},
    {"string ends with NUL", [](CFileImageMaker& m) { m.WriteString("AB"); }, {'A', 'B', 0}},
    {"empty string is one NUL", [](CFileImageMaker& m) { m.WriteString(""); }, {0}},
    {"string keeps cp932 bytes", [](CFileImageMaker& m) { m.WriteString("\x82\xA0"); }, {0x82, 0xA0, 0}},
    {"bytes", [](CFileImageMaker& m) { m.WriteBytes(kThree, 3); }, {7, 8, 9}},
    {"null bytes write nothing", [](CFileImageMaker& m) { m.WriteBytes(nullptr, 3); }, {}},
    {"zero and negative counts write nothing",
     [](CFileImageMaker& m) { m.WriteBytes(kThree, 0), m.WriteBytes(kThree, -1); },
     {}},
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class MakerWrites : public testing::TestWithParam<WriteCase> {};

TEST_P(MakerWrites, Bytes) {
    CFileImageMaker m;
    GetParam().write(m);
    // Compared as hex text, so a mismatch prints both images in a readable form.
    EXPECT_EQ(Hex(m.GetData()), Hex(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Table, MakerWrites, testing::ValuesIn(kWriteCases), testsupport::ByName());

struct BitWriteCase {
    const char* name;
    std::function<void(CFileImageBitMaker&)> write;
    Bytes expected;
    // The bits already used in the last byte, from 0 to 7; 0 means that the image ends on a whole
    // byte.
    int32_t fill;
};

// Fields are packed from the top bit down, and the unused low bits of the last byte are zero. 101
// followed by FF is 10111111 11100000, so BF E0 with 3 bits in use. After four one-bits, 0x1234
// goes out as 34 12 and every byte is split over two: F3 41 2F. The string row writes 1, then 41
// and the NUL, 17 bits in all, so its third byte holds a single bit.
const BitWriteCase kBitWriteCases[] = {
    {"101 in 3 bits", [](CFileImageBitMaker& m) { m.WriteBits(0b101, 3); }, {0xA0}, 3},
    {"101 then byte FF", [](CFileImageBitMaker& m) { m.WriteBits(0b101, 3), m.WriteByte(0xFF); }, {0xBF, 0xE0}, 3},
    {"bools true false true",
     [](CFileImageBitMaker& m) { m.WriteBool(true), m.WriteBool(false), m.WriteBool(true); },
     {0xA0},
     3},
    {"eight bools complete a byte",
     [](CFileImageBitMaker& m) {
         // Even steps write a one, which gives 10101010, or AA. The eighth bit completes the byte
         // and the fill returns to 0.
         for (int i = 0; i < 8; ++i) m.WriteBool(i % 2 == 0);
     },
     {0xAA},
     0},
    {"0 and 9 bits write nothing", [](CFileImageBitMaker& m) { m.WriteBits(1, 0), m.WriteBits(1, 9); }, {}, 0},
    {"only the low n bits count", [](CFileImageBitMaker& m) { m.WriteBits(0xFD, 2); }, {0x40}, 2},
    {"8 bits is a byte at the fill",
     [](CFileImageBitMaker& m) { m.WriteBits(1, 1), m.WriteBits(0xFF, 8); },
     {0xFF, 0x80},
     1},
    {"bits crossing a byte", [](CFileImageBitMaker& m) { m.WriteBits(0, 6), m.WriteBits(0b1011, 4); }, {0x02, 0xC0}, 2},
    {"bits ending a byte exactly", [](CFileImageBitMaker& m) { m.WriteBits(0, 5), m.WriteBits(0b111, 3); }, {0x07}, 0},
    {"int16 and int32 at fill 4",
     [](CFileImageBitMaker& m) { m.WriteBits(0xF, 4), m.WriteInt16(0x1234), m.WriteInt32(-1); },
     {0xF3, 0x41, 0x2F, 0xFF, 0xFF, 0xFF, 0xF0},
     4},
    {"string at fill 1", [](CFileImageBitMaker& m) { m.WriteBits(1, 1), m.WriteString("A"); }, {0xA0, 0x80, 0x00}, 1},
};

void PrintTo(const BitWriteCase& c, std::ostream* os) { *os << c.name; }

class BitMakerWrites : public testing::TestWithParam<BitWriteCase> {};

TEST_P(BitMakerWrites, BytesAndFill) {
    CFileImageBitMaker m;
    GetParam().write(m);
    EXPECT_EQ(Hex(m.GetData()), Hex(GetParam().expected));
    EXPECT_EQ(m.GetBitFill(), GetParam().fill);
}

INSTANTIATE_TEST_SUITE_P(Table, BitMakerWrites, testing::ValuesIn(kBitWriteCases), testsupport::ByName());

TEST(BitMaker, ReadsBackWhatItWrote) {
    // A random mix of bit fields and whole values, read back field by field.
    std::mt19937 rng(12345);
    // What was written, kept so that the second loop can make the matching read for each entry.
    // The image itself carries no types or widths, so reading in another order or with another
    // width would put everything after it out of step.
    struct Field {
        int kind;  // 0 bits, 1 byte, 2 bool, 3 int32
        int32_t n;
        uint32_t value;
    };
    std::vector<Field> fields;
    CFileImageBitMaker m;
    for (int i = 0; i < 2000; ++i) {
        // The braces evaluate the three draws from left to right, so the fixed seed gives the same
        // fields on each run. The width is 1 to 8, the range that the bit calls accept, and is
        // drawn for every kind although only the bit fields use it.
        Field f{static_cast<int>(rng() % 4), static_cast<int32_t>(rng() % 8 + 1), static_cast<uint32_t>(rng())};
        switch (f.kind) {
        case 0:
            // The writer keeps only the low n bits, so the expected value has to be cut the same
            // way before it is compared. A width of 3 gives the mask 7, and 8 gives 255.
            f.value &= (1u << f.n) - 1;
            m.WriteBits(static_cast<uint8_t>(f.value), f.n);
            break;
        case 1:
            f.value &= 0xFF;
            m.WriteByte(static_cast<uint8_t>(f.value));
            break;
        case 2:
            f.value &= 1;
            m.WriteBool(f.value != 0);
            break;
        case 3: m.WriteInt32(static_cast<int32_t>(f.value)); break;
        }
        fields.push_back(f);
    }
    CFileImageBitAnalyser a(m.GetData());
    for (size_t i = 0; i < fields.size(); ++i) {
        const Field& f = fields[i];
        uint32_t got = 0;
        switch (f.kind) {
        case 0: {
            uint8_t x;
            ASSERT_TRUE(a.ReadBits(x, f.n)) << i;
            got = x;
            break;
        }
        case 1: {
            uint8_t x;
            ASSERT_TRUE(a.ReadByte(x)) << i;
            got = x;
            break;
        }
        case 2: {
            bool x;
            ASSERT_TRUE(a.ReadBool(x)) << i;
            got = x;
            break;
        }
        case 3: {
            // Written as a signed value and read as unsigned: the 32 bits are the same, so the
            // result compares with the stored value without a sign conversion.
            uint32_t x;
            ASSERT_TRUE(a.ReadUInt32(x)) << i;
            got = x;
            break;
        }
        }
        ASSERT_EQ(got, f.value) << "field " << i << " kind " << f.kind;
    }
    // Only the zero padding of the last byte is left.
    EXPECT_LT(a.GetRemainingBits(), 8u);
    // Starts with all bits set, so the final check passes only if the read really delivered zeros.
    uint8_t pad = 0xFF;
    // When the fields happen to end on a whole byte nothing is left, and asking for 0 bits would
    // fail.
    if (a.GetRemainingBits() > 0) {
        ASSERT_TRUE(a.ReadBits(pad, static_cast<int32_t>(a.GetRemainingBits())));
        EXPECT_EQ(pad, 0);
    }
}

TEST(Maker, ReadsBackThroughTheAnalyser) {
    CFileImageMaker m;
    m.WriteByte(0x81);
    m.WriteBool(true);
    m.WriteInt32(INT32_MIN);
    m.WriteFloat(-0.25f);
    m.WriteString("\x82\xA0z");
    // The three characters and the zero byte written next form one four-byte field, which the
    // fixed-length read below takes whole and cuts at the NUL.
    m.WriteText("fix");
    m.WriteByte(0);
    m.WriteInt32(-7);

    // Takes the bytes out of the writer and leaves it empty. The reader below works on this
    // vector, so it has to stay alive until the last read.
    const std::vector<uint8_t> image = m.TakeData();
    EXPECT_EQ(m.GetSize(), 0u);
    CFileImageAnalyser a(image);
    uint8_t b;
    bool t;
    int32_t i;
    float f;
    std::string s, fixed;
    ASSERT_TRUE(a.ReadByte(b));
    ASSERT_TRUE(a.ReadBool(t));
    ASSERT_TRUE(a.ReadInt32(i));
    ASSERT_TRUE(a.ReadFloat(f));
    ASSERT_TRUE(a.ReadString(s));
    ASSERT_TRUE(a.ReadFixedString(fixed, 4));
    EXPECT_EQ(b, 0x81);
    EXPECT_TRUE(t);
    EXPECT_EQ(i, INT32_MIN);
    // -0.25 has an exact binary form and travels as its bit pattern, so comparing for equality is
    // right here.
    EXPECT_EQ(f, -0.25f);
    EXPECT_EQ(s, "\x82\xA0z");
    EXPECT_EQ(fixed, "fix");
    // Confirms that the last integer is there in full before the read that cannot report a
    // failure.
    EXPECT_EQ(a.GetRemaining(), 4u);
    EXPECT_EQ(a.ReadInt32Unchecked(), -7);
    EXPECT_TRUE(a.IsEnd());
}

}  // namespace

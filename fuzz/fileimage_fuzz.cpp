// Binary image readers: the input is both the data and, read backwards from its end, a script of
// operations. Every read is checked against a plain reference model (position, result, output
// untouched on failure), and everything read is written back through the makers, which must
// reproduce the bytes consumed.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/fileimage/fileimage.h"

namespace {

// Aborts instead of using assert, so the checks also run in builds that define NDEBUG.
void Check(bool condition) {
    if (!condition) std::abort();
}

// Script bytes, taken from the end of the input towards its start.
class Script {
public:
    Script(const uint8_t* d, size_t n) : m_d(d), m_n(n) {}
    bool More() const { return m_n > 0; }
    // Gives 0 once the input is used up, so an operation begun on the last script byte still gets
    // its arguments.
    uint8_t Byte() { return m_n ? m_d[--m_n] : 0; }
    // The first byte taken becomes the highest. As bytes come from the end, an input ending in 01
    // 02 03 04 gives 0x04030201, the little-endian value of those four bytes.
    uint32_t U32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
        return v;
    }
    // Mostly small lengths, sometimes huge ones to probe the bounds arithmetic.
    uint32_t Length() {
        // One selector in four gives any 32-bit value, one gives 0xFFFFFF00 to 0xFFFFFFFF, and the
        // other two give 0 to 23. Callers that cast to int32_t see the second group as -256 to -1.
        const uint8_t sel = Byte();
        switch (sel % 4) {
        case 0: return U32();
        case 1: return 0xFFFFFFFFu - Byte();
        default: return Byte() % 24;
        }
    }

private:
    const uint8_t* m_d;
    size_t m_n;
};

// Built byte by byte, so neither the host's byte order nor the alignment of p matters. The caller
// must know that four bytes are there.
uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The shift is done in int and the cast drops what passes bit 7: 0x81 by 1 is 0x102 | 0x01, cut to
// 0x03.
uint8_t RotL(uint8_t v, int r) { return static_cast<uint8_t>((v << r) | (v >> (8 - r))); }

// pos is the model's cursor. Each case predicts the result from rem, makes the call, compares the
// output, and moves pos only for bytes consumed. The same bytes go to echo, so echo must equal
// data[0, pos) at the end.
void RunByteReader(const uint8_t* data, size_t size, Script& s) {
    fileimage::CFileImageAnalyser a(data, size);
    fileimage::CFileImageMaker echo;
    size_t pos = 0;
    const std::string sentinel = "\x01sentinel";
    for (int step = 0; step < 4096 && s.More(); ++step) {
        const size_t rem = size - pos;
        switch (s.Byte() % 13) {
        case 0: {
            const uint32_t n = s.Length();
            // Compares with what is left instead of adding n to pos, so a length near 2^32 cannot
            // wrap into range.
            const bool ok = n <= rem;
            Check(a.Skip(n) == ok);
            if (ok) echo.WriteBytes(data + pos, static_cast<int32_t>(n)), pos += n;
            break;
        }
        case 1: {
            char c = 'q';
            const bool ok = rem >= 1;
            Check(a.ReadByte(c) == ok);
            Check(c == (ok ? static_cast<char>(data[pos]) : 'q'));
            if (ok) echo.WriteByte(static_cast<uint8_t>(c)), pos += 1;
            break;
        }
        case 2: {
            bool b = true;
            const bool ok = rem >= 1;
            Check(a.ReadBool(b) == ok);
            // Only the byte 1 reads as true; 2 reads as false. The echo therefore writes the raw
            // byte, since the bool could not restore it.
            Check(b == (ok ? data[pos] == 1 : true));
            if (ok) echo.WriteByte(data[pos]), pos += 1;
            break;
        }
        case 3: {
            int32_t v = 12345;
            const bool ok = rem >= 4;
            Check(a.ReadInt32(v) == ok);
            Check(v == (ok ? static_cast<int32_t>(Le32(data + pos)) : 12345));
            if (ok) echo.WriteInt32(v), pos += 4;
            break;
        }
        case 4: {
            uint32_t v = 12345;
            const bool ok = rem >= 4;
            Check(a.ReadUInt32(v) == ok);
            Check(v == (ok ? Le32(data + pos) : 12345u));
            if (ok) echo.WriteInt32(static_cast<int32_t>(v)), pos += 4;
            break;
        }
        case 5: {
            float f = 0.5f;
            const bool ok = rem >= 4;
            Check(a.ReadFloat(f) == ok);
            // Compared as bits because a NaN never equals itself. The echo also goes through an
            // integer, to keep every bit pattern as it was.
            Check(std::bit_cast<uint32_t>(f) == (ok ? Le32(data + pos) : std::bit_cast<uint32_t>(0.5f)));
            if (ok) echo.WriteInt32(std::bit_cast<int32_t>(f)), pos += 4;
            break;
        }
        case 6: {
            const uint32_t n = s.Length();
            std::string out = sentinel;
            const bool ok = n <= rem;
            Check(a.ReadFixedString(out, n) == ok);
            if (ok) {
                // The text stops at the first zero byte, but the whole field is consumed: 61 00 62
                // 63 with n = 4 gives "a" and moves four bytes. The echo takes the raw field
                // because the text lacks its tail.
                const void* nul = n ? std::memchr(data + pos, 0, n) : nullptr;
                const size_t len = nul ? static_cast<const uint8_t*>(nul) - (data + pos) : n;
                Check(out == std::string(reinterpret_cast<const char*>(data + pos), len));
                echo.WriteBytes(data + pos, static_cast<int32_t>(n));
                pos += n;
            } else {
                Check(out == sentinel);
            }
            break;
        }
        case 7: {
            std::string out = sentinel;
            const void* nul = rem ? std::memchr(data + pos, 0, rem) : nullptr;
            const bool ok = a.ReadString(out);
            Check(ok == (nul != nullptr));
            if (ok) {
                const size_t len = static_cast<const uint8_t*>(nul) - (data + pos);
                Check(out == std::string(reinterpret_cast<const char*>(data + pos), len));
                echo.WriteString(out);
                // The terminator is consumed but is not in out, hence the 1. WriteString has to
                // put it back for the final comparison to hold.
                pos += len + 1;
            } else {
                // The one read whose failure moves the cursor: to the end.
                Check(out == sentinel);
                // The skipped tail is echoed too, or the final comparison would be short of these
                // bytes.
                echo.WriteBytes(data + pos, static_cast<int32_t>(rem));
                pos = size;
            }
            break;
        }
        case 8: {
            const int32_t n = static_cast<int32_t>(s.Length());
            std::string out = sentinel;
            // The sign is tested first: a length of 0xFFFFFFFF arrives as -1 and must be refused,
            // not cast back to a huge count.
            const bool ok = n >= 0 && static_cast<uint32_t>(n) <= rem;
            Check(a.ReadRotatedString(out, n) == ok);
            if (ok) {
                const int r = fileimage::RotatedStringShift(static_cast<uint32_t>(n));
                Check(r >= 1 && r <= 7);
                // This read appends to out, while the other string reads replace its content. The
                // sentinel must still be in front afterwards.
                Check(out.size() == sentinel.size() + static_cast<size_t>(n));
                Check(out.compare(0, sentinel.size(), sentinel) == 0);
                for (int32_t i = 0; i < n; ++i)
                    Check(static_cast<uint8_t>(out[sentinel.size() + i]) == RotL(data[pos + i], r));
                // The shift comes from the length, so the sentinel is cut off first; with its 9
                // bytes the maker would be given another length and other text.
                echo.WriteRotatedString(out.substr(sentinel.size()));
                pos += static_cast<size_t>(n);
            } else {
                Check(out == sentinel);
            }
            break;
        }
        case 9: {
            const uint32_t n = s.Length();
            const bool ok = n <= rem;
            // When the read must fail, n may be close to 4 GiB, so a four-byte buffer stands ready
            // just to show that nothing was written.
            std::vector<uint8_t> raw(ok ? n : 4, 0xEE);
            Check(a.ReadBytes(raw.data(), n) == ok);
            if (ok) {
                Check(n == 0 || std::memcmp(raw.data(), data + pos, n) == 0);
                echo.WriteBytes(raw.data(), static_cast<int32_t>(n));
                pos += n;
            } else {
                for (uint8_t b : raw) Check(b == 0xEE);
            }
            break;
        }
        case 10: {
            const uint32_t n = s.Length();
            std::vector<uint8_t> out{0xEE};
            const bool ok = n <= rem;
            Check(a.ReadBytes(out, n) == ok);
            if (ok) {
                Check(out.size() == n && (n == 0 || std::memcmp(out.data(), data + pos, n) == 0));
                echo.WriteBytes(out.data(), static_cast<int32_t>(n));
                pos += n;
            } else {
                Check(out.size() == 1 && out[0] == 0xEE);
            }
            break;
        }
        case 11: {
            std::vector<int32_t> out(s.Byte() % 8, 7);
            // All or nothing: three elements with 11 bytes left need 12, so the read fails and
            // each element must still be 7. An empty array succeeds even at the end of the data.
            const bool ok = out.size() * 4 <= rem;
            Check(a.ReadInt32Array(out) == ok);
            for (size_t i = 0; i < out.size(); ++i) {
                Check(out[i] == (ok ? static_cast<int32_t>(Le32(data + pos + 4 * i)) : 7));
                if (ok) echo.WriteInt32(out[i]);
            }
            if (ok) pos += out.size() * 4;
            break;
        }
        case 12: {
            if (rem < 4) break;  // the unchecked read's caller checks first
            const int32_t v = a.ReadInt32Unchecked();
            Check(v == static_cast<int32_t>(Le32(data + pos)));
            echo.WriteInt32(v);
            pos += 4;
            break;
        }
        }
        // Checked after failed steps too, so a refused read that moved the cursor is caught at
        // once.
        Check(a.GetPosition() == pos);
        Check(a.GetRemaining() == size - pos);
    }
    Check(echo.GetSize() == pos && (pos == 0 || std::memcmp(echo.GetData().data(), data, pos) == 0));
}

// Bits count from the top of each byte: bit 0 is 0x80 of the first byte, bit 9 is 0x40 of the
// second.
int Bit(const uint8_t* data, uint64_t i) { return (data[i / 8] >> (7 - i % 8)) & 1; }

// The first bit read ends up highest. From 0xA5 (10100101), three bits at position 2 are 1, 0, 0
// and give 4.
uint32_t Bits(const uint8_t* data, uint64_t at, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 1 | static_cast<uint32_t>(Bit(data, at + i));
    return v;
}

// A whole byte from a bit position, as the reader's byte rule gives it.
uint8_t ByteAt(const uint8_t* data, uint64_t at) { return static_cast<uint8_t>(Bits(data, at, 8)); }

void RunBitReader(const uint8_t* data, size_t size, Script& s) {
    fileimage::CFileImageBitAnalyser a(data, size);
    fileimage::CFileImageBitMaker echo;
    const uint64_t total = static_cast<uint64_t>(size) * 8;
    uint64_t pos = 0;  // in bits
    // WriteBits takes its bits in a uint8_t, so a run is cut into pieces of up to 8: 13 bits go
    // out as 8 and 5.
    auto echoBits = [&](uint64_t from, uint64_t count) {
        while (count) {
            const int n = count >= 8 ? 8 : static_cast<int>(count);
            echo.WriteBits(static_cast<uint8_t>(Bits(data, from, n)), n);
            from += n;
            count -= n;
        }
    };
    // Whole-byte reads need every byte they touch plus, off a byte boundary, one more.
    auto bytesFit = [&](uint64_t bytes) { return pos / 8 + bytes + (pos % 8 ? 1 : 0) <= size; };
    for (int step = 0; step < 4096 && s.More(); ++step) {
        switch (s.Byte() % 8) {
        case 0: {
            const int32_t n = static_cast<int32_t>(s.Length());
            const bool ok = n >= 0 && pos + static_cast<uint64_t>(n) <= total;
            Check(a.SkipBits(n) == ok);
            if (ok) echoBits(pos, static_cast<uint64_t>(n)), pos += static_cast<uint64_t>(n);
            break;
        }
        case 1: {
            // Gives 0 to 9, so the counts just outside the valid 1 to 8 are tried as well and must
            // be refused.
            const int32_t n = s.Byte() % 10;
            uint8_t v = 0xEE;
            const bool ok = n >= 1 && n <= 8 && pos + n <= total;
            Check(a.ReadBits(v, n) == ok);
            Check(v == (ok ? Bits(data, pos, n) : 0xEE));
            if (ok) echo.WriteBits(v, n), pos += n;
            break;
        }
        case 2: {
            uint8_t v = 0xEE;
            // With 3 bytes of data, a read at bit 12 needs 1 + 1 + 1 = 3 and fits; at bit 20 it
            // needs 2 + 1 + 1 = 4 and must fail.
            const bool ok = bytesFit(1);
            Check(a.ReadByte(v) == ok);
            Check(v == (ok ? ByteAt(data, pos) : 0xEE));
            if (ok) echo.WriteByte(v), pos += 8;
            break;
        }
        case 3: {
            bool v = false;
            const bool ok = pos < total;
            Check(a.ReadBool(v) == ok);
            Check(v == (ok && Bit(data, pos) == 1));
            if (ok) echo.WriteBool(v), pos += 1;
            break;
        }
        case 4: {
            int32_t v = 12345;
            const bool ok = bytesFit(4);
            Check(a.ReadInt32(v) == ok);
            if (ok) {
                uint8_t b[4];
                // Two orders meet here: the bits inside each byte run from the top, but the four
                // bytes combine lowest first.
                for (int i = 0; i < 4; ++i) b[i] = ByteAt(data, pos + 8 * i);
                Check(v == static_cast<int32_t>(Le32(b)));
                echo.WriteInt32(v);
                pos += 32;
            } else {
                Check(v == 12345);
            }
            break;
        }
        case 5: {
            uint32_t v = 12345;
            const bool ok = bytesFit(4);
            // The value is not compared directly on success; it is written back, and the bit
            // comparison after the loop judges it.
            Check(a.ReadUInt32(v) == ok);
            if (ok)
                echo.WriteInt32(static_cast<int32_t>(v)), pos += 32;
            else
                Check(v == 12345);
            break;
        }
        case 6: {
            std::string tag = "sentinel";
            const bool ok = bytesFit(4);
            Check(a.ReadTag(tag) == ok);
            if (ok) {
                Check(tag.size() <= 4);
                for (size_t i = 0; i < tag.size(); ++i)
                    Check(static_cast<uint8_t>(tag[i]) == ByteAt(data, pos + 8 * i) && tag[i] != 0);
                if (tag.size() < 4) Check(ByteAt(data, pos + 8 * tag.size()) == 0);
                // Echoed from the data because the tag ends at its first zero byte while all 32
                // bits are consumed: 'a', 'b', 0, 'c' gives "ab".
                echoBits(pos, 32);
                pos += 32;
            } else {
                Check(tag == "sentinel");
            }
            break;
        }
        case 7: {
            const int32_t n = static_cast<int32_t>(s.Length());
            // Widened to 64 bits before the sum, so the largest n cannot wrap. A count of 0 fits
            // at any position, even at the end.
            const bool ok = n >= 0 && bytesFit(static_cast<uint64_t>(n));
            std::vector<uint8_t> out{0xEE};
            Check(a.ReadBytes(out, n) == ok);
            if (ok) {
                Check(out.size() == static_cast<size_t>(n));
                for (int32_t i = 0; i < n; ++i) Check(out[i] == ByteAt(data, pos + 8 * uint64_t(i)));
                echo.WriteBytes(out.data(), n);
                pos += 8 * static_cast<uint64_t>(n);
            } else {
                Check(out.size() == 1 && out[0] == 0xEE);
            }
            break;
        }
        }
        // The reader keeps a byte pointer and a bit offset: pos 13 must show as cursor 1 and
        // offset 5. No failed read here may move either.
        Check(static_cast<uint64_t>(a.GetCursor() - data) == pos / 8);
        Check(static_cast<uint64_t>(a.GetBitOffset()) == pos % 8);
        Check(a.GetRemainingBits() == total - pos);
    }
    // The bit maker rebuilds exactly the bits consumed, padded with zero bits.
    const std::vector<uint8_t>& out = echo.GetData();
    // Rounded up to whole bytes: 13 bits give 2 bytes with a fill of 5, and the last 3 bits must
    // be zero. On a byte boundary the fill is 0.
    Check(out.size() == (pos + 7) / 8);
    Check(static_cast<uint64_t>(echo.GetBitFill()) == pos % 8);
    for (uint64_t i = 0; i < out.size() * 8; ++i) Check(Bit(out.data(), i) == (i < pos ? Bit(data, i) : 0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The script reads the same buffer as the reader under test, from the other end, so script
    // bytes are also data. For an empty input Byte gives 0, and the byte reader runs no steps.
    Script s(data, size);
    // The last byte picks the reader; the rest of the script drives it.
    if (s.Byte() & 1)
        RunBitReader(data, size, s);
    else
        RunByteReader(data, size, s);
    return 0;
}

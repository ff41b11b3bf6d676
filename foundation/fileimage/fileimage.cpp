/*
 * Reads and writes packed little-endian binary data, byte by byte or at bit positions. The readers
 * move a cursor over memory the caller owns and, except for ReadInt32Unchecked, check the
 * remaining length first and return false when it is too short. The bit reader adds an offset
 * within the current byte, so a whole byte may straddle two. The writers append to one buffer
 * through shared helpers, with m_bitFill counting the bits used in its last byte. Bits run from
 * the top of each byte down, and reads must repeat the order and widths of the writes.
 */
#include "foundation/fileimage/fileimage.h"

#include <bit>
#include <cassert>
#include <cstring>

#include "foundation/common/formatconstants.h"
#include "foundation/common/memory.h"

namespace fileimage {

namespace {

// Comparisons are done on the remaining length, never on cursor + n, so a length near the top of
// its type cannot wrap the pointer.

uint32_t Le32(const uint8_t* p) {
    // Building the value from single bytes works for any host byte order and alignment. The casts
    // come before the shifts so that a top byte of 0x80 or more is not shifted into the sign bit
    // of an int.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// v is promoted to int, so r = 0 is valid: v >> 8 is 0 and v comes back unchanged. Rotating 0x81
// left by 1 gives 0x03, and RotateRight by 1 turns that back into 0x81.
uint8_t RotateLeft(uint8_t v, int32_t r) { return static_cast<uint8_t>((v << r) | (v >> (8 - r))); }

uint8_t RotateRight(uint8_t v, int32_t r) { return static_cast<uint8_t>((v >> r) | (v << (8 - r))); }

// Null data or size 0 gives a null start, and RangeSize then gives 0 as well, so the constructors
// end up with an empty range whose start equals its end.
const uint8_t* RangeStart(const void* data, size_t size) {
    return (data && size) ? static_cast<const uint8_t*>(data) : nullptr;
}

size_t RangeSize(const void* data, size_t size) { return data ? size : 0; }

const uint8_t* MemoryData(IMemory* m) {
    if (!m || m->GetSize() <= 0) return nullptr;
    return m->GetData();
}

size_t MemorySize(IMemory* m) {
    if (!m || m->GetSize() <= 0 || !m->GetData()) return 0;
    return static_cast<size_t>(m->GetSize());
}

}  // namespace

int32_t RotatedStringShift(uint32_t n) { return formatconst::RotatedStringShift(n); }

// ---------------------------------------------------------------------------------------------
// CFileImageAnalyser

CFileImageAnalyser::CFileImageAnalyser(const void* data, size_t size)
    : m_begin(RangeStart(data, size)), m_cursor(m_begin), m_end(m_begin + RangeSize(data, size)) {}

// Only pointers into the vector are kept, so it must outlive the analyser and not reallocate
// meanwhile.
CFileImageAnalyser::CFileImageAnalyser(const std::vector<uint8_t>& data)
    : CFileImageAnalyser(data.data(), data.size()) {}

// No reference is added here: the caller must keep the memory object alive and its size unchanged
// while reading.
CFileImageAnalyser::CFileImageAnalyser(IMemory* memory) : CFileImageAnalyser(MemoryData(memory), MemorySize(memory)) {}

bool CFileImageAnalyser::Skip(uint32_t n) {
    if (n > GetRemaining()) return false;
    m_cursor += n;
    return true;
}

bool CFileImageAnalyser::ReadByte(char& out) {
    if (m_cursor == m_end) return false;
    out = static_cast<char>(*m_cursor++);
    return true;
}

bool CFileImageAnalyser::ReadByte(uint8_t& out) {
    if (m_cursor == m_end) return false;
    out = *m_cursor++;
    return true;
}

bool CFileImageAnalyser::ReadBool(bool& out) {
    if (m_cursor == m_end) return false;
    // Only the value 1 is true; 0, 2 and 255 all read as false. The byte is consumed either way.
    out = *m_cursor++ == 1;
    return true;
}

bool CFileImageAnalyser::ReadInt32(int32_t& out) {
    if (GetRemaining() < 4) return false;
    out = static_cast<int32_t>(Le32(m_cursor));
    m_cursor += 4;
    return true;
}

bool CFileImageAnalyser::ReadUInt32(uint32_t& out) {
    if (GetRemaining() < 4) return false;
    out = Le32(m_cursor);
    m_cursor += 4;
    return true;
}

bool CFileImageAnalyser::ReadFloat(float& out) {
    if (GetRemaining() < 4) return false;
    out = std::bit_cast<float>(Le32(m_cursor));
    m_cursor += 4;
    return true;
}

// The field takes n bytes whatever the text length: with n = 8 and the bytes "abc", NUL and four
// more, out is "abc" and the cursor moves by 8. A field without a NUL gives all n bytes.
bool CFileImageAnalyser::ReadFixedString(std::string& out, uint32_t n) {
    if (n > GetRemaining()) return false;
    const void* nul = n ? std::memchr(m_cursor, 0, n) : nullptr;
    size_t len = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - m_cursor) : n;
    out.assign(reinterpret_cast<const char*>(m_cursor), len);
    m_cursor += n;
    return true;
}

bool CFileImageAnalyser::ReadString(std::string& out) {
    if (m_cursor == m_end) return false;
    const void* nul = std::memchr(m_cursor, 0, GetRemaining());
    if (!nul) {
        // An unterminated string uses up the rest of the data and leaves out as it was, whereas
        // the other failing reads leave the cursor in place.
        m_cursor = m_end;
        return false;
    }
    const uint8_t* p = static_cast<const uint8_t*>(nul);
    out.assign(reinterpret_cast<const char*>(m_cursor), static_cast<size_t>(p - m_cursor));
    m_cursor = p + 1;
    return true;
}

// Appends to out, where ReadString and ReadFixedString replace it. The shift is derived from n, so
// n must be the exact length that was written, or the bytes come out wrongly rotated.
bool CFileImageAnalyser::ReadRotatedString(std::string& out, int32_t n) {
    if (n < 0 || static_cast<uint32_t>(n) > GetRemaining()) return false;
    const int32_t r = RotatedStringShift(static_cast<uint32_t>(n));
    out.reserve(out.size() + static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) out.push_back(static_cast<char>(RotateLeft(m_cursor[i], r)));
    m_cursor += n;
    return true;
}

bool CFileImageAnalyser::ReadBytes(void* out, uint32_t n) {
    if (n > GetRemaining()) return false;
    // Tested before the pointer, so a null destination is accepted when nothing is to be copied.
    if (n == 0) return true;
    if (!out) return false;
    std::memcpy(out, m_cursor, n);
    m_cursor += n;
    return true;
}

bool CFileImageAnalyser::ReadBytes(std::vector<uint8_t>& out, uint32_t n) {
    // Checked before assigning, so a corrupt length fails without allocating memory for it.
    if (n > GetRemaining()) return false;
    out.assign(m_cursor, m_cursor + n);
    m_cursor += n;
    return true;
}

bool CFileImageAnalyser::ReadInt32Array(std::vector<int32_t>& out) {
    // The caller sets the number of values by sizing the vector. Dividing the remainder avoids
    // overflow in size * 4, and the check up front means that either every element is read or
    // none.
    if (out.size() > GetRemaining() / 4) return false;
    for (int32_t& v : out) {
        v = static_cast<int32_t>(Le32(m_cursor));
        m_cursor += 4;
    }
    return true;
}

int32_t CFileImageAnalyser::ReadInt32Unchecked() {
    // The caller must have checked the length already: with NDEBUG defined the assert disappears
    // and nothing stops a read past the end.
    assert(GetRemaining() >= 4);
    int32_t v = static_cast<int32_t>(Le32(m_cursor));
    m_cursor += 4;
    return v;
}

// ---------------------------------------------------------------------------------------------
// CFileImageBitAnalyser

CFileImageBitAnalyser::CFileImageBitAnalyser(const void* data, size_t size)
    : m_cursor(RangeStart(data, size)), m_end(m_cursor + RangeSize(data, size)) {}

CFileImageBitAnalyser::CFileImageBitAnalyser(const std::vector<uint8_t>& data)
    : CFileImageBitAnalyser(data.data(), data.size()) {}

CFileImageBitAnalyser::CFileImageBitAnalyser(IMemory* memory)
    : CFileImageBitAnalyser(MemoryData(memory), MemorySize(memory)) {}

// Counts from the start of the current byte: at bit offset 6, a request for 4 bits makes 10 and so
// needs 2 bytes.
bool CFileImageBitAnalyser::HasBits(uint64_t bits) const {
    const uint64_t t = static_cast<uint64_t>(m_bit) + bits;
    const uint64_t bytes = t / 8 + (t % 8 ? 1 : 0);
    return bytes <= static_cast<uint64_t>(m_end - m_cursor);
}

bool CFileImageBitAnalyser::HasBytes(uint64_t bytes) const {
    // Away from a byte boundary each byte read borrows bits from its successor, so one more byte
    // must exist.
    return bytes + (m_bit ? 1 : 0) <= static_cast<uint64_t>(m_end - m_cursor);
}

// Requires a successful HasBytes beforehand. At offset 3 the result is the low 5 bits of the
// current byte followed by the top 3 of the next; the offset itself stays the same.
uint8_t CFileImageBitAnalyser::TakeByte() {
    uint8_t v = m_cursor[0];
    if (m_bit) v = static_cast<uint8_t>((v << m_bit) | (m_cursor[1] >> (8 - m_bit)));
    ++m_cursor;
    return v;
}

bool CFileImageBitAnalyser::SkipBits(int32_t n) {
    if (n < 0 || !HasBits(static_cast<uint64_t>(n))) return false;
    const uint64_t t = static_cast<uint64_t>(m_bit) + static_cast<uint64_t>(n);
    // From offset 6, skipping 13 bits makes 19: the cursor moves 2 bytes and the offset becomes 3.
    m_cursor += t / 8;
    m_bit = static_cast<int32_t>(t % 8);
    return true;
}

bool CFileImageBitAnalyser::ReadBits(uint8_t& out, int32_t n) {
    if (n < 1 || n > 8 || !HasBits(static_cast<uint64_t>(n))) return false;
    // Moves the unread bits to the top of v and drops those already consumed.
    uint8_t v = static_cast<uint8_t>(m_cursor[0] << m_bit);
    // The field crosses into the next byte. With offset 6 and n = 4, two bits come from here and
    // two from the next byte, and the new offset is 2.
    if (m_bit + n > 8) {
        ++m_cursor;
        v = static_cast<uint8_t>(v | (m_cursor[0] >> (8 - m_bit)));
        m_bit = m_bit + n - 8;
    } else {
        m_bit += n;
        // A field ending exactly on the boundary must step to the next byte, since the offset has
        // to stay within 0..7.
        if (m_bit == 8) {
            ++m_cursor;
            m_bit = 0;
        }
    }
    // The wanted bits sit at the top of v; the shift right-aligns them and discards any surplus
    // below.
    out = static_cast<uint8_t>(v >> (8 - n));
    return true;
}

bool CFileImageBitAnalyser::ReadByte(char& out) {
    if (!HasBytes(1)) return false;
    out = static_cast<char>(TakeByte());
    return true;
}

bool CFileImageBitAnalyser::ReadByte(uint8_t& out) {
    if (!HasBytes(1)) return false;
    out = TakeByte();
    return true;
}

bool CFileImageBitAnalyser::ReadBool(bool& out) {
    uint8_t bit = 0;
    if (!ReadBits(bit, 1)) return false;
    out = bit == 1;
    return true;
}

bool CFileImageBitAnalyser::ReadInt32(int32_t& out) {
    uint32_t v = 0;
    if (!ReadUInt32(v)) return false;
    out = static_cast<int32_t>(v);
    return true;
}

bool CFileImageBitAnalyser::ReadUInt32(uint32_t& out) {
    if (!HasBytes(4)) return false;
    uint8_t b[4];
    for (uint8_t& x : b) x = TakeByte();
    out = Le32(b);
    return true;
}

bool CFileImageBitAnalyser::ReadTag(std::string& out) {
    if (!HasBytes(4)) return false;
    char b[4];
    for (char& x : b) x = static_cast<char>(TakeByte());
    // A tag shorter than four characters ends at its first NUL, yet all four bytes are consumed.
    const void* nul = std::memchr(b, 0, 4);
    out.assign(b, nul ? static_cast<size_t>(static_cast<const char*>(nul) - b) : 4);
    return true;
}

bool CFileImageBitAnalyser::ReadBytes(void* out, int32_t n) {
    if (n < 0 || !HasBytes(static_cast<uint64_t>(n))) return false;
    if (n == 0) return true;
    if (!out) return false;
    uint8_t* p = static_cast<uint8_t*>(out);
    // On a byte boundary the source bytes can be copied as they lie; otherwise each one is put
    // together from two neighbours.
    if (m_bit == 0) {
        std::memcpy(p, m_cursor, static_cast<size_t>(n));
        m_cursor += n;
    } else {
        for (int32_t i = 0; i < n; ++i) p[i] = TakeByte();
    }
    return true;
}

bool CFileImageBitAnalyser::ReadBytes(std::vector<uint8_t>& out, int32_t n) {
    if (n < 0 || !HasBytes(static_cast<uint64_t>(n))) return false;
    out.resize(static_cast<size_t>(n));
    return n == 0 || ReadBytes(out.data(), n);
}

// ---------------------------------------------------------------------------------------------
// CFileImageMaker

void CFileImageMaker::PutByte(uint8_t value) {
    if (m_bitFill == 0) {
        m_data.push_back(value);
    } else {
        // With 3 bits in use, the top 5 bits of value fill the last byte and the other 3 start a
        // new one. Adding 8 bits leaves m_bitFill unchanged.
        m_data.back() = static_cast<uint8_t>(m_data.back() | (value >> m_bitFill));
        m_data.push_back(static_cast<uint8_t>(value << (8 - m_bitFill)));
    }
}

// Takes a full byte, while CFileImageBitMaker::WriteBool takes a single bit, so each needs the
// matching reader.
void CFileImageMaker::WriteBool(bool value) { PutByte(value ? 1 : 0); }

void CFileImageMaker::WriteInt16(int16_t value) {
    const auto v = static_cast<uint16_t>(value);
    PutByte(static_cast<uint8_t>(v));
    PutByte(static_cast<uint8_t>(v >> 8));
}

void CFileImageMaker::WriteInt32Bits(int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    const uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                              static_cast<uint8_t>(v >> 24)};
    PutBytes(bytes, 4);
}

void CFileImageMaker::WriteFloat(float value) { WriteInt32(std::bit_cast<int32_t>(value)); }

void CFileImageMaker::WriteText(const std::string& text) {
    PutBytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// The terminator is what ReadString looks for; a NUL inside the text would end the string early
// when read back.
void CFileImageMaker::WriteString(const std::string& text) {
    WriteText(text);
    PutByte(0);
}

void CFileImageMaker::PutBytes(const uint8_t* p, size_t n) {
    if (m_bitFill == 0) {
        m_data.insert(m_data.end(), p, p + n);
    } else {
        for (size_t i = 0; i < n; ++i) PutByte(p[i]);
    }
}

void CFileImageMaker::WriteBytes(const void* data, int32_t n) {
    // Null data or a count below 1 writes nothing and reports nothing.
    if (!data || n <= 0) return;
    PutBytes(static_cast<const uint8_t*>(data), static_cast<size_t>(n));
}

// Writes neither length nor terminator: the reader has to learn the length from elsewhere and pass
// it to ReadRotatedString, which derives the same shift from it.
void CFileImageMaker::WriteRotatedString(const std::string& text) {
    const int32_t r = RotatedStringShift(static_cast<uint32_t>(text.size()));
    for (char c : text) PutByte(RotateRight(static_cast<uint8_t>(c), r));
}

std::vector<uint8_t> CFileImageMaker::TakeData() {
    std::vector<uint8_t> out;
    out.swap(m_data);
    // Must be cleared with the buffer: a leftover fill would make the next PutByte call back() on
    // an empty vector.
    m_bitFill = 0;
    return out;
}

// ---------------------------------------------------------------------------------------------
// CFileImageBitMaker

void CFileImageBitMaker::WriteBits(uint8_t value, int32_t n) {
    if (n < 1 || n > 8) return;
    if (n == 8) {
        PutByte(value);
        return;
    }
    // Left-aligns the low n bits of value; higher bits fall off in the cast.
    const auto b = static_cast<uint8_t>(value << (8 - n));
    if (m_bitFill == 0) {
        m_data.push_back(b);
        m_bitFill = n;
        return;
    }
    const int32_t f = m_bitFill;
    // With 6 bits used and the 4-bit value 1011, the leading 10 completes the last byte, the fill
    // becomes 10 % 8 = 2, and the remaining 11 opens a new byte.
    m_data.back() = static_cast<uint8_t>(m_data.back() | (b >> f));
    m_bitFill = f + n;
    if (m_bitFill >= 8) {
        m_bitFill %= 8;
        // When the bits end exactly on the boundary no byte is added, since an empty extra one
        // would shift everything after it.
        if (m_bitFill != 0) m_data.push_back(static_cast<uint8_t>(b << (8 - f)));
    }
}

void CFileImageBitMaker::WriteBool(bool value) { WriteBits(value ? 1 : 0, 1); }

}  // namespace fileimage

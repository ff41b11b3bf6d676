/*
 * Keeps one growing byte block and one cursor that reads and writes share. Writes go through
 * WriteAt, which enlarges the block with a zeroed reserve, so the block's size is usually larger
 * than the image and a finished image has to be taken with GetWritten. Reads check the bytes left
 * before touching the block and move the cursor only on success.
 */
#include "vm/pages/imagestream.h"

#include <cstring>
#include <limits>

#include "foundation/fileimage/fileimage.h"

namespace vormelvm {

// The fit is tested before the product is formed, so the multiplication cannot wrap. With 100
// left, 3 × 40 is refused and leaves 100; 2 × 40 leaves 20.
bool CImageStream::Spend(uint64_t count, uint64_t each) {
    if (!fileimage::CountFits(count, each, m_allowance)) return false;
    m_allowance -= count * each;
    return true;
}

bool CImageStream::WriteAt(int32_t position, const void* bytes, int32_t n) {
    if (position < 0 || n < 0) return false;
    if (n == 0) return true;
    if (!bytes) return false;
    // Computed in 64 bits, because position plus n may exceed the int32 range.
    const int64_t end = static_cast<int64_t>(position) + n;
    const int64_t size = GetSize();
    if (size < end) {
        // Grow by the write plus a reserve; a position beyond the data would otherwise leave the
        // grown data still too short.
        int64_t grown = size + n + kGrowStep;
        // With 10 bytes of data, 4 bytes written at 300000 give 262158 by the first formula, short
        // of the end at 300004; this raises it to 562148.
        if (grown < end + kGrowStep) grown = end + kGrowStep;
        if (grown > std::numeric_limits<int32_t>::max()) return false;
        const uint32_t old = m_data.size;
        if (!m_data.Resize(static_cast<uint32_t>(grown))) return false;
        // The reserve is never read as image bytes, but keep it defined.
        std::memset(m_data.buffer + old, 0, m_data.size - old);
    }
    std::memcpy(m_data.buffer + position, bytes, static_cast<size_t>(n));
    return true;
}

bool CImageStream::WriteBytes(const void* bytes, int32_t n) {
    // Checked ahead of the write so that advancing the cursor cannot overflow.
    if (n > 0 && static_cast<int64_t>(m_cursor) + n > std::numeric_limits<int32_t>::max()) return false;
    if (!WriteAt(m_cursor, bytes, n)) return false;
    m_cursor += n;
    return true;
}

bool CImageStream::WriteInt32(int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    // Shifts fix the byte order whatever the machine's own is: 258 is written as 2, 1, 0, 0.
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                          static_cast<uint8_t>(v >> 24)};
    return WriteBytes(b, 4);
}

bool CImageStream::WriteString(std::string_view text) {
    const size_t nul = text.find('\0');
    // ReadString stops at the first NUL, so bytes after it would be taken for the next field.
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    if (text.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;
    const int32_t cursor = m_cursor;
    if (!WriteBytes(text.data(), static_cast<int32_t>(text.size()))) return false;
    const char zero = '\0';
    if (!WriteBytes(&zero, 1)) {
        // Moving the cursor back takes the text without its NUL out of the image; its bytes stay
        // in the block but lie beyond the cursor.
        m_cursor = cursor;
        return false;
    }
    return true;
}

bool CImageStream::ReadInt32(int32_t& out) {
    if (GetRemaining() < 4) return false;
    const uint8_t* p = m_data.buffer + m_cursor;
    // Each byte is widened to unsigned first, since shifting a high byte by 24 as a signed int
    // could reach the sign bit.
    out = static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
    m_cursor += 4;
    return true;
}

bool CImageStream::ReadBytes(void* out, int32_t n) {
    if (n < 0 || GetRemaining() < n) return false;
    if (n == 0) return true;
    if (!out) return false;
    std::memcpy(out, m_data.buffer + m_cursor, static_cast<size_t>(n));
    m_cursor += n;
    return true;
}

bool CImageStream::ReadString(std::string& out) {
    const int32_t remaining = GetRemaining();
    if (remaining <= 0) return false;
    const uint8_t* p = m_data.buffer + m_cursor;
    // The search is limited to the bytes left, so an unterminated text fails with out and the
    // cursor untouched. For "ab" and its NUL, len is 2 and the cursor moves by 3.
    const void* nul = std::memchr(p, 0, static_cast<size_t>(remaining));
    if (!nul) return false;
    const size_t len = static_cast<size_t>(static_cast<const uint8_t*>(nul) - p);
    out.assign(reinterpret_cast<const char*>(p), len);
    m_cursor += static_cast<int32_t>(len) + 1;
    return true;
}

bool CImageStream::Seek(int32_t position) {
    // The end itself is refused, so an empty stream cannot seek even to 0.
    if (position < 0 || position >= GetSize()) return false;
    m_cursor = position;
    return true;
}

bool CImageStream::SetBytes(const void* bytes, int32_t n) {
    m_cursor = 0;
    if (n <= 0 || !bytes) {
        m_data.size = 0;
        return true;
    }
    if (!m_data.Resize(static_cast<uint32_t>(n))) {
        m_data.size = 0;
        return false;
    }
    std::memcpy(m_data.buffer, bytes, static_cast<size_t>(n));
    return true;
}

std::vector<uint8_t> CImageStream::GetWritten() const {
    const int32_t n = m_cursor < GetSize() ? m_cursor : GetSize();
    if (n <= 0) return {};
    return std::vector<uint8_t>(m_data.buffer, m_data.buffer + n);
}

}  // namespace vormelvm

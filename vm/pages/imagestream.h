// The byte stream in which page, heap and resume images are written and read: 32-bit
// little-endian integers and NUL-ended cp932 texts. A writer appends at the cursor (the image is
// the data up to the cursor); a reader reads at the cursor. Every read is bounds-checked and
// leaves the cursor where it was when it fails.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/memory/fastmemory.h"

namespace vormelvm {

class CImageStream {
public:
    // Extra room the writer reserves beyond what a write needs, so that writing a large image
    // seldom reallocates.
    static constexpr int32_t kGrowStep = 262144;

    CImageStream() = default;
    // A reader over a copy of the bytes (cursor 0).
    CImageStream(const void* bytes, int32_t n) { SetBytes(bytes, n); }
    virtual ~CImageStream() = default;
    CImageStream(const CImageStream&) = delete;
    CImageStream& operator=(const CImageStream&) = delete;

    // Copies n bytes to the position without moving the cursor; n = 0 writes nothing. The data
    // grows by n + kGrowStep bytes (at least to position + n + kGrowStep) when it is too short.
    // False for a negative position or count, or when the growth fails.
    bool WriteAt(int32_t position, const void* bytes, int32_t n);
    // At the cursor, which then advances by n.
    bool WriteBytes(const void* bytes, int32_t n);
    bool WriteInt32(int32_t value);
    // The text's bytes and one NUL; a text holding a NUL is cut there.
    bool WriteString(std::string_view text);

    // False when fewer than 4 bytes remain after the cursor.
    bool ReadInt32(int32_t& out);
    // False when fewer than n bytes remain or n is negative; n = 0 reads nothing and succeeds.
    bool ReadBytes(void* out, int32_t n);
    // False when the cursor is at or past the end or the text's NUL is not inside the data;
    // the cursor then moves past the NUL.
    bool ReadString(std::string& out);

    // Valid when 0 <= position < size.
    bool Seek(int32_t position);
    // The data becomes a copy of the n bytes (empty for n <= 0 or null bytes), the cursor 0.
    // False when the copy cannot be allocated (the stream is then empty).
    bool SetBytes(const void* bytes, int32_t n);

    int32_t GetCursor() const { return m_cursor; }
    // The whole data (for a writer this includes the reserve beyond the cursor).
    int32_t GetSize() const { return static_cast<int32_t>(m_data.size); }
    const uint8_t* GetData() const { return m_data.buffer; }
    // Bytes a reader has left after the cursor (0 when the cursor is past the end).
    int32_t GetRemaining() const { return m_cursor < GetSize() ? GetSize() - m_cursor : 0; }
    // A writer's image: the bytes before the cursor.
    std::vector<uint8_t> GetWritten() const;

    // What a reader may still make in memory from the stream beyond the bytes it copies (page
    // objects, type records): unlimited until a loader sets it. Spend takes count × each, or
    // takes nothing and fails when that is more than is left.
    void SetAllowance(uint64_t bytes) { m_allowance = bytes; }
    uint64_t GetAllowance() const { return m_allowance; }
    bool Spend(uint64_t count, uint64_t each);

private:
    memory::CFastMemory m_data;
    int32_t m_cursor = 0;
    uint64_t m_allowance = UINT64_MAX;
};

}  // namespace vormelvm

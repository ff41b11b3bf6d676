// Bounds-checked little-endian readers and writers of binary images. Every binary file, save
// image and reply of the runner is parsed and built through these, so their behaviour at the end
// of the data is part of every format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class IMemory;

namespace fileimage {

// True when `count` records of `perRecord` bytes each fit in `available` bytes. The product is
// never formed, so no count a file names can wrap the check; every "N records follow" test of a
// reader goes through here (or through CFileImageAnalyser::HasRoomFor).
constexpr bool CountFits(uint64_t count, uint64_t perRecord, uint64_t available) {
    if (perRecord == 0) return true;
    return count <= available / perRecord;
}

// Reads little-endian values from a byte range it does not own. Every read returns false when the
// data ends too early and then leaves the cursor and the output as they were; ReadString alone
// moves the cursor to the end on failure.
class CFileImageAnalyser {
public:
    CFileImageAnalyser(const void* data, size_t size);
    explicit CFileImageAnalyser(const std::vector<uint8_t>& data);
    // The reader keeps pointers into the bytes: a temporary vector would leave them dangling.
    explicit CFileImageAnalyser(std::vector<uint8_t>&&) = delete;
    // A null memory object gives an empty range.
    explicit CFileImageAnalyser(IMemory* memory);
    virtual ~CFileImageAnalyser() {}

    bool Skip(uint32_t n);
    bool ReadByte(char& out);
    bool ReadByte(uint8_t& out);
    // True only for the byte 1; any other byte reads as false.
    bool ReadBool(bool& out);
    bool ReadInt32(int32_t& out);
    bool ReadUInt32(uint32_t& out);
    bool ReadFloat(float& out);
    // A field of exactly n bytes; out gets the text before its first NUL.
    bool ReadFixedString(std::string& out, uint32_t n);
    // NUL-ended text; on failure (no NUL before the end) the cursor is left at the end.
    bool ReadString(std::string& out);
    // Appends n stored bytes to out, each rotated back by RotatedStringShift(n). n < 0 fails.
    bool ReadRotatedString(std::string& out, int32_t n);
    bool ReadBytes(void* out, uint32_t n);
    // Replaces out with the next n bytes.
    bool ReadBytes(std::vector<uint8_t>& out, uint32_t n);
    // Fills every element of the pre-sized vector; nothing is read when the data is too short.
    bool ReadInt32Array(std::vector<int32_t>& out);
    // For loops whose total length the caller has checked in advance.
    int32_t ReadInt32Unchecked();

    const uint8_t* GetCursor() const { return m_cursor; }
    const uint8_t* GetEnd() const { return m_end; }
    size_t GetPosition() const { return static_cast<size_t>(m_cursor - m_begin); }
    size_t GetRemaining() const { return static_cast<size_t>(m_end - m_cursor); }
    bool IsEnd() const { return m_cursor == m_end; }
    // True when `count` records of at least `perRecord` bytes each can still follow. A reader
    // calls it with the smallest stored size of one record before it allocates for `count`.
    bool HasRoomFor(uint64_t count, uint64_t perRecord) const { return CountFits(count, perRecord, GetRemaining()); }

private:
    const uint8_t* m_begin;
    const uint8_t* m_cursor;
    const uint8_t* m_end;
};

// Reads bit fields, most significant bit of each byte first, and bytes at any bit position.
class CFileImageBitAnalyser {
public:
    CFileImageBitAnalyser(const void* data, size_t size);
    explicit CFileImageBitAnalyser(const std::vector<uint8_t>& data);
    explicit CFileImageBitAnalyser(std::vector<uint8_t>&&) = delete;
    explicit CFileImageBitAnalyser(IMemory* memory);
    virtual ~CFileImageBitAnalyser() {}

    bool SkipBits(int32_t n);
    // n in 1..8; the first bit read becomes the most significant of the n low bits of out.
    bool ReadBits(uint8_t& out, int32_t n);
    // Eight bits from the current bit position; the bit offset stays.
    bool ReadByte(char& out);
    bool ReadByte(uint8_t& out);
    bool ReadBool(bool& out);
    bool ReadInt32(int32_t& out);
    bool ReadUInt32(uint32_t& out);
    // A 4-byte chunk tag; out gets the text before its first NUL.
    bool ReadTag(std::string& out);
    bool ReadBytes(void* out, int32_t n);
    bool ReadBytes(std::vector<uint8_t>& out, int32_t n);

    const uint8_t* GetCursor() const { return m_cursor; }
    const uint8_t* GetEnd() const { return m_end; }
    int32_t GetBitOffset() const { return m_bit; }
    uint64_t GetRemainingBits() const {
        return static_cast<uint64_t>(m_end - m_cursor) * 8 - static_cast<uint64_t>(m_bit);
    }

private:
    // Every byte holding one of the next `bits` bits lies inside the range.
    bool HasBits(uint64_t bits) const;
    // `bytes` whole bytes from the current bit offset (one more byte when the offset is not 0).
    bool HasBytes(uint64_t bytes) const;
    uint8_t TakeByte();

    const uint8_t* m_cursor;
    const uint8_t* m_end;
    int32_t m_bit = 0;
};

// Appends little-endian values to its own byte vector; the owner takes the finished image.
class CFileImageMaker {
public:
    CFileImageMaker() = default;
    virtual ~CFileImageMaker() {}

    // Byte and int32 appends are most of a save image: their whole-byte case stays inline.
    void WriteByte(uint8_t value) {
        if (m_bitFill == 0)
            m_data.push_back(value);
        else
            PutByte(value);
    }
    void WriteBool(bool value);
    void WriteInt16(int16_t value);
    void WriteInt32(int32_t value) {
        if (m_bitFill != 0) return WriteInt32Bits(value);
        const auto v = static_cast<uint32_t>(value);
        m_data.push_back(static_cast<uint8_t>(v));
        m_data.push_back(static_cast<uint8_t>(v >> 8));
        m_data.push_back(static_cast<uint8_t>(v >> 16));
        m_data.push_back(static_cast<uint8_t>(v >> 24));
    }
    // The IEEE-754 bit pattern through WriteInt32.
    void WriteFloat(float value);
    // The characters without a terminator.
    void WriteText(const std::string& text);
    // The characters and one NUL.
    void WriteString(const std::string& text);
    // Nothing when data is null or n <= 0.
    void WriteBytes(const void* data, int32_t n);
    // The stored form that CFileImageAnalyser::ReadRotatedString reads back (for our own tools
    // and test fixtures; the runner itself never writes such fields).
    void WriteRotatedString(const std::string& text);

    std::vector<uint8_t>& GetData() { return m_data; }
    const std::vector<uint8_t>& GetData() const { return m_data; }
    size_t GetSize() const { return m_data.size(); }
    std::vector<uint8_t> TakeData();

protected:
    // Appends whole bytes at the current bit fill; a plain maker's fill is always 0.
    void PutByte(uint8_t value);
    void PutBytes(const uint8_t* p, size_t n);
    void WriteInt32Bits(int32_t value);

    std::vector<uint8_t> m_data;
    // Bits used in the last byte, 1..7; 0 when the last byte is complete or there is none.
    int32_t m_bitFill = 0;
};

// Appends bit fields, filling each byte from its most significant bit down. The byte writes it
// inherits (WriteByte, WriteInt16, WriteInt32, WriteText, ...) put whole bytes at the current bit
// fill; WriteBool here writes one bit.
class CFileImageBitMaker : public CFileImageMaker {
public:
    // The low n bits of value, most significant first, for 1 <= n <= 8; other n write nothing.
    void WriteBits(uint8_t value, int32_t n);
    void WriteBool(bool value);
    int32_t GetBitFill() const { return m_bitFill; }
};

// Rotation (1..7 bits, the same for every byte) of a rotated string field of n stored bytes.
int32_t RotatedStringShift(uint32_t n);

}  // namespace fileimage

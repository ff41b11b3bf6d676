// Bits of one picture's data, most significant bit first. Bytes past the end read as 0.
#pragma once

#include <cstdint>
#include <cstring>

namespace ovek {

class CBitReader {
public:
    CBitReader(const uint8_t* data, uint32_t size) : m_data(data), m_size(size) {}

    // The next 32 bits, left-aligned (bits past the end are 0).
    uint32_t Peek32() const {
        const uint64_t byte = m_position >> 3;
        uint64_t word = 0;
        if (byte + 8 <= m_size) {
            std::memcpy(&word, m_data + byte, 8);
            word = __builtin_bswap64(word);
        } else {
            for (uint64_t i = 0; i < 8; ++i) word = word << 8 | (byte + i < m_size ? m_data[byte + i] : 0u);
        }
        return static_cast<uint32_t>((word << (m_position & 7)) >> 32);
    }
    void Skip(uint32_t bits) { m_position += bits; }
    // n bits, 1 to 24, as an unsigned value.
    uint32_t Read(uint32_t n) {
        const uint32_t v = Peek32() >> (32 - n);
        m_position += n;
        return v;
    }
    // Up to 4 bytes little-endian from the next byte boundary (fewer when the data ends first,
    // the missing high bytes 0).
    uint32_t ReadAlignedU32() {
        uint64_t byte = (m_position + 7) >> 3;
        uint32_t v = 0;
        for (uint32_t i = 0; i < 4; ++i, ++byte)
            if (byte < m_size) v |= static_cast<uint32_t>(m_data[byte]) << (8 * i);
        m_position = byte * 8;
        return v;
    }
    uint64_t GetPosition() const { return m_position; }
    // More bits were taken than the data holds: what came of them is made of the zeros past it.
    bool Overrun() const { return m_position > m_size * 8; }

private:
    const uint8_t* m_data;
    uint64_t m_size;
    uint64_t m_position = 0;
};

}  // namespace ovek

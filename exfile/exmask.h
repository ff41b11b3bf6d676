// In-memory masking of EX names and values: nothing readable sits in the heap as plain text or
// plain numbers. The mask is its own inverse (XOR), so the same call masks and unmasks.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace exfile {

constexpr uint8_t kMaskByte = 0x5A;
constexpr uint32_t kMaskWord = 0x5A5A5A5Au;

// Every whole 4-byte group XORed with the mask word; the last 1 to 3 bytes stay as they are.
std::string MaskString(std::string_view text);
inline int32_t MaskInt(int32_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value) ^ kMaskWord); }
// Each of the float's four bytes XORed with the mask byte.
inline float MaskFloat(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    bits ^= kMaskWord;
    std::memcpy(&value, &bits, 4);
    return value;
}

}  // namespace exfile

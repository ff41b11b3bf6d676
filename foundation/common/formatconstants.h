// Constants of our file formats that the runner chooses itself. Each must equal what the tools
// that write those files use, so they live here once and are listed in docs/formats.md.
#pragma once

#include <cstdint>

namespace formatconst {

// Rotated name fields of the image containers: every stored byte is rotated by the same count,
// 1..7, derived from the field length.
constexpr int32_t RotatedStringShift(uint32_t fieldLength) { return static_cast<int32_t>(fieldLength % 7) + 1; }

// Message texts of the compiled script (MSG1) are stored scrambled: byte i of a message is
// stored as text byte + i + kMessageScramble (mod 256), and restored by subtracting both.
constexpr uint8_t kMessageScramble = 0x60;

// QMW image files: the first min(part size, 16) bytes of the JPEG part and of the alpha part are
// stored XORed with these bytes, byte i with byte i.
inline constexpr uint8_t kQMWScrambleKey[16] = {0x67, 0xBF, 0xDA, 0x52, 0x45, 0x16, 0x17, 0xEC,
                                                0x3E, 0xD7, 0xF0, 0x05, 0x8A, 0xD8, 0x3C, 0x2D};

}  // namespace formatconst

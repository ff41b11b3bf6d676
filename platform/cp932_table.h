// The generated cp932 <-> UTF-8 tables (tools/cp932gen writes their definitions at build time).
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::cp932::table {

inline constexpr std::size_t kCodeCount = 7484;
inline constexpr std::size_t kRangeCount = 103;
inline constexpr std::size_t kPairRowCount = 43;
inline constexpr std::size_t kTwoByteRowCount = 6;
inline constexpr std::size_t kThreeByteRowCount = 355;

// Inclusive ranges of 16-bit codes (single bytes, then lead << 8 | trail), ascending.
extern const uint16_t kRangeBounds[kRangeCount * 2];
// Number of codes in all earlier ranges.
extern const uint16_t kRangeBase[kRangeCount];
// UTF-8 of each code in range order, zero-padded to three bytes.
extern const uint8_t kUtf8[kCodeCount][3];
// The same index without the range search, for the converter: row of kPairIndex by lead
// byte (-1 when it has no codes), then trail - 0x40 (0x40..0xFC); 0xFFFF when no code.
extern const int8_t kPairRowOf[256];
extern const uint16_t kPairIndex[kPairRowCount][189];
// Row of kTwoByteRows for UTF-8 lead bytes 0xC0..0xDF, -1 when none.
extern const int8_t kTwoByteRowOf[32];
extern const uint16_t kTwoByteRows[kTwoByteRowCount][64];
// Row of kThreeByteRows for (first & 0x0F) << 6 | (second & 0x3F), first 0xE0..0xEF and
// second 0x80..0xBF; 0xFFFF when none.
extern const uint16_t kThreeByteRowOf[16 * 64];
extern const uint16_t kThreeByteRows[kThreeByteRowCount][64];

}  // namespace platform::cp932::table

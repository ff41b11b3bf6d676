// The generated cp932 <-> UTF-8 tables (tools/cp932gen writes their definitions at build time).
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::cp932::table {

// The indexed character set: one code per character.
inline constexpr std::size_t kCodeCount = 7484;
// The user-defined rows 0xF0..0xF9 (U+E000..U+E757), after the set in kUtf8 and without an index.
inline constexpr std::size_t kUserDefinedCount = 10 * 188;
inline constexpr std::size_t kRangeCount = 103;
inline constexpr std::size_t kPairRowCount = 55;
inline constexpr std::size_t kTwoByteRowCount = 6;
inline constexpr std::size_t kThreeByteRowCount = 385;

// Inclusive ranges of 16-bit codes (single bytes, then lead << 8 | trail), ascending.
extern const uint16_t kRangeBounds[kRangeCount * 2];
// Number of codes in all earlier ranges.
extern const uint16_t kRangeBase[kRangeCount];
// UTF-8 of each code in range order, then of the user-defined codes in order; zero-padded to
// three bytes.
extern const uint8_t kUtf8[kCodeCount + kUserDefinedCount][3];
// What the converter reads for each two-byte code: row of kPairIndex by lead byte (-1 when it
// has no codes), then trail - 0x40 (0x40..0xFC); the entry of kUtf8, or 0xFFFF when no code.
// A code that is another code's character again (the NEC-selected rows, the NEC row-13 and IBM
// duplicates) holds the kept code's entry.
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

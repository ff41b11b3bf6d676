// cp932 <-> UTF-8 conversion by the code-page table. The platform layer uses it to map game
// paths to names on disk and to write the console; the foundation's conversion functions build
// on it. (Implementation and generated table: platform/cp932.cpp + tools/cp932gen.)
//
// The character set is code page 932 with exactly one code per character (7,484 codes, each
// with an index). Reading also takes every other code page 932 code: a code that is another
// code's character again (the NEC-selected rows 0xED/0xEE, the NEC row-13 and IBM duplicates)
// reads as that character, and the user-defined rows 0xF0..0xF9 read as U+E000..U+E757 in order;
// writing gives the indexed code (the IBM extension for the NEC-selected characters) and the
// user-defined code for those private-use characters. Writing also takes seven JIS forms the
// code page's own mapping lacks, as the code of their cp932 form: U+301C wave dash -> 0x8160,
// U+2014 em dash -> 0x815C, U+2016 double bar -> 0x8161, U+2212 minus -> 0x817C, U+00A2 cent
// -> 0x8191, U+00A3 pound -> 0x8192, U+00AC not -> 0x81CA; reading those codes gives the code
// page's forms (0x8160 -> U+FF5E). The result depends on no locale. Both
// directions work byte by byte and never stop early:
//  cp932 -> UTF-8: bytes below 0x20 are copied; 0x20..0x7E and 0xA1..0xDF are single
//    characters; every other byte starts a two-byte code and takes the next byte as its trail
//    (consumed even when the pair has no mapping). A pair without a mapping, or a lead byte at
//    the very end, becomes one '*'.
//  UTF-8 -> cp932: bytes 0x00..0x7E are copied; 0xC2, 0xC3, 0xCE, 0xCF, 0xD0 and 0xD1 start a
//    two-byte sequence, every other byte from 0x7F up a three-byte one. A sequence that would
//    run past the end gives '*' for its first byte alone and the scan goes on with the next
//    byte; a whole sequence without a mapping gives one '*'. Four-byte UTF-8 is not recognised.
// NUL bytes are data here (the whole view is converted).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::cp932 {

// Both return false when some input could not be converted; the output then holds the
// documented replacement for each such character and the rest converted. The output is
// cleared first and may alias the input.
bool ToUtf8(std::string_view cp932, std::string& utf8);
bool FromUtf8(std::string_view utf8, std::string& cp932);

// Position of a code (a single byte, or lead << 8 | trail) in the table's code order, or -1
// when the code is not in the indexed set (the read-only and user-defined codes included).
int CodeIndex(uint16_t code);

// The cp932 code of a two- or three-byte UTF-8 sequence (values above 0xFF are two bytes,
// high byte first), or 0 when there is none.
uint16_t LookupUtf8TwoByte(uint8_t lead, uint8_t cont);
uint16_t LookupUtf8ThreeByte(uint8_t first, uint8_t second, uint8_t third);

}  // namespace platform::cp932

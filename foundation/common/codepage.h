// cp932 <-> UTF-8 conversion of whole strings for the places where text leaves the runner's
// cp932 world (HTTP request bodies and replies). Table-driven: the result is the same on every
// machine, whatever its locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace common {

// Both clear out first, always produce a complete output, and return true exactly when no
// character had to be replaced by "*". The text is taken as a C string: the output ends at the
// first NUL the conversion produces.
bool ConvertSjisToUtf8(std::string& out, const std::string& in);
bool ConvertUtf8ToSjis(std::string& out, const std::string& in);

// UTF-8 source text → the cp932 text the runner shows. Messages are written in UTF-8 in the
// source and converted where they are built; a character outside cp932 becomes "*".
std::string Cp932(std::string_view utf8);

// The text as a notice or caption can show it: its cp932 characters as they are, every byte that
// starts no character, and every control byte, as "<XX>" (upper-case hex). Handed to a box whole,
// one such byte would spoil the conversion of all the text around it.
std::string ShowableCp932(std::string_view cp932);

// Whether text meant to be cp932 was saved as UTF-8 (the start-up ini's quoted values, EX text):
// well-formed UTF-8 beyond ASCII that either is no cp932 at all, or reads as cp932 too but holds
// a character of three bytes or more, read as cp932 has no double-byte character whose second
// byte is ASCII (0x40-0x7E), and leaves at least one half-width katakana standing alone. Real
// cp932 text passes: every word of a Japanese dictionary and every pair of them, in cp932.
bool IsSavedAsUtf8(std::string_view text);

// Index of the code lead * 256 + trail in the conversion table (a lead of 0 asks for a
// single-byte code), or -1 when the code is not in the character set.
int GetSjisTableIndex(uint8_t lead, uint8_t trail);

// cp932 code of a two- or three-byte UTF-8 sequence (above 0xFF: two bytes, high first), or 0.
uint16_t LookupUtf8TwoByte(uint8_t lead, uint8_t continuation);
uint16_t LookupUtf8ThreeByte(uint8_t first, uint8_t second, uint8_t third);

}  // namespace common

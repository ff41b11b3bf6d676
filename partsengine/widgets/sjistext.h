// Walking cp932 text a character at a time, as the text-entry widgets count and cut it: a byte in
// 0x81..0x9F or 0xE0..0xEF leads a two-byte character, every other byte is a character itself.
// A lead byte at the very end (a text cut short) is one character of one byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace partsengine {

// The bytes of the character at `at` (< size): 2 for a lead byte with a byte after it, else 1.
size_t SJISCharacterLength(const std::string& text, size_t at);
int32_t CountSJISCharacters(const std::string& text);
// Removes and returns the first character; a lone lead byte at the end is removed and gives "".
std::string PopFirstSJISCharacter(std::string& text);
// Removes and returns the last character; a text ending in a lone lead byte is left as it is
// and gives "".
std::string PopLastSJISCharacter(std::string& text);
// The byte offset after the first `count` characters (never past the end).
size_t SJISByteOffset(const std::string& text, int64_t count);
// Whether the text ends in a lead byte that has no byte after it.
bool EndsWithLoneLeadByte(const std::string& text);
// At most `count` characters: a count of 0 or less empties the text, a text of at most `count`
// bytes stays as it is.
void TruncateSJISText(std::string& text, int32_t count);
// Drops the bytes 0x00..0x1F and 0x7F but tab (and line feed, when kept), which become a space
// (line feed is kept as it is when asked); bytes from 0x80 on are kept, trail bytes included.
std::string RemoveControlCharacters(const std::string& text, bool keepLF = false);
// Every line feed not already after a carriage return becomes CR LF.
std::string ToCRLF(const std::string& text);

}  // namespace partsengine

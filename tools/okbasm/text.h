// Text helpers shared by the parser and the printer: literals and names. Source text is UTF-8,
// file text is cp932; a literal converts its plain text and takes \xNN escapes as raw bytes, so
// any byte string can be written and printed back exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace okbasm::text {

// UTF-8 → cp932 of a whole segment; false when a character has no cp932 code or the UTF-8 is
// malformed.
bool ToCp932(std::string_view utf8, std::string& out);

// A quoted literal that the parser reads back as exactly these cp932 bytes.
std::string Quote(std::string_view cp932);

// The name bare when it reads back as one identifier with exactly these bytes and is no reserved
// word; otherwise quoted.
std::string Name(std::string_view cp932);

// Bytes as "x:0a1b..." (the hex data item).
std::string HexItem(const uint8_t* data, size_t size);

bool IsIdentStart(unsigned char c);
bool IsIdentChar(unsigned char c);
// Words the type and option grammar gives a meaning of its own.
bool IsReserved(std::string_view word);

}  // namespace okbasm::text

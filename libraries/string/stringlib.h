// The "String" library: text operations on script strings. Script strings are cp932, so every
// count, index, cut and case change walks the text character by character (a lead byte
// 0x81-0x9F / 0xE0-0xEF and the byte after it make one character). The regular-expression
// functions work on the text converted to code points (libraries/string/regex.h), with
// ECMAScript-style patterns run by PCRE2.
//
// The text helpers below are the library's own operations on plain cp932 text; the dispatcher
// reads the script's strings and arrays and hands them over.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "libraries/string/stringtable.h"
#include "vm/hllvalue.h"

namespace stringlib {

namespace text {

// Bytes of the character at `pos`: 2 for a lead byte with a byte after it, else 1. A lead byte
// at the very end (a cut two-byte character) counts as a character of its own.
size_t CharBytes(std::string_view text, size_t pos);
int32_t CountChars(std::string_view text);
// Full-width digits and the full-width full stop made ASCII.
std::string ToHalfWidthNumber(std::string_view text);
int32_t ParseInt(std::string_view text);
float ParseFloat(std::string_view text);
// The character walk: bytes from `pos` to skip n characters, or -1 when the end is met first
// (also when n is 0 and `pos` is the end, and always for a negative n).
int64_t Walk(std::string_view text, size_t pos, int64_t n);
std::string AppendCharCode(std::string_view text, int32_t code);
std::string RemoveLastChar(std::string_view text);
std::string EraseChars(std::string_view text, int32_t index, int32_t count);
std::string InsertText(std::string_view text, int32_t index, std::string_view insert);
// Character indexes; -1 when none. The empty needle: 0 / the last index (-1 in an empty text).
int32_t FindFirst(std::string_view text, std::string_view needle);
int32_t FindLast(std::string_view text, std::string_view needle);
bool StartsWith(std::string_view text, std::string_view prefix);
bool EndsWith(std::string_view text, std::string_view suffix);
// An empty search text replaces nothing (the text comes back unchanged). False, `out` empty,
// when the result would be longer than a string page holds (vormelvm::kMaxStringBytes).
bool ReplaceAll(std::string_view text, std::string_view search, std::string_view replacement, std::string& out);
// The length ReplaceAll's result has, counted without building it.
int64_t ReplacedLength(std::string_view text, std::string_view search, std::string_view replacement);
std::string Substring(std::string_view text, int32_t index, int32_t count);
// Width in bytes; a fill code with a non-zero byte above the low one is a two-byte character.
// A fill whose low byte is zero pads nothing (the text would end at it). PaddedLength is the
// result's length, for a check before the text is built.
int64_t PaddedLength(std::string_view text, int32_t width, int32_t fill);
std::string PadLeft(std::string_view text, int32_t width, int32_t fill);
std::string PadRight(std::string_view text, int32_t width, int32_t fill);
std::string ToLower(std::string_view text);
std::string ToUpper(std::string_view text);
// `set` null: the default trim set (space, \f, \n, \r, \t, \v, full-width space).
std::string Trim(std::string_view text, const std::string_view* set, bool start, bool end);
// The pieces are views into the text. CountPieces: how many Split gives, without making them.
std::vector<std::string_view> Split(std::string_view text, std::string_view separators, bool keepSeparators);
int64_t CountPieces(std::string_view text, std::string_view separators, bool keepSeparators);

}  // namespace text

// vormelvm::HLLDispatchFunc. Argument 0 is the string object; functions 5 to 8 change it in
// place. An argument 0 without a string object reads as the empty text, and the in-place
// functions then change nothing. A number outside the table gives the invalid result.
vormelvm::CHLLValue* Dispatch(vormelvm::CHLLValue* result, uint32_t function, std::vector<vormelvm::CHLLArg>& args);

// Installs the dispatcher under "String".
bool RegisterStringLibrary();

}  // namespace stringlib

// Shift-JIS (cp932) aware text and path helpers. The second byte of a two-byte character can
// be 0x5C or 0x2E, so every helper walks from the first byte and steps over two-byte
// characters whole: only a single-byte character is ever a backslash or a full stop.
// None of them touches the file system.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace common {

// 0x81..0x9F and 0xE0..0xEF start a two-byte character (0xF0..0xFC do not).
constexpr bool IsSJISLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF); }
// The system's own reading, for paths and the files it reads: 0xF0..0xFC start a two-byte
// character too (the user-defined rows and the IBM extensions, 纊 0xFA 0x5C among them).
constexpr bool IsCp932LeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// The path up to and including its last backslash; empty when it has none.
std::string GetDirectoryWithBackslash(const std::string& path);
// The path without its last character when that character is a backslash.
std::string RemoveBackslash(const std::string& path);
// The path up to, not including, its last backslash; empty when it has none.
std::string GetDirectory(const std::string& path);
// The path with one backslash appended unless it already ends with one ("" gives "\").
std::string AddBackslash(const std::string& path);
// The text after the last backslash; the whole path when it has none.
std::string GetFileName(const std::string& path);
// The path without the last full stop after the last backslash and what follows it.
std::string RemoveExtension(const std::string& path);
// RemoveExtension(path) + extension; the extension brings its own full stop.
std::string ReplaceExtension(const std::string& path, const std::string& extension);
// The text after the last full stop after the last backslash, lowered; empty when none.
std::string GetExtensionLower(const std::string& path);
// A copy with the single-byte letters A..Z lowered; two-byte characters unchanged.
std::string ToLowerSJIS(const std::string& text);

// Reads a decimal integer as "%d" would: leading white space, an optional sign, digits, and
// anything after them ignored. True when a number was read; out is left alone otherwise.
// A value beyond the int range is clamped to it.
bool StringToInt(const std::string& text, int& out);
// "%d" and "%f" (six decimals) texts, the same as FormatString gives.
std::string IntToString(int value);
std::string FloatToString(float value);

// Applies the (search, replacement) pairs one after another, each to the previous result.
// Each pair replaces every non-overlapping occurrence, scanning left to right, never starting a
// match on the second byte of a two-byte character and never rescanning a replacement.
// A pair with an empty search text is skipped.
std::string ReplaceStrings(const std::string& text, const std::vector<std::pair<std::string, std::string>>& pairs);

}  // namespace common

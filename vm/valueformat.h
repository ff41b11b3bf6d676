// The string-modulus operator: a Shift-JIS format text whose first conversion is replaced by one
// int, float or string value. Shared by the string instructions and the Int and Float libraries.
//
// A conversion they cannot perform keeps its own text in the result. Only the first conversion
// is used; the rest of the format after it is copied unchanged (later conversions and "%%"
// included), so a second application can fill the next one. A width or precision is built to its
// full count; a result that would be longer than a string page holds (kMaxStringBytes) is not
// built: the operators give "" and, through `tooLong`, the length it would have had (0 when the
// result was built).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vormelvm {

// Int conversions: d x X, D (full-width digits), b ("true"/"false"), c (a one- or two-byte code).
// A '*' in the conversion is replaced by the value, giving a new format ("%*d" with 5 → "%5d").
std::string FormatWithInt(std::string_view format, int32_t value, int64_t* tooLong = nullptr);
// Float conversions: f, F (full-width digits). A '*' leaves the format unchanged.
std::string FormatWithFloat(std::string_view format, float value, int64_t* tooLong = nullptr);
// String conversion: s. A value of 0x3000 bytes or more is not formatted. A '*' leaves the format
// unchanged.
std::string FormatWithString(std::string_view format, std::string_view value, int64_t* tooLong = nullptr);

// Advances position (just after the '%') over one optional '+' or '-', a width ('*', "0*" or
// digits) and a precision ('.' then '*' or digits), never past length.
void ParseFormatSpec(std::string_view format, size_t& position, size_t length);
// The int formatter's star rule: appends the conversion text with its first '*' replaced by the
// value in decimal, then the format from position (the conversion character) to length.
void SubstituteStar(std::string& output, std::string_view conversion, int32_t value, std::string_view format,
                    size_t position, size_t length);
// Digits, space, '-' and '.' become their Shift-JIS full-width characters; other bytes stay.
std::string ToFullWidthDigits(std::string_view text);

}  // namespace vormelvm

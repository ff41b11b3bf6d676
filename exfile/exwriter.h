// The EX text writer: a definition factory as canonical EX text (cp932, CR LF). Definitions are
// grouped values, arrays, tables, trees; within a group they come in the factory's order.
// Constants, expressions, decibel marks, comments and column defaults are not written. A float is
// the shortest fixed-point text that reads back as the same bits, always with a point ("0.5",
// "1.0", "0.0000001", "-0.0"): the reader takes no exponent.
#pragma once

#include <string>

#include "foundation/common/values.h"

namespace exfile {

class CDefineDataFactory;

// The whole text. False, with out untouched and a reason in why, when the document holds what
// the text form cannot carry (so the file would not load, or would load other data): a string
// or name holding a carriage return or ending in half a two-byte character, a NaN or infinite
// float, an empty array, a table without columns or with an untyped column, an int cell in a float
// column or a float cell in an int column (the reader would convert it), a tree without nodes, a
// node holding both a value and children, or anything else that does not read back.
bool WriteEXText(CDefineDataFactory& factory, std::string& out, std::string* why = nullptr);
// The text into out (nothing when out is null). False when refused, or when the text holds a NUL
// byte a script string cannot carry.
bool GetEXText(CDefineDataFactory& factory, IString* out);
// The text to a file through a temporary, so a failed save keeps the previous file. An empty
// document writes an empty file.
bool SaveEXText(CDefineDataFactory& factory, const char* path);

// Pieces, for tests: a name bare when it lexes as an identifier, else in double quotes with
// quote, backslash and line feed escaped; a string in double quotes with the same escapes.
// False when the text cannot be written at all.
bool QuoteName(const std::string& name, std::string& out);
bool QuoteString(const std::string& text, std::string& out);

}  // namespace exfile

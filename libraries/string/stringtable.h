// The String library's function table: its dispatcher's numbers and the declaration scripts
// include (tools/okbasm/include/string.s, written from it by okbasm --declarations).
#pragma once

#include "vm/hlltable.h"

// clang-format off
#define TAMSEL_STRING_FUNCTIONS(F) \
    F("int", ParseInt, "string self") \
    F("float", ParseFloat, "string self") \
    F("int", CountChars, "string self") \
    F("int", CountBytes, "string self") \
    F("bool", IsEmptyText, "string self") \
    F("void", AppendCharCode, "string self, int code") \
    F("void", RemoveLastChar, "string self") \
    F("void", EraseChars, "string self, int index, int count") \
    F("void", InsertText, "string self, int index, string text") \
    F("int", FindFirst, "string self, string text") \
    F("int", FindLast, "string self, string text") \
    F("bool", ContainsText, "string self, string text") \
    F("bool", StartsWithText, "string self, string text") \
    F("bool", EndsWithText, "string self, string text") \
    F("bool", RegexSearch, "string self, string pattern") \
    F("bool", RegexSearchGroups, "string self, array<string> groups, string pattern") \
    F("bool", RegexFindAll, "string self, array<string> matches, string pattern") \
    F("bool", RegexMatch, "string self, string pattern") \
    F("bool", RegexMatchGroups, "string self, array<string> groups, string pattern") \
    F("string", ReplaceAll, "string self, string search, string replacement") \
    F("string", RegexReplace, "string self, string pattern, string format") \
    F("string", SubstringFrom, "string self, int index") \
    F("string", Substring, "string self, int index, int count") \
    F("string", PadLeftSpaces, "string self, int width") \
    F("string", PadLeftWith, "string self, int width, int fill") \
    F("string", PadRightSpaces, "string self, int width") \
    F("string", PadRightWith, "string self, int width, int fill") \
    F("string", ToLowerCase, "string self") \
    F("string", ToUpperCase, "string self") \
    F("string", TrimBoth, "string self") \
    F("string", TrimBothSet, "string self, string set") \
    F("string", TrimStart, "string self") \
    F("string", TrimStartSet, "string self, string set") \
    F("string", TrimEnd, "string self") \
    F("string", TrimEndSet, "string self, string set") \
    F("array<string>", SplitBySet, "string self, string separators, bool keepSeparators")
// clang-format on

namespace stringlib {

// A row's position in the table is its function number: ParseInt is 0, AppendCharCode 5,
// SplitBySet 35, and kStringFunctionCount comes out as 36, the bound Dispatch checks against. A
// row put in the middle shifts every later number, and with them the numbers written by hand in
// stringlib.cpp's comments; a row added at the end shifts none. Each new row also needs its own
// case in Dispatch.
enum EStringFunction : uint32_t { TAMSEL_STRING_FUNCTIONS(TAMSEL_HLL_ENUM) kStringFunctionCount };
// Expanded from the same list as the enum, so the entry at index i declares function i and the two
// cannot drift apart.
inline constexpr vormelvm::SHllFunctionDecl kStringFunctions[] = {TAMSEL_STRING_FUNCTIONS(TAMSEL_HLL_ROW)};
// What RegisterStringLibrary hands to the binder together with Dispatch. The "5 to 8" in the text
// is not derived from the table: it means AppendCharCode to InsertText and has to be changed by
// hand if those rows move or another in-place function joins them.
inline constexpr vormelvm::SHllLibraryTable kStringLibrary{
    "String", "string", kStringFunctions, "Argument 0 is the string worked on (functions 5 to 8 change it in place)."};

}  // namespace stringlib

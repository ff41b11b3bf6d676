/*
 * Turns a script's int or float variable into text by writing a printf-like conversion and passing
 * it to the machine's formatter. Both dispatchers take the same path: the function number picks
 * the conversion letter, argument 0 must give a variable, MakeConversion writes the conversion,
 * and the formatted text becomes the result.
 */
#include "libraries/intfloat/intfloat.h"

#include <cstring>

#include "vm/bounds.h"
#include "vm/valueformat.h"

namespace intfloat {

namespace {

using vormelvm::CHLLArg;
using vormelvm::CHLLValue;

using vormelvm::ArgAt;

}  // namespace

// Width 5, precision 2 and 'f' give "%05.2f"; width 0, precision -1 and 'd' give "%d". A precision
// of 0 is still written, as "%.0f".
std::string MakeConversion(int32_t width, int32_t precision, char conversion) {
    std::string text = "%";
    if (width >= 1) text += "0" + std::to_string(width);
    if (precision >= 0) text += "." + std::to_string(precision);
    text += conversion;
    return text;
}

CHLLValue* IntDispatch(CHLLValue* result, uint32_t function, std::vector<CHLLArg>& args) {
    char conversion = 0;
    switch (function) {
    case kIntFormatDecimal: conversion = 'd'; break;
    case kIntFormatFullWidth: conversion = 'D'; break;
    case kIntFormatHexUpper: conversion = 'X'; break;
    case kIntFormatHexLower: conversion = 'x'; break;
    case kIntFormatCharacter: conversion = 'c'; break;
    default: result->InitInvalid(); return result;
    }
    // The compiler always passes the variable; without one there is nothing to format, and the
    // call is reported rather than formatting a made-up value.
    const int32_t* slot = ArgAt(args, 0).GetRefInt();
    if (!slot) {
        result->InitInvalid();
        return result;
    }
    // The character function declares no width argument, so argument 1 is not read for it and the
    // conversion is plain "%c".
    const int32_t width = conversion == 'c' ? 0 : ArgAt(args, 1).ToInt();
    int64_t tooLong = 0;
    const std::string text = vormelvm::FormatWithInt(MakeConversion(width, -1, conversion), *slot, &tooLong);
    // A width past the longest string is refused before any padding is made; the result is "".
    if (tooLong) vormelvm::ReportStringTooLong(tooLong);
    result->InitString(text);
    return result;
}

CHLLValue* FloatDispatch(CHLLValue* result, uint32_t function, std::vector<CHLLArg>& args) {
    char conversion = 0;
    switch (function) {
    case kFloatFormatFixed: conversion = 'f'; break;
    case kFloatFormatFullWidth: conversion = 'F'; break;
    default: result->InitInvalid(); return result;
    }
    const int32_t* slot = ArgAt(args, 0).GetRefFloat();
    if (!slot) {
        result->InitInvalid();
        return result;
    }
    // The reference points at the float's bits seen as an int32. Copying the bytes keeps the
    // value; converting the int would turn 1.0 into 1065353216.
    float value;
    std::memcpy(&value, slot, sizeof value);
    const int32_t precision = ArgAt(args, 1).ToInt();
    const int32_t width = ArgAt(args, 2).ToInt();
    int64_t tooLong = 0;
    const std::string text = vormelvm::FormatWithFloat(MakeConversion(width, precision, conversion), value, &tooLong);
    if (tooLong) vormelvm::ReportStringTooLong(tooLong);
    result->InitString(text);
    return result;
}

}  // namespace intfloat

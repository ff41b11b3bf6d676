// The Math library's function table: its dispatcher's numbers and the declaration scripts
// include (tools/okbasm/include/math.s, written from it by okbasm --declarations).
#pragma once

#include "vm/hlltable.h"

// clang-format off
#define TAMSEL_MATH_FUNCTIONS(F) \
    F("float", Cos, "float degrees") \
    F("float", Sin, "float degrees") \
    F("float", Tan, "float degrees") \
    F("float", ArcSin, "float value") \
    F("float", ArcCos, "float value") \
    F("float", ArcTan, "float value") \
    F("float", ArcTan2, "float y, float x") \
    F("int", AbsInt, "int value") \
    F("float", AbsFloat, "float value") \
    F("int", CeilToInt, "float value") \
    F("int", FloorToInt, "float value") \
    F("int", RoundToInt, "float value") \
    F("float", Pow, "float base, float exponent") \
    F("float", Sqrt, "float value") \
    F("float", Log, "float value") \
    F("float", Log10, "float value") \
    F("void", SeedRand, "int seed") \
    F("void", SeedRandFromClock, "") \
    F("int", RandInt, "") \
    F("float", RandFloat, "") \
    F("void", SeedMTRand, "int seed") \
    F("void", SeedMTRandFromClock, "") \
    F("int", MTRandInt, "") \
    F("float", MTRandFloat, "") \
    F("float", MTRandFloat2, "") \
    F("int", MinInt, "int a, int b") \
    F("float", MinFloat, "float a, float b") \
    F("int", Min3Int, "int a, int b, int c") \
    F("float", Min3Float, "float a, float b, float c") \
    F("int", Min4Int, "int a, int b, int c, int d") \
    F("float", Min4Float, "float a, float b, float c, float d") \
    F("int", MaxInt, "int a, int b") \
    F("float", MaxFloat, "float a, float b") \
    F("int", Max3Int, "int a, int b, int c") \
    F("float", Max3Float, "float a, float b, float c") \
    F("int", Max4Int, "int a, int b, int c, int d") \
    F("float", Max4Float, "float a, float b, float c, float d") \
    F("int", ClampInt, "int value, int low, int high") \
    F("float", ClampFloat, "float value, float low, float high")
// clang-format on

namespace mathlib {

// The row order in the list sets the numbers, from Cos at 0 to ClampFloat at 38, and the count
// after the last row is 39. A row put in the middle renumbers those below it, so the declaration
// file must then be written again.
enum EMathFunction : uint32_t { TAMSEL_MATH_FUNCTIONS(TAMSEL_HLL_ENUM) kMathFunctionCount };
// The same list expanded a second time, so that a function's number is also its place in this
// array and the two cannot drift apart.
inline constexpr vormelvm::SHllFunctionDecl kMathFunctions[] = {TAMSEL_MATH_FUNCTIONS(TAMSEL_HLL_ROW)};
// RegisterMathLibrary passes this object as a template argument, so it has to stay a constant with
// static storage. The note about degrees fits what Cos, Sin and Tan take; the dispatcher's inverse
// functions answer in radians.
inline constexpr vormelvm::SHllLibraryTable kMathLibrary{"Math", "math", kMathFunctions, "Angles are in degrees."};

}  // namespace mathlib

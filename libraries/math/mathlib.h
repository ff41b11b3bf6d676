// The "Math" library: trigonometry in degrees, inverse trigonometry in radians, rounding to int,
// powers and logarithms, minimum / maximum / clamp, and the two program-wide random generators.
// All arithmetic is single precision, as scripts have always seen it.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/math/msequencerand.h"
#include "foundation/math/mtrand.h"
#include "vm/hllvalue.h"

namespace math {

// Frees any earlier pair and makes a new, unseeded pair (the shell's component creation; a
// restart makes a new pair).
void CreateRandomGenerators();
// Frees the pair (teardown). The next use makes a clock-seeded pair again.
void DestroyRandomGenerators();
// The library's instances. When no pair has been created yet, a pair is made and seeded from
// the clock, as the runner's start-up would have done.
CMSequenceRand& GetLibraryMSequenceRand();
CMTRand& GetLibraryMTRand();
// Seed the library's instance with common::GetMonotonicTime().
void SeedMSequenceRandFromClock();
void SeedMTRandFromClock();

// Float to int as the library converts: truncation toward zero; NaN and values outside the int
// range give -2147483648.
int32_t FloatToIntTruncate(float value);

}  // namespace math

namespace mathlib {

enum EMathFunction : uint32_t {
    kCos = 0,
    kSin = 1,
    kTan = 2,
    kArcSin = 3,
    kArcCos = 4,
    kArcTan = 5,
    kArcTan2 = 6,
    kAbsInt = 7,
    kAbsFloat = 8,
    kCeilToInt = 9,
    kFloorToInt = 10,
    kRoundToInt = 11,
    kPow = 12,
    kSqrt = 13,
    kLog = 14,
    kLog10 = 15,
    kSeedRand = 16,
    kSeedRandFromClock = 17,
    kRandInt = 18,
    kRandFloat = 19,
    kSeedMTRand = 20,
    kSeedMTRandFromClock = 21,
    kMTRandInt = 22,
    kMTRandFloat = 23,
    kMTRandFloat2 = 24,
    kMinInt = 25,
    kMinFloat = 26,
    kMin3Int = 27,
    kMin3Float = 28,
    kMin4Int = 29,
    kMin4Float = 30,
    kMaxInt = 31,
    kMaxFloat = 32,
    kMax3Int = 33,
    kMax3Float = 34,
    kMax4Int = 35,
    kMax4Float = 36,
    kClampInt = 37,
    kClampFloat = 38,
    kMathFunctionCount = 39,
};

// vormelvm::HLLDispatchFunc. A number outside the table gives the invalid result (reported by
// the call instruction as a failed call). Missing arguments read as 0.
vormelvm::CHLLValue* Dispatch(vormelvm::CHLLValue* result, uint32_t function, std::vector<vormelvm::CHLLArg>& args);

// Installs the dispatcher under "Math".
bool RegisterMathLibrary();

}  // namespace mathlib

// The "Math" library: trigonometry in degrees, inverse trigonometry in radians, rounding to int,
// powers and logarithms, minimum / maximum / clamp, and the two program-wide random generators.
// All arithmetic is single precision, as scripts have always seen it.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/math/msequencerand.h"
#include "foundation/math/mtrand.h"
#include "libraries/math/mathtable.h"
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

// vormelvm::HLLDispatchFunc. A number outside the table gives the invalid result (reported by
// the call instruction as a failed call). Missing arguments read as 0.
vormelvm::CHLLValue* Dispatch(vormelvm::CHLLValue* result, uint32_t function, std::vector<vormelvm::CHLLArg>& args);

// Installs the dispatcher under "Math".
bool RegisterMathLibrary();

}  // namespace mathlib

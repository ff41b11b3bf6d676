/*
 * Computes the Math library's functions and owns the two random generators they share. Dispatch
 * reads the arguments by position, computes in float or int32 and stores the answer in the result.
 * The random functions reach their generators through the GetLibrary functions, which make and
 * clock-seed the pair if it is not complete, so a script may ask for a number before seeding. The
 * generators live until they are destroyed or replaced.
 */
#include "libraries/math/mathlib.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "foundation/thread/clock.h"
#include "libraries/binding/binding.h"

namespace math {

namespace {

// Used from the main thread only (scripts); other subsystems keep generators of their own.
std::unique_ptr<CMSequenceRand> g_msequence;
std::unique_ptr<CMTRand> g_mt;

// Works on the pair as a whole: if either generator is missing, both are made anew and seeded, and
// one that was already there is replaced.
void EnsureGenerators() {
    if (g_msequence && g_mt) return;
    CreateRandomGenerators();
    SeedMSequenceRandFromClock();
    SeedMTRandFromClock();
}

}  // namespace

// Once the pair exists EnsureGenerators seeds nothing, so after this call the seeding is the
// caller's step.
void CreateRandomGenerators() {
    g_msequence = std::make_unique<CMSequenceRand>();
    g_mt = std::make_unique<CMTRand>();
}

void DestroyRandomGenerators() {
    g_msequence.reset();
    g_mt.reset();
}

// The reference is good only until the pair is next created or destroyed, so fetch it for each use
// instead of keeping it.
CMSequenceRand& GetLibraryMSequenceRand() {
    EnsureGenerators();
    return *g_msequence;
}

CMTRand& GetLibraryMTRand() {
    EnsureGenerators();
    return *g_mt;
}

// Makes just its own generator when that is missing and leaves the other one as it is.
void SeedMSequenceRandFromClock() {
    if (!g_msequence) g_msequence = std::make_unique<CMSequenceRand>();
    g_msequence->Seed(common::GetMonotonicTime());
}

void SeedMTRandFromClock() {
    if (!g_mt) g_mt = std::make_unique<CMTRand>();
    g_mt->Seed(common::GetMonotonicTime());
}

// The range test is negated so that NaN, which fails both comparisons, also takes the INT32_MIN
// way. As a float the lower bound rounds to -2147483648, so that value leaves there too, with the
// same answer. 2.9 gives 2 and -2.9 gives -2.
int32_t FloatToIntTruncate(float value) {
    // The processor's truncating conversion answers the "integer indefinite" value for NaN and
    // for everything outside the range; a plain cast would be undefined there.
    if (!(value > -2147483649.0f && value < 2147483648.0f)) return INT32_MIN;
    return static_cast<int32_t>(value);
}

}  // namespace math

namespace mathlib {

namespace {

using vormelvm::CHLLArg;
using vormelvm::CHLLValue;

// Pi / 180 in single precision. 90 degrees becomes about 1.5707963, so its cosine comes out very
// close to 0 but not exactly 0.
constexpr float kDegreesToRadians = 0.017453292f;

using vormelvm::ArgAt;

float F(const std::vector<CHLLArg>& args, size_t i) { return ArgAt(args, i).ToFloat(); }
int32_t I(const std::vector<CHLLArg>& args, size_t i) { return ArgAt(args, i).ToInt(); }

}  // namespace

CHLLValue* Dispatch(CHLLValue* result, uint32_t function, std::vector<CHLLArg>& args) {
    switch (function) {
    case kCos: result->InitFloat(std::cos(F(args, 0) * kDegreesToRadians)); break;
    case kSin: result->InitFloat(std::sin(F(args, 0) * kDegreesToRadians)); break;
    case kTan: result->InitFloat(std::tan(F(args, 0) * kDegreesToRadians)); break;
    // The inverse functions answer in radians, with no scaling back to degrees. A value outside -1
    // to 1 gives NaN here and in ArcCos, stored as an ordinary float result.
    case kArcSin: result->InitFloat(std::asin(F(args, 0))); break;
    case kArcCos: result->InitFloat(std::acos(F(args, 0))); break;
    case kArcTan: result->InitFloat(std::atan(F(args, 0))); break;
    case kArcTan2: result->InitFloat(std::atan2(F(args, 0), F(args, 1))); break;
    case kAbsInt: {
        // For -5 the word is 0xFFFFFFFB and 0 - v gives 5.
        const uint32_t v = static_cast<uint32_t>(I(args, 0));
        // Negated in unsigned arithmetic: the most negative int stays itself.
        result->InitInt(static_cast<int32_t>((v & 0x80000000u) ? 0u - v : v));
        break;
    }
    case kAbsFloat: result->InitFloat(std::fabs(F(args, 0))); break;
    case kCeilToInt: result->InitInt(math::FloatToIntTruncate(std::ceil(F(args, 0)))); break;
    case kFloorToInt: result->InitInt(math::FloatToIntTruncate(std::floor(F(args, 0)))); break;
    // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
    case kRoundToInt: result->InitInt(math::FloatToIntTruncate(std::round(F(args, 0)))); break;
    case kPow: result->InitFloat(std::pow(F(args, 0), F(args, 1))); break;
    case kSqrt: result->InitFloat(std::sqrt(F(args, 0))); break;
    case kLog: result->InitFloat(std::log(F(args, 0))); break;
    case kLog10: result->InitFloat(std::log10(F(args, 0))); break;
    case kSeedRand:
        math::GetLibraryMSequenceRand().Seed(static_cast<uint32_t>(I(args, 0)));
        result->InitVoid();
        break;
    case kSeedRandFromClock:
        // Called only so that the full pair exists before the seeding. Otherwise a later call
        // could find the other generator missing and replace the one just seeded.
        math::GetLibraryMSequenceRand();
        math::SeedMSequenceRandFromClock();
        result->InitVoid();
        break;
    // Clearing the top bit keeps the number from being negative: a word of 0x80000005 gives 5.
    case kRandInt: result->InitInt(static_cast<int32_t>(math::GetLibraryMSequenceRand().Next() & 0x7FFFFFFFu)); break;
    case kRandFloat:
        // Scaled in double and narrowed to float at the end. A word of 0x80000000 gives 0.5, and
        // 0xFFFFFFFF rounds up to 1.0 in the narrowing.
        result->InitFloat(
            static_cast<float>(static_cast<double>(math::GetLibraryMSequenceRand().Next()) * (1.0 / 4294967296.0)));
        break;
    case kSeedMTRand:
        math::GetLibraryMTRand().Seed(static_cast<uint32_t>(I(args, 0)));
        result->InitVoid();
        break;
    case kSeedMTRandFromClock:
        math::GetLibraryMTRand();
        math::SeedMTRandFromClock();
        result->InitVoid();
        break;
    // Drops the lowest bit, where RandInt drops the highest: a word of 0x80000001 gives
    // 0x40000000.
    case kMTRandInt: result->InitInt(static_cast<int32_t>(math::GetLibraryMTRand().Next() >> 1)); break;
    case kMTRandFloat:
    case kMTRandFloat2: {
        // Rounded to float first, then scaled in single precision: the top outputs reach 1.0.
        const float word = static_cast<float>(math::GetLibraryMTRand().Next());
        result->InitFloat(word * (1.0f / 4294967296.0f));
        break;
    }
    case kMinInt: result->InitInt(std::min(I(args, 0), I(args, 1))); break;
    // fmin and fmax pass over a NaN when the other operand is a number; the forms with three and
    // four values keep this by nesting pairs.
    case kMinFloat: result->InitFloat(std::fmin(F(args, 0), F(args, 1))); break;
    case kMin3Int: result->InitInt(std::min({I(args, 0), I(args, 1), I(args, 2)})); break;
    case kMin3Float: result->InitFloat(std::fmin(std::fmin(F(args, 0), F(args, 1)), F(args, 2))); break;
    case kMin4Int: result->InitInt(std::min({I(args, 0), I(args, 1), I(args, 2), I(args, 3)})); break;
    case kMin4Float:
        result->InitFloat(std::fmin(std::fmin(F(args, 0), F(args, 1)), std::fmin(F(args, 2), F(args, 3))));
        break;
    case kMaxInt: result->InitInt(std::max(I(args, 0), I(args, 1))); break;
    case kMaxFloat: result->InitFloat(std::fmax(F(args, 0), F(args, 1))); break;
    case kMax3Int: result->InitInt(std::max({I(args, 0), I(args, 1), I(args, 2)})); break;
    case kMax3Float: result->InitFloat(std::fmax(std::fmax(F(args, 0), F(args, 1)), F(args, 2))); break;
    case kMax4Int: result->InitInt(std::max({I(args, 0), I(args, 1), I(args, 2), I(args, 3)})); break;
    case kMax4Float:
        result->InitFloat(std::fmax(std::fmax(F(args, 0), F(args, 1)), std::fmax(F(args, 2), F(args, 3))));
        break;
    case kClampInt: {
        const int32_t value = I(args, 0), low = I(args, 1), high = I(args, 2);
        // The low bound is tested first, so with crossed bounds, low 10 and high 5, a value of 7
        // gives 10 and a value of 12 gives 5.
        result->InitInt(value < low ? low : std::min(value, high));
        break;
    }
    case kClampFloat: {
        const float value = F(args, 0), low = F(args, 1), high = F(args, 2);
        // A NaN value fails both comparisons and comes out as the high bound.
        result->InitFloat(low > value ? low : (high > value ? value : high));
        break;
    }
    default: result->InitInvalid(); break;
    }
    return result;
}

bool RegisterMathLibrary() { return hllbinder::RegisterBuiltinLibrary<kMathLibrary, &Dispatch>(); }

}  // namespace mathlib

// The Math library and its two generators: MT19937 against the standard library's engine and
// the standard's published value, the 521-word M-sequence generator against a plain
// implementation of its description, and the library's single-precision functions.
#include <bit>
#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "libraries/math/mathlib.h"
#include "tests/libraries/support/dispatchrun.h"

using namespace vormelvm;
using dispatchrun::Args;
using dispatchrun::CInstalledMachine;

namespace {

// ---- generators

TEST(MTRand, MatchesTheStandardEngine) {
    // The standard's required value: the 10000th output of the default-seeded engine.
    math::CMTRand unseeded;
    uint32_t output = 0;
    for (int i = 0; i < 10000; ++i) output = unseeded.Next();
    EXPECT_EQ(output, 4123659995u);

    // The seeds include both ends of the 32-bit range and 5489, the engine's default. With 624
    // words of state, 2000 outputs take the generator through several refills, not just the first
    // block.
    for (uint32_t seed : {0u, 1u, 5489u, 19650218u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(seed);
        math::CMTRand mine;
        mine.Seed(seed);
        std::mt19937 reference(seed);
        for (int i = 0; i < 2000; ++i) ASSERT_EQ(mine.Next(), reference()) << "output " << i;
    }
}

// The generator as its description puts it: the seeding words, then the unbounded sequence
// y[n] = y[n-32] ^ y[n-521]. The four refreshes at seeding leave words 4 * 521 on as the first
// outputs.
std::vector<uint32_t> DescribedMSequence(uint32_t seed, size_t count) {
    // Holds the whole sequence from its first seeding word, so an index here is the n of the
    // description, with no circular buffer to reason about.
    std::vector<uint32_t> y(521);
    uint32_t s = seed, b = 0;
    for (int i = 0; i < 17; ++i) {
        for (int k = 0; k < 32; ++k) {
            // Each step of the 32-bit congruential generator, which wraps on overflow, gives only
            // its top bit. That bit enters b at the top and moves down, so the first of 32 bits
            // ends as bit 0. All older bits are shifted out by then, which is why b needs no reset
            // between words.
            s = s * 1566083941u + 1u;
            b = (b >> 1) | (s & 0x80000000u);
        }
        y[i] = b;
    }
    // Word 16 is mixed with its own old value, since the recurrence below would need a word before
    // y[0]. It must come before that loop, whose first step reads the new y[16] as y[i - 1].
    y[16] = (y[16] << 23) ^ (y[0] >> 9) ^ y[15];
    for (int i = 17; i < 521; ++i) y[i] = (y[i - 17] << 23) ^ (y[i - 16] >> 9) ^ y[i - 1];
    // The seeding words are 0 to 520, and each refresh replaces all 521 with the next ones. After
    // four refreshes the state holds words 2084 to 2604, so the first output is y[2084].
    const size_t skip = 4 * 521;
    while (y.size() < skip + count) {
        // n starts at 521, so both look-backs stay in range; the first word made is y[489] ^ y[0].
        const size_t n = y.size();
        y.push_back(y[n - 32] ^ y[n - 521]);
    }
    return std::vector<uint32_t>(y.begin() + skip, y.end());
}

TEST(MSequenceRand, MatchesItsDescription) {
    for (uint32_t seed : {0u, 1u, 12345u, 0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(seed);
        // 1573 outputs run through three whole blocks of 521 and into a fourth, so refreshes
        // between outputs are checked too.
        const std::vector<uint32_t> expected = DescribedMSequence(seed, 521 * 3 + 10);
        math::CMSequenceRand r;
        r.Seed(seed);
        for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(r.Next(), expected[i]) << "output " << i;
        // The state has been refreshed several times by now, so Rewind has to bring back the
        // seeded words and not just the read position.
        r.Rewind();
        for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(r.Next(), expected[i]) << "after rewind, output " << i;
    }
}

// ---- through the dispatcher

constexpr const char* kScript = ".main main\n.function void main\n EndOfFile\n";

// Gives each test its own machine and a new, unseeded pair of generators, and calls the library by
// function number through its dispatcher. The helpers check the result's type before handing out
// its value.
class MathLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed load ends SetUp, and the test body is then not run.
        ASSERT_TRUE(m.Load(kScript));
        math::CreateRandomGenerators();
    }
    void TearDown() override { math::DestroyRandomGenerators(); }

    CHLLArg Float(float v) {
        // The stack takes a float as its 32 bits in an int. The push comes first because the
        // argument is built from the stack.
        m.Vm().Stack().PushBack(std::bit_cast<int32_t>(v));
        return CHLLArg(CObjType(kTypeFloat), m.Vm().Stack());
    }
    CHLLValue Call(uint32_t function, std::vector<CHLLArg> args = {}) {
        CHLLValue result;
        // The dispatcher answers with the address of the result it was given, which is checked on
        // every call.
        EXPECT_EQ(mathlib::Dispatch(&result, function, args), &result);
        return result;
    }
    // A wrong type is recorded as a failure but does not stop the test; the raw value is returned
    // all the same.
    int32_t CallInt(uint32_t function, std::vector<CHLLArg> args = {}) {
        const CHLLValue r = Call(function, std::move(args));
        EXPECT_EQ(r.type, kTypeInt);
        return r.value;
    }
    float CallFloat(uint32_t function, std::vector<CHLLArg> args = {}) {
        const CHLLValue r = Call(function, std::move(args));
        EXPECT_EQ(r.type, kTypeFloat);
        return std::bit_cast<float>(r.value);
    }

    CInstalledMachine m;
};

TEST_F(MathLibraryTest, SeededGeneratorsRepeatTheReferenceSequences) {
    EXPECT_EQ(Call(mathlib::kSeedMTRand, Args(m.Int(5489))).type, kTypeVoid);
    std::mt19937 reference;  // default seed 5489
    // The integer is the output without its lowest bit, so it is never negative.
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(CallInt(mathlib::kMTRandInt), static_cast<int32_t>(reference() >> 1));
    // Both float functions and the integer one draw from the same generator, so the reference
    // simply runs on. The word is rounded to a float before scaling: 4294967295 becomes
    // 4294967296, so a result of exactly 1.0 is possible.
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(CallFloat(i % 2 ? mathlib::kMTRandFloat : mathlib::kMTRandFloat2),
                  static_cast<float>(reference()) * (1.0f / 4294967296.0f));

    // The seed is taken as its 32 bits.
    Call(mathlib::kSeedRand, Args(m.Int(-1)));
    // One list serves both loops: 1100 integers and then 100 floats, as both functions advance the
    // same sequence.
    const std::vector<uint32_t> words = DescribedMSequence(0xFFFFFFFFu, 1200);
    // Here the top bit is masked off, unlike the MT19937 integer, which loses its lowest bit.
    for (size_t i = 0; i < 1100; ++i) {
        const int32_t v = CallInt(mathlib::kRandInt);
        ASSERT_GE(v, 0);
        ASSERT_EQ(static_cast<uint32_t>(v), words[i] & 0x7FFFFFFFu);
    }
    for (size_t i = 1100; i < 1200; ++i)
        ASSERT_EQ(CallFloat(mathlib::kRandFloat), static_cast<float>(words[i] / 4294967296.0));
}

TEST_F(MathLibraryTest, UnseededAndClockSeededGenerators) {
    // A new pair is unseeded: the M-sequence answers 0, MT19937 seeds itself with 5489.
    EXPECT_EQ(CallInt(mathlib::kRandInt), 0);
    EXPECT_EQ(CallInt(mathlib::kMTRandInt), static_cast<int32_t>(3499211612u >> 1));
    // Clock seeding gives a running generator (no longer stuck at 0).
    Call(mathlib::kSeedRandFromClock);
    bool nonZero = false;
    // The clock's seed makes the values unpredictable and a single draw may be 0, so one nonzero
    // value among eight is enough.
    for (int i = 0; i < 8; ++i) nonZero |= CallInt(mathlib::kRandInt) != 0;
    EXPECT_TRUE(nonZero);
    // Without any pair made, the first use makes a clock-seeded one.
    math::DestroyRandomGenerators();
    // Must be cleared, or the check below would pass on the draws made before the pair was
    // destroyed.
    nonZero = false;
    for (int i = 0; i < 8; ++i) nonZero |= CallInt(mathlib::kRandInt) != 0;
    EXPECT_TRUE(nonZero);
}

// A case fills one of the two argument lists and leaves the other empty; the list used decides the
// type of the arguments pushed.
struct SIntCase {
    const char* name;
    uint32_t function;
    std::vector<float> floats;  // float arguments, or
    std::vector<int32_t> ints;  // int arguments
    int32_t expected;
};

TEST_F(MathLibraryTest, IntResults) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Halves round away from zero, and a float that no int can hold, NaN included, gives INT_MIN.
    // The absolute value of INT_MIN does not fit and stays INT_MIN. Clamp takes value, low, high
    // and tests low first: with low 10 and high 0, 5 gives 10, while 20 passes the low test and
    // gives 0.
    const std::vector<SIntCase> cases = {
        {"round 2.5", mathlib::kRoundToInt, {2.5f}, {}, 3},
        {"round -2.5", mathlib::kRoundToInt, {-2.5f}, {}, -3},
        {"round 2.4999", mathlib::kRoundToInt, {2.4999f}, {}, 2},
        {"floor -0.5", mathlib::kFloorToInt, {-0.5f}, {}, -1},
        {"ceil -0.5", mathlib::kCeilToInt, {-0.5f}, {}, 0},
        {"ceil 1e10 out of range", mathlib::kCeilToInt, {1e10f}, {}, INT_MIN},
        {"floor -1e10 out of range", mathlib::kFloorToInt, {-1e10f}, {}, INT_MIN},
        {"round NaN", mathlib::kRoundToInt, {nan}, {}, INT_MIN},
        {"floor -2147483648", mathlib::kFloorToInt, {-2147483648.0f}, {}, INT_MIN},
        {"abs -7", mathlib::kAbsInt, {}, {-7}, 7},
        {"abs INT_MIN", mathlib::kAbsInt, {}, {INT_MIN}, INT_MIN},
        {"min", mathlib::kMinInt, {}, {3, -2}, -2},
        {"min3", mathlib::kMin3Int, {}, {3, 1, 2}, 1},
        {"min4", mathlib::kMin4Int, {}, {3, 4, 9, -8}, -8},
        {"max", mathlib::kMaxInt, {}, {3, -2}, 3},
        {"max3", mathlib::kMax3Int, {}, {3, 7, 2}, 7},
        {"max4", mathlib::kMax4Int, {}, {3, 4, 9, -8}, 9},
        {"clamp inside", mathlib::kClampInt, {}, {5, 0, 10}, 5},
        {"clamp swapped bounds, below low", mathlib::kClampInt, {}, {5, 10, 0}, 10},
        {"clamp swapped bounds, above low", mathlib::kClampInt, {}, {20, 10, 0}, 0},
    };
    for (const SIntCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CHLLArg> args;
        for (float f : c.floats) args.push_back(Float(f));
        for (int32_t i : c.ints) args.push_back(m.Int(i));
        EXPECT_EQ(CallInt(c.function, std::move(args)), c.expected);
    }
}

struct SFloatCase {
    const char* name;
    uint32_t function;
    std::vector<float> args;
    float expected;
};

TEST_F(MathLibraryTest, FloatResultsAreSinglePrecision) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Sine, cosine and tangent take degrees, converted in single precision, while the arc
    // functions answer in radians. Expected values are computed with the float overloads because a
    // double result could round differently. NaN loses to the other operand in min and max, but
    // clamp turns it into the high bound.
    const std::vector<SFloatCase> cases = {
        {"cos 90 is not exactly 0", mathlib::kCos, {90.0f}, std::cos(90.0f * 0.017453292f)},
        {"sin 30", mathlib::kSin, {30.0f}, std::sin(30.0f * 0.017453292f)},
        {"tan 45", mathlib::kTan, {45.0f}, std::tan(45.0f * 0.017453292f)},
        {"arcsin 1 in radians", mathlib::kArcSin, {1.0f}, 1.5707964f},
        {"arccos 0", mathlib::kArcCos, {0.0f}, 1.5707964f},
        {"arctan 1", mathlib::kArcTan, {1.0f}, 0.78539819f},
        {"arctan2", mathlib::kArcTan2, {1.0f, -1.0f}, 2.3561945f},
        {"abs", mathlib::kAbsFloat, {-2.5f}, 2.5f},
        {"pow", mathlib::kPow, {2.0f, 10.0f}, 1024.0f},
        {"sqrt", mathlib::kSqrt, {2.0f}, std::sqrt(2.0f)},
        {"log", mathlib::kLog, {std::exp(1.0f)}, std::log(std::exp(1.0f))},
        {"log10", mathlib::kLog10, {1000.0f}, 3.0f},
        {"min NaN yields the other", mathlib::kMinFloat, {nan, 2.0f}, 2.0f},
        {"max NaN yields the other", mathlib::kMaxFloat, {3.0f, nan}, 3.0f},
        {"min3", mathlib::kMin3Float, {3.0f, -1.0f, 2.0f}, -1.0f},
        {"min4", mathlib::kMin4Float, {3.0f, 4.0f, -9.5f, 8.0f}, -9.5f},
        {"max3", mathlib::kMax3Float, {3.0f, -1.0f, 2.0f}, 3.0f},
        {"max4", mathlib::kMax4Float, {3.0f, 4.0f, -9.5f, 8.0f}, 8.0f},
        {"clamp inside", mathlib::kClampFloat, {0.5f, 0.0f, 1.0f}, 0.5f},
        {"clamp swapped bounds, below low", mathlib::kClampFloat, {5.0f, 10.0f, 0.0f}, 10.0f},
        {"clamp swapped bounds, above low", mathlib::kClampFloat, {20.0f, 10.0f, 0.0f}, 0.0f},
        {"clamp NaN gives high", mathlib::kClampFloat, {nan, 0.0f, 1.0f}, 1.0f},
    };
    for (const SFloatCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CHLLArg> args;
        for (float f : c.args) args.push_back(Float(f));
        // Allows a difference of four units in the last place, as the platform's math functions
        // may differ slightly.
        EXPECT_FLOAT_EQ(CallFloat(c.function, std::move(args)), c.expected);
    }
    // Holds whatever std::cos gives in the table above: 90 degrees in single precision is not
    // exactly half of pi, so the cosine must not be 0.
    EXPECT_NE(CallFloat(mathlib::kCos, Args(Float(90.0f))), 0.0f);
    // Shows that the argument really carries a sign bit; an equality check could not tell -0.0
    // from 0.0.
    EXPECT_TRUE(std::signbit(-0.0f));
    EXPECT_FALSE(std::signbit(CallFloat(mathlib::kAbsFloat, Args(Float(-0.0f))))) << "the sign bit is cleared";
    // Arguments convert: an int argument is read as a float.
    EXPECT_EQ(CallFloat(mathlib::kSqrt, Args(m.Int(16))), 4.0f);
}

TEST_F(MathLibraryTest, NumbersOutsideTheTableAndShortDeclarations) {
    // A number outside the table must leave the result's type unset; the largest one would show a
    // number being read as a negative index.
    for (uint32_t number : {39u, 1000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(number);
        EXPECT_EQ(Call(number).type, kTypeUnset);
    }
    // Calls each function with no arguments at all. Each must still set a result type, and void
    // counts as one.
    for (uint32_t number = 0; number < mathlib::kMathFunctionCount; ++number) {
        SCOPED_TRACE(number);
        EXPECT_NE(Call(number).type, kTypeUnset);
    }
}

}  // namespace

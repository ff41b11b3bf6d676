// The Int and Float formatting libraries: the conversion text they build from width and
// precision, and the text of each function on a script variable passed by reference.
#include "libraries/intfloat/intfloat.h"

#include <bit>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/libraries/support/dispatchrun.h"

using namespace vormelvm;
using dispatchrun::Args;
using dispatchrun::CInstalledMachine;

namespace {

// Each formatting case gets a machine of its own, writes its value into a global of this script,
// passes that global by reference to the dispatcher and compares the text that comes back. Global
// 0 is the int and global 1 the float, and the tests rely on that order. The remaining tests cover
// the conversion text alone, and calls whose number or arguments do not fit.
constexpr const char* kScript = ".main main\n.global int i\n.global float f\n.function void main\n EndOfFile\n";

// The width is not passed for the character function, so its rows hold 0 there.
struct SIntCase {
    const char* name;
    uint32_t function;
    int32_t value;
    int32_t width;
    std::string expected;  // cp932 bytes
};

TEST(IntLibrary, FormatsTheReferencedVariable) {
    const std::string fullWidth42 = dispatchrun::Cp932("００４２");
    // Zero or a negative width means no padding. The sign counts towards the width, so -7 in 3
    // gives "-07". The character function writes a two-byte code high byte first: 0x82A0 becomes
    // 82 A0, while 65 is the single byte "A".
    const std::vector<SIntCase> cases = {
        {"decimal width 5", intfloat::kIntFormatDecimal, 42, 5, "00042"},
        {"decimal width 0", intfloat::kIntFormatDecimal, 42, 0, "42"},
        {"decimal width -3", intfloat::kIntFormatDecimal, 42, -3, "42"},
        {"decimal negative", intfloat::kIntFormatDecimal, -7, 3, "-07"},
        {"hex upper width 4", intfloat::kIntFormatHexUpper, 255, 4, "00FF"},
        {"hex lower width 4", intfloat::kIntFormatHexLower, 255, 4, "00ff"},
        {"full width", intfloat::kIntFormatFullWidth, 42, 4, fullWidth42},
        {"character two bytes", intfloat::kIntFormatCharacter, 0x82A0, 0, "\x82\xA0"},
        {"character one byte", intfloat::kIntFormatCharacter, 65, 0, "A"},
    };
    for (const SIntCase& c : cases) {
        SCOPED_TRACE(c.name);
        CInstalledMachine m;
        ASSERT_TRUE(m.Load(kScript));
        m.SetGlobal(0, c.value);
        // The character function takes the reference alone; the others take a width after it.
        auto args = c.function == intfloat::kIntFormatCharacter ? Args(m.RefGlobalInt(0))
                                                                : Args(m.RefGlobalInt(0), m.Int(c.width));
        CHLLValue result;
        EXPECT_EQ(intfloat::IntDispatch(&result, c.function, args), &result);
        EXPECT_EQ(m.Text(result), c.expected);
        EXPECT_EQ(m.Global(0), c.value);  // formatting leaves the variable alone
    }
}

// A precision of -1 means none was given, which is not the same as 0.
struct SFloatCase {
    const char* name;
    uint32_t function;
    float value;
    int32_t precision;
    int32_t width;
    std::string expected;
};

TEST(FloatLibrary, FormatsTheReferencedVariable) {
    // With no precision, six decimals are printed, as printf does. The width counts the point too,
    // so "0003.1" fills 6. The value 2.5 lies exactly between 2 and 3 and rounds to the even one,
    // giving "2".
    const std::vector<SFloatCase> cases = {
        {"precision 2", intfloat::kFloatFormatFixed, 3.14159f, 2, 0, "3.14"},
        {"default precision", intfloat::kFloatFormatFixed, 3.14159f, -1, 0, "3.141590"},
        {"precision 1 width 6", intfloat::kFloatFormatFixed, 3.14159f, 1, 6, "0003.1"},
        {"precision 0", intfloat::kFloatFormatFixed, 2.5f, 0, 0, "2"},
        {"full width", intfloat::kFloatFormatFullWidth, 1.5f, 1, 0, dispatchrun::Cp932("１．５")},
    };
    for (const SFloatCase& c : cases) {
        SCOPED_TRACE(c.name);
        CInstalledMachine m;
        ASSERT_TRUE(m.Load(kScript));
        // A global is a 32-bit word, so the float is stored by its bits, not converted to an int.
        m.SetGlobal(1, std::bit_cast<int32_t>(c.value));
        // For floats the precision comes before the width.
        auto args = Args(m.RefGlobalFloat(1), m.Int(c.precision), m.Int(c.width));
        CHLLValue result;
        intfloat::FloatDispatch(&result, c.function, args);
        EXPECT_EQ(m.Text(result), c.expected);
    }
}

TEST(IntFloatLibraries, ConversionFromWidthAndPrecision) {
    // A width above 0 adds the zero flag and the number, and a precision of 0 or more adds the
    // point and the number. So (-2, 0) drops the width but keeps ".0".
    EXPECT_EQ(intfloat::MakeConversion(5, -1, 'd'), "%05d");
    EXPECT_EQ(intfloat::MakeConversion(0, -1, 'X'), "%X");
    EXPECT_EQ(intfloat::MakeConversion(6, 1, 'f'), "%06.1f");
    EXPECT_EQ(intfloat::MakeConversion(-2, 0, 'F'), "%.0F");
}

// Numbers outside the tables and an argument 0 that names no variable give the invalid result,
// which the call instruction reports; nothing is read through a missing slot.
TEST(IntFloatLibraries, InvalidResults) {
    CInstalledMachine m;
    ASSERT_TRUE(m.Load(kScript));
    {
        auto args = Args(m.RefGlobalInt(0), m.Int(3));
        CHLLValue result;
        intfloat::IntDispatch(&result, 5, args);
        EXPECT_EQ(result.type, kTypeUnset);
        // This would be -1 as a signed number, and so would slip past a check of the upper bound
        // alone.
        intfloat::IntDispatch(&result, 0xFFFFFFFFu, args);
        EXPECT_EQ(result.type, kTypeUnset);
    }
    {
        auto args = Args(m.RefGlobalFloat(1), m.Int(1), m.Int(3));
        CHLLValue result;
        intfloat::FloatDispatch(&result, 2, args);
        EXPECT_EQ(result.type, kTypeUnset);
    }
    // The flag picks the dispatcher: IntFormatDecimal when true, FloatFormatFixed when false.
    struct SBadArgs {
        const char* name;
        bool isInt;
        std::vector<CHLLArg> args;
    };
    std::vector<SBadArgs> bad;
    bad.push_back({"int: no arguments", true, {}});
    bad.push_back({"int: value instead of reference", true, Args(m.Int(42), m.Int(3))});
    bad.push_back({"int: reference to no page", true, Args(m.Ref(kTypeRefInt, -1, 0), m.Int(3))});
    // The page is real here, but the script has only two globals, so index 99 lies outside it.
    bad.push_back({"int: index past the variables", true, Args(m.Ref(kTypeRefInt, m.Globals(), 99), m.Int(3))});
    bad.push_back({"float: no arguments", false, {}});
    // This reference names an existing variable and is refused for its type alone.
    bad.push_back({"float: int reference", false, Args(m.RefGlobalInt(0), m.Int(1), m.Int(3))});
    for (SBadArgs& b : bad) {
        SCOPED_TRACE(b.name);
        CHLLValue result;
        if (b.isInt)
            intfloat::IntDispatch(&result, intfloat::kIntFormatDecimal, b.args);
        else
            intfloat::FloatDispatch(&result, intfloat::kFloatFormatFixed, b.args);
        EXPECT_EQ(result.type, kTypeUnset);
    }
}

// A declaration with fewer arguments than the function reads: the missing width counts as 0.
TEST(IntFloatLibraries, MissingWidthIsNoWidth) {
    CInstalledMachine m;
    ASSERT_TRUE(m.Load(kScript));
    m.SetGlobal(0, 42);
    auto args = Args(m.RefGlobalInt(0));
    CHLLValue result;
    // With the width taken as 0 the conversion is plain "%d", hence "42" without padding.
    intfloat::IntDispatch(&result, intfloat::kIntFormatDecimal, args);
    EXPECT_EQ(m.Text(result), "42");
}

}  // namespace

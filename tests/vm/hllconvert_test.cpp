// Library arguments as libraries read them: the implicit conversions among bool, int, float and
// string, and the slot pointers through which a library changes script variables in place.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/vm/support/callsupport.h"
#include "tests/vm/support/pagefixture.h"
#include "tests/vm/support/vmrun.h"
#include "vm/hllvalue.h"
#include "vm/pages/stringpage.h"
#include "vm/valueformat.h"
#include "vm/vm.h"

using namespace vormelvm;

namespace {

// The case table is built before any machine exists, so it cannot hold real page numbers; Arg
// swaps these two values for them. They are replaced wherever they occur, so no case may use them
// as ordinary words.
constexpr int32_t kGlobalPage = -77;  // a word standing for the global page
constexpr int32_t kNewString = -88;   // a word standing for a new string page holding the case's text

// Globals: int 7 (slot 0), bool 1 (slot 1), float 1.5 (slot 2).
struct SConvertMachine {
    SConvertMachine() : guard(*m.vm) {
        EXPECT_TRUE(
            m.Load(".main main\n.global int i\n.global bool b\n.global float f\n.function void main\n EndOfFile\n",
                   EDispatch::kSwitch));
        // The global page is asked for only after Load, which brings in the program that declares
        // the globals.
        globals = m.vm->GetPageHeap().GetGlobalPageNumber();
        m.vm->GetPageHeap().WritePageWord(globals, 0, 7);
        m.vm->GetPageHeap().WritePageWord(globals, 1, 1);
        m.vm->GetPageHeap().WritePageWord(globals, 2, std::bit_cast<int32_t>(1.5f));
    }
    // Pushes the words (standing words resolved) and pops them as an argument of the type.
    CHLLArg Arg(const CObjType& type, int32_t flags, const std::vector<int32_t>& words, const std::string& text = "") {
        // The loop variable is a copy, so replacing a standing word leaves the shared case table
        // untouched.
        for (int32_t w : words) {
            if (w == kGlobalPage)
                w = globals;
            else if (w == kNewString)
                w = m.vm->GetPageHeap().NewStringPage(text.c_str());
            // Words go on in listed order, so a reference is written {page, slot} with the slot on
            // top of the stack.
            m.vm->Stack().PushBack(w);
        }
        // The constructor pops as many words as the type needs and takes over the page reference
        // they carry, so a new string page is released with the argument.
        return CHLLArg(type, m.vm->Stack(), flags);
    }

    // Declared before the guard, which is built from this machine; members are destroyed in
    // reverse, so the guard goes while the machine still exists.
    vmtest::SMachine m;
    vmtest::SValueHeapGuard guard;
    int32_t globals = -1;
};

// Comparing bits and not values lets a NaN equal itself, which == never does.
int32_t Bits(float f) { return std::bit_cast<int32_t>(f); }

// An optional takes two words, the value and then a mark: {6, 0} holds 6, while {-1, 1} is empty.
const CObjType kOptionalInt(kTypeOptional, -1, {CObjType(kTypeInt)});
// The general reference type with an int inside; it takes the same {page, slot} pair as
// kTypeRefInt.
const CObjType kIntRef(kTypeRef, -1, {CObjType(kTypeInt)});

struct SConvertCase {
    std::string name;
    CObjType type;
    // The kind word of a generic argument; declared types pass 0. With 0x1 the int is the word
    // itself, 0x10001 makes the words {page, slot}, and 0x20001 makes them {value, empty mark}.
    int32_t flags;
    std::vector<int32_t> words;
    std::string text;  // for kNewString
    bool toBool;
    int32_t toInt;
    float toFloat;
    std::string toString;
};

class Conversions : public ::testing::TestWithParam<SConvertCase> {};

TEST_P(Conversions, EachTargetFromEachArgument) {
    const SConvertCase& c = GetParam();
    SConvertMachine v;
    // Counted before Arg makes the case's string page, so that page must be gone again when the
    // block ends.
    const int32_t pages = v.m.vm->GetPageHeap().CountPages();
    {
        // All four conversions read the same argument, so none of them may use it up or change it.
        CHLLArg arg = v.Arg(c.type, c.flags, c.words, c.text);
        EXPECT_EQ(arg.ToBool(), c.toBool);
        EXPECT_EQ(arg.ToInt(), c.toInt);
        EXPECT_EQ(Bits(arg.ToFloat()), Bits(c.toFloat)) << arg.ToFloat();  // NaN included
        EXPECT_EQ(arg.ToString(), c.toString);
        // One-word and two-word kinds alike must leave nothing on the stack.
        EXPECT_EQ(v.m.vm->Stack().size, 0u);
    }
    // A string argument owned the page its word carried, and gave it back.
    EXPECT_EQ(v.m.vm->GetPageHeap().CountPages(), pages);
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The rules the rows pin down: floats truncate toward zero (-2.7 gives -2), and NaN or a value
// past the int range such as 3e9 gives INT32_MIN. A string is true when it is not empty, so "0" is
// true, and its number is the leading part, so " 2.5x" gives 2 and 2.5. A false bool becomes the
// empty string. A reference with no slot behind it, an empty optional and a struct give false, 0,
// 0.0 and "".
INSTANTIATE_TEST_SUITE_P(
    HLLValue, Conversions,
    ::testing::Values(
        SConvertCase{"int", CObjType(kTypeInt), 0, {12}, "", true, 12, 12.0f, "12"},
        SConvertCase{"int_zero", CObjType(kTypeInt), 0, {0}, "", false, 0, 0.0f, "0"},
        SConvertCase{"enum", CObjType(kTypeEnum), 0, {-3}, "", true, -3, -3.0f, "-3"},
        SConvertCase{"bool_true", CObjType(kTypeBool), 0, {1}, "", true, 1, 1.0f, "1"},
        SConvertCase{"bool_false_is_the_empty_string", CObjType(kTypeBool), 0, {0}, "", false, 0, 0.0f, ""},
        SConvertCase{"float_truncates", CObjType(kTypeFloat), 0, {Bits(-2.7f)}, "", true, -2, -2.7f, "-2.700000"},
        SConvertCase{"float_nan", CObjType(kTypeFloat), 0, {Bits(kNaN)}, "", true, INT32_MIN, kNaN, "nan"},
        SConvertCase{"float_past_int_range",
                     CObjType(kTypeFloat),
                     0,
                     {Bits(3e9f)},
                     "",
                     true,
                     INT32_MIN,
                     3e9f,
                     "3000000000.000000"},
        SConvertCase{
            "string_leading_number", CObjType(kTypeString), 0, {kNewString}, "12abc", true, 12, 12.0f, "12abc"},
        SConvertCase{"string_no_number", CObjType(kTypeString), 0, {kNewString}, "abc", true, 0, 0.0f, "abc"},
        SConvertCase{"string_zero_is_true", CObjType(kTypeString), 0, {kNewString}, "0", true, 0, 0.0f, "0"},
        SConvertCase{"string_float", CObjType(kTypeString), 0, {kNewString}, " 2.5x", true, 2, 2.5f, " 2.5x"},
        SConvertCase{"string_empty", CObjType(kTypeString), 0, {kNewString}, "", false, 0, 0.0f, ""},
        SConvertCase{"ref_float", CObjType(kTypeRefFloat), 0, {kGlobalPage, 2}, "", true, 1, 1.5f, "1.500000"},
        SConvertCase{"ref_bool", CObjType(kTypeRefBool), 0, {kGlobalPage, 1}, "", true, 1, 1.0f, "1"},
        SConvertCase{"int_reference", kIntRef, 0, {kGlobalPage, 0}, "", true, 7, 7.0f, "7"},
        SConvertCase{"ref_past_the_page", CObjType(kTypeRefInt), 0, {kGlobalPage, 9}, "", false, 0, 0.0f, ""},
        SConvertCase{"optional_present", kOptionalInt, 0, {6, 0}, "", true, 6, 6.0f, "6"},
        SConvertCase{"optional_empty", kOptionalInt, 0, {-1, 1}, "", false, 0, 0.0f, ""},
        // A generic argument is read as the target type, never converted.
        SConvertCase{"generic_word", CObjType(kTypeHllParam), 0x1, {5}, "", true, 5, std::bit_cast<float>(5), ""},
        SConvertCase{"generic_slot",
                     CObjType(kTypeHllParam),
                     0x10001,
                     {kGlobalPage, 0},
                     "",
                     true,
                     7,
                     std::bit_cast<float>(7),
                     ""},
        SConvertCase{"generic_optional_empty", CObjType(kTypeHllParam), 0x20001, {5, 1}, "", false, 0, 0.0f, ""},
        SConvertCase{"generic_string", CObjType(kTypeHllParam), 0x2, {kNewString}, "gx", false, 0, 0.0f, "gx"},
        SConvertCase{"struct_converts_to_nothing", CObjType(kTypeStruct), 0, {-1}, "", false, 0, 0.0f, ""}),
    [](const auto& info) { return info.param.name; });

TEST(HLLValue, FormatsForTheModulusOperator) {
    struct SCase {
        const char* format;
        int32_t value;
        std::string expected;
    };
    // Only one value is on offer, and the first conversion that takes it ends the formatting: "%%"
    // before it shrinks to "%", but after it stays "%%". An unknown "%q" is copied and leaves the
    // value for the next "%d". "%D" writes full-width Shift-JIS digits, "%c" writes 0x82A0 as two
    // bytes, high byte first, and "%5b" does not pad "true" to five. In "%.*f" the star takes the
    // 3, so the rest stays as text.
    const SCase cases[] = {
        {"HP:%D", 120, "HP:\x82\x50\x82\x51\x82\x4F"},
        {"%c", 0x82A0, "\x82\xA0"},
        {"%c", 65, "A"},
        {"%d%%", 50, "50%%"},
        {"%%%d", 50, "%50"},
        {"%q %d", 5, "%q 5"},
        {"%5b", 1, "true"},
        {"%.*f", 3, "%.3f"},
    };
    for (const SCase& c : cases) EXPECT_EQ(FormatWithInt(c.format, c.value), c.expected) << c.format;
}

TEST(HLLValue, SlotPointersChangeTheScriptVariableInPlace) {
    SConvertMachine v;
    CPageHeap& heap = v.m.vm->GetPageHeap();
    {
        CHLLArg refInt = v.Arg(CObjType(kTypeRefInt), 0, {kGlobalPage, 0});
        ASSERT_NE(refInt.GetRefInt(), nullptr);
        *refInt.GetRefInt() = 99;
        int32_t word = 0;
        // Read back through the heap and not through the pointer, to show that the write landed in
        // the global page itself.
        heap.ReadPageWord(v.globals, 0, word);
        EXPECT_EQ(word, 99);
        EXPECT_EQ(refInt.GetRefFloat(), nullptr);  // an int is no float

        CHLLArg refFloat = v.Arg(CObjType(kTypeRefFloat), 0, {kGlobalPage, 2});
        ASSERT_NE(refFloat.GetRefFloat(), nullptr);
        // The pointer gives the slot's raw word, so the value is compared after a bit cast.
        EXPECT_EQ(std::bit_cast<float>(*refFloat.GetRefFloat()), 1.5f);
        EXPECT_EQ(refFloat.GetRefInt(), nullptr);

        // ref bool answers both as int and as bool; so does a generic by-reference argument.
        CHLLArg refBool = v.Arg(CObjType(kTypeRefBool), 0, {kGlobalPage, 1});
        EXPECT_NE(refBool.GetRefBool(), nullptr);
        // Both answers are the same address, not two copies of the value.
        EXPECT_EQ(refBool.GetRefInt(), refBool.GetRefBool());
        CHLLArg generic = v.Arg(CObjType(kTypeHllParam), 0x10001, {kGlobalPage, 0});
        // A ref int, a generic by-reference argument and a general int reference all lead to the
        // one slot 0.
        EXPECT_EQ(generic.GetRefInt(), refInt.GetRefInt());
        CHLLArg reference = v.Arg(kIntRef, 0, {kGlobalPage, 0});
        EXPECT_EQ(reference.GetRefInt(), refInt.GetRefInt());

        // Nothing behind the reference: no pointer.
        CHLLArg nowhere = v.Arg(CObjType(kTypeRefInt), 0, {-1, 5});
        EXPECT_EQ(nowhere.GetRefInt(), nullptr);
        CHLLArg past = v.Arg(CObjType(kTypeRefInt), 0, {kGlobalPage, 3});
        // The page has slots 0 to 2, so slot 3 is the first one outside it.
        EXPECT_EQ(past.GetRefInt(), nullptr);

        // A string by value: the library changes the script's string itself.
        CHLLArg text = v.Arg(CObjType(kTypeString), 0, {kNewString}, "old");
        ASSERT_NE(text.GetRefString(), nullptr);
        text.GetRefString()->SetString("new");
        // The new text is found on the page the argument names, so the library did not work on a
        // copy.
        EXPECT_STREQ(heap.GetStringPage(text.page)->GetText(), "new");
        EXPECT_EQ(text.GetDelegate(), nullptr);
        EXPECT_EQ(refInt.GetRefString(), nullptr);  // the global page is no string page
    }
    // The arguments that named the global page each gave back their reference, leaving the one it
    // had from the start.
    EXPECT_EQ(heap.GetPageRefCount(v.globals), 1);
}

}  // namespace

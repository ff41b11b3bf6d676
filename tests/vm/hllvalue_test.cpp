// The value records that cross between the machine and native code: their stack layout both
// ways, the page references they own, and the readers.
#include "vm/hllvalue.h"

#include <bit>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/vm/support/callsupport.h"
#include "tests/vm/support/vmrun.h"
#include "vm/vm.h"

using namespace vormelvm;
using vmtest::SMachine;

namespace {

// A machine whose globals are int 7, bool 1 and float 2.5 (slots 0, 1, 2).
struct SValueMachine {
    // The float goes in through std::bit_cast because a page slot is a raw 32-bit word; a plain
    // conversion would store the integer 2 instead of the bits of 2.5f.
    SValueMachine() : heapGuard(*m.vm) {
        EXPECT_TRUE(
            m.Load(".main main\n.global int i\n.global bool b\n.global float f\n.function void main\n EndOfFile\n",
                   EDispatch::kSwitch));
        globals = m.vm->GetPageHeap().GetGlobalPageNumber();
        m.vm->GetPageHeap().WritePageWord(globals, 0, 7);
        m.vm->GetPageHeap().WritePageWord(globals, 1, 1);
        m.vm->GetPageHeap().WritePageWord(globals, 2, std::bit_cast<int32_t>(2.5f));
    }
    CPageHeap& Heap() { return m.vm->GetPageHeap(); }
    memory::CFastIntVector& Stack() { return m.vm->Stack(); }

    // Must stay declared before heapGuard, whose initialiser dereferences m.vm: members are built
    // in declaration order.
    SMachine m;
    vmtest::SValueHeapGuard heapGuard;
    int32_t globals = -1;
};

TEST(HLLValue, WordsAndReferencesOfEachKind) {
    SValueMachine v;
    // Taken before any record exists and compared after the inner scope has closed, so a page that
    // a record or the stack failed to give back shows up as a higher count.
    const int32_t pages = v.Heap().CountPages();
    {
        CHLLValue text;
        text.InitString("abc");
        ASSERT_EQ(text.type, kTypeString);
        std::vector<int32_t> words;
        EXPECT_TRUE(text.AppendWords(words));
        EXPECT_EQ(words, std::vector<int32_t>{text.page});
        EXPECT_EQ(v.Heap().GetPageRefCount(text.page), 1);  // appending counts nothing

        // Pushing gives the stack its own reference.
        EXPECT_TRUE(text.PushToStack(v.Stack()));
        // One reference is the record's and one the stack's. The argument built next pops the
        // word, and the page count at the end balances only if the stack's reference goes with it.
        EXPECT_EQ(v.Heap().GetPageRefCount(text.page), 2);
        CHLLArg popped(CObjType(kTypeString), v.Stack());
        std::string out;
        EXPECT_TRUE(popped.ReadString(out));
        EXPECT_EQ(out, "abc");

        CHLLValue ref;
        ref.InitRefInt(v.globals, 0);
        // The machine holds one reference to its global page and the record adds the second.
        EXPECT_EQ(v.Heap().GetPageRefCount(v.globals), 2);
        words.clear();
        EXPECT_TRUE(ref.AppendWords(words));
        // A reference takes two words, the page first and the slot above it.
        EXPECT_EQ(words, (std::vector<int32_t>{v.globals, 0}));

        // An optional holding a string: the inner page is counted for the stack as well.
        CHLLValue inner;
        inner.InitString("x");
        // Saved before the move below, after which inner no longer owns the page.
        const int32_t innerPage = inner.page;
        CHLLValue optional;
        optional.InitOptional(std::move(inner));
        EXPECT_TRUE(optional.PushToStack(v.Stack()));
        // The value lies at the bottom and the flag on top, where 0 means present.
        EXPECT_EQ(vmtest::Stack(*v.m.vm), (std::vector<int32_t>{innerPage, 0}));
        // Moving inner into the optional handed its reference over without adding one; the second
        // is the stack's.
        EXPECT_EQ(v.Heap().GetPageRefCount(innerPage), 2);
        CObjType optionalString(kTypeOptional, -1, {CObjType(kTypeString)});
        CHLLArg back(optionalString, v.Stack());
        EXPECT_TRUE(back.ReadString(out));
        EXPECT_EQ(out, "x");

        CHLLValue empty;
        empty.InitEmptyOptional(1, 2);
        words.clear();
        EXPECT_TRUE(empty.AppendWords(words));
        // An empty optional still fills its value words, here two of -1, and the flag on top is 1.
        EXPECT_EQ(words, (std::vector<int32_t>{-1, -1, 1}));
    }
    // Every record gave its reference back.
    EXPECT_EQ(v.Heap().CountPages(), pages);
    EXPECT_EQ(v.Heap().GetPageRefCount(v.globals), 1);
    EXPECT_EQ(v.Stack().size, 0u);
}

TEST(HLLValue, ReferencesToNothingAndKindsWithoutAFixedCode) {
    SValueMachine v;
    CHLLValue nullRef;
    // Page -1 is a reference to nothing and keeps its type and slot, while page 999, which the
    // heap does not have, leaves the record below invalid.
    nullRef.InitRefInt(-1, 5);
    EXPECT_EQ(nullRef.type, kTypeRefInt);
    EXPECT_EQ(nullRef.index, 5);

    CHLLValue missing;
    missing.InitRefInt(999, 0);
    EXPECT_FALSE(missing.IsValid());

    // InitRefInt gives a reference type of its own, but these element kinds share the general
    // kTypeRef.
    for (int32_t element : {kTypeEnum, kTypeDelegate}) {
        CHLLValue ref;
        ref.InitRef(v.globals, 0, element);
        EXPECT_EQ(ref.type, kTypeRef) << element;
    }
    CHLLValue invalid;
    EXPECT_FALSE(invalid.PushToStack(v.Stack()));
    EXPECT_EQ(v.Stack().size, 0u);
    EXPECT_EQ(v.Heap().GetPageRefCount(v.globals), 1);  // each InitRef record gave its reference back
}

struct SReadCase {
    std::string name;
    CObjType type;
    // Non-zero only in the kTypeHllParam rows, where the flags choose how the words are read: 0x1
    // takes {9} as the value itself, 0x10001 takes {page, 0} and reads 7 through the slot, 0x20001
    // takes {3, 1} as an empty optional.
    int32_t flags;
    std::vector<int32_t> words;  // bottom first; "G" slots are written as the global page
    int32_t expectedInt;         // -999: ReadInt fails
};

class ArgumentReaders : public ::testing::TestWithParam<SReadCase> {};

TEST_P(ArgumentReaders, ReadIntByDeclaredTypeAndFlags) {
    const SReadCase& c = GetParam();
    SValueMachine v;
    // Pushed in row order, so the last word ends on top. The global page's number is known only
    // once this test's machine has loaded, hence the swap for -77.
    for (int32_t word : c.words) v.Stack().PushBack(word == -77 ? v.globals : word);
    const uint32_t before = v.Stack().size;
    CHLLArg arg(c.type, v.Stack(), c.flags);
    int32_t value = 0;
    const bool read = arg.ReadInt(value);
    if (c.expectedInt == -999) {
        EXPECT_FALSE(read);
    } else {
        EXPECT_TRUE(read);
        EXPECT_EQ(value, c.expectedInt);
    }
    // Popping is all or nothing. A valid argument took exactly StackWords() words, even if ReadInt
    // then refused its type or value; an invalid one left the stack at its old size.
    if (arg.IsValid()) {
        EXPECT_EQ(v.Stack().size, before - static_cast<uint32_t>(arg.StackWords()));
    } else {
        EXPECT_EQ(v.Stack().size, before);  // nothing popped
    }
}

// Two words, value then flag: {6, 0} reads as 6, while {-1, 1} is empty and ReadInt fails.
const CObjType kOptionalInt(kTypeOptional, -1, {CObjType(kTypeInt)});

// -77 stands for the global page, whose slot 0 holds 7 and slot 1 a bool.
INSTANTIATE_TEST_SUITE_P(
    HLLValue, ArgumentReaders,
    ::testing::Values(SReadCase{"int_value", CObjType(kTypeInt), 0, {5}, 5},
                      SReadCase{"ref_int_slot", CObjType(kTypeRefInt), 0, {-77, 0}, 7},
                      SReadCase{"ref_int_past_the_page", CObjType(kTypeRefInt), 0, {-77, 9}, -999},
                      SReadCase{"bool_is_no_int", CObjType(kTypeBool), 0, {1}, -999},
                      SReadCase{"optional_present", kOptionalInt, 0, {6, 0}, 6},
                      SReadCase{"optional_empty", kOptionalInt, 0, {-1, 1}, -999},
                      SReadCase{"generic_by_value", CObjType(kTypeHllParam), 0x1, {9}, 9},
                      SReadCase{"generic_by_reference", CObjType(kTypeHllParam), 0x10001, {-77, 0}, 7},
                      SReadCase{"generic_optional_empty", CObjType(kTypeHllParam), 0x20001, {3, 1}, -999},
                      SReadCase{"generic_kind_4_pops_nothing", CObjType(kTypeHllParam), 0x4, {1, 2}, -999},
                      SReadCase{"too_few_words_pops_nothing", CObjType(kTypeRefInt), 0, {0}, -999}),
    [](const ::testing::TestParamInfo<SReadCase>& info) { return info.param.name; });

TEST(HLLValue, ReferenceArgumentsCountWhileTheyLive) {
    SValueMachine v;
    // Raw words, page then slot 1, the bool global; pushing them this way adds no reference to the
    // page.
    v.Stack().PushBack(v.globals);
    v.Stack().PushBack(1);
    {
        CHLLArg flag(CObjType(kTypeRefBool), v.Stack());
        EXPECT_EQ(v.Heap().GetPageRefCount(v.globals), 2);
        bool value = false;
        EXPECT_TRUE(flag.ReadBool(value));
        EXPECT_TRUE(value);
        // The move passes the reference on, so the count stays at 2 and the source turns invalid.
        // If the source still held it, both destructors would release the page and the count after
        // the scope would not be 1.
        CHLLArg moved(std::move(flag));
        EXPECT_FALSE(flag.IsValid());
        EXPECT_EQ(v.Heap().GetPageRefCount(v.globals), 2);
    }
    EXPECT_EQ(v.Heap().GetPageRefCount(v.globals), 1);
}

}  // namespace

/*
 * Tests the array library in two ways: by calling its functions directly through Dispatch, and
 * from scripts run on a virtual machine. The fixture gives each test a machine loaded with small
 * script functions, makes arrays on its page heap, calls a library function by number and compares
 * elements, page numbers, result and captured error notices. Table rows cover the int cases, while
 * sorts and removals are also checked against models on random rows from fixed seeds. The script
 * tests declare the library's functions in number order, bind them, place arrays in globals before
 * the run, and afterwards read the stack, globals and reference counts.
 */
#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/thread/fatalend.h"
#include "libraries/array/arraylib.h"
#include "libraries/binding/binding.h"
#include "tests/libraries/support/arrayfixture.h"
#include "tests/libraries/support/dispatchrun.h"
#include "tests/vm/support/callsupport.h"
#include "tests/vm/support/scriptrun.h"
#include "vm/pages/structpage.h"

namespace {

using namespace arraylib;
using vormelvm::CHLLArg;
using vormelvm::CHLLValue;
using vormelvm::CObjType;

// Script functions handed to the library as predicates, comparators, key and equality functions.
const char kScript[] = R"(
.main main
.global int calls
.struct Point
    .member int x
.function bool IsEven
    .param int v
    PushGlobalPage
    Push 0
    VariableInc
    PushLocalPage
    Push 0
    Ref 1
    Push 2
    IntModulus
    Push 0
    IntEqualTo
    Return
.function bool Less
    .param int a
    .param int b
    PushGlobalPage
    Push 0
    VariableInc
    PushLocalPage
    Push 0
    Ref 1
    PushLocalPage
    Push 1
    Ref 1
    IntLess
    Return
.function bool Greater
    .param int a
    .param int b
    PushLocalPage
    Push 0
    Ref 1
    PushLocalPage
    Push 1
    Ref 1
    IntGreater
    Return
.function bool LessEqual
    .param int a
    .param int b
    PushLocalPage
    Push 0
    Ref 1
    PushLocalPage
    Push 1
    Ref 1
    IntLessEqual
    Return
.function bool Always
    .param int a
    .param int b
    Push 1
    Return
.function bool TensLess
    .param int a
    .param int b
    PushLocalPage
    Push 0
    Ref 1
    Push 10
    IntDivides
    PushLocalPage
    Push 1
    Ref 1
    Push 10
    IntDivides
    IntLess
    Return
.function int MinusFive
    .param int v
    PushLocalPage
    Push 0
    Ref 1
    Push 5
    IntMinus
    Return
.function bool SameModThree
    .param int a
    .param int b
    PushLocalPage
    Push 0
    Ref 1
    Push 3
    IntModulus
    PushLocalPage
    Push 1
    Ref 1
    Push 3
    IntModulus
    IntEqualTo
    Return
.function bool AnyOptional
    .param int? v
    .param void v.tag
    PushGlobalPage
    Push 0
    VariableInc
    Push 1
    Return
.function void main
    EndOfFile
)";

// The values are the positions of the functions in kScript, counted from 0, and are passed on as
// function numbers. A function added to the script anywhere but just before main shifts the later
// ones, so script and enum must be changed together.
enum EScriptFunction : int32_t {
    kIsEven = 0,
    kLess,
    kGreater,
    kLessEqual,
    kAlways,
    kTensLess,
    kMinusFive,
    kSameModThree,
    kAnyOptional,
};

// How a case's arguments after A are made.
struct SArg {
    // kInt passes value as an int and kFunction passes it as a script function number. kSelf and
    // kSource pass a reference to the case's array or to its source array and ignore value.
    enum EKind { kInt, kSelf, kSource, kFunction } kind;
    int32_t value;
};
// Shorthands that keep a table row on one line: {I(-3), I(9)} stands for the two int arguments -3
// and 9 after the array.
SArg I(int32_t v) { return {SArg::kInt, v}; }
SArg Fn(int32_t number) { return {SArg::kFunction, number}; }
const SArg kA{SArg::kSelf, 0};
const SArg kS{SArg::kSource, 0};

// This and the next constant are markers stored in the same field as real results, so no case can
// expect these two lowest ints as an actual answer. Real expectations in the tables stay far away
// from them, the lowest being -3.
constexpr int32_t kVoid = INT32_MIN;         // the result is void
constexpr int32_t kRefSelf = INT32_MIN + 1;  // the result is a ref array to A

// One row of a call table. A bool result is written as true or false and converts to 1 or 0, which
// is what gets compared. The source array comes last and has a default, so rows that never use it
// can leave it out.
struct SCase {
    const char* name;
    uint32_t function;
    std::vector<int32_t> a;  // empty: unallocated
    std::vector<SArg> args;
    std::vector<int32_t> expected;
    int32_t result;
    std::vector<int32_t> source = {};
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name for a failing
// parameter. Without it the struct would be shown as a dump of its raw bytes.
void PrintTo(const SCase& c, std::ostream* os) { *os << c.name; }

// Base of the direct tests: each test gets its own machine, array maker and notice capture, so
// pages, globals and reported errors never carry over from one test to the next.
class ArrayLibTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs on a machine whose
    // script did not load.
    void SetUp() override { ASSERT_TRUE(m.Load(kScript)); }

    // Dispatch is expected to hand back the very result object it was given. The check is
    // non-fatal, so the caller still gets the result and can report what is in it.
    CHLLValue Call(uint32_t function, std::vector<CHLLArg> args) {
        CHLLValue result;
        EXPECT_EQ(Dispatch(&result, function, args), &result);
        return result;
    }
    // Puts a reference to the array at page in front of the other arguments, since the library
    // functions called this way take their array first. CallOn(ints, kRefAt, m.Int(1)) therefore
    // passes the array reference and then 1.
    template <class... A>
    CHLLValue CallOn(int32_t page, uint32_t function, A&&... more) {
        return Call(function, dispatchrun::Args(arrays.Ref(page), std::forward<A>(more)...));
    }
    CHLLArg F(int32_t number) { return arrays.Function(number); }
    // Global 0 is the script's calls counter. IsEven, Less and AnyOptional raise it on entry; the
    // other script functions do not, so a count taken with one of those would stay where it was.
    int32_t Calls() { return m.Global(0); }

    // The array maker is built on this machine, so the machine has to be declared first: members
    // are constructed in the order of declaration and destroyed in reverse.
    dispatchrun::CInstalledMachine m;
    arrayfixture::CArrays arrays{m};
    arrayfixture::CNoticeCapture notices;
};

// ---- table of calls on int arrays

class ArrayCalls : public ArrayLibTest, public ::testing::WithParamInterface<SCase> {};

// Runs one table row. The array's contents are compared in every case, also for searches and
// refused edits, so a call that should leave the array alone is caught when it does not.
TEST_P(ArrayCalls, GiveTheirResultAndLeaveTheArray) {
    const SCase& c = GetParam();
    // Both arrays are made for each row, even when the row names no source; that source is then
    // just an empty array which no argument refers to.
    const int32_t a = arrays.Ints(c.a);
    const int32_t s = arrays.Ints(c.source);
    std::vector<CHLLArg> args;
    args.push_back(arrays.Ref(a));
    for (const SArg& arg : c.args) {
        switch (arg.kind) {
        case SArg::kInt: args.push_back(m.Int(arg.value)); break;
        // A second reference to the same page, not a copy. This is what makes the rows on
        // overlapping copies, self-assignment and self-append exercise aliasing.
        case SArg::kSelf: args.push_back(arrays.Ref(a)); break;
        case SArg::kSource: args.push_back(arrays.Ref(s)); break;
        case SArg::kFunction: args.push_back(F(arg.value)); break;
        }
    }
    CHLLValue result = Call(c.function, std::move(args));
    EXPECT_EQ(arrays.IntsOf(a), c.expected);
    // The two markers must be tested before the numeric branch, because they are ordinary int32_t
    // values and would otherwise be compared with result.value.
    if (c.result == kVoid) {
        EXPECT_EQ(result.type, vormelvm::kTypeVoid);
    } else if (c.result == kRefSelf) {
        EXPECT_EQ(result.type, vormelvm::kTypeRefArray);
        // The returned reference has to name the same page as the array passed in: these functions
        // work in place and hand their own array back so that calls can be chained.
        EXPECT_EQ(result.page, a);
    } else {
        // Int and bool results share this branch, as both carry their answer in value. A row
        // therefore does not tell a function that answers bool from one that answers int.
        EXPECT_TRUE(result.type == vormelvm::kTypeInt || result.type == vormelvm::kTypeBool) << result.type;
        EXPECT_EQ(result.value, c.result);
    }
    // Also holds for the rows with indexes outside the array: clipping or refusing a range is a
    // normal outcome and must not report an error.
    EXPECT_EQ(notices.Errors(), std::vector<std::string>{});
}

const std::vector<int32_t> kTen{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
// The 5 stands at indexes 2 and 3, which keeps the searches apart: the lower bound of 5 is 2 and
// the upper bound is 4. With five elements the middle one is index 2, so a binary search for 5
// hits at once.
const std::vector<int32_t> kBounds{1, 3, 5, 5, 7};

// Ranges are clipped to the array and the result is the clipped length. Filling 4 elements from -2
// covers indexes -2 to 1, so two are written and 2 is returned. The length is not held at zero: a
// start of 7 in five elements gives 5 - 7 = -2. A copy shifts its source along with a clipped
// target: copying 4 to -2 drops the first two, leaving 3, 4 at the front. EraseRange differs,
// refusing a negative index outright. Overlapping copies give the result of reading everything
// before writing.
INSTANTIATE_TEST_SUITE_P(
    Editing, ArrayCalls,
    ::testing::ValuesIn(std::vector<SCase>{
        {"InsertAtANegativeIndexGoesFirst", kInsertValue, {1, 2, 3}, {I(-3), I(9)}, {9, 1, 2, 3}, kVoid},
        {"InsertPastTheEndAppends", kInsertValue, {1, 2, 3}, {I(8), I(9)}, {1, 2, 3, 9}, kVoid},
        {"InsertIntoAnUnallocatedArray", kInsertValue, {}, {I(5), I(9)}, {9}, kVoid},
        {"PushBack", kPushBackValue, {1}, {I(2)}, {1, 2}, kVoid},
        {"PopBack", kPopBackValue, {1, 2}, {}, {1}, kVoid},
        {"PopBackOfAnEmptyArray", kPopBackValue, {}, {}, {}, kVoid},
        {"EraseRangeClipsAtTheEnd", kEraseRange, {1, 2, 3}, {I(1), I(10)}, {1}, true},
        {"EraseRangeOutside", kEraseRange, {1, 2, 3}, {I(5), I(1)}, {1, 2, 3}, false},
        {"EraseRangeOfNothing", kEraseRange, {1, 2, 3}, {I(0), I(0)}, {1, 2, 3}, false},
        {"EraseRangeAtANegativeIndex", kEraseRange, {1, 2, 3}, {I(-1), I(2)}, {1, 2, 3}, false},
        {"FillRangeClipsANegativeStart", kFillRange, {1, 2, 3, 4, 5}, {I(-2), I(4), I(0)}, {0, 0, 3, 4, 5}, 2},
        {"FillRangeOutsideWritesNothing", kFillRange, {1, 2, 3, 4, 5}, {I(7), I(3), I(0)}, {1, 2, 3, 4, 5}, -2},
        {"FillRangeClipsTheEnd", kFillRange, {1, 2, 3, 4, 5}, {I(3), I(10), I(0)}, {1, 2, 3, 0, 0}, 2},
        {"FillAll", kFillAll, {1, 2, 3}, {I(7)}, {7, 7, 7}, 3},
        {"ResizeFilledGrows", kResizeFilled, {1, 2}, {I(4), I(9)}, {1, 2, 9, 9}, kVoid},
        {"ResizeFilledShrinks", kResizeFilled, {1, 2, 3}, {I(1), I(9)}, {1}, kVoid},
        {"ResizeKeepsValues", kResizeTo, {1, 2}, {I(3)}, {1, 2, 0}, kVoid},
        {"AllocateMakesFreshElements", kAllocate, {1, 2}, {I(3)}, {0, 0, 0}, kVoid},
        {"AllocateZero", kAllocate, {1, 2}, {I(0)}, {}, kVoid},
        {"FreeAll", kFreeAll, {1, 2}, {}, {}, kVoid},
        {"CopyOverlappingUpward", kCopyRangeAt, kTen, {I(2), kA, I(0), I(5)}, {0, 1, 0, 1, 2, 3, 4, 7, 8, 9}, 5},
        {"CopyOverlappingDownward", kCopyRangeAt, kTen, {I(0), kA, I(2), I(5)}, {2, 3, 4, 5, 6, 5, 6, 7, 8, 9}, 5},
        {"CopyOntoItself", kCopyFrom, {1, 2, 3}, {kA}, {1, 2, 3}, 3},
        {"CopyToANegativeStart", kCopyRangeAt, {0, 0, 0, 0}, {I(-2), kS, I(0), I(4)}, {3, 4, 0, 0}, 2, {1, 2, 3, 4}},
        {"CopyFromANegativeStart", kCopyRangeAt, {0, 0, 0, 0}, {I(0), kS, I(-1), I(3)}, {0, 1, 2, 0}, 2, {1, 2, 3, 4}},
        {"CopyPastTheEnd", kCopyRangeAt, {0, 0}, {I(5), kS, I(0), I(2)}, {0, 0}, -3, {1, 2}},
        {"CopyFromALongerSource", kCopyFrom, {0, 0}, {kS}, {1, 2}, 2, {1, 2, 3}},
        {"CopyFromAShorterSource", kCopyFrom, {0, 0, 0}, {kS}, {1, 2, 0}, 2, {1, 2}},
        {"CopyFromAt", kCopyFromAt, {0, 0, 0}, {I(1), kS}, {0, 1, 2}, 2, {1, 2, 3}},
        {"CopyRangeFrom", kCopyRangeFrom, {0, 0, 0}, {kS, I(1), I(5)}, {2, 3, 0}, 2, {1, 2, 3}},
        {"AssignCopy", kAssignCopy, {9}, {kS}, {1, 2, 3}, kVoid, {1, 2, 3}},
        {"AssignCopyOfAnEmptyArray", kAssignCopy, {9}, {kS}, {}, kVoid, {}},
        {"AssignCopyOfItselfKeepsIt", kAssignCopy, {1, 2, 3}, {kA}, {1, 2, 3}, kVoid},
        {"AppendArray", kAppendArray, {1}, {kS}, {1, 2, 3}, kVoid, {2, 3}},
        {"AppendItself", kAppendArray, {1, 2}, {kA}, {1, 2, 1, 2}, kVoid},
        {"ReverseOdd", kReverseOrder, {1, 2, 3, 4, 5}, {}, {5, 4, 3, 2, 1}, kVoid},
        {"ReverseEven", kReverseOrder, {1, 2, 3, 4}, {}, {4, 3, 2, 1}, kVoid},
        {"Count", kCountElements, {1, 2}, {}, {1, 2}, 2},
        {"EmptyIsEmpty", kIsEmptyArray, {}, {}, {}, true},
        {"EmptyIsNotNotEmpty", kIsNotEmptyArray, {}, {}, {}, false},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// The two range searches treat their second bound differently: for bounds 1 and 3, IndexOfValueIn
// looks at 1 and 2, while LastIndexOfValueIn also looks at 3 and so finds the 7 there.
// RemoveEachOf takes away one element per sought element, the first match each time: {1, 2, 1, 1}
// without {1, 1} goes to {2, 1, 1} and then to {2, 1}. Sorting and searching an empty array are
// ordinary cases that give the array itself, 0 or -1.
INSTANTIATE_TEST_SUITE_P(
    ByType, ArrayCalls,
    ::testing::ValuesIn(std::vector<SCase>{
        {"SortAscending", kSortAscending, {3, 1, 2, 1}, {}, {1, 1, 2, 3}, kRefSelf},
        {"SortAscendingB", kSortAscendingB, {3, 1, 2, 1}, {}, {1, 1, 2, 3}, kRefSelf},
        {"SortDescending", kSortDescending, {3, 1, 2, 1}, {}, {3, 2, 1, 1}, kRefSelf},
        {"QuickSort", kQuickSortAscending, {5, 3, 9, 1, 5, 7, 2}, {}, {1, 2, 3, 5, 5, 7, 9}, kRefSelf},
        {"QuickSortOfNothing", kQuickSortAscending, {}, {}, {}, kRefSelf},
        {"LowerBound", kLowerBoundValue, kBounds, {I(5)}, kBounds, 2},
        {"UpperBound", kUpperBoundValue, kBounds, {I(5)}, kBounds, 4},
        {"BinarySearchHitsTheFirstProbe", kBinarySearchValue, kBounds, {I(5)}, kBounds, 2},
        {"LowerBoundBelowAll", kLowerBoundValue, kBounds, {I(0)}, kBounds, 0},
        {"UpperBoundAboveAll", kUpperBoundValue, kBounds, {I(8)}, kBounds, 5},
        {"LowerBoundBetween", kLowerBoundValue, kBounds, {I(4)}, kBounds, 2},
        {"BinarySearchMisses", kBinarySearchValue, kBounds, {I(4)}, kBounds, -1},
        {"BinarySearchFindsTheLast", kBinarySearchValue, kBounds, {I(7)}, kBounds, 4},
        {"LowerBoundOfEmpty", kLowerBoundValue, {}, {I(4)}, {}, 0},
        {"BinarySearchOfEmpty", kBinarySearchValue, {}, {I(4)}, {}, -1},
        // Far-apart values: a wrapped 32-bit difference would point the search the wrong way.
        {"LowerBoundWithFarApartValues", kLowerBoundValue, {INT32_MIN, 1}, {I(1)}, {INT32_MIN, 1}, 1},
        {"UpperBoundWithFarApartValues", kUpperBoundValue, {INT32_MIN, 1}, {I(INT32_MIN)}, {INT32_MIN, 1}, 1},
        {"IndexOfValue", kIndexOfValue, {5, 1, 5}, {I(5)}, {5, 1, 5}, 0},
        {"LastIndexOfValue", kLastIndexOfValue, {5, 1, 5}, {I(5)}, {5, 1, 5}, 2},
        {"IndexOfAbsentValue", kIndexOfValue, {5, 1, 5}, {I(2)}, {5, 1, 5}, -1},
        {"IndexInRangeExcludesItsEnd", kIndexOfValueIn, {0, 0, 0, 7, 0}, {I(1), I(3), I(7)}, {0, 0, 0, 7, 0}, -1},
        {"LastIndexInRangeIncludesItsLast",
         kLastIndexOfValueIn,
         {0, 0, 0, 7, 0},
         {I(1), I(3), I(7)},
         {0, 0, 0, 7, 0},
         3},
        {"IndexInAClippedRange", kIndexOfValueIn, {0, 0, 0, 7, 0}, {I(-5), I(100), I(7)}, {0, 0, 0, 7, 0}, 3},
        {"LastIndexInAClippedRange", kLastIndexOfValueIn, {7, 0, 0}, {I(-5), I(100), I(7)}, {7, 0, 0}, 0},
        {"LastIndexInAnEmptyRange", kLastIndexOfValueIn, {7, 0, 0}, {I(2), I(1), I(7)}, {7, 0, 0}, -1},
        {"Contains", kContainsValue, {1, 2}, {I(2)}, {1, 2}, true},
        {"RemoveDuplicatesKeepsFirstOccurrences", kRemoveDuplicates, {2, 1, 2, 3, 1}, {}, {2, 1, 3}, kVoid},
        {"RemoveEachOf", kRemoveEachOf, {1, 2, 1, 1}, {kS}, {2, 1}, true, {1, 1}},
        {"RemoveEachOfNothingThere", kRemoveEachOf, {1, 2}, {kS}, {1, 2}, false, {9}},
        {"EqualArrays", kEqualsArray, {1, 2}, {kS}, {1, 2}, true, {1, 2}},
        {"UnequalArrays", kEqualsArray, {1, 2}, {kS}, {1, 2}, false, {1, 3}},
        {"EmptyArraysAreEqual", kEqualsArray, {}, {kS}, {}, true, {}},
        {"CountsDiffer", kEqualsArray, {1}, {kS}, {1}, false, {1, 1}},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// The even values 2 and 4 stand at indexes 1 and 3, so first and last match differ for IsEven, and
// so do the matches within part of the range.
const std::vector<int32_t> kOneToFive{1, 2, 3, 4, 5};

// MinusFive acts as a search key: v - 5 is negative below 5, zero at 5 and positive above, so on
// {1, 3, 5, 5, 7} the first key that is not negative is at 2 and the first positive one at 4.
// TensLess compares 31, 12, 25, 11, 33 as 3, 1, 2, 1, 3, so 12 must stay before 11. SameModThree
// sees 1, 4, 2, 7, 5, 3 as 1, 1, 2, 1, 2, 0 and leaves 1, 2, 3.
INSTANTIATE_TEST_SUITE_P(
    ByScriptFunction, ArrayCalls,
    ::testing::ValuesIn(std::vector<SCase>{
        {"CountIf", kCountIf, kOneToFive, {Fn(kIsEven)}, kOneToFive, 2},
        {"AllSatisfyNot", kAllSatisfy, kOneToFive, {Fn(kIsEven)}, kOneToFive, false},
        {"AllSatisfyEmpty", kAllSatisfy, {}, {Fn(kIsEven)}, {}, true},
        {"AllSatisfy", kAllSatisfy, {2, 4}, {Fn(kIsEven)}, {2, 4}, true},
        {"AnySatisfies", kAnySatisfies, kOneToFive, {Fn(kIsEven)}, kOneToFive, true},
        {"AnySatisfiesB", kAnySatisfiesB, {1, 3}, {Fn(kIsEven)}, {1, 3}, false},
        {"IndexOfIf", kIndexOfIf, kOneToFive, {Fn(kIsEven)}, kOneToFive, 1},
        {"LastIndexOfIf", kLastIndexOfIf, kOneToFive, {Fn(kIsEven)}, kOneToFive, 3},
        {"IndexOfIfIn", kIndexOfIfIn, kOneToFive, {I(2), I(5), Fn(kIsEven)}, kOneToFive, 3},
        {"LastIndexOfIfIn", kLastIndexOfIfIn, kOneToFive, {I(0), I(2), Fn(kIsEven)}, kOneToFive, 1},
        {"KeepIf", kKeepIf, kOneToFive, {Fn(kIsEven)}, {2, 4}, kRefSelf},
        {"KeepIfNone", kKeepIf, {1, 3}, {Fn(kIsEven)}, {}, kRefSelf},
        {"RemoveAllIf", kRemoveAllIf, {2, 1, 2, 2, 3, 4}, {Fn(kIsEven)}, {1, 3}, true},
        {"RemoveAllIfNone", kRemoveAllIf, {1, 3}, {Fn(kIsEven)}, {1, 3}, false},
        {"RemoveAllIfEverything", kRemoveAllIf, {2, 4}, {Fn(kIsEven)}, {}, true},
        {"EraseFirstIf", kEraseFirstIf, kOneToFive, {Fn(kIsEven)}, {1, 3, 4, 5}, true},
        {"EraseFirstIfNone", kEraseFirstIf, {1}, {Fn(kIsEven)}, {1}, false},
        {"SortByFunctionIsStable",
         kSortByFunction,
         {31, 12, 25, 11, 33},
         {Fn(kTensLess)},
         {12, 11, 25, 31, 33},
         kRefSelf},
        {"SortByFunctionDescending", kSortByFunction, {2, 9, 4}, {Fn(kGreater)}, {9, 4, 2}, kRefSelf},
        {"QuickSortByFunction",
         kQuickSortByFunction,
         {8, 3, 5, 1, 9, 2, 7},
         {Fn(kLess)},
         {1, 2, 3, 5, 7, 8, 9},
         kRefSelf},
        {"LowerBoundBy", kLowerBoundBy, kBounds, {Fn(kMinusFive)}, kBounds, 2},
        {"UpperBoundBy", kUpperBoundBy, kBounds, {Fn(kMinusFive)}, kBounds, 4},
        {"BinarySearchBy", kBinarySearchBy, kBounds, {Fn(kMinusFive)}, kBounds, 2},
        {"RemoveDuplicatesBy", kRemoveDuplicatesBy, {1, 4, 2, 7, 5, 3}, {Fn(kSameModThree)}, {1, 2, 3}, kVoid},
        {"EqualsArrayBy", kEqualsArrayBy, {1, 2}, {kS, Fn(kSameModThree)}, {1, 2}, true, {4, 5}},
        {"EqualsArrayByNot", kEqualsArrayBy, {1, 2}, {kS, Fn(kSameModThree)}, {1, 2}, false, {4, 6}},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// ---- sorting

TEST_F(ArrayLibTest, StringsSortByUnsignedBytesAndEqualsKeepOrReverseTheirOrder) {
    // The bytes 0x82 0xA0 lie above every ASCII letter when compared unsigned, so that text sorts
    // last. Compared as signed chars they would be negative and it would sort first. "B" comes
    // before "a" because case is not folded.
    const int32_t a = arrays.Strings({"b", "a", "\x82\xA0", "B", "a"});
    const std::vector<int32_t> pages = arrays.PageWordsOf(a);  // which page holds which text
    CallOn(a, kSortAscending);
    EXPECT_EQ(arrays.StringsOf(a), (std::vector<std::string>{"B", "a", "a", "b", "\x82\xA0"}));
    const std::vector<int32_t> ascending = arrays.PageWordsOf(a);
    EXPECT_EQ(ascending[1], pages[1]);  // the first "a" stays first
    EXPECT_EQ(ascending[2], pages[4]);

    // This sorts the array that is already ascending, so its two "a" pages start in the order
    // pages[1], pages[4] and must come out swapped.
    CallOn(a, kSortDescending);
    EXPECT_EQ(arrays.StringsOf(a), (std::vector<std::string>{"\x82\xA0", "b", "a", "a", "B"}));
    const std::vector<int32_t> descending = arrays.PageWordsOf(a);
    EXPECT_EQ(descending[2], pages[4]);  // equals end up reversed
    EXPECT_EQ(descending[3], pages[1]);
    EXPECT_EQ(notices.Errors(), std::vector<std::string>{});
}

// Compares values alone, which is enough for ints because equal ints cannot be told apart. The
// order among distinguishable equals is the subject of the model tests further down.
TEST_F(ArrayLibTest, QuickSortByTypeAgreesWithAnOrdinarySort) {
    // A fixed seed makes each run sort the same rows, because the sequence of std::mt19937 is laid
    // down by the C++ standard.
    std::mt19937 random(7);
    std::vector<std::pair<const char*, std::vector<int32_t>>> inputs;
    std::vector<int32_t> v(2000);
    // The cast spreads the generator's unsigned 32-bit values over the whole int range, so
    // negative values and pairs with differences too large for an int both occur.
    for (int32_t& x : v) x = static_cast<int32_t>(random());
    inputs.emplace_back("random", v);
    for (int32_t& x : v) x = static_cast<int32_t>(random() % 5);
    inputs.emplace_back("few values", v);
    // Sorts the row with five distinct values, so the sorted and reversed inputs also hold long
    // runs of equal elements.
    std::sort(v.begin(), v.end());
    inputs.emplace_back("sorted", v);
    std::reverse(v.begin(), v.end());
    inputs.emplace_back("reversed", v);
    inputs.emplace_back("all equal", std::vector<int32_t>(1000, 3));
    for (const auto& [name, input] : inputs) {
        SCOPED_TRACE(name);
        const int32_t a = arrays.Ints(input);
        CallOn(a, kQuickSortAscending);
        std::vector<int32_t> expected = input;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(arrays.IntsOf(a), expected);
    }

    const int32_t floats = arrays.Floats({2.5f, -1.0f, 0.0f, -7.25f});
    CallOn(floats, kQuickSortAscending);
    EXPECT_EQ(arrays.FloatsOf(floats), (std::vector<float>{-7.25f, -1.0f, 0.0f, 2.5f}));
}

// The comparator is not a strict order: the scans have no natural stop, yet the sort must stay
// inside the array and end. What order it leaves is open; it is a permutation of the input.
TEST_F(ArrayLibTest, QuickSortWithANonStrictComparatorStaysInsideAndEnds) {
    std::mt19937 random(11);
    // LessEqual answers true for equal elements and Always for any pair, so neither ever says
    // false for an element compared with itself, which is what normally stops a scan at the pivot.
    for (int32_t comparator : {kLessEqual, kAlways}) {
        for (size_t n : {2u, 3u, 17u, 200u}) {
            SCOPED_TRACE(::testing::Message() << "comparator " << comparator << ", " << n << " elements");
            std::vector<int32_t> input(n);
            // Four distinct values make equal pairs frequent, and equal pairs are where LessEqual
            // departs from a strict order.
            for (int32_t& x : input) x = static_cast<int32_t>(random() % 4);
            const int32_t a = arrays.Ints(input);
            CHLLValue result = CallOn(a, kQuickSortByFunction, F(comparator));
            EXPECT_EQ(result.type, vormelvm::kTypeRefArray);
            // Sorting both sides turns the comparison into one of contents: no element may be lost
            // or doubled, while the order the library left is not examined.
            std::vector<int32_t> got = arrays.IntsOf(a);
            std::sort(got.begin(), got.end());
            std::sort(input.begin(), input.end());
            EXPECT_EQ(got, input);
        }
    }
    EXPECT_EQ(notices.Errors(), std::vector<std::string>{});  // no element was read outside the array
}

// ---- the quick sort against a straight model of its passes

// The quick sort's passes as written down, on plain values: what the library must give, swap for
// swap, wherever equal elements (±0, NaN, equal texts on pages of their own, ints equal by tens)
// can be told apart.
template <class T, class Less>
void ModelQuickSort(std::vector<T>& v, Less less, int32_t lo, int32_t end) {
    // Partitions the range, recurses into the left part and goes round again on the right part.
    // For {3, 1, 2} the pivot is index 1: the scans stop at 0 and 1, the swap gives {1, 3, 2}, and
    // i becomes 1. The left part is one element; the right part {3, 2} has its pivot at index 2
    // and is swapped to {2, 3}.
    while (end - lo > 1) {
        // The pivot is kept as a position, not as a copied value, so it has to be followed when a
        // swap moves it.
        int32_t p = lo + (end - lo) / 2;
        int32_t i = lo, j = end - 1;
        // Both scans carry a bound of their own besides the comparison. With a comparator that
        // never answers false, the bounds at end - 1 and lo alone keep the indexes inside the
        // range.
        for (;;) {
            while (i < end - 1 && less(v[static_cast<size_t>(i)], v[static_cast<size_t>(p)])) ++i;
            while (j > lo && less(v[static_cast<size_t>(p)], v[static_cast<size_t>(j)])) --j;
            // The scans have met, so nothing is left to exchange. This must come before the swap:
            // exchanging with i past j would undo the split.
            if (i >= j) break;
            std::swap(v[static_cast<size_t>(i)], v[static_cast<size_t>(j)]);
            // If either swapped element was the pivot, p moves with it. Without this, later
            // comparisons would be made against a different element and the order of equals would
            // no longer match the library's.
            if (p == i)
                p = j;
            else if (p == j)
                p = i;
            ++i;
            --j;
            // Equality does not stop the loop: when i == j, one element has not yet been compared
            // with the pivot and the next scans decide which side it belongs to.
            if (i > j) break;
        }
        // Keeps each pass making progress. With <= on {2, 1} the pivot is the 1: 2 <= 1 is false,
        // so i stays 0, and 1 <= 1 is true, so j runs down to 0. The left part would be empty and
        // the right part the same range again; taking one element off ends it. Under a strict
        // order j stops at the pivot, which lies above lo, so this case does not arise.
        if (i <= lo) i = lo + 1;
        // The recursion gets the left part and the loop keeps the right one. On the killer order
        // the left part is a single element each time, so the recursion stays shallow although
        // there are as many passes as elements.
        ModelQuickSort(v, less, lo, i);
        lo = i;
    }
}

// The order on which every pass of the middle pivot splits off one element (the pivot is the
// smallest of its range each time): the value at each position.
std::vector<int32_t> MiddlePivotKiller(int32_t n) {
    // Plays the sort forward to find which original position gets probed next and gives that one
    // the next smallest value. For n = 4 the probed slots are 2, 2, 3, 3, which hold the original
    // positions 2, 0, 3, 1, so the result is {1, 3, 0, 2}.
    std::vector<int32_t> at(static_cast<size_t>(n)), value(static_cast<size_t>(n));
    // at[s] is the original position of the element now in slot s. Nothing has moved yet, so each
    // slot starts with its own position.
    std::iota(at.begin(), at.end(), 0);
    for (int32_t k = 0; k < n; ++k) {
        // The same midpoint as the sort takes for the range from k to n. The two formulas must
        // agree, or the order stops being the worst case.
        const auto p = static_cast<size_t>(k + (n - k) / 2);
        value[static_cast<size_t>(at[p])] = k;
        // Mirrors the one exchange of such a pass, in which the smallest element, being the pivot,
        // goes to the front of the range and the front element takes its place.
        std::swap(at[static_cast<size_t>(k)], at[p]);
    }
    return value;
}

// Orders of ranks to build the inputs from: random, with many equal ranks, sorted, and the killer
// order (with and without equal ranks).
std::vector<std::pair<std::string, std::vector<int32_t>>> QuickSortRanks() {
    // A generator of its own with a fixed seed, so the ranks do not depend on which other tests
    // ran before.
    std::mt19937 random(140);
    std::vector<std::pair<std::string, std::vector<int32_t>>> ranks;
    // Each length gives five rows. The short lengths reach ranges of two and three elements
    // directly, where midpoint and bounds fall together; 1000 gives many passes.
    for (int32_t n : {2, 3, 5, 17, 100, 1000}) {
        std::vector<int32_t> v(static_cast<size_t>(n));
        for (int32_t& x : v) x = static_cast<int32_t>(random() % static_cast<uint32_t>(n));
        ranks.emplace_back("random " + std::to_string(n), v);
        for (int32_t& x : v) x = static_cast<int32_t>(random() % 6);
        ranks.emplace_back("six ranks " + std::to_string(n), v);
        std::sort(v.begin(), v.end());
        ranks.emplace_back("sorted " + std::to_string(n), v);
        v = MiddlePivotKiller(n);
        ranks.emplace_back("killer " + std::to_string(n), v);
        // Integer division maps the values 0, 1, 2 to 0, then 3, 4, 5 to 1 and so on, so the
        // killer order gets groups of three equal ranks.
        for (int32_t& x : v) x /= 3;
        ranks.emplace_back("killer in threes " + std::to_string(n), v);
    }
    return ranks;
}

// Each set of ranks is turned into floats, texts, ints compared by tens and plain ints. The
// library sorts its own copy in an array while the model sorts the local vector, so the local one
// still holds the unsorted input when the model starts.
TEST_F(ArrayLibTest, QuickSortGivesTheOrderOfItsPassesWhereEqualsDiffer) {
    for (const auto& [name, ranks] : QuickSortRanks()) {
        SCOPED_TRACE(name);
        // Floats: rank 0 is ±0 by position, rank 1 a NaN every third time.
        std::vector<float> floats;
        for (size_t k = 0; k < ranks.size(); ++k) {
            const int32_t r = ranks[k];
            // Odd positions of rank 0 become -0 and even ones +0, which compare equal but differ
            // in their sign bit. The floats need not rise with the ranks: rank 0 gives 0 but rank
            // 2 gives 2 × 0.5 - 3 = -2, so a sorted row of ranks is not always a sorted row of
            // floats.
            floats.push_back(r == 0                 ? (k % 2 ? -0.0f : 0.0f)
                             : r == 1 && k % 3 == 0 ? std::numeric_limits<float>::quiet_NaN()
                                                    : static_cast<float>(r) * 0.5f - 3.0f);
        }
        const int32_t f = arrays.Floats(floats);
        CallOn(f, kQuickSortAscending);
        ModelQuickSort(
            floats, [](float x, float y) { return x < y; }, 0, static_cast<int32_t>(floats.size()));
        // Compared as bit patterns because float equality would fail here twice over: a NaN never
        // equals itself, and -0 equals 0 even when the two have changed places.
        std::vector<uint32_t> want, got;
        for (float x : floats) want.push_back(std::bit_cast<uint32_t>(x));
        for (float x : arrays.FloatsOf(f)) got.push_back(std::bit_cast<uint32_t>(x));
        EXPECT_EQ(got, want) << "floats";

        // Texts: equal ranks are equal texts on pages of their own.
        std::vector<std::string> texts;
        // Adding 100000 makes all texts six digits long, so byte order agrees with the order of
        // the ranks. Without it "10" would sort before "2".
        for (int32_t r : ranks) texts.push_back(std::to_string(100000 + r));
        const int32_t s = arrays.Strings(texts);
        std::vector<std::pair<std::string, int32_t>> pages;
        // The page numbers are read before the sort, while element k still belongs to texts[k].
        // Afterwards they are the one thing that tells equal texts apart.
        const std::vector<int32_t> words = arrays.PageWordsOf(s);
        for (size_t k = 0; k < texts.size(); ++k) pages.emplace_back(texts[k], words[k]);
        CallOn(s, kQuickSortAscending);
        ModelQuickSort(
            pages, [](const auto& x, const auto& y) { return std::strcmp(x.first.c_str(), y.first.c_str()) < 0; }, 0,
            static_cast<int32_t>(pages.size()));
        std::vector<int32_t> wantPages;
        for (const auto& [text, page] : pages) wantPages.push_back(page);
        EXPECT_EQ(arrays.PageWordsOf(s), wantPages) << "texts";

        // By function, ints ordered by their tens: 10 × rank + position % 10.
        std::vector<int32_t> ints;
        // Rank 4 at position 13 becomes 43. The comparator sees just the 4, while the last digit
        // shows which of the equal elements ended up where.
        for (size_t k = 0; k < ranks.size(); ++k) ints.push_back(10 * ranks[k] + static_cast<int32_t>(k % 10));
        const int32_t t = arrays.Ints(ints);
        CallOn(t, kQuickSortByFunction, F(kTensLess));
        ModelQuickSort(
            ints, [](int32_t x, int32_t y) { return x / 10 < y / 10; }, 0, static_cast<int32_t>(ints.size()));
        EXPECT_EQ(arrays.IntsOf(t), ints) << "by function";

        // Ints by type: equal ints are the same.
        std::vector<int32_t> plain = ranks;
        const int32_t i = arrays.Ints(plain);
        CallOn(i, kQuickSortAscending);
        // No model is needed for plain ints: any correct sort gives the same row, so the standard
        // sort serves as the reference.
        std::sort(plain.begin(), plain.end());
        EXPECT_EQ(arrays.IntsOf(i), plain) << "ints";
    }
    EXPECT_EQ(notices.Errors(), std::vector<std::string>{});
}

// A handed-over end is taken inside the quick sort (every 2^16 steps), not only after it: a
// killer order of floats takes a million steps and more.
int g_quickSortEnds = 0;
// Counts and returns instead of ending anything, so the sort carries on after the request has been
// taken. The counter is a global because the hook is a plain function with no state of its own.
void CountEnd(const fatalend::SEscape&) { ++g_quickSortEnds; }

TEST_F(ArrayLibTest, QuickSortTakesAHandedOverEnd) {
    // On the killer order a pass splits off one element after covering the whole remaining range.
    // The first three passes cover 30000 + 29999 + 29998 elements, already more than 65536, so the
    // sort comes to a check long before it is done.
    std::vector<float> floats;
    for (int32_t r : MiddlePivotKiller(30000)) floats.push_back(static_cast<float>(r));
    const int32_t f = arrays.Floats(floats);
    // The counter outlives the test, so it is set back here; a repeated run in the same process
    // would otherwise start from the old count.
    g_quickSortEnds = 0;
    fatalend::InstallEnd(&CountEnd);
    // The thread is joined before the sort begins, so the request is certain to be waiting and the
    // outcome does not depend on timing.
    std::thread([] { fatalend::RequestEnd(6); }).join();
    CallOn(f, kQuickSortAscending);
    // Exactly one: the sort passes many check points, but a request that has been taken must not
    // be taken again at the next one.
    EXPECT_EQ(g_quickSortEnds, 1);
    fatalend::EndIfHandedOver();  // one the sort did not take, so that no backstop ends the test
    // Uninstalled before the test returns, so that an end requested by a later test is not
    // swallowed by this counter.
    fatalend::InstallEnd(nullptr);
    std::sort(floats.begin(), floats.end());
    EXPECT_EQ(arrays.FloatsOf(f), floats);  // the hook went on: the sort ended as it would have
}

TEST_F(ArrayLibTest, AnUnsortableTypeIsReportedOnceAndLeftAsItWas) {
    const int32_t structs = arrays.New(CObjType(vormelvm::kTypeStruct, 0), 3);
    // The page numbers identify the elements, so comparing them afterwards shows that not even two
    // untouched structs have changed places.
    const std::vector<int32_t> pages = arrays.PageWordsOf(structs);
    CallOn(structs, kSortAscending);
    EXPECT_EQ(arrays.PageWordsOf(structs), pages);
    // One message for the whole sort although three elements need more than one comparison. The 13
    // in the text is the number of the struct element type.
    EXPECT_EQ(notices.Errors(), std::vector<std::string>{"配列ソート出来ない型【 13 】です"});
    // Without this, the check below for an empty list would still see the message expected above.
    notices.Clear();
    // Nothing to compare: no message.
    const int32_t one = arrays.New(CObjType(vormelvm::kTypeStruct, 0), 1);
    CallOn(one, kSortAscending);
    CallOn(one, kRefMax);
    const int32_t none = arrays.New(CObjType(vormelvm::kTypeStruct, 0), 0);
    CallOn(none, kLowerBoundValue, m.Int(1));
    CallOn(none, kBinarySearchValue, m.Int(1));
    // Three elements against one: the differing counts settle the answer, so no element is
    // compared and nothing is reported even for this type.
    CallOn(structs, kEqualsArray, arrays.Ref(one));
    EXPECT_EQ(notices.Errors(), std::vector<std::string>{});
    CallOn(structs, kIndexOfValue, m.Int(1));  // once per call, not once per element
    EXPECT_EQ(notices.Errors(), std::vector<std::string>{"配列検索出来ない型【 13 】です"});
}

// ---- the by-type sorts and removals against the algorithms they stand for

// The insertion sort each by-type sort gives the result of, on a row of elements: an element moves
// left while less(it, its left neighbour) holds, or, descending, while it does not.
template <class Element, class Less>
void InsertionSortOf(std::vector<Element>& v, Less less, bool descending) {
    // The swap condition is less != descending. Ascending, an element moves when it is less, so
    // equals keep their order. Descending, it moves when it is not less, so equals pass each other
    // and end up reversed, and so do elements that do not compare at all. k >= 1 is tested first,
    // as v[k - 1] has no meaning at the front.
    for (size_t i = 1; i < v.size(); ++i)
        for (size_t k = i; k >= 1 && less(v[k], v[k - 1]) != descending; --k) std::swap(v[k - 1], v[k]);
}

// Random rows with many equal values: ints, floats with NaN, ±0 and infinities, and texts with
// the empty text, case and cp932 characters (a lead byte above every ASCII byte).
struct SRows {
    // One generator feeds all rows of a test in turn. An extra draw anywhere shifts every later
    // row, which matters when a failing round is to be reproduced.
    std::mt19937 random{20261217};
    std::vector<int32_t> Ints(size_t n) {
        std::vector<int32_t> v(n);
        // Decided once per row: about half the rows use just the seven values -3 to 3 and so are
        // full of equals, the others use the whole int range.
        const bool few = random() % 2 == 0;
        for (int32_t& x : v) x = few ? static_cast<int32_t>(random() % 7) - 3 : static_cast<int32_t>(random());
        return v;
    }
    std::vector<float> Floats(size_t n) {
        // Two NaNs with opposite signs and both zeros are in the set, so a swap within either pair
        // shows up in the bits. 1.5 is listed twice and so is drawn twice as often.
        static const float kValues[] = {std::nanf(""), -std::nanf(""), 0.0f,     -0.0f,     1.5f,
                                        -2.0f,         1.5f,           INFINITY, -INFINITY, 7.0f};
        std::vector<float> v(n);
        for (float& x : v) x = kValues[random() % std::size(kValues)];
        return v;
    }
    std::vector<std::string> Texts(size_t n) {
        // The second byte of "\x81\x40" lies in the ASCII range, and one cp932 text is the
        // beginning of another, so the order has to come from all bytes up to the end. "a" is
        // listed twice to give more equal texts.
        static const char* const kTexts[] = {"", "a", "B", "ab", "\x82\xA0", "\x82\xA0\x82\xA2", "\x81\x40", "z", "a"};
        std::vector<std::string> v(n);
        for (std::string& x : v) x = kTexts[random() % std::size(kTexts)];
        return v;
    }
    // One row in three has 0 to 3 elements, so empty and single-element arrays come up often; the
    // others have up to 119.
    size_t Size() { return random() % 3 == 0 ? random() % 4 : random() % 120; }
};

// Copies the representation as it stands, which keeps the sign of a zero and the exact NaN that
// float comparison cannot show.
uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

TEST_F(ArrayLibTest, SortsByTypeGiveTheInsertionSortsOrder) {
    SRows rows;
    for (int round = 0; round < 150; ++round) {
        for (const bool descending : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "round " << round << (descending ? " descending" : " ascending"));
            // Even rounds take one ascending sort and odd rounds the other, so both are held to
            // the same model.
            const uint32_t sort = descending ? kSortDescending : (round % 2 ? kSortAscendingB : kSortAscending);

            std::vector<int32_t> ints = rows.Ints(rows.Size());
            // Every third round stores the same ints in an array of bool type. The expected row is
            // the plain int order, so the values must neither be reduced to 0 and 1 nor be
            // compared as if they were.
            const int32_t a = arrays.Ints(ints, round % 3 == 0 ? vormelvm::kTypeBool : vormelvm::kTypeInt);
            CallOn(a, sort);
            InsertionSortOf(ints, std::less<int32_t>(), descending);
            EXPECT_EQ(arrays.IntsOf(a), ints);

            // Floats compared by their bits: where each NaN, -0 and 0 ends up.
            const std::vector<float> floats = rows.Floats(rows.Size());
            const int32_t f = arrays.Floats(floats);
            CallOn(f, sort);
            std::vector<uint32_t> want;
            for (float x : floats) want.push_back(Bits(x));
            // With NaN the result depends on the algorithm, not just on the order: {2, NaN, 1}
            // stays as it is when sorted ascending, because neither NaN < 2 nor 1 < NaN holds and
            // the 1 never gets past. This is why an insertion sort is the model and std::sort is
            // not used.
            InsertionSortOf(
                want, [](uint32_t x, uint32_t y) { return std::bit_cast<float>(x) < std::bit_cast<float>(y); },
                descending);
            std::vector<uint32_t> got;
            for (float x : arrays.FloatsOf(f)) got.push_back(Bits(x));
            EXPECT_EQ(got, want);

            // Texts: which page ends where, not only which text.
            const int32_t s = arrays.Strings(rows.Texts(rows.Size()));
            std::vector<std::pair<std::string, int32_t>> pages;
            // The texts are read back from the array before sorting, so that text and page number
            // come from the same element in each pair.
            const std::vector<std::string> texts = arrays.StringsOf(s);
            const std::vector<int32_t> words = arrays.PageWordsOf(s);
            for (size_t i = 0; i < texts.size(); ++i) pages.emplace_back(texts[i], words[i]);
            CallOn(s, sort);
            InsertionSortOf(
                pages, [](const auto& x, const auto& y) { return std::strcmp(x.first.c_str(), y.first.c_str()) < 0; },
                descending);
            std::vector<int32_t> wantPages;
            for (const auto& p : pages) wantPages.push_back(p.second);
            EXPECT_EQ(arrays.PageWordsOf(s), wantPages);
        }
    }
    // An unsupported type: reported once; descending, every element walks to the front.
    const int32_t structs = arrays.New(CObjType(vormelvm::kTypeStruct, 0), 4);
    std::vector<int32_t> pages = arrays.PageWordsOf(structs);
    CallOn(structs, kSortDescending);
    // With a comparison that is never true, the descending rule moves each element all the way to
    // the front, so four pages p0 to p3 come out as p3 to p0.
    std::reverse(pages.begin(), pages.end());
    EXPECT_EQ(arrays.PageWordsOf(structs), pages);
    // The list covers the whole test, so this also shows that none of the int, float and text rows
    // above reported anything.
    EXPECT_EQ(notices.Errors(), std::vector<std::string>{"配列ソート出来ない型【 13 】です"});
}

// RemoveEachOf and RemoveDuplicates on string rows, against erasing one element at a time as their
// description does: the texts left, and the order the erased elements' pages were released in
// (the page released last is the next one handed out).
TEST_F(ArrayLibTest, RemovalsByTypeEraseAndReleaseAsOneByOne) {
    SRows rows;
    // The list of free page numbers is what makes the order of releases visible: a released page
    // is appended to it.
    vormelvm::CPageHeap& heap = arrays.Heap();
    for (int round = 0; round < 120; ++round) {
        SCOPED_TRACE(::testing::Message() << "round " << round);
        const int32_t a = arrays.Strings(rows.Texts(rows.Size()));
        const std::vector<std::string> sought = rows.Texts(rows.Size());
        const int32_t b = arrays.Strings(sought);
        const std::vector<std::string> texts = arrays.StringsOf(a);
        const std::vector<int32_t> words = arrays.PageWordsOf(a);
        std::vector<std::pair<std::string, int32_t>> rest;
        for (size_t i = 0; i < texts.size(); ++i) rest.emplace_back(texts[i], words[i]);
        // Filled by the model in the order in which it erases, and later expected at the end of
        // the heap's free list in just that order.
        std::vector<int32_t> released;
        // The rounds rotate through three calls: removing the elements of another array, removing
        // duplicates, and removing the elements of the array itself.
        const bool duplicates = round % 3 == 1;
        const bool itself = round % 3 == 2;  // the sought elements shift as the array's own erasures go
        bool any = false;
        if (itself) {
            // Both the index and the array move. With {a, b, c, d}, j = 0 erases a, then j = 1
            // finds c in {b, c, d} and erases it, and j = 2 is past the end, leaving {b, d}.
            for (size_t j = 0; j < rest.size(); ++j) {
                // A copy rather than a reference, because the erase below shifts the strings and
                // rest[j] would then be a different text. The search always succeeds, since
                // rest[j] itself matches at the latest.
                const std::string t = rest[j].first;
                const auto hit = std::find_if(rest.begin(), rest.end(), [&](const auto& e) { return e.first == t; });
                released.push_back(hit->second);
                rest.erase(hit);
                any = true;
            }
        } else if (duplicates) {
            // Each kept element removes its later equals. i moves on just when an element is kept:
            // after an erase the next element has slid into position i and still has to be looked
            // at.
            for (size_t first = 0; first < rest.size(); ++first)
                for (size_t i = first + 1; i < rest.size();) {
                    if (rest[i].first != rest[first].first) {
                        ++i;
                        continue;
                    }
                    released.push_back(rest[i].second);
                    rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(i));
                }
        } else {
            // Each sought text erases at most one element, the first match. A text sought twice
            // therefore erases two, and one that is not found is passed over.
            for (const std::string& t : sought) {
                const auto hit = std::find_if(rest.begin(), rest.end(), [&](const auto& e) { return e.first == t; });
                if (hit == rest.end()) continue;
                released.push_back(hit->second);
                rest.erase(hit);
                any = true;
            }
        }
        // Taken after all arrays of the round exist and right before the call, so that what is
        // added to the list afterwards comes from the call.
        const std::vector<int32_t> freeBefore = heap.GetFreeNumbers();
        CHLLValue result =
            duplicates ? CallOn(a, kRemoveDuplicates) : CallOn(a, kRemoveEachOf, arrays.Ref(itself ? a : b));
        // RemoveDuplicates gives no value to compare, so the result is checked for the other two
        // calls, which answer whether anything was removed.
        if (!duplicates) EXPECT_EQ(result.value, any ? 1 : 0);
        std::vector<int32_t> wantWords;
        for (const auto& e : rest) wantWords.push_back(e.second);
        // Comparing page numbers instead of texts requires the survivors to keep their own pages:
        // closing the gap by copying texts would give the right strings and still fail.
        EXPECT_EQ(arrays.PageWordsOf(a), wantWords);
        std::vector<int32_t> wantFree = freeBefore;
        wantFree.insert(wantFree.end(), released.begin(), released.end());
        // Equality of the whole list also means that the call left no page of its own in use or
        // released in between.
        EXPECT_EQ(heap.GetFreeNumbers(), wantFree);
    }

    // EraseRange: a run goes, its pages released first to last; past the end it stops there.
    for (const auto& [at, n] : std::vector<std::pair<int32_t, int32_t>>{{2, 5}, {0, 9}, {6, 100}, {8, 1}, {0, 1}}) {
        // The five pairs cover a run in the middle, the whole array, a run clipped at the end, the
        // last element and the first.
        SCOPED_TRACE(::testing::Message() << "EraseRange(" << at << ", " << n << ")");
        const int32_t a = arrays.Strings({"a", "b", "c", "d", "e", "f", "g", "h", "i"});
        std::vector<int32_t> words = arrays.PageWordsOf(a);
        std::vector<int32_t> wantFree = heap.GetFreeNumbers();
        // A length of 100 from index 6 gives 106, which is cut to 9, the number of elements, so
        // the last three are erased.
        const auto end = words.begin() + std::min<int32_t>(at + n, 9);
        // The pages to be released are copied out before the erase below removes their numbers
        // from words.
        wantFree.insert(wantFree.end(), words.begin() + at, end);
        words.erase(words.begin() + at, end);
        // The answer is 1 even when the range was clipped, because at least one element was
        // erased.
        EXPECT_EQ(CallOn(a, kEraseRange, m.Int(at), m.Int(n)).value, 1);
        EXPECT_EQ(arrays.PageWordsOf(a), words);
        EXPECT_EQ(heap.GetFreeNumbers(), wantFree);
    }

    // Ints and floats: the values left (a NaN equals nothing, -0 equals 0).
    for (int round = 0; round < 120; ++round) {
        SCOPED_TRACE(::testing::Message() << "number round " << round);
        std::vector<int32_t> ints = rows.Ints(rows.Size());
        const std::vector<int32_t> intsSought = rows.Ints(rows.Size());
        const int32_t a = arrays.Ints(ints);
        // The array of sought values is temporary and its page is not released here. That does no
        // harm, since this part compares values and not the free list.
        CallOn(a, kRemoveEachOf, arrays.Ref(arrays.Ints(intsSought)));
        for (int32_t x : intsSought)
            if (auto hit = std::find(ints.begin(), ints.end(), x); hit != ints.end()) ints.erase(hit);
        EXPECT_EQ(arrays.IntsOf(a), ints);
        // A second pass runs on what the first has left, with the array as its own list of sought
        // elements; j again rises while the row shrinks.
        CallOn(a, kRemoveEachOf, arrays.Ref(a));
        for (size_t j = 0; j < ints.size(); ++j) ints.erase(std::find(ints.begin(), ints.end(), ints[j]));
        EXPECT_EQ(arrays.IntsOf(a), ints);

        std::vector<float> floats = rows.Floats(rows.Size());
        const std::vector<float> floatsSought = rows.Floats(rows.Size());
        const int32_t f = arrays.Floats(floats);
        CallOn(f, kRemoveEachOf, arrays.Ref(arrays.Floats(floatsSought)));
        for (float x : floatsSought)
            if (auto hit = std::find(floats.begin(), floats.end(), x); hit != floats.end()) floats.erase(hit);
        CallOn(f, kRemoveEachOf, arrays.Ref(f));
        // Here a search can fail, unlike with the ints: a NaN is not equal to itself, so it is
        // found by nobody, stays in the row, and j simply goes on.
        for (size_t j = 0; j < floats.size(); ++j) {
            const float x = floats[j];
            if (auto hit = std::find(floats.begin(), floats.end(), x); hit != floats.end()) floats.erase(hit);
        }
        std::vector<uint32_t> want, got;
        for (float x : floats) want.push_back(Bits(x));
        for (float x : arrays.FloatsOf(f)) got.push_back(Bits(x));
        // Bits again, because a -0 may erase a 0 or the other way round; which of the two is left
        // matters and float equality would not show it.
        EXPECT_EQ(got, want);
    }
    EXPECT_EQ(notices.Errors(), std::vector<std::string>{});
}

// ---- references

TEST_F(ArrayLibTest, ReferencesToElementsAndEmptyReferencesOutside) {
    // The equal 1s and equal 9s separate "first of" from "last of", and the single even value 4
    // makes the first and last even element the same one.
    const int32_t ints = arrays.Ints({4, 1, 1, 9, 9});
    CHLLValue at = CallOn(ints, kRefAt, m.Int(1));
    EXPECT_EQ(at.type, vormelvm::kTypeRefInt);
    EXPECT_EQ(at.page, ints);
    EXPECT_EQ(at.index, 1);
    // A reference outside the array still has the element's reference type; page -1 is what marks
    // it as empty.
    CHLLValue outside = CallOn(ints, kRefAt, m.Int(-1));
    EXPECT_EQ(outside.type, vormelvm::kTypeRefInt);
    EXPECT_EQ(outside.page, -1);
    EXPECT_EQ(CallOn(ints, kRefLast).index, 4);
    EXPECT_EQ(CallOn(ints, kRefMin).index, 1);  // the first of equal smallest
    EXPECT_EQ(CallOn(ints, kRefMax).index, 4);  // the last of equal largest
    EXPECT_EQ(CallOn(ints, kRefMinBy, F(kLess)).index, 1);
    EXPECT_EQ(CallOn(ints, kRefMaxByB, F(kLess)).index, 4);
    EXPECT_EQ(CallOn(ints, kRefFirstIf, F(kIsEven)).index, 0);
    EXPECT_EQ(CallOn(ints, kRefLastIf, F(kIsEven)).index, 0);

    const int32_t texts = arrays.Strings({});
    // The last element of an empty array is treated like an index outside it: an empty reference
    // of the right type and no error.
    CHLLValue last = CallOn(texts, kRefLast);
    EXPECT_EQ(last.type, vormelvm::kTypeRefString);
    EXPECT_EQ(last.page, -1);
    CHLLValue added = CallOn(texts, kEmplaceBack);
    EXPECT_EQ(added.type, vormelvm::kTypeRefString);
    ASSERT_EQ(arrays.StringsOf(texts), std::vector<std::string>{""});
    // A string element lives on a page of its own, so the reference names that page. For ints, as
    // above, it names the array's page plus an index.
    EXPECT_EQ(added.page, arrays.PageWordsOf(texts)[0]);
    EXPECT_EQ(CallOn(texts, kRefFirst).page, added.page);

    CHLLValue emplaced = CallOn(ints, kEmplaceBack);
    EXPECT_EQ(emplaced.type, vormelvm::kTypeRefInt);
    EXPECT_EQ(emplaced.page, ints);
    // The five ints have become six, so the new element is at index 5.
    EXPECT_EQ(emplaced.index, 5);
    EXPECT_EQ(notices.Errors(), std::vector<std::string>{});
}

TEST_F(ArrayLibTest, SelectIfCopiesTheSatisfyingElements) {
    const int32_t a = arrays.Ints({1, 2, 3, 4});
    // The result is an array on a page of its own, and the last check makes sure the selection has
    // not been made in the source.
    CHLLValue selected = CallOn(a, kSelectIf, F(kIsEven));
    ASSERT_EQ(selected.type, vormelvm::kTypeArray);
    EXPECT_EQ(arrays.IntsOf(selected.page), (std::vector<int32_t>{2, 4}));
    EXPECT_EQ(arrays.IntsOf(a), (std::vector<int32_t>{1, 2, 3, 4}));
}

TEST_F(ArrayLibTest, ScriptFunctionsAreCalledOncePerElementAndLeaveNoPages) {
    const int32_t a = arrays.Ints({1, 2, 3, 4, 5});
    // Counted after the array was made, so its own page is included in the baseline.
    const int32_t pages = arrays.Heap().CountPages();
    // The counter is set back before each call under test, because the script functions just keep
    // adding to it.
    m.SetGlobal(0, 0);
    EXPECT_EQ(CallOn(a, kCountIf, F(kIsEven)).value, 2);
    EXPECT_EQ(Calls(), 5);
    const int32_t empty = arrays.Ints({});
    m.SetGlobal(0, 0);
    CallOn(empty, kSortByFunction, F(kLess));
    // With no elements there is no pair to compare, so the comparator must not run even once.
    EXPECT_EQ(Calls(), 0);
    EXPECT_EQ(arrays.Heap().CountPages(), pages + 1);  // only the empty array is new
}

// ---- element kinds other than int

TEST_F(ArrayLibTest, StringsAreWrittenAndCopiedAsValues) {
    const int32_t a = arrays.Strings({"x"});
    CallOn(a, kPushBackValue, m.String("\x82\xA0"));
    CallOn(a, kInsertValue, m.Int(0), m.Int(12));  // converted to text
    EXPECT_EQ(arrays.StringsOf(a), (std::vector<std::string>{"12", "x", "\x82\xA0"}));
    const int32_t b = arrays.Strings({"", "", "", ""});
    // The target starts at index 1 and the whole source fits behind it, so three elements are
    // copied and b[0] keeps its empty text.
    EXPECT_EQ(CallOn(b, kCopyFromAt, m.Int(1), arrays.Ref(a)).value, 3);
    EXPECT_EQ(arrays.StringsOf(b), (std::vector<std::string>{"", "12", "x", "\x82\xA0"}));
    // Each array keeps its own string pages.
    EXPECT_NE(arrays.PageWordsOf(b)[1], arrays.PageWordsOf(a)[0]);
    EXPECT_EQ(CallOn(b, kIndexOfValue, m.String("x")).value, 2);
    // b happens to be in unsigned byte order: "", "12", "x", then the text with lead byte 0x82. A
    // binary search is meaningful on such a row, and the answer is the index of "x".
    EXPECT_EQ(CallOn(b, kLowerBoundValue, m.String("x")).value, 2);
    EXPECT_EQ(notices.Errors(), std::vector<std::string>{});
}

TEST_F(ArrayLibTest, StructElementsTakeACopyOfTheStruct) {
    vormelvm::CPageHeap& heap = arrays.Heap();
    const int32_t point = heap.NewStructPage(0, false);
    ASSERT_GE(point, 0);
    // The member is set to something other than a fresh struct's contents, so that a copy can be
    // told from an element that was merely created.
    ASSERT_TRUE(heap.GetStructPage(point)->SetInt(0, 5));
    const int32_t a = arrays.New(CObjType(vormelvm::kTypeStruct, 0), 1);
    // A struct argument by value owns the reference the stack held.
    heap.AddPageRef(point);
    // The pushed word stands for a reference of its own, which the argument takes over. That is
    // why the count was raised first; the reference from creating the page remains with the test
    // and is given back at the end.
    m.Vm().Stack().PushBack(point);
    CallOn(a, kPushBackValue, CHLLArg(CObjType(vormelvm::kTypeStruct, 0), m.Vm().Stack()));
    vormelvm::IVMArray* array = arrays.Array(a);
    ASSERT_EQ(array->GetCount(), 2);
    EXPECT_EQ(*array->GetStruct(1)->GetIntAddress(0), 5);
    // The element has the value 5 but not the page of the original: the struct was copied, so
    // later changes to one do not reach the other.
    EXPECT_NE(array->GetPageWord(1), point);

    const int32_t b = arrays.New(CObjType(vormelvm::kTypeStruct, 0), 2);
    EXPECT_EQ(CallOn(b, kCopyFrom, arrays.Ref(a)).value, 2);
    EXPECT_EQ(*arrays.Array(b)->GetStruct(1)->GetIntAddress(0), 5);
    EXPECT_NE(arrays.Array(b)->GetPageWord(1), array->GetPageWord(1));

    CHLLValue added = CallOn(b, kEmplaceBack);
    EXPECT_EQ(added.type, vormelvm::kTypeRefStruct);
    // As with strings, the reference to a struct element names the element's own page. The new
    // element is at index 2, after the two that were there.
    EXPECT_EQ(added.page, arrays.Array(b)->GetPageWord(2));
    heap.ReleasePage(point);
    EXPECT_EQ(notices.Errors(), std::vector<std::string>{});
}

TEST_F(ArrayLibTest, OptionalElementsKeepTheirStateAndPassTheirFullWidth) {
    // The element type is built from an inner type, int, and the array starts out empty so that
    // each element arrives by a push.
    const int32_t a = arrays.New(CObjType(vormelvm::kTypeOptional, -1, {CObjType(vormelvm::kTypeInt)}), 0);
    CallOn(a, kPushBackValue, m.Int(7));
    // An empty int?: the inner word, then a positive tag.
    m.Vm().Stack().PushBack(-1);
    // The tag goes on top of the inner word, so the order of these two pushes matters.
    m.Vm().Stack().PushBack(1);
    CallOn(a, kPushBackValue,
           CHLLArg(CObjType(vormelvm::kTypeOptional, -1, {CObjType(vormelvm::kTypeInt)}), m.Vm().Stack()));
    CallOn(a, kPushBackValue, m.Int(3));
    vormelvm::IVMArray* array = arrays.Array(a);
    ASSERT_EQ(array->GetCount(), 3);
    // State 0 belongs to an element that holds a value, 1 to the empty one pushed above. The plain
    // ints 7 and 3 were turned into present optionals by the push.
    EXPECT_EQ(array->GetOptionalState(0), 0);
    EXPECT_EQ(*array->GetIntAddress(0), 7);
    EXPECT_EQ(array->GetOptionalState(1), 1);
    EXPECT_EQ(*array->GetIntAddress(2), 3);

    CHLLValue ref = CallOn(a, kRefAt, m.Int(2));
    EXPECT_EQ(ref.type, vormelvm::kTypeRefOptional);
    // The index counts slots, not elements: an optional takes more than one slot, so element 2
    // begins at twice the slot count.
    EXPECT_EQ(ref.index, 2 * array->GetElementType().SlotCount());

    // A function taking int? receives present and empty elements alike.
    m.SetGlobal(0, 0);
    // AnyOptional answers true for whatever it gets, so 3 means that the empty element was passed
    // as well and not skipped. If too few words were passed for the two declared parameters, the
    // call would not have gone through without a message.
    EXPECT_EQ(CallOn(a, kCountIf, F(kAnyOptional)).value, 3);
    EXPECT_EQ(Calls(), 3);
    // GoogleTest evaluates the streamed text just when the check fails, so messages[0] is not read
    // from an empty list.
    EXPECT_TRUE(m.dialog.messages.empty()) << m.dialog.messages[0];

    const int32_t b = arrays.New(CObjType(vormelvm::kTypeOptional, -1, {CObjType(vormelvm::kTypeInt)}), 3);
    CallOn(b, kCopyFrom, arrays.Ref(a));
    EXPECT_EQ(arrays.Array(b)->GetOptionalState(1), 1);
    EXPECT_EQ(*arrays.Array(b)->GetIntAddress(2), 3);
    EXPECT_EQ(notices.Errors(), std::vector<std::string>{});
}

TEST_F(ArrayLibTest, ReferenceElementsHoldPageAndIndex) {
    const int32_t a = arrays.New(CObjType(vormelvm::kTypeRef, -1, {CObjType(vormelvm::kTypeInt)}), 0);
    // The value is a reference to global 0, so the element is expected to hold the page of the
    // globals and index 0.
    CallOn(a, kPushBackValue, m.RefGlobalInt(0));
    vormelvm::IVMArray* array = arrays.Array(a);
    ASSERT_EQ(array->GetCount(), 1);
    EXPECT_EQ(array->GetPageWord(0), m.Globals());
    EXPECT_EQ(array->GetIndexWord(0), 0);
    CHLLValue ref = CallOn(a, kRefFirst);
    // For an array of references, the first element is handed out as the reference it stores: the
    // page is that of the globals, not that of the array.
    EXPECT_EQ(ref.type, vormelvm::kTypeRefInt);
    EXPECT_EQ(ref.page, m.Globals());

    const int32_t ints = arrays.Ints({4, 5});
    CHLLValue refs = CallOn(ints, kMakeElementRefs);
    ASSERT_EQ(refs.type, vormelvm::kTypeArray);
    vormelvm::IVMArray* made = arrays.Array(refs.page);
    // One reference per element: number 1 points to index 1 of the original array, so the
    // references lead back to it and not to copies.
    ASSERT_EQ(made->GetCount(), 2);
    EXPECT_EQ(made->GetPageWord(1), ints);
    EXPECT_EQ(made->GetIndexWord(1), 1);
    EXPECT_EQ(notices.Errors(), std::vector<std::string>{});
}

// ---- floats, shuffling, failures

TEST_F(ArrayLibTest, FloatDuplicatesCompareWithEqualsSoNaNsStay) {
    const float nan = std::nanf("");
    // The second 1.5 goes, while both NaNs stay because neither equals the other: four elements
    // are left and 2.0 moves from index 4 to 3.
    const int32_t a = arrays.Floats({1.5f, nan, 1.5f, nan, 2.0f});
    CallOn(a, kRemoveDuplicates);
    const std::vector<float> got = arrays.FloatsOf(a);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], 1.5f);
    EXPECT_TRUE(std::isnan(got[1]) && std::isnan(got[2]));
    EXPECT_EQ(got[3], 2.0f);
    EXPECT_EQ(CallOn(a, kIndexOfValue, arrays.Float(2.0f)).value, 3);
    // The NaNs are still in the array, yet searching for one finds nothing, for the same reason.
    EXPECT_EQ(CallOn(a, kIndexOfValue, arrays.Float(nan)).value, -1);
}

TEST_F(ArrayLibTest, ShuffleWithASeedIsRepeatable) {
    std::vector<int32_t> ten(10);
    std::iota(ten.begin(), ten.end(), 0);
    const int32_t a = arrays.Ints(ten);
    const int32_t b = arrays.Ints(ten);
    CallOn(a, kShuffleWithSeed, m.Int(12345));
    CallOn(b, kShuffleWithSeed, m.Int(12345));
    EXPECT_EQ(arrays.IntsOf(a), arrays.IntsOf(b));
    // A fact about this seed, not about shuffling in general: a shuffle could also give back the
    // original order. A change of seed or generator could therefore touch this line without
    // anything being broken.
    EXPECT_NE(arrays.IntsOf(a), ten);
    // Sorted again, the row must be 0 to 9, so the shuffle has moved the elements without losing
    // or doubling one.
    std::vector<int32_t> sorted = arrays.IntsOf(a);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, ten);
}

TEST_F(ArrayLibTest, MissingArraysAndUnknownNumbersGiveTheInvalidResult) {
    const int32_t a = arrays.Ints({1});
    // The count is one past the last valid function number, and the next line tries the largest
    // unsigned number. Both must be turned down by the range check.
    EXPECT_FALSE(CallOn(a, kFunctionCount).IsValid());
    EXPECT_FALSE(CallOn(a, static_cast<uint32_t>(-1)).IsValid());
    // The page number is right but is passed as a plain int. Whether an argument is an array goes
    // by its type, not by its value.
    EXPECT_FALSE(Call(kCountElements, dispatchrun::Args(m.Int(a))).IsValid());  // not an array
    EXPECT_FALSE(Call(kCountElements, {}).IsValid());
    // The second argument is checked in the same way, and the array itself must still hold its one
    // element afterwards.
    EXPECT_FALSE(CallOn(a, kAppendArray, m.Int(1)).IsValid());
    EXPECT_FALSE(CallOn(a, kEqualsArray, m.Int(1)).IsValid());
    EXPECT_EQ(arrays.IntsOf(a), std::vector<int32_t>{1});
}

TEST_F(ArrayLibTest, WritingAValueOfAnUncopyableTypeIsReported) {
    const int32_t delegates = arrays.New(CObjType(vormelvm::kTypeDelegate), 1);
    // The array has one element, so the single message does not tell whether a longer fill would
    // report once or once per element.
    CallOn(delegates, kFillAll, m.Int(3));
    EXPECT_EQ(notices.Errors(), std::vector<std::string>{"コピー出来ない型【 63 】です"}) << notices.Utf8();
}

// ---- through the library call instruction

// The declaration a script makes: every function in its place, those used here typed.
std::string ArrayLibraryDeclaration() {
    // The common first parameter. The functions declared from these pieces all work on array<int>,
    // which is the type of the arrays the scripts pass to them.
    const std::string self = "ref array<int> a";
    const std::string f = self + ", type(95) f";
    const std::map<uint32_t, std::string> typed = {
        {kPushBackValue, "void PushBack(" + self + ", int v)"},
        {kPopBackValue, "void PopBack(" + self + ")"},
        {kCountElements, "int Count(" + self + ")"},
        {kFreeAll, "void Free(" + self + ")"},
        {kSortByFunction, "ref array<int> SortBy(" + f + ")"},
        {kQuickSortByFunction, "ref array<int> QuickSortBy(" + f + ")"},
        {kBinarySearchValue, "int BinarySearch(" + self + ", int v)"},
        {kEqualsArrayBy, "bool EqualsArrayBy(" + self + ", ref array<int> b, type(95) f)"},
        {kEraseFirstIf, "bool EraseFirstIf(" + f + ")"},
        {kRemoveAllIf, "bool RemoveAllIf(" + f + ")"},
        {kKeepIf, "ref array<int> KeepIf(" + f + ")"},
        {kCountIf, "int CountIf(" + f + ")"},
        {kAllSatisfy, "bool AllSatisfy(" + f + ")"},
        {kAnySatisfies, "bool AnySatisfies(" + f + ")"},
        {kAnySatisfiesB, "bool AnySatisfiesB(" + f + ")"},
        {kIndexOfIf, "int IndexOfIf(" + f + ")"},
        {kLastIndexOfIf, "int LastIndexOfIf(" + f + ")"},
        {kIndexOfIfIn, "int IndexOfIfIn(" + self + ", int s, int e, type(95) f)"},
        {kLastIndexOfIfIn, "int LastIndexOfIfIn(" + self + ", int s, int e, type(95) f)"},
        {kLowerBoundBy, "int LowerBoundBy(" + f + ")"},
        {kUpperBoundBy, "int UpperBoundBy(" + f + ")"},
        {kBinarySearchBy, "int BinarySearchBy(" + f + ")"},
        {kSelectIf, "array<int> SelectIf(" + f + ")"},
        {kRemoveDuplicates, "void RemoveDuplicates(" + self + ")"},
        {kRemoveDuplicatesBy, "void RemoveDuplicatesBy(" + f + ")"},
        {kRefFirstIf, "ref int RefFirstIf(" + f + ")"},
        {kRefFirstIfB, "ref int RefFirstIfB(" + f + ")"},
        {kRefLastIf, "ref int RefLastIf(" + f + ")"},
        {kRefLastIfB, "ref int RefLastIfB(" + f + ")"},
        {kRefMinBy, "ref int RefMinBy(" + f + ")"},
        {kRefMinByB, "ref int RefMinByB(" + f + ")"},
        {kRefMaxBy, "ref int RefMaxBy(" + f + ")"},
        {kRefMaxByB, "ref int RefMaxByB(" + f + ")"},
    };
    std::string text = ".library system\n.library Array\n";
    // The position of a declaration is the function's number, so each number up to the count needs
    // a line. Those not used here become Unused with their number appended, which holds the place
    // and keeps names distinct.
    for (uint32_t n = 0; n < kFunctionCount; ++n) {
        const auto it = typed.find(n);
        text += "    .hllfunc " +
                (it != typed.end() ? it->second : "void Unused" + std::to_string(n) + "(" + self + ")") + "\n";
    }
    return text;
}

// Runs `body` as the main function of a script of `decls` and the Array library, on a machine of
// its own with the library bound; `setup` makes the globals' pages first, `check` looks afterwards.
void RunArrayScript(const std::string& decls, const std::string& body,
                    const std::function<void(scriptrun::CScriptRun&)>& setup,
                    const std::function<void(scriptrun::CScriptRun&)>& check) {
    // A failed ASSERT returns from this helper, not from the calling test. In that case check
    // never runs, and the test fails through the recorded failure.
    ASSERT_TRUE(RegisterArrayLibrary());
    // Installs the machine and takes it out again on every way out, including the early returns of
    // the ASSERTs below. The built-in bindings are reset too, so that the next test begins
    // unbound.
    struct SInstalled {
        explicit SInstalled(vormelvm::CPellamVM& vm) { vormelvm::SetVM(&vm); }
        ~SInstalled() {
            vormelvm::SetVM(nullptr);
            hllbinder::ResetBuiltinDispatchers();
        }
    };
    // The order of these three matters: they are destroyed in reverse, so the machine is
    // uninstalled before it goes away.
    scriptrun::CScriptRun run;
    vmtest::SValueHeapGuard guard(run.Vm());
    const SInstalled installed(run.Vm());
    // The test's own declarations come before the library's, and its functions and globals are
    // numbered from 0 in the order in which they are written.
    ASSERT_TRUE(run.Load(scriptrun::MainScript(body, "", decls + ArrayLibraryDeclaration())));
    ASSERT_TRUE(hllbinder::BindLibraries(run.Vm().GetCodeModelRef().GetHllLibraries()));
    // Runs after loading, because the page of the globals has to exist before array pages can be
    // written into it, and before the script, which uses them at once.
    setup(run);
    run.Run();
    // Called while the machine is still alive, so heap, stack and globals can be read as the
    // script left them.
    check(run);
}

// Global `index` of the script gets a new array of `element` holding `count` fresh elements (its
// slot holding the one reference); the page.
int32_t NewGlobalArray(scriptrun::CScriptRun& run, int32_t index, const CObjType& element, int32_t count) {
    const int32_t page = run.Heap().NewArrayPage(element);
    EXPECT_TRUE(run.Heap().WritePageWord(run.Heap().GetGlobalPageNumber(), index, page));
    // With a count of 0 the page is left unallocated, which is also a state the library has to
    // handle.
    if (count > 0) {
        EXPECT_TRUE(run.Heap().GetArrayPage(page)->Alloc(count));
    }
    return page;
}

int32_t GlobalWord(scriptrun::CScriptRun& run, int32_t index) {
    // Stays in place if the read fails, so a failed read shows up as an unlikely number in the
    // comparison and not as a plausible 0.
    int32_t word = -12345;
    run.Heap().ReadPageWord(run.Heap().GetGlobalPageNumber(), index, word);
    return word;
}

std::vector<int32_t> IntsOfPage(scriptrun::CScriptRun& run, int32_t page) {
    std::vector<int32_t> values;
    vormelvm::IVMArray* array = run.Heap().GetArrayPage(page);
    // A page that is no array gives an empty row, just like an array without elements, so a caller
    // that has to tell them apart must look at the page itself.
    for (int32_t i = 0; array && i < array->GetCount(); ++i) values.push_back(*array->GetIntAddress(i));
    return values;
}

// A whole way through: the script appends 5, 9, 1, 3 by library calls, sorts with its own
// comparator, then asks for the count and for the position of 5. The results stay on the stack to
// be read after the run.
TEST(ArrayLibraryScript, AScriptFillsSortsAndSearchesItsArray) {
    ASSERT_TRUE(RegisterArrayLibrary());
    {
        const std::string decls =
            ".global array<int> xs\n"
            ".function bool Less\n    .param int a\n    .param int b\n"
            "    PushLocalPage\n    Push 0\n    Ref 1\n    PushLocalPage\n    Push 1\n    Ref 1\n"
            "    IntLess\n    Return\n" +
            ArrayLibraryDeclaration();
        // Reads global 0 from the page of the globals and so pushes the number of the xs page,
        // which is the array reference the library calls take first.
        const std::string g = "    PushGlobalPage\n    Push 0\n    Ref 1\n";
        std::string body;
        for (int v : {5, 9, 1, 3}) body += g + "    Push " + std::to_string(v) + "\n    CallHll Array, PushBack, 0\n";
        // The function argument takes two words, and the 0 is the number of Less, the first
        // function of this script.
        body += g + "    Push -1\n    Push 0\n    CallHll Array, QuickSortBy, 0\n";
        body += g + "    CallHll Array, Count, 0\n";
        body += g + "    Push 5\n    CallHll Array, BinarySearch, 0\n";
        scriptrun::CScriptRun run;
        vmtest::SValueHeapGuard guard(run.Vm());
        vormelvm::SetVM(&run.Vm());  // the comparator runs on the installed machine
        ASSERT_TRUE(run.Load(scriptrun::MainScript(body, "", decls)));
        ASSERT_TRUE(hllbinder::BindLibraries(run.Vm().GetCodeModelRef().GetHllLibraries()));
        // The global gets its (empty) array page, the slot holding its one reference.
        const int32_t xs = run.Heap().NewArrayPage(CObjType(vormelvm::kTypeInt));
        // Done after loading and before the run. The script never creates the array itself; it
        // relies on finding a page in its global.
        ASSERT_TRUE(run.Heap().WritePageWord(run.Heap().GetGlobalPageNumber(), 0, xs));
        run.Run();
        EXPECT_TRUE(run.dialog.messages.empty()) << run.dialog.messages[0];
        const std::vector<int32_t> stack = run.Stack();
        // Three words for three calls with a result: the void PushBack calls leave nothing behind.
        ASSERT_EQ(stack.size(), 3u);
        EXPECT_EQ(stack[0], xs);  // the sort's ref array to xs
        // Four elements were appended. After the sort they are 1, 3, 5, 9, so the search for 5
        // answers index 2.
        EXPECT_EQ(stack[1], 4);
        EXPECT_EQ(stack[2], 2);
        vormelvm::IVMArray* array = run.Heap().GetArrayPage(xs);
        ASSERT_NE(array, nullptr);
        std::vector<int32_t> values;
        for (int32_t i = 0; i < array->GetCount(); ++i) values.push_back(*array->GetIntAddress(i));
        EXPECT_EQ(values, (std::vector<int32_t>{1, 3, 5, 9}));
        EXPECT_EQ(run.RefCount(xs), 2);  // the global and the result on the stack
        // The machine is local to this block, so it has to be uninstalled before the block ends
        // and destroys it.
        vormelvm::SetVM(nullptr);
    }
    hllbinder::ResetBuiltinDispatchers();
}

// A comparator, key function or predicate is script code run from inside the library: it may
// empty, grow or replace the very array being sorted or searched. Nothing may touch freed memory,
// and no index the array no longer has is read (no flood of failed reads); a sort or binary
// search whose array changed length stops asking, as its indices mean nothing any more.
TEST(ArrayLibraryScript, AScriptFunctionThatChangesTheArrayEndsItsCall) {
    ASSERT_TRUE(RegisterArrayLibrary());
    struct SCase {
        const char* name;
        const char* change;  // run by the script function on xs before it answers
        const char* call;
        std::vector<int32_t> left;  // what xs holds afterwards
    };
    const std::string g = "    PushGlobalPage\n    Push 0\n    Ref 1\n";
    const std::string empty = g + "    CallHll Array, Free, 0\n";
    const std::string y = "    PushGlobalPage\n    Push 1\n    Ref 1\n";
    const std::string emptyOther = y + "    CallHll Array, Free, 0\n";
    const std::string grow = g + "    Push 7\n    CallHll Array, PushBack, 0\n";
    // A new page for the global: the array being sorted loses its last owner but the call's.
    const std::string replace = "    PushGlobalPage\n    Push 0\n    Push 1\n    ArrayAlloc 1\n    Pop\n";
    // In the grown cases the comparator appends a 7 on its first call. The sort then gives up
    // before it has moved anything, so the 7 stands behind the original order 5, 9, 1, 3. Had a
    // second call been made, there would be two 7s. The pointers refer to the strings above, which
    // outlive the table.
    const SCase cases[] = {
        {"EmptiedInsertion", empty.c_str(), "SortBy", {}},
        {"EmptiedQuick", empty.c_str(), "QuickSortBy", {}},
        {"EmptiedSearch", empty.c_str(), "BinarySearchBy", {}},
        {"EmptiedFind", empty.c_str(), "IndexOfIf", {}},
        {"EmptiedFindLast", empty.c_str(), "LastIndexOfIf", {}},
        {"EmptiedOther", emptyOther.c_str(), "EqualsArrayBy", {5, 9, 1, 3}},
        {"GrownInsertion", grow.c_str(), "SortBy", {5, 9, 1, 3, 7}},
        {"GrownQuick", grow.c_str(), "QuickSortBy", {5, 9, 1, 3, 7}},
        {"ReplacedInsertion", replace.c_str(), "SortBy", {0}},
        {"ReplacedQuick", replace.c_str(), "QuickSortBy", {0}},
    };
    const std::string a = "    PushLocalPage\n    Push 0\n    Ref 1\n";
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string_view call = c.call;
        const bool sort = call == "SortBy" || call == "QuickSortBy";
        // Sorts and the array comparison need a function of two parameters; the others take one.
        const bool pair = sort || call == "EqualsArrayBy";
        // Less (a, b) or equal (a, b), the search key v - 3, or the predicate v == 1.
        const std::string function =
            pair ? ".function bool F\n    .param int a\n    .param int b\n" + std::string(c.change) + a +
                       "    PushLocalPage\n    Push 1\n    Ref 1\n" + (sort ? "    IntLess\n" : "    IntEqualTo\n")
            : call == "BinarySearchBy"
                ? ".function int F\n    .param int v\n" + std::string(c.change) + a + "    Push 3\n    IntMinus\n"
                : ".function bool F\n    .param int v\n" + std::string(c.change) + a + "    Push 1\n    IntEqualTo\n";
        // F is the first function declared, so it has number 0, which is the number pushed for it
        // in the body below.
        const std::string decls =
            ".global array<int> xs\n.global array<int> ys\n" + function + "    Return\n" + ArrayLibraryDeclaration();
        std::string body;
        // Both arrays receive the same four values, so EqualsArrayBy finds its first pair equal
        // and its answer of unequal can come from nothing but the changed length.
        for (int v : {5, 9, 1, 3}) {
            for (const std::string& to : {g, y})
                body += to + "    Push " + std::to_string(v) + "\n    CallHll Array, PushBack, 0\n";
        }
        body +=
            g + (call == "EqualsArrayBy" ? y : "") + "    Push -1\n    Push 0\n    CallHll Array, " + c.call + ", 0\n";
        arrayfixture::CNoticeCapture notices;
        scriptrun::CScriptRun run;
        vmtest::SValueHeapGuard guard(run.Vm());
        vormelvm::SetVM(&run.Vm());
        ASSERT_TRUE(run.Load(scriptrun::MainScript(body, "", decls)));
        ASSERT_TRUE(hllbinder::BindLibraries(run.Vm().GetCodeModelRef().GetHllLibraries()));
        const int32_t xs = run.Heap().NewArrayPage(CObjType(vormelvm::kTypeInt));
        ASSERT_TRUE(run.Heap().WritePageWord(run.Heap().GetGlobalPageNumber(), 0, xs));
        const int32_t ys = run.Heap().NewArrayPage(CObjType(vormelvm::kTypeInt));
        ASSERT_TRUE(run.Heap().WritePageWord(run.Heap().GetGlobalPageNumber(), 1, ys));
        run.Run();
        EXPECT_TRUE(run.dialog.messages.empty()) << run.dialog.messages[0];
        EXPECT_EQ(notices.Errors(), std::vector<std::string>{});  // nothing read outside the array
        // A sort's ref array to the page it sorted; a search that stopped found nothing; arrays of
        // different lengths are unequal.
        EXPECT_EQ(run.Stack(), std::vector<int32_t>{sort ? xs : pair ? 0 : -1});
        // The global is read again after the run, because the replacing cases have put a different
        // page into it.
        int32_t now = -1;
        ASSERT_TRUE(run.Heap().ReadPageWord(run.Heap().GetGlobalPageNumber(), 0, now));
        vormelvm::IVMArray* array = run.Heap().GetArrayPage(now);
        ASSERT_NE(array, nullptr);
        std::vector<int32_t> values;
        for (int32_t i = 0; i < array->GetCount(); ++i) values.push_back(*array->GetIntAddress(i));
        EXPECT_EQ(values, c.left);
        // The sort held the page it sorted: a replaced one is now the result's alone.
        EXPECT_EQ(run.RefCount(xs), (now == xs ? 1 : 0) + (sort ? 1 : 0));
        vormelvm::SetVM(nullptr);
    }
    hllbinder::ResetBuiltinDispatchers();
}

// Every call that takes a script function keeps one rule when the function changes the array: it
// asks about the elements there when it began and no index that is gone, and after the call that
// changed the length it asks nothing more. Here the function changes xs ([5, 9, 1, 3]) from its
// second call on: it is called exactly twice, no index outside the array is read, the script goes
// on, and the call's answer is the one it had before the change. A replaced array is not changed:
// the call goes on with the page it holds.
TEST(ArrayLibraryScript, EveryFunctionTakingCallStopsAskingOnceTheArrayChanged) {
    // The four kinds of script function, which decide the number of parameters, the return type
    // and the answer that is generated: v == 1, v - 3, a < b or a == b.
    enum EShape { kPredicate, kKey, kLess, kEqual };
    struct SCall {
        const char* name;
        EShape shape;
        // Just the two calls on part of the range use this. Their bounds 0 and 4 or 0 and 3 both
        // cover all four elements, since the first end is exclusive and the second inclusive.
        const char* before = "";  // arguments between the array and the function
    };
    const SCall calls[] = {
        {"EraseFirstIf", kPredicate},
        {"RemoveAllIf", kPredicate},
        {"KeepIf", kPredicate},
        {"CountIf", kPredicate},
        {"AllSatisfy", kPredicate},
        {"AnySatisfies", kPredicate},
        {"AnySatisfiesB", kPredicate},
        {"IndexOfIf", kPredicate},
        {"LastIndexOfIf", kPredicate},
        {"IndexOfIfIn", kPredicate, "    Push 0\n    Push 4\n"},
        {"LastIndexOfIfIn", kPredicate, "    Push 0\n    Push 3\n"},
        {"SelectIf", kPredicate},
        {"RefFirstIf", kPredicate},
        {"RefFirstIfB", kPredicate},
        {"RefLastIf", kPredicate},
        {"RefLastIfB", kPredicate},
        {"LowerBoundBy", kKey},
        {"UpperBoundBy", kKey},
        {"BinarySearchBy", kKey},
        {"SortBy", kLess},
        {"QuickSortBy", kLess},
        {"RefMinBy", kLess},
        {"RefMinByB", kLess},
        {"RefMaxBy", kLess},
        {"RefMaxByB", kLess},
        {"EqualsArrayBy", kEqual},
        {"RemoveDuplicatesBy", kEqual},
    };
    const std::string xs = "    PushGlobalPage\n    Push 0\n    Ref 1\n";
    const std::string ys = "    PushGlobalPage\n    Push 1\n    Ref 1\n";
    // Each change comes with what xs must hold afterwards. For the growing one that is a single 7,
    // which shows that the function was not called again after its second call.
    const struct {
        const char* name;
        std::string code;
        std::vector<int32_t> left;  // xs afterwards; empty for a replaced array (a new one of one 0)
    } changes[] = {
        {"shrink", xs + "    CallHll Array, PopBack, 0\n", {5, 9, 1}},
        {"free", xs + "    CallHll Array, Free, 0\n", {}},
        // Appends up to the 16th call, so that a call that follows the growth still ends.
        {"grow",
         "    PushGlobalPage\n    Push 2\n    Ref 1\n    Push 16\n    IntLess\n    JumpIfZero answer\n" + xs +
             "    Push 7\n    CallHll Array, PushBack, 0\n",
         {5, 9, 1, 3, 7}},
        {"replace", "    PushGlobalPage\n    Push 0\n    Push 1\n    ArrayAlloc 1\n    Pop\n", {0}},
    };
    const std::string arg = "    PushLocalPage\n    Push 0\n    Ref 1\n";
    const std::string arg2 = "    PushLocalPage\n    Push 1\n    Ref 1\n";
    for (const SCall& call : calls) {
        for (const auto& change : changes) {
            SCOPED_TRACE(std::string(call.name) + " " + change.name);
            // Pair functions get a second parameter, and their answer pushes it as well.
            const bool pair = call.shape == kLess || call.shape == kEqual;
            // calls += 1; from the second call on, the change; then the answer: v == 1, v - 3, a < b
            // or a == b.
            std::string function = std::string(call.shape == kKey ? ".function int F\n" : ".function bool F\n") +
                                   "    .param int a\n" + (pair ? "    .param int b\n" : "") +
                                   "    PushGlobalPage\n    Push 2\n    VariableInc\n"
                                   "    PushGlobalPage\n    Push 2\n    Ref 1\n    Push 2\n    IntLess\n"
                                   "    JumpIfNotZero answer\n" +
                                   change.code + "answer:\n" + arg;
            switch (call.shape) {
            case kPredicate: function += "    Push 1\n    IntEqualTo\n"; break;
            case kKey: function += "    Push 3\n    IntMinus\n"; break;
            case kLess: function += arg2 + "    IntLess\n"; break;
            case kEqual: function += arg2 + "    IntEqualTo\n"; break;
            }
            const std::string decls =
                ".global array<int> xs\n.global array<int> ys\n.global int calls\n" + function + "    Return\n";
            std::string body;
            for (int v : {5, 9, 1, 3}) {
                for (const std::string& to : {xs, ys})
                    body += to + "    Push " + std::to_string(v) + "\n    CallHll Array, PushBack, 0\n";
            }
            // The array comparison needs its second array before the function, and the range
            // searches need their bounds there. The order of the words is that of the declared
            // parameters.
            body += xs + (std::string_view(call.name) == "EqualsArrayBy" ? ys : "") + call.before +
                    "    Push -1\n    Push 0\n    CallHll Array, " + call.name + ", 0\n";
            arrayfixture::CNoticeCapture notices;
            // Set while the globals are prepared and read in the check, since a sort or KeepIf
            // must answer with the page it started on.
            int32_t original = -1;
            RunArrayScript(
                decls, body,
                [&](scriptrun::CScriptRun& run) {
                    original = NewGlobalArray(run, 0, CObjType(vormelvm::kTypeInt), 0);
                    NewGlobalArray(run, 1, CObjType(vormelvm::kTypeInt), 0);
                },
                [&](scriptrun::CScriptRun& run) {
                    EXPECT_TRUE(run.dialog.messages.empty()) << run.dialog.messages[0];
                    // The script must have run on after the call: a changed array ends the library
                    // call, not the machine.
                    EXPECT_TRUE(run.Vm().GetContinue());
                    EXPECT_EQ(notices.Errors(), std::vector<std::string>{});
                    EXPECT_EQ(IntsOfPage(run, GlobalWord(run, 0)), change.left);
                    if (std::string_view(change.name) == "replace") {
                        // Replacing leaves the array the call holds at its old length, so the call
                        // goes on and may ask more than twice. How often depends on the function,
                        // so no exact count or result is compared.
                        EXPECT_GE(GlobalWord(run, 2), 2);
                        return;
                    }
                    EXPECT_EQ(GlobalWord(run, 2), 2);
                    // What the call had decided before the change: nothing found, counted, erased
                    // or moved; a bound stays within the array as it is now.
                    const std::string_view name = call.name;
                    // The function's answer to the call that made the change is not used.
                    // LastIndexOfIf asks about 3 and then about 1, for which v == 1 is true, and
                    // is still expected to give -1.
                    const std::vector<int32_t> stack = run.Stack();
                    const auto left = static_cast<int32_t>(change.left.size());
                    if (name == "KeepIf" || name == "SortBy" || name == "QuickSortBy") {
                        EXPECT_EQ(stack, std::vector<int32_t>{original});
                    } else if (name.starts_with("Ref")) {
                        // An empty reference is two words on the stack, page -1 and index 0.
                        EXPECT_EQ(stack, (std::vector<int32_t>{-1, 0}));
                    } else if (name == "SelectIf") {
                        ASSERT_EQ(stack.size(), 1u);
                        EXPECT_EQ(IntsOfPage(run, stack[0]), std::vector<int32_t>{});
                    } else if (name == "RemoveDuplicatesBy") {
                        EXPECT_EQ(stack, std::vector<int32_t>{});
                    } else if (name == "LowerBoundBy" || name == "UpperBoundBy") {
                        // A first probe at index 2 meets the value 1 with key 1 - 3 = -2, which
                        // moves the bound to 3. The array's new length then limits it: 3 elements
                        // left give 3, and an emptied array gives 0.
                        EXPECT_EQ(stack, std::vector<int32_t>{std::min(3, left)});
                    } else if (name.find("Index") != std::string_view::npos || name == "BinarySearchBy") {
                        EXPECT_EQ(stack, std::vector<int32_t>{-1});
                    } else {
                        EXPECT_EQ(stack, std::vector<int32_t>{0});
                    }
                });
        }
    }
}

// A function the library runs on each element receives it as the array's element kind: an int, a
// float, a copy of a string, a reference to a struct. A function declared with parameters of
// other kinds (a struct value for the reference, a string for an int, a reference for a value, a
// wrong count) is refused before anything is bound, naming the function and the parameter; the
// library call then asks nothing more. Each element's page keeps its one reference either way, and
// the call leaves no page behind.
TEST(ArrayLibraryScript, AFunctionDeclaredForOtherKindsThanTheElementsIsRefused) {
    // Each row pairs an array with a parameter list for F. For ints, bool is accepted besides int,
    // while float and string are not. The ref int row declares two entries yet is refused for its
    // kind and not for the count, whereas two separate ints against one element are refused for
    // the count, 1 against 2.
    const struct {
        int32_t global;  // 0 ints, 1 structs, 2 strings, 3 floats
        const char* parameters;
        std::string message;  // after the function's name; empty: the function runs for each element
    } cases[] = {
        {0, ".param int v\n", ""},
        {0, ".param bool v\n", ""},
        {0, ".param string v\n", "\n第1引数の型が一致しません\n引数名 = v\n渡された型 = 10, 宣言された型 = 12"},
        {0, ".param float v\n", "\n第1引数の型が一致しません\n引数名 = v\n渡された型 = 10, 宣言された型 = 11"},
        {0, ".param ref int v\n.param void v.index\n",
         "\n第1引数の型が一致しません\n引数名 = v\n渡された型 = 10, 宣言された型 = 18"},
        {0, ".param int v\n.param int w\n", "\n引数の数が一致しません\n渡された数 = 1, 宣言された数 = 2"},
        {1, ".param ref S v\n", ""},
        {1, ".param S v\n", "\n第1引数の型が一致しません\n引数名 = v\n渡された型 = 21, 宣言された型 = 13"},
        {1, ".param int v\n", "\n第1引数の型が一致しません\n引数名 = v\n渡された型 = 21, 宣言された型 = 10"},
        {2, ".param string v\n", ""},
        {2, ".param ref string v\n", "\n第1引数の型が一致しません\n引数名 = v\n渡された型 = 12, 宣言された型 = 20"},
        {2, ".param int v\n", "\n第1引数の型が一致しません\n引数名 = v\n渡された型 = 12, 宣言された型 = 10"},
        {3, ".param float v\n", ""},
        {3, ".param int v\n", "\n第1引数の型が一致しません\n引数名 = v\n渡された型 = 11, 宣言された型 = 10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.global) + " " + c.parameters);
        // The four globals stand in the order the rows number them by. F answers 1 for anything,
        // so when it is accepted the count equals the number of elements.
        const std::string decls =
            ".struct S\n    .member int x\n.global array<int> ints\n.global array<S> structs\n"
            ".global array<string> texts\n.global array<float> floats\n.function bool F\n" +
            std::string(c.parameters) + "    Push 1\n    Return\n";
        const std::string body = "    PushGlobalPage\n    Push " + std::to_string(c.global) +
                                 "\n    Ref 1\n    Push -1\n    Push 0\n    CallHll Array, CountIf, 0\n";
        std::vector<int32_t> elementPages;
        int32_t pagesBefore = 0;
        RunArrayScript(
            decls, body,
            [&](scriptrun::CScriptRun& run) {
                NewGlobalArray(run, 0, CObjType(vormelvm::kTypeInt), 3);
                const int32_t structs = NewGlobalArray(run, 1, CObjType(vormelvm::kTypeStruct, 0), 3);
                const int32_t texts = NewGlobalArray(run, 2, CObjType(vormelvm::kTypeString), 3);
                NewGlobalArray(run, 3, CObjType(vormelvm::kTypeFloat), 3);
                // Struct and string elements have pages of their own, so these two arrays can show
                // a reference lost or kept by passing an element to F. Ints and floats lie in the
                // array's page.
                for (const int32_t page : {structs, texts})
                    for (int32_t i = 0; i < 3; ++i)
                        elementPages.push_back(run.Heap().GetArrayPage(page)->GetPageWord(i));
                // Taken after all four arrays are filled and before the script runs, so any
                // difference later comes from the call.
                pagesBefore = run.Heap().CountPages();
            },
            [&](scriptrun::CScriptRun& run) {
                if (c.message.empty()) {
                    EXPECT_TRUE(run.dialog.messages.empty()) << run.dialog.messages[0];
                    EXPECT_EQ(run.Stack(), std::vector<int32_t>{3});
                } else {
                    // One message although the array has three elements: after the first refusal
                    // the function is not tried on the others, and the count stays 0.
                    EXPECT_EQ(run.dialog.messages,
                              std::vector<std::string>{"【 RunSubroutine 】命令\n引数の設定に失敗しました\n関数名 = F" +
                                                       c.message});
                    EXPECT_EQ(run.Stack(), std::vector<int32_t>{0});
                }
                // The pages of both arrays are checked in each row, including those the row does
                // not use, which must be left alone.
                for (const int32_t page : elementPages) EXPECT_EQ(run.RefCount(page), 1) << page;
                EXPECT_EQ(run.Heap().CountPages(), pagesBefore);
            });
    }
}

}  // namespace

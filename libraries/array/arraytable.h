// The Array library's function table: its dispatcher's numbers and the declaration scripts
// check (okbasm); no include file, since its arguments are the script's own types.
#pragma once

#include "vm/hlltable.h"

// clang-format off
#define TAMSEL_ARRAY_FUNCTIONS(F) \
    F("void", Allocate, "any self, int n") \
    F("void", ResizeTo, "any self, int n") \
    F("void", ResizeFilled, "any self, int n, any value") \
    F("void", AssignCopy, "any self, any source") \
    F("any", MakeElementRefs, "any self") \
    F("any", MakeElementRefsB, "any self") \
    F("void", FreeAll, "any self") \
    F("void", PushBackValue, "any self, any value") \
    F("void", PopBackValue, "any self") \
    F("any", EmplaceBack, "any self") \
    F("void", AppendArray, "any self, any source") \
    F("void", InsertValue, "any self, int index, any value") \
    F("bool", EraseRange, "any self, int index, int count") \
    F("bool", EraseFirstIf, "any self, any predicate") \
    F("bool", RemoveEachOf, "any self, any other") \
    F("bool", RemoveAllIf, "any self, any predicate") \
    F("any", KeepIf, "any self, any predicate") \
    F("int", CountElements, "any self") \
    F("int", CountIf, "any self, any predicate") \
    F("bool", IsEmptyArray, "any self") \
    F("bool", AllSatisfy, "any self, any predicate") \
    F("bool", IsNotEmptyArray, "any self") \
    F("bool", AnySatisfies, "any self, any predicate") \
    F("int", FillAll, "any self, any value") \
    F("int", FillRange, "any self, int start, int count, any value") \
    F("int", CopyFrom, "any self, any source") \
    F("int", CopyFromAt, "any self, int start, any source") \
    F("int", CopyRangeFrom, "any self, any source, int sourceStart, int count") \
    F("int", CopyRangeAt, "any self, int start, any source, int sourceStart, int count") \
    F("any", SortByFunction, "any self, any compare") \
    F("any", SortAscendingB, "any self") \
    F("any", SortAscending, "any self") \
    F("any", SortDescending, "any self") \
    F("any", QuickSortAscending, "any self") \
    F("any", QuickSortByFunction, "any self, any compare") \
    F("bool", EqualsArray, "any self, any other") \
    F("bool", EqualsArrayBy, "any self, any other, any equals") \
    F("int", IndexOfValue, "any self, any value") \
    F("int", LastIndexOfValue, "any self, any value") \
    F("int", IndexOfValueIn, "any self, int start, int end, any value") \
    F("int", LastIndexOfValueIn, "any self, int first, int last, any value") \
    F("int", IndexOfIf, "any self, any predicate") \
    F("int", LastIndexOfIf, "any self, any predicate") \
    F("int", IndexOfIfIn, "any self, int start, int end, any predicate") \
    F("int", LastIndexOfIfIn, "any self, int first, int last, any predicate") \
    F("int", LowerBoundValue, "any self, any value") \
    F("int", LowerBoundBy, "any self, any key") \
    F("int", UpperBoundValue, "any self, any value") \
    F("int", UpperBoundBy, "any self, any key") \
    F("int", BinarySearchValue, "any self, any value") \
    F("int", BinarySearchBy, "any self, any key") \
    F("bool", ContainsValue, "any self, any value") \
    F("bool", AnySatisfiesB, "any self, any predicate") \
    F("any", SelectIf, "any self, any predicate") \
    F("void", ReverseOrder, "any self") \
    F("void", ShuffleWithSeed, "any self, int seed") \
    F("void", RemoveDuplicates, "any self") \
    F("void", RemoveDuplicatesBy, "any self, any equals") \
    F("any", RefAt, "any self, int index") \
    F("any", RefAtB, "any self, int index") \
    F("any", RefFirst, "any self") \
    F("any", RefFirstB, "any self") \
    F("any", RefFirstIf, "any self, any predicate") \
    F("any", RefFirstIfB, "any self, any predicate") \
    F("any", RefLast, "any self") \
    F("any", RefLastB, "any self") \
    F("any", RefLastIf, "any self, any predicate") \
    F("any", RefLastIfB, "any self, any predicate") \
    F("any", RefMin, "any self") \
    F("any", RefMinB, "any self") \
    F("any", RefMinBy, "any self, any compare") \
    F("any", RefMinByB, "any self, any compare") \
    F("any", RefMax, "any self") \
    F("any", RefMaxB, "any self") \
    F("any", RefMaxBy, "any self, any compare") \
    F("any", RefMaxByB, "any self, any compare")
// clang-format on

namespace arraylib {

// A function's number is its row's place in the list, so inserting, removing or reordering rows
// renumbers those after them. kFunctionCount comes last and bounds the valid numbers: Dispatch
// answers a number at or above it with an invalid result. The search half also relies on row
// order, taking any of its minimum and maximum functions from kRefMax on as a maximum, so the four
// RefMin rows must stay before RefMax and the other RefMax rows after it.
enum EFunction : uint32_t { TAMSEL_ARRAY_FUNCTIONS(TAMSEL_HLL_ENUM) kFunctionCount };
// Expanded from the same list as the enumerators, so a function and its declaration cannot drift
// apart. The parameter order in a declaration is also the argument order that the function's case
// reads by position. CopyRangeAt, for instance, is read as Int(1) for start, Array(2) for source,
// Int(3) for sourceStart and Int(4) for count; moving a parameter in the row without changing that
// case would make it read the wrong arguments.
inline constexpr vormelvm::SHllFunctionDecl kArrayFunctions[] = {TAMSEL_ARRAY_FUNCTIONS(TAMSEL_HLL_ROW)};
// RegisterArrayLibrary hands this table and Dispatch over together as template arguments, so it
// has to stay a compile-time constant, and the function rows it names must be declared above it.
// The rule about argument 0 is one Dispatch enforces: it resolves that argument to an array before
// choosing a function and gives an invalid result when there is none, which is why the cases can
// use the array without a null test.
inline constexpr vormelvm::SHllLibraryTable kArrayLibrary{
    "Array", "", kArrayFunctions, "Argument 0 is the array worked on; \"any\" is the script's own type."};

}  // namespace arraylib

// The "Array" library: operations on script arrays of any element type — storage, editing and
// element references, and searching, sorting and comparing by element type or by a script
// function passed as an argument. Argument 0 of every function is the array it works on; the
// library keeps no state of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "vm/hllvalue.h"

namespace arraylib {

// Function numbers (the position in the script's declaration of the library). A is the array of
// argument 0.
enum EFunction : uint32_t {
    kAllocate = 0,         // int n
    kResizeTo = 1,         // int n
    kResizeFilled = 2,     // int n, value
    kAssignCopy = 3,       // array S
    kMakeElementRefs = 4,  // -> array<T&>
    kMakeElementRefsB = 5,
    kFreeAll = 6,
    kPushBackValue = 7,  // value
    kPopBackValue = 8,
    kEmplaceBack = 9,       // -> reference to the new element
    kAppendArray = 10,      // array S
    kInsertValue = 11,      // int index, value
    kEraseRange = 12,       // int index, int count -> bool
    kEraseFirstIf = 13,     // predicate -> bool
    kRemoveEachOf = 14,     // array B -> bool
    kRemoveAllIf = 15,      // predicate -> bool
    kKeepIf = 16,           // predicate -> ref array (A)
    kCountElements = 17,    // -> int
    kCountIf = 18,          // predicate -> int
    kIsEmptyArray = 19,     // -> bool
    kAllSatisfy = 20,       // predicate -> bool
    kIsNotEmptyArray = 21,  // -> bool
    kAnySatisfies = 22,     // predicate -> bool
    kFillAll = 23,          // value -> int
    kFillRange = 24,        // int start, int count, value -> int
    kCopyFrom = 25,         // array S -> int
    kCopyFromAt = 26,       // int start, array S -> int
    kCopyRangeFrom = 27,    // array S, int source start, int count -> int
    kCopyRangeAt = 28,      // int start, array S, int source start, int count -> int
    kSortByFunction = 29,   // comparator -> ref array
    kSortAscendingB = 30,
    kSortAscending = 31,        // -> ref array
    kSortDescending = 32,       // -> ref array
    kQuickSortAscending = 33,   // -> ref array
    kQuickSortByFunction = 34,  // comparator -> ref array
    kEqualsArray = 35,          // array B -> bool
    kEqualsArrayBy = 36,        // array B, equality function -> bool
    kIndexOfValue = 37,         // value -> int
    kLastIndexOfValue = 38,     // value -> int
    kIndexOfValueIn = 39,       // int start, int end, value -> int
    kLastIndexOfValueIn = 40,   // int first, int last, value -> int
    kIndexOfIf = 41,            // predicate -> int
    kLastIndexOfIf = 42,        // predicate -> int
    kIndexOfIfIn = 43,          // int start, int end, predicate -> int
    kLastIndexOfIfIn = 44,      // int first, int last, predicate -> int
    kLowerBoundValue = 45,      // value -> int
    kLowerBoundBy = 46,         // key function -> int
    kUpperBoundValue = 47,      // value -> int
    kUpperBoundBy = 48,         // key function -> int
    kBinarySearchValue = 49,    // value -> int
    kBinarySearchBy = 50,       // key function -> int
    kContainsValue = 51,        // value -> bool
    kAnySatisfiesB = 52,        // predicate -> bool
    kSelectIf = 53,             // predicate -> array
    kReverseOrder = 54,
    kShuffleWithSeed = 55,  // int seed (negative: from the clock)
    kRemoveDuplicates = 56,
    kRemoveDuplicatesBy = 57,  // equality function
    kRefAt = 58,               // int index -> reference
    kRefAtB = 59,
    kRefFirst = 60,
    kRefFirstB = 61,
    kRefFirstIf = 62,  // predicate -> reference
    kRefFirstIfB = 63,
    kRefLast = 64,
    kRefLastB = 65,
    kRefLastIf = 66,  // predicate -> reference
    kRefLastIfB = 67,
    kRefMin = 68,
    kRefMinB = 69,
    kRefMinBy = 70,  // comparator -> reference
    kRefMinByB = 71,
    kRefMax = 72,
    kRefMaxB = 73,
    kRefMaxBy = 74,  // comparator -> reference
    kRefMaxByB = 75,
    kFunctionCount = 76,
};

// The dispatcher (vormelvm::HLLDispatchFunc). A number outside 0..75, or an array argument that
// names no array page, gives the invalid result (reported by the call instruction as a failed
// call).
vormelvm::CHLLValue* Dispatch(vormelvm::CHLLValue* result, uint32_t function, std::vector<vormelvm::CHLLArg>& args);

// Installs the dispatcher under "Array".
bool RegisterArrayLibrary();

}  // namespace arraylib

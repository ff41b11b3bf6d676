// Seeds for vm_forms_fuzz: each fused sequence on its own, a counting loop's body, a mix of fast and
// failing cases (indices outside the locals, compares on an empty stack, undefined opcodes), calls
// of plain and other frames (and the numbers of frames that have returned), and string joins,
// assignments and drops, and library calls.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/seeds/seedwriter.h"
#include "fuzz/vmformsfuzz.h"

using namespace vmforms;

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds = {
        {"assign-then-loop-body",
         {3, kLocalAssignConst, 0x28, kLocalCompareJump, 0x4C, kGlobalPlusLocal, 0x08, kLocalIncJump, 0x00}},
        {"each-fused-item",
         {0, kLocalRef, 1, kLocalIncJump, 2, kLocalCompareJump, 3, kLocalLocalCompareJump, 9, kGlobalPlusLocal, 1,
          kLocalAssignConst, 2}},
        {"out-of-range-slots",
         {5, kLocalRef, 4, kLocalCompareJump, 5, kLocalLocalCompareJump, 0x2C, kGlobalPlusLocal, 0x25, kLocalIncJump,
          4}},
        {"plain-instructions",
         {7, kGlobalPage,    0, kPushSmall,  2, kPushSmall, 5, kAssign1,   0, kPop,        0, kLocalPage,
          0, kPushSmall,     1, kInc,        0, kPushAny,   9, kPushSmall, 3, kArithmetic, 0, kCompare,
          2, kJumpIfNotZero, 3, kStructPage, 0, kPushSmall, 1, kRef1,      0}},
        {"underflows-and-undefined",
         {1, kCompare,   0, kJumpIfZero, 1, kArithmetic, 1, kCompoundAssign, 0, kUndefined, 0, kRefN,
          2, kNewString, 0, kPushSmall,  1, kRef1,       0, kUndefined,      1}},
        {"calls", {0, kCallPlain, 1, kCallPlain, 0x20, kCallNested, 5, kCallWithString, 7, kPop, 0, kCallPlain, 3}},
        {"calls-after-steps", {9, kCallNested, 1, kPop, 0, kCallPlain, 0x0B, kCallWithString, 2, kReturn, 0}},
        // Two calls leave a page in the pool whose block has room (the second grew it), so p's
        // frame is the loop's own; its number is then used.
        {"dropped-frame-inc", {0, kCallPlain, 1, kCallPlain, 1, kStaleFrame, 2}},
        {"dropped-frame-ref", {0, kCallPlain, 1, kCallPlain, 1, kStaleFrame, 4}},
        {"dropped-frame-kept",
         {0, kCallPlain, 1, kCallPlain, 1, kStaleFrame, 3, kLocalConst, 0x91, kCallNested, 2, kPushSmall, 1, kRef1, 0}},
        {"strings",
         {0, kStringJoin, 0x41, kStringAssign, 0x53, kStringJoin, 0x4E, kStringPlus, 0, kPageDec, 0, kStringAssign,
          0x74, kStringJoin, 3, kPageDec, 0, kStringAssign, 0x33}},
        {"string-failures",
         {2, kStringPlus, 0, kPageDec, 0, kStringAssign, 0x01, kStringAssign, 0x90, kPushSmall, 0, kPageDec, 0,
          kStringJoin, 0x44, kStringJoin, 0x48, kStringPlus, 0}},
        // Library calls in a loop body: immediates, too few arguments, a string argument, a failure.
        {"library-calls", {3,    kLocalAssignConst, 0x28, kLocalCompareJump, 0x4C, kLocalRef,    1,    kLibraryCall,
                           0x80, kLibraryCall,      0x09, kLibraryCall,      4,    kLibraryCall, 0x83, kLocalIncJump,
                           0x00, kLibraryCall,      1,    kLibraryCall,      2}},
    };
    for (const auto& [name, bytes] : seeds) seedwriter::Write(dir, name, bytes);
    return 0;
}

// Seeds for vm_forms_fuzz: each fused sequence on its own, a counting loop's body, and a mix of
// fast and failing cases (indices outside the locals, compares on an empty stack, undefined opcodes).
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
    };
    for (const auto& [name, bytes] : seeds) seedwriter::Write(dir, name, bytes);
    return 0;
}

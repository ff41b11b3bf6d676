#include "cg/script/cgmanagerlib.h"

#include <string>

#include "cg/cgmanager/cgmanager.h"

namespace cgmanager {

namespace {

// Arguments each function reads; the machine pops what the script declares, which may be fewer.
constexpr size_t kArgCounts[] = {1, 3, 1, 1};

}  // namespace

vormelvm::CHLLValue* DispatchCGManager(vormelvm::CHLLValue* result, uint32_t function,
                                       std::vector<vormelvm::CHLLArg>& args) {
    if (!result) return result;
    CCGManager* manager = GetCGManager();
    if (function >= std::size(kArgCounts) || args.size() < kArgCounts[function] || !manager) {
        result->InitInvalid();
        return result;
    }
    const std::string name = args[0].ToString();
    switch (function) {
    case kCGExists: result->InitBool(manager->Exists(name)); break;
    case kGetCGSize: {
        // The script's variables themselves: the size lands in them without a copy back.
        int32_t* width = args[1].GetRefInt();
        int32_t* height = args[2].GetRefInt();
        if (width && height) manager->GetCGSize(name, width, height);
        result->InitVoid();
        break;
    }
    case kGetCGWidth: result->InitInt(GetCGWidth(name)); break;
    case kGetCGHeight: result->InitInt(GetCGHeight(name)); break;
    }
    return result;
}

}  // namespace cgmanager

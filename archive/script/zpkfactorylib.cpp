#include "archive/script/zpkfactorylib.h"

#include <string>

#include "archive/zpkfactory.h"
#include "foundation/common/values.h"

namespace zpkfactory {

namespace {

// Arguments each function reads; the machine pops what the script declares, which may be fewer.
constexpr size_t kArgCounts[] = {1, 2, 1, 2, 2, 2, 2, 1, 2};

}  // namespace

vormelvm::CHLLValue* DispatchZPKFactory(vormelvm::CHLLValue* result, uint32_t function,
                                        std::vector<vormelvm::CHLLArg>& args) {
    if (!result) return result;
    IZPKFactory* factory = GetZPKFactory();
    if (function >= std::size(kArgCounts) || args.size() < kArgCounts[function] || !factory) {
        result->InitInvalid();
        return result;
    }
    switch (function) {
    case kZPKExists: result->InitBool(factory->Exists(args[0].ToString().c_str())); break;
    case kZPKOpen: result->InitBool(factory->Open(args[0].ToInt(), args[1].ToString().c_str())); break;
    case kZPKGetCount: result->InitInt(factory->GetFile(args[0].ToInt())->GetCount()); break;
    case kZPKGetEntryName: {
        common::CStringWrapper name;
        factory->GetFile(args[0].ToInt())->GetEntryName(&name, args[1].ToInt());
        result->InitString(name.Text());
        break;
    }
    // The prefix and suffix searches are not offered to scripts: all three numbers search
    // anywhere in the name.
    case kZPKFindContaining:
    case kZPKFindContaining2:
    case kZPKFindContaining3:
        result->InitInt(factory->GetFile(args[0].ToInt())->FindContaining(args[1].ToString().c_str()));
        break;
    case kZPKGetFoundCount: result->InitInt(factory->GetFile(args[0].ToInt())->GetFoundCount()); break;
    case kZPKGetFoundName: {
        common::CStringWrapper name;
        factory->GetFile(args[0].ToInt())->GetFoundName(&name, args[1].ToInt());
        result->InitString(name.Text());
        break;
    }
    }
    return result;
}

}  // namespace zpkfactory

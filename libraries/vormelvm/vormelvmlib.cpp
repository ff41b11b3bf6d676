#include "libraries/vormelvm/vormelvmlib.h"

#include <algorithm>
#include <limits>

#include "foundation/common/sjis.h"
#include "libraries/binding/binding.h"
#include "vm/codemodel.h"
#include "vm/machine.h"
#include "vm/pages/arraypage.h"
#include "vm/pages/pageheap.h"
#include "vm/profiler.h"
#include "vm/resume/globalsave.h"

namespace vormelvmlib {

namespace {

using vormelvm::CHLLArg;
using vormelvm::CHLLValue;
using vormelvm::IVMMachine;

// True when the name has an "@" that is a character of its own (not the second byte of a
// double-byte character).
bool HasAtSign(const std::string& name) {
    for (size_t i = 0; i < name.size(); ++i) {
        const auto b = static_cast<unsigned char>(name[i]);
        if (common::IsSJISLeadByte(b)) {
            ++i;
            continue;
        }
        if (b == '@') return true;
    }
    return false;
}

bool ListFunctionNames(IVMMachine& vm, const CHLLArg& arg) {
    vormelvm::IVMArray* array = arg.GetArray();
    // Checked before the array is touched: a wrong array keeps its contents.
    if (!array || !vormelvm::IsStringElementType(array->GetElementType())) return false;
    const std::vector<std::string> names = ListPlainFunctionNames(vm.GetCodeModelRef());
    if (names.empty()) return array->Free();
    if (!array->Alloc(static_cast<int32_t>(names.size()))) return false;
    for (size_t i = 0; i < names.size(); ++i) {
        IString* element = array->GetString(static_cast<int32_t>(i));
        if (!element) return false;
        element->SetString(names[i].c_str());
    }
    return true;
}

bool WriteSaveLog(IVMMachine& vm, const std::vector<CHLLArg>& args) {
    vormelvm::CGlobalSaver saver(vm.GetSaveFileContainer());
    return saver.WriteLog(args[0].ToString(), args[1].ToString(), args[2].ToString());
}

// The ref string changes only when the log was read.
bool ReadSaveLog(IVMMachine& vm, const std::vector<CHLLArg>& args) {
    IString* out = args[2].GetRefString();
    if (!out) return false;
    vormelvm::CGlobalLoader loader(vm.GetSaveFileContainer());
    std::string text;
    if (!loader.ReadLog(args[0].ToString(), args[1].ToString(), text)) return false;
    out->SetString(text.c_str());
    return true;
}

}  // namespace

std::vector<std::string> ListPlainFunctionNames(const vormelvm::CCodeModel& model) {
    std::vector<std::string> names;
    for (const vormelvm::SFunctionInfo& function : model.GetFunctions())
        if (!function.name.empty() && !HasAtSign(function.name)) names.push_back(function.name);
    return names;
}

CHLLValue* Dispatch(CHLLValue* result, uint32_t function, std::vector<CHLLArg>& args) {
    if (function > kGetPageDataSize) {
        result->InitInvalid();
        return result;
    }
    static constexpr uint8_t kArgCounts[] = {1, 0, 0, 3, 3, 0, 0};
    IVMMachine* vm = vormelvm::GetMachine();
    if (!vm || args.size() < kArgCounts[function]) {
        // Without a machine (or with fewer arguments than declared) there is nothing to answer.
        result->InitInvalid();
        return result;
    }
    switch (static_cast<EVormelVMFunction>(function)) {
    case kListFunctionNames: result->InitBool(ListFunctionNames(*vm, args[0])); break;
    case kStartProfiler: result->InitBool(vm->StartProfiling(false)); break;
    case kStopProfiler: result->InitBool(vm->StopProfiling(false)); break;
    case kWriteSaveLog: result->InitBool(WriteSaveLog(*vm, args)); break;
    case kReadSaveLog: result->InitBool(ReadSaveLog(*vm, args)); break;
    case kGetPageCount: result->InitInt(vm->GetPageHeap().CountPages()); break;
    case kGetPageDataSize: {
        // Held at the int's maximum rather than wrapping to a negative size.
        const int64_t total = vm->GetPageHeap().TotalDataSize();
        result->InitInt(static_cast<int32_t>(std::min<int64_t>(total, std::numeric_limits<int32_t>::max())));
        break;
    }
    case kVormelVMFunctionCount: result->InitInvalid(); break;
    }
    return result;
}

bool RegisterVormelVMLibrary() { return hllbinder::RegisterBuiltinLibrary<kVormelVMLibrary, &Dispatch>(); }

}  // namespace vormelvmlib

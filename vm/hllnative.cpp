/*
 * Carries a library call from the machine into a DLL export and brings the return back as a script
 * value. CallDllFunction tests the export address, the heap, the arguments and the installed
 * caller in that order, with MakeNativeArguments turning each record into a plain C value or a
 * pointer. The pointers lead to heap pages that the argument records refer to, so the records must
 * outlive the call. The two hooks are process-wide and set from outside, which keeps the
 * libraries' names out of this code.
 */
#include "vm/hllnative.h"

#include <atomic>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/values.h"
#include "vm/api/objtype.h"
#include "vm/codemodel.h"
#include "vm/hllvalue.h"
#include "vm/pages/arraypage.h"
#include "vm/pages/page.h"
#include "vm/pages/pageheap.h"
#include "vm/pages/stringpage.h"
#include "vm/pages/structpage.h"

namespace vormelvm {

namespace {

// Null means not installed. Both hooks are atomic so that one thread may install them while
// another reads.
std::atomic<HLLBindHook> g_bindHook{nullptr};
std::atomic<HLLNativeCallFunc> g_nativeCall{nullptr};

// The address of the referenced word, or null when the record names no such slot.
void* SlotAddress(const CHLLArg& arg) {
    CPageHeap* heap = GetValueHeap();
    CVarListPage* list = heap ? heap->GetVarListPage(arg.page) : nullptr;
    if (!list || arg.index < 0 || arg.index >= list->GetWordCount()) return nullptr;
    // The export writes straight into the page's word through this address; nothing is copied back
    // after the call.
    return list->GetWords() + arg.index;
}

// The empty value of a declared return type, so that a refused call still balances the stack.
void InitEmpty(CHLLValue& result, int32_t code) {
    switch (code) {
    case kTypeInt:
    case kTypeEnum: result.InitInt(0); break;
    case kTypeFloat: result.InitFloat(0.0f); break;
    case kTypeBool: result.InitBool(false); break;
    case kTypeString: result.InitString(""); break;
    // Any other code becomes void, which PushToStack accepts without pushing a word.
    default: result.InitVoid(); break;
    }
}

}  // namespace

void SetHllBindHook(HLLBindHook hook) { g_bindHook.store(hook); }
HLLBindHook GetHllBindHook() { return g_bindHook.load(); }
void SetHllNativeCall(HLLNativeCallFunc call) { g_nativeCall.store(call); }
HLLNativeCallFunc GetHllNativeCall() { return g_nativeCall.load(); }

bool MakeNativeArguments(const SHllFunctionInfo& function, std::vector<CHLLArg>& args,
                         std::vector<SNativeArgument>& out, std::string& refusedType) {
    out.clear();
    out.reserve(args.size());
    CPageHeap* heap = GetValueHeap();
    for (size_t i = 0; i < args.size(); ++i) {
        const CHLLArg& arg = args[i];
        // The declaration decides; the record carries the same type.
        const CObjType& declared = i < function.argumentTypes.size() ? function.argumentTypes[i] : arg.type;
        // The members start at zero, which is what the export receives when a read below finds no
        // value.
        SNativeArgument native;
        bool passable = true;
        switch (declared.GetCode()) {
        case kTypeInt:
        case kTypeEnum: {
            native.kind = SNativeArgument::kInt32;
            arg.ReadInt(native.i);
            break;
        }
        case kTypeFloat:
            native.kind = SNativeArgument::kFloat;
            arg.ReadFloat(native.f);
            break;
        case kTypeBool:
            native.kind = SNativeArgument::kBool;
            arg.ReadBool(native.b);
            break;
        case kTypeRefInt:
        case kTypeRefEnum:
        case kTypeRefBool:
        case kTypeRefFloat:
            native.kind = SNativeArgument::kPointer;
            native.p = SlotAddress(arg);
            break;
        case kTypeString:
        case kTypeRefString: {
            native.kind = SNativeArgument::kPointer;
            CStringPage* page = heap ? heap->GetStringPage(arg.page) : nullptr;
            // The cast to the interface has to come before the pointer turns into void*: the
            // export sees an IString, whose address inside the page object may differ from the
            // page's own.
            native.p = page ? static_cast<IString*>(page) : nullptr;
            break;
        }
        case kTypeArray:
        case kTypeRefArray: {
            native.kind = SNativeArgument::kPointer;
            CArrayPage* page = heap ? heap->GetArrayPage(arg.page) : nullptr;
            native.p = page ? static_cast<IVMArray*>(page) : nullptr;
            break;
        }
        case kTypeStruct:
        case kTypeRefStruct:
        // A slot reference is passed as the struct its page holds; the record's index is not
        // handed on.
        case kTypeStructSlotRef: {
            native.kind = SNativeArgument::kPointer;
            CStructPage* page = heap ? heap->GetStructPage(arg.page) : nullptr;
            native.p = page ? static_cast<IVMStruct*>(page) : nullptr;
            break;
        }
        // Types such as a delegate, an optional or a generic parameter have no C form here, and
        // one of them refuses the whole call.
        default: passable = false; break;
        }
        if (!passable) {
            refusedType = declared.TypeName();
            // Emptied so that the caller cannot take the arguments built so far for a complete
            // list.
            out.clear();
            return false;
        }
        out.push_back(native);
    }
    return true;
}

EDllCallStatus CallDllFunction(const SHllLibraryInfo& library, const SHllFunctionInfo& function,
                               std::vector<CHLLArg>& args, CHLLValue& result, std::string& error) {
    const int32_t returnCode = function.returnType.GetCode();
    error.clear();
    if (!function.exportAddress) {
        error = common::FormatString(common::Cp932("HLL関数ポインタの取得に失敗しました\nHLL名 = %s\n\nHLL関数名 = %s"),
                                     library.name.c_str(), function.name.c_str());
        InitEmpty(result, returnCode);
        return EDllCallStatus::kNoExport;
    }
    if (!GetValueHeap()) {
        // Without a heap every argument would read as zero and no result could be made.
        error = common::FormatString(common::Cp932("HLL関数の呼び出しに失敗しました\nHLL名 = %s\n\nHLL関数名 = %s"),
                                     library.name.c_str(), function.name.c_str());
        // Left unset and not empty, because even an empty string needs a page from the heap that
        // is absent.
        result.InitInvalid();
        return EDllCallStatus::kNoHeap;
    }
    std::vector<SNativeArgument> natives;
    std::string refused;
    // Built before the native caller is looked up, so an argument type that cannot be passed is
    // reported even where no caller is installed.
    if (!MakeNativeArguments(function, args, natives, refused)) {
        error = common::Cp932("対応してない形式のＨＬＬ引数型【 ") + refused + common::Cp932(" 】が現れました");
        InitEmpty(result, returnCode);
        return EDllCallStatus::kRefusedArgument;
    }
    // Loaded once, so that the function tested is also the function called if another thread
    // changes the hook in between.
    const HLLNativeCallFunc call = GetHllNativeCall();
    if (!call) {
        error = common::FormatString(
            common::Cp932("ネイティブ関数の呼び出しが組み込まれていません\nHLL名 = %s\n\nHLL関数名 = %s"),
            library.name.c_str(), function.name.c_str());
        InitEmpty(result, returnCode);
        return EDllCallStatus::kNoNativeCall;
    }
    SNativeResult native;
    // A false return discards whatever the caller had written, so the switch below sees zeros and
    // a null text.
    if (!call(function.exportAddress, natives, returnCode, native)) native = SNativeResult{};
    switch (returnCode) {
    case kTypeInt: result.InitInt(native.i); break;
    case kTypeFloat: result.InitFloat(native.f); break;
    // The bool arrives in the integer member, and any non-zero value counts as true.
    case kTypeBool: result.InitBool(native.i != 0); break;
    case kTypeString: result.InitString(native.text ? native.text : ""); break;
    default: InitEmpty(result, returnCode); break;
    }
    return EDllCallStatus::kCalled;
}

}  // namespace vormelvm

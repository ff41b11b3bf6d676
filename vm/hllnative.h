// The seams through which the libraries reach the machine without the machine knowing them:
// the binding run at the end of every code-model load, and the native call of a DLL library's
// export. The libraries install both at start-up; a machine without them leaves every library
// unbound (each one named in the trace) and refuses every DLL call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vormelvm {

class CHLLArg;
class CHLLValue;
struct SHllFunctionInfo;
struct SHllLibraryInfo;

// Binds every declared library (dispatcher or export addresses). False fails the load; the
// hook has shown its notice.
using HLLBindHook = bool (*)(std::vector<SHllLibraryInfo>& libraries);
void SetHllBindHook(HLLBindHook hook);
HLLBindHook GetHllBindHook();

// One argument of a native call, in its natural C type.
struct SNativeArgument {
    enum EKind : uint8_t { kInt32, kFloat, kBool, kPointer };
    EKind kind = kInt32;
    int32_t i = 0;
    float f = 0.0f;
    bool b = false;
    void* p = nullptr;
};

// The return of a native call, read by the declared return code: 10 int → i, 11 float → f,
// 47 bool → i (0 or 1), 12 string → text (may be null), 0 void → nothing.
struct SNativeResult {
    int32_t i = 0;
    float f = 0.0f;
    const char* text = nullptr;
};

// Calls `address` with the C calling convention. False when no call was made (too many
// arguments, a result code it cannot read); the function has shown its notice and the result
// is zero.
using HLLNativeCallFunc = bool (*)(void* address, const std::vector<SNativeArgument>& args, int32_t resultCode,
                                   SNativeResult& result);
void SetHllNativeCall(HLLNativeCallFunc call);
HLLNativeCallFunc GetHllNativeCall();

// Builds the native arguments of a DLL function from its argument records, by declared type:
// int/enum → int32, float → float, bool → bool, ref int/ref enum/ref bool/ref float → address of
// the referenced slot (null when it names none), string/ref string → the page's IString (null
// when no string page), array/ref array → IVMArray, struct/ref struct/89 → IVMStruct (null when
// no such page). False when a declared type cannot be passed; `refusedType` then holds the
// type's name and nothing was built.
bool MakeNativeArguments(const SHllFunctionInfo& function, std::vector<CHLLArg>& args,
                         std::vector<SNativeArgument>& out, std::string& refusedType);

// The DLL branch of the library call: builds the arguments, calls the export through the
// installed native call and turns its return into `result` by the declared return type (int,
// float and bool as themselves, string as a new string page holding a copy of the returned
// text — a null text gives the empty string — every other type a void value). When the call is
// refused, `error` holds the text to report under the instruction's name and `result` holds the
// declared type's empty value, so that the stack stays balanced. A native call that shows its
// own notice and makes no call still counts as called, with a zero return.
enum class EDllCallStatus {
    kCalled,
    kNoExport,         // the export address is null
    kRefusedArgument,  // a declared argument type cannot be passed
    kNoNativeCall,     // no native call is installed
    kNoHeap,           // no page heap to read the arguments from: nothing is called
};
EDllCallStatus CallDllFunction(const SHllLibraryInfo& library, const SHllFunctionInfo& function,
                               std::vector<CHLLArg>& args, CHLLValue& result, std::string& error);

}  // namespace vormelvm

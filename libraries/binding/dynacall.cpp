/*
 * Makes a call whose signature is known only at run time, using libffi. The result code picks the
 * return type, each argument is copied into storage of its C type, and libffi prepares and makes
 * the call from those parallel arrays. The raw return value is then narrowed into the result field
 * for that code. Checks that can refuse the call come before it, so false means the export did not
 * run.
 */
#include <array>
#include <cstring>

#include <ffi.h>

#include "foundation/common/format.h"
#include "foundation/shellapi/usernotice.h"
#include "libraries/binding/binding.h"

namespace hllbinder {

bool DynaCall(void* address, const std::vector<vormelvm::SNativeArgument>& args, int32_t resultCode,
              vormelvm::SNativeResult& result) {
    // Cleared first so that each early return leaves a zero result.
    result = vormelvm::SNativeResult{};
    constexpr size_t kMaxArguments = 26;
    if (args.size() > kMaxArguments) {
        usernotice::Error(common::FormatString("CCallDLL::DynaCall() Couldn't receive number of args [%d]",
                                               static_cast<int32_t>(args.size())));
        return false;
    }
    ffi_type* returnType = nullptr;
    switch (resultCode) {
    case vormelvm::kTypeVoid: returnType = &ffi_type_void; break;
    case vormelvm::kTypeInt: returnType = &ffi_type_sint32; break;
    case vormelvm::kTypeFloat: returnType = &ffi_type_float; break;
    case vormelvm::kTypeBool: returnType = &ffi_type_uint8; break;
    case vormelvm::kTypeString: returnType = &ffi_type_pointer; break;
    default:
        usernotice::Error(
            common::FormatString("CCallDLL::DynaCall() Couldn't receive result object type [%d]", resultCode));
        return false;
    }
    // A null address fails without a notice, unlike the other refusals.
    if (!address) return false;

    // Each argument's storage, in the C type the callee reads.
    union UStorage {
        int32_t i;
        float f;
        uint8_t b;
        void* p;
    };
    // These arrays must live until ffi_call returns: the prepared cif points into types, and
    // values points into storage.
    std::array<UStorage, kMaxArguments> storage{};
    std::array<ffi_type*, kMaxArguments> types{};
    std::array<void*, kMaxArguments> values{};
    for (size_t n = 0; n < args.size(); ++n) {
        const vormelvm::SNativeArgument& arg = args[n];
        switch (arg.kind) {
        case vormelvm::SNativeArgument::kInt32:
            storage[n].i = arg.i;
            types[n] = &ffi_type_sint32;
            break;
        case vormelvm::SNativeArgument::kFloat:
            storage[n].f = arg.f;
            types[n] = &ffi_type_float;
            break;
        case vormelvm::SNativeArgument::kBool:
            storage[n].b = arg.b ? 1 : 0;
            types[n] = &ffi_type_uint8;
            break;
        case vormelvm::SNativeArgument::kPointer:
            storage[n].p = arg.p;
            types[n] = &ffi_type_pointer;
            break;
        }
        // libffi takes the address of each argument, not its value.
        values[n] = &storage[n];
    }
    ffi_cif cif;
    if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, static_cast<unsigned>(args.size()), returnType, types.data()) != FFI_OK) {
        usernotice::Error(common::FormatString("CCallDLL::DynaCall() Couldn't receive number of args [%d]",
                                               static_cast<int32_t>(args.size())));
        return false;
    }
    // Integral returns narrower than a register come back widened to ffi_arg.
    union {
        ffi_arg word;
        float f;
        void* p;
        double d;
    } returned{};
    // The return buffer must hold at least a full ffi_arg, even for a one-byte bool, which the
    // union ensures.
    ffi_call(&cif, reinterpret_cast<void (*)()>(address), &returned, values.data());
    switch (resultCode) {
    case vormelvm::kTypeInt: result.i = static_cast<int32_t>(returned.word); break;
    // Only the low byte carries the bool, and any nonzero value becomes 1, so a returned 4 gives
    // 1.
    case vormelvm::kTypeBool: result.i = static_cast<uint8_t>(returned.word) != 0 ? 1 : 0; break;
    case vormelvm::kTypeFloat: result.f = returned.f; break;
    // Only the pointer is passed on; the text is not copied here.
    case vormelvm::kTypeString: result.text = static_cast<const char*>(returned.p); break;
    default: break;
    }
    return true;
}

}  // namespace hllbinder

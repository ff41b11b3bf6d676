/*
 * Carries out script operations on a delegate value, all through Dispatch. Argument 0 supplies the
 * delegate, and for set, add, remove and contains argument 1 supplies a function value, which
 * ReadFunctionValue splits into an object and a function number. The result starts out invalid and
 * is replaced only when an operation succeeds, so an early return reports a failed call.
 */
#include "libraries/delegate/delegate.h"

#include "foundation/common/values.h"
#include "libraries/binding/binding.h"
#include "vm/pages/delegatepage.h"

namespace delegatelib {

using vormelvm::CHLLArg;
using vormelvm::CHLLValue;
using vormelvm::IVMDelegate;

namespace {

// The (object, function) pair of a function value; false for any other argument.
bool ReadFunctionValue(const std::vector<CHLLArg>& args, int32_t& object, int32_t& function) {
    // The type check comes before the fields are used, since `page` and `value` are taken as
    // object and function number only for a function value.
    if (args.size() < 2 || args[1].GetTypeCode() != vormelvm::kTypeFunction) return false;
    object = args[1].page;
    function = args[1].value;
    return true;
}

IVMDelegate* DelegateArg(const std::vector<CHLLArg>& args, size_t index) {
    return args.size() > index ? args[index].GetDelegate() : nullptr;
}

int32_t CountOf(IVMDelegate* delegate) { return delegate ? delegate->GetCount() : 0; }

// Same count, and every entry of `second` is in `first`: entries are unique, so the order does
// not matter. A missing delegate is an empty one.
bool Equal(IVMDelegate* first, IVMDelegate* second) {
    const int32_t count = CountOf(second);
    // This also guards the pointers below: a missing delegate counts 0, so the loop body runs only
    // when both counts are equal and above zero, which means both delegates exist.
    if (CountOf(first) != count) return false;
    for (int32_t i = 0; i < count; ++i)
        if (!first->Contains(second->GetObject(i), second->GetFunction(i))) return false;
    return true;
}

}  // namespace

CHLLValue* Dispatch(CHLLValue* result, uint32_t function, std::vector<CHLLArg>& args) {
    result->InitInvalid();
    // Past this check argument 0 exists; argument 1 is checked by the functions that need it.
    if (function >= kDelegateFunctionCount || args.empty()) return result;
    IVMDelegate* delegate = DelegateArg(args, 0);
    int32_t object = -1;
    int32_t number = 0;
    switch (function) {
    case kDelegateSet:
    case kDelegateAdd:
        if (!delegate || !ReadFunctionValue(args, object, number)) return result;
        if (function == kDelegateSet ? delegate->Set(object, number) : delegate->Add(object, number))
            result->InitVoid();
        return result;
    case kDelegateRemove:
        if (!ReadFunctionValue(args, object, number)) return result;
        // Removing from a missing delegate succeeds, as there is nothing to remove; a Remove that
        // returns false leaves the result invalid.
        if (!delegate || delegate->Remove(object, number)) result->InitVoid();
        return result;
    case kDelegateContains:
        // Checked even when the delegate is missing, so a wrong argument gives a failed call and
        // not a plain false.
        if (!ReadFunctionValue(args, object, number)) return result;
        result->InitBool(delegate && delegate->Contains(object, number));
        return result;
    case kDelegateCount: result->InitInt(CountOf(delegate)); return result;
    case kDelegateIsEmpty: result->InitBool(CountOf(delegate) == 0); return result;
    case kDelegateEquals:
        // An absent argument 1 fails the call, but one that is present and yields no delegate is
        // compared as empty.
        if (args.size() < 2) return result;
        result->InitBool(Equal(delegate, DelegateArg(args, 1)));
        return result;
    case kDelegateClear:
        if (!delegate || delegate->Clear()) result->InitVoid();
        return result;
    case kDelegateNames: {
        common::CStringWrapper names;
        if (delegate) delegate->GetNames(&names);
        result->InitString(names.Text());
        return result;
    }
    default: return result;
    }
}

bool RegisterDelegateLibrary() { return hllbinder::RegisterBuiltinLibrary<kDelegateLibrary, &Dispatch>(); }

}  // namespace delegatelib

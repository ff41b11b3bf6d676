// Filling values from the paused machine's pages: name resolution over the call frames and the
// globals, variables named by the debug file, and the value tree below a variable.
#include <algorithm>
#include <cstring>

#include "debug/dpanalysis/tokenresult.h"
#include "foundation/common/memory.h"
#include "foundation/shellapi/services.h"
#include "vm/api/objtype.h"

namespace dpanalysis {

namespace {

// Type descriptors come from the machine or the debug file; a nesting this deep is not a type
// anyone wrote, and stopping keeps a malformed chain from recursing without end.
constexpr int32_t kMaxTypeDepth = vormelvm::kMaxTypeNesting;

// Sub-type 0 alone is followed, so the result is a single chain. A null type, or one nested past
// the limit, yields the default code -1, and a cut chain ends in such an entry.
CTokenResult::SType TypeFrom(const IDebugFileObjType* type, int32_t depth) {
    CTokenResult::SType out;
    if (!type || depth > kMaxTypeDepth) return out;
    out.code = type->GetTypeCode();
    const char* name = type->GetTypeName();
    if (name) out.name = name;
    if (const IDebugFileObjType* sub = type->GetSubType(0)) out.subTypes.push_back(TypeFrom(sub, depth + 1));
    return out;
}

IMemory* MemoryOf(const SVMInterfaces& vm, int32_t page) { return vm.page ? vm.page->GetPageMemory(page) : nullptr; }

// Lengths are compared before bytes, so a prefix is no match ("ab" against "abc") and case counts.
// A null candidate matches nothing.
bool SameName(const char* candidate, const std::string& name) {
    return candidate && std::strlen(candidate) == name.size() && std::memcmp(candidate, name.data(), name.size()) == 0;
}

// Directly nested optional levels inside an optional type.
int32_t NestedOptionals(const CTokenResult::SType& type) {
    // The outer type itself is not counted: an optional of an optional of an optional int gives 2,
    // a plain optional int gives 0.
    int32_t n = 0;
    for (const CTokenResult::SType* t = type.First(); t && t->code == vormelvm::kTypeOptional; t = t->First()) ++n;
    return n;
}

}  // namespace

// ---- types

CTokenResult::SType CTokenResult::SType::FromObjType(const IDebugFileObjType* type) { return TypeFrom(type, 0); }

int32_t CTokenResult::SType::GetSlotCount() const {
    switch (code) {
    case 82: {
        // How wide a reference is depends on what it refers to, so without its target type no
        // width can be given and the result is 0.
        const SType* t = First();
        return t ? ArrayElementSlotCount(t->code) : 0;
    }
    case 86: {
        // The value's slots, then the flag slot that nested optionals share; a value of no
        // readable type still has its flag.
        const SType* t = First();
        if (!t) return 0;
        // With a one-slot inner value an optional takes 1 + 1 = 2 slots, and an optional of that
        // optional also takes 2, because the inner one already counted the shared flag.
        return t->GetSlotCount() + (t->code == vormelvm::kTypeOptional ? 0 : 1);
    }
    default: return PlainTypeSlotCount(code);
    }
}

// ---- slots and pages

bool ReadPageSlot(IMemory* memory, int32_t slot, int32_t& word) {
    if (!memory) return false;
    const uint8_t* data = memory->GetData();
    const int32_t size = memory->GetSize();
    // The unsigned cast turns a negative slot into a huge one, so this one test covers both ends.
    // In an 8-byte page slot 1 passes (1 * 4 + 4 = 8) and slot 2 fails (12). The 64-bit arithmetic
    // keeps the product from wrapping, and word is left untouched on failure.
    if (!data || size <= 0 || static_cast<uint64_t>(static_cast<uint32_t>(slot)) * 4 + 4 > static_cast<uint64_t>(size))
        return false;
    std::memcpy(&word, data + static_cast<size_t>(slot) * 4, 4);
    return true;
}

bool ReadStringPage(IMemory* memory, std::string& text) {
    if (!memory) return false;
    const uint8_t* data = memory->GetData();
    // A page with data but size 0 is not a failure: it gives the empty text and true. Only a
    // missing page or missing data returns false, and text then keeps its old content.
    if (!data) return false;
    // The text ends at its NUL, and never past the page.
    const size_t size = static_cast<size_t>(std::max(memory->GetSize(), 0));
    const void* nul = std::memchr(data, 0, size);
    const size_t length = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - data) : size;
    text.assign(reinterpret_cast<const char*>(data), length);
    return true;
}

int32_t FindFramePage(vormelvm::IVMDebugPage* pages, int32_t function) {
    if (!pages || function < 0) return -1;
    // A recursive function has several frames with the same number. The first match in stack order
    // is returned, so callers get that frame and no later one.
    const int32_t depth = pages->GetLocalStackDepth();
    for (int32_t i = 0; i < depth; ++i) {
        const int32_t page = pages->GetLocalStackEntry(i);
        // The stack's bottom -1 entry is no frame.
        if (page >= 0 && pages->GetPageFunction(page) == function) return page;
    }
    return -1;
}

// ---- the value tree

bool CTokenResult::ReadValue(int32_t pageNumber, int32_t slot, const SVMInterfaces& vm, int32_t depth) {
    // The type code decides what the slot means: the value itself, the number of a page holding
    // it, or the first half of a page and index pair. Codes not handled below return valid as it
    // was on entry, so start from a reset result.
    IMemory* memory = MemoryOf(vm, pageNumber);
    int32_t v = 0;
    if (!ReadPageSlot(memory, slot, v)) return false;
    switch (type.code) {
    case 10:
    case 47:
    case 92:
        // The value lies in the slot itself, so page and index record that slot as its place.
        page = pageNumber;
        index = slot;
        intValue = v;
        valid = true;
        break;
    case 11:
        page = pageNumber;
        index = slot;
        std::memcpy(&floatValue, &v, 4);
        valid = true;
        break;
    case 12:
    case 20:
        // The slot holds the number of the string's page. It is recorded even if that page cannot
        // be read, and index is not set.
        page = v;
        valid = ReadStringPage(MemoryOf(vm, v), stringValue);
        break;
    case 13:
    case 21:
    case 89:
    case 100: {
        page = v;
        std::string structName;
        valid = ReadStructMembers(children, vm, v, structName, depth);
        // The struct name found through the page replaces the declared one. It becomes empty when
        // the page leads to no struct.
        type.name = structName;
        break;
    }
    case 79:
    case 80:
        page = v;
        valid = ReadArrayElements(children, vm, v, type, depth);
        break;
    case 63:
    case 67: {
        page = v;
        IMemory* entries = MemoryOf(vm, v);
        // Entries are 12 bytes each, so a 36-byte page counts 3. A missing page gives -1 and the
        // result is still valid.
        intValue = entries ? entries->GetSize() / 12 : -1;
        valid = true;
        break;
    }
    case 86:
        page = pageNumber;
        index = slot;
        valid = ReadOptionalValue(children, vm, pageNumber, slot, type, depth);
        break;
    case 87: {
        int32_t w = 0;
        // Two neighbouring slots hold the page and the index of the optional meant, and the
        // optional is then read there, not here.
        if (!ReadPageSlot(memory, slot + 1, w)) return false;
        page = v;
        index = w;
        valid = ReadOptionalValue(children, vm, v, w, type, depth);
        break;
    }
    case 18:
    case 19:
    case 51:
    case 93: {
        int32_t w = 0, target = 0;
        // The pair is followed once: if this slot holds 7 and the next holds 2, the value is slot
        // 2 of page 7. Page and index are stored before the target is read, so they stay set when
        // that read fails.
        if (!ReadPageSlot(memory, slot + 1, w)) return false;
        page = v;
        index = w;
        if (!ReadPageSlot(MemoryOf(vm, v), w, target)) return false;
        if (type.code == 19) {
            std::memcpy(&floatValue, &target, 4);
        } else {
            intValue = target;
        }
        valid = true;
        break;
    }
    case 82: {
        const SType* target = type.First();
        // A T& without its T cannot be read.
        if (!target) return false;
        // In these cases the variable's own slot is read as the target. Otherwise the variable
        // holds a page and index pair, and the target is read from there.
        if (target->code == vormelvm::kTypeRefTarget || type.GetSlotCount() == 1) {
            page = pageNumber;
            index = slot;
        } else {
            int32_t w = 0;
            if (!ReadPageSlot(memory, slot + 1, w)) return false;
            page = v;
            index = w;
        }
        // The target becomes the single child, and the reference is valid exactly when that child
        // could be read.
        children.assign(1, CTokenResult());
        children[0].type = *target;
        valid = children[0].ReadValue(page, index, vm, depth + 1);
        break;
    }
    default: break;
    }
    return valid;
}

bool ReadStructMembers(std::vector<CTokenResult>& children, const SVMInterfaces& vm, int32_t structPage,
                       std::string& typeName, int32_t depth) {
    children.clear();
    if (!vm.page || !vm.okbFile) return false;
    // The layout comes from the struct number of the page, not from the declared type of the
    // variable.
    const int32_t s = vm.page->GetPageStruct(structPage);
    if (s < 0) return false;
    const int32_t n = vm.okbFile->GetStructMemberCount(s);
    if (n < 0) return false;
    const char* structName = vm.okbFile->GetStructName(s);
    typeName = structName ? structName : "";
    // At the limit the struct still counts as read and has its name, but no children. This also
    // ends the descent when structs refer back to each other.
    if (depth >= kMaxReadDepth) return true;
    // A member's number is also its slot, so i moves on by the member's width: after a two-slot
    // member at 1 the next one is at 3.
    for (int32_t i = 0; i < n;) {
        const char* memberName = vm.okbFile->GetStructMemberName(s, i);
        const IDebugFileObjType* memberType = vm.okbFile->GetStructMemberType(s, i);
        if (!memberName || !memberType) return false;
        CTokenResult child;
        child.type = CTokenResult::SType::FromObjType(memberType);
        child.name = memberName;
        // The result is ignored on purpose: a member that cannot be read stays in the list as a
        // not-valid child and does not fail the struct.
        child.ReadValue(structPage, i, vm, depth + 1);
        const int32_t k = child.type.GetSlotCount();
        children.push_back(std::move(child));
        // A width of 0 would keep i in place and loop forever. The struct fails here, with the
        // children read so far kept.
        if (k == 0) return false;
        i += k;
    }
    return true;
}

bool ReadArrayElements(std::vector<CTokenResult>& children, const SVMInterfaces& vm, int32_t arrayPage,
                       const CTokenResult::SType& arrayType, int32_t depth) {
    children.clear();
    IMemory* memory = MemoryOf(vm, arrayPage);
    if (!memory) return false;
    // An array type without its element type cannot be read.
    const CTokenResult::SType* element = arrayType.First();
    if (!element) return false;
    // The limit is tested after the page and element type, so a missing page is reported as a
    // failure even at the deepest level.
    if (depth >= kMaxReadDepth) return true;
    // Slot i is element i, four bytes each: a 20-byte page gives 5 children. As with struct
    // members, an unreadable element stays as a not-valid child.
    const int32_t count = std::max(memory->GetSize(), 0) / 4;
    children.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        children[i].type = *element;
        children[i].ReadValue(arrayPage, i, vm, depth + 1);
    }
    return true;
}

bool ReadOptionalValue(std::vector<CTokenResult>& children, const SVMInterfaces& vm, int32_t page, int32_t slot,
                       const CTokenResult::SType& optionalType, int32_t depth) {
    // Success with no children means the optional is empty; success with one child means it holds
    // that value.
    children.clear();
    IMemory* memory = MemoryOf(vm, page);
    if (!memory || !memory->GetData()) return false;
    const CTokenResult::SType* inner = optionalType.First();
    if (!inner) return false;
    // A reference to an optional finds the flag where the optional it names keeps it.
    CTokenResult::SType asOptional;
    asOptional.code = vormelvm::kTypeOptional;
    asOptional.subTypes.push_back(*inner);
    const int32_t k = asOptional.GetSlotCount();
    if (k <= 0) return false;
    int32_t flag = 0;
    // The flag is the last of the k slots: with k = 2 and slot 5 it is slot 6.
    if (!ReadPageSlot(memory, slot + k - 1, flag)) return false;
    // The flag tells at which level the value is missing. For an optional of an optional the limit
    // here is 1 + 1 = 2: flag 2 means the outer one is empty. Flag 1 passes on to the inner one,
    // whose limit is 1, so that one is empty. Flag 0 means a value is present at both levels.
    if (flag > 0 && flag >= 1 + NestedOptionals(optionalType)) return true;
    CTokenResult child;
    child.type = *inner;
    // The inner value starts at the same slot, and a nested optional finds the same flag from
    // there. Depth is not raised, so optionals do not use up the reading limit.
    const bool read = child.ReadValue(page, slot, vm, depth);
    children.push_back(std::move(child));
    return read;
}

// ---- finding a variable

template <class NameOf, class TypeOf, class PageOf>
bool CTokenResult::FindIn(int32_t count, const NameOf& nameOf, const TypeOf& typeOf, const PageOf& pageOf,
                          const SVMInterfaces& vm) {
    for (int32_t i = 0; i < count; ++i) {
        // A match that cannot be read does not end the search, so a later candidate of the same
        // name may still succeed. The candidate's number doubles as its slot in the page.
        if (!SameName(nameOf(i), name)) continue;
        const IDebugFileObjType* objType = typeOf(i);
        if (!objType) continue;
        // Found: the type is kept even when its value cannot be read, so that an unreadable
        // reference still compares as a reference.
        type = SType::FromObjType(objType);
        ClearValue();
        valid = false;
        // The page is looked up only once a name has matched, which spares a walk over the stack
        // for lists without the name.
        const int32_t pageNumber = pageOf();
        if (pageNumber < 0) continue;
        if (ReadValue(pageNumber, i, vm, 0) && valid) return true;
        ClearValue();
        valid = false;
    }
    return false;
}

bool CTokenResult::FindLocal(int32_t localPage, const SVMInterfaces& vm) {
    if (!vm.page || !vm.okbFile) return false;
    // localPage only tells which function to search. The value is read from the page FindFramePage
    // picks for that function, which in a recursion may belong to another frame.
    const int32_t f = vm.page->GetPageFunction(localPage);
    const int32_t count = vm.okbFile->GetFunctionVarCount(f);
    if (count <= 0) return false;
    return FindIn(
        count, [&](int32_t i) { return vm.okbFile->GetFunctionVarName(f, i); },
        [&](int32_t i) { return vm.okbFile->GetFunctionVarType(f, i); }, [&] { return FindFramePage(vm.page, f); }, vm);
}

bool CTokenResult::FindMember(int32_t localPage, const SVMInterfaces& vm) {
    if (!vm.page || !vm.okbFile) return false;
    // The member list comes from the "this" page of localPage, while the values come from the
    // "this" page of the frame FindFramePage picks. Without such a frame the page is -1 and FindIn
    // reads nothing.
    const int32_t s = vm.page->GetPageStruct(vm.page->GetPageThis(localPage));
    const int32_t count = vm.okbFile->GetStructMemberCount(s);
    if (count <= 0) return false;
    const auto thisPage = [&] {
        const int32_t framePage = FindFramePage(vm.page, vm.page->GetPageFunction(localPage));
        return framePage < 0 ? -1 : vm.page->GetPageThis(framePage);
    };
    return FindIn(
        count, [&](int32_t i) { return vm.okbFile->GetStructMemberName(s, i); },
        [&](int32_t i) { return vm.okbFile->GetStructMemberType(s, i); }, thisPage, vm);
}

bool CTokenResult::FindGlobal(const SVMInterfaces& vm) {
    if (!vm.page || !vm.okbFile) return false;
    const int32_t count = vm.okbFile->GetGlobalCount();
    return FindIn(
        count, [&](int32_t i) { return vm.okbFile->GetGlobalName(i); },
        [&](int32_t i) { return vm.okbFile->GetGlobalType(i); }, [&] { return vm.page->GetGlobalPageNumber(); }, vm);
}

bool CTokenResult::ResolveName(const std::string& variable, const SVMInterfaces& vm) {
    Reset();
    name = variable;
    if (!vm.page || !vm.okbFile) return false;
    // A variable found but not read leaves its type (and its kind) for the not-valid result.
    int32_t foundKind = kGlobal;
    const auto search = [&](const auto& find, int32_t searchKind) {
        // Each search starts with an unset type, so code -1 afterwards means that nothing was
        // found and the type of an earlier unreadable match is put back. Without this, a later
        // search without a match would wipe it.
        SType before = std::move(type);
        type = SType();
        if (find()) {
            kind = searchKind;
            return true;
        }
        if (type.code == -1) {
            type = std::move(before);
        } else {
            foundKind = searchKind;
        }
        return false;
    };
    // Each frame is tried in stack order, locals before members, and globals come last. A readable
    // local therefore hides a member or global of the same name, and variables of calling
    // functions are found too.
    const int32_t depth = vm.page->GetLocalStackDepth();
    for (int32_t i = 0; i < depth; ++i) {
        const int32_t localPage = vm.page->GetLocalStackEntry(i);
        if (search([&] { return FindLocal(localPage, vm); }, kLocal)) return true;
        if (search([&] { return FindMember(localPage, vm); }, kMember)) return true;
    }
    if (search([&] { return FindGlobal(vm); }, kGlobal)) return true;
    kind = foundKind;
    return false;
}

bool CTokenResult::SetConstant(const IDebugFileVarSource* source) {
    if (!source) return false;
    // The declared type must already be set: it selects the getter and is then replaced by the
    // matching computed code. Page and index are not touched, since a constant has no slot. Other
    // codes return false and change nothing.
    switch (type.code) {
    case 10:
        type.code = kComputedInt;
        intValue = source->GetIntValue();
        break;
    case 11:
        type.code = kComputedFloat;
        floatValue = source->GetFloatValue();
        break;
    case 12: {
        type.code = kComputedString;
        const char* text = source->GetStringValue();
        stringValue = text ? text : "";
        break;
    }
    case 47:
        type.code = kComputedBool;
        intValue = source->GetIntValue();
        break;
    case 92:
        type.code = kComputedEnum;
        intValue = source->GetIntValue();
        break;
    default: return false;
    }
    valid = true;
    return true;
}

bool CTokenResult::SetFromVarSource(const IDebugFileVarSource* source, const SVMInterfaces& vm) {
    Reset();
    if (!source) return false;
    const char* sourceName = source->GetName();
    name = sourceName ? sourceName : "";
    kind = source->GetKind();
    type = SType::FromObjType(source->GetType());
    // Here the place comes from the source's recorded kind, function and index, not from a search
    // by name. Name, kind and type stay set even if the value cannot be read.
    switch (kind) {
    case kGlobal:
        if (vm.page) ReadValue(vm.page->GetGlobalPageNumber(), source->GetIndex(), vm, 0);
        break;
    case kLocal: {
        const int32_t p = FindFramePage(vm.page, source->GetFunctionNumber());
        if (p != -1) ReadValue(p, source->GetIndex(), vm, 0);
        break;
    }
    case kConst: SetConstant(source); break;
    case kMember: {
        const int32_t p = FindFramePage(vm.page, source->GetFunctionNumber());
        // A null vm.page already made FindFramePage return -1, so the page interface is used here
        // only when it exists.
        const int32_t t = p == -1 ? -1 : vm.page->GetPageThis(p);
        if (t != -1) ReadValue(t, source->GetIndex(), vm, 0);
        break;
    }
    default: break;
    }
    return valid;
}

}  // namespace dpanalysis

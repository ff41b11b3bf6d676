/*
 * Sorts the element types of script arrays into kinds by their type codes. Each test unwraps
 * optional types through LookThroughOptional, then looks at the code of what is inside. For a
 * generic reference that code is not enough: the string, struct and array tests ask its RefKind,
 * the page-and-index test its RefSlotCount.
 */
#include "vm/api/vmarray.h"

namespace vormelvm {

const CObjType& LookThroughOptional(const CObjType& type) {
    const CObjType* t = &type;
    // Optionals inside optionals are unwrapped too, and the depth bound ends the walk however deep
    // they go. A type that is not optional comes back as itself, so the result must not outlive
    // the argument.
    for (int32_t depth = 0; t->GetCode() == kTypeOptional && depth <= kMaxTypeNesting; ++depth) t = &t->FirstSubType();
    return *t;
}

// ---- element kinds ----

bool IsIntElementType(const CObjType& type) { return IsIntLike(LookThroughOptional(type).GetCode()); }

bool IsFloatElementType(const CObjType& type) { return LookThroughOptional(type).GetCode() == kTypeFloat; }

bool IsStringElementType(const CObjType& type) {
    const CObjType& t = LookThroughOptional(type);
    const int32_t code = t.GetCode();
    return code == kTypeString || code == kTypeRefString || (code == kTypeRef && t.RefKind() == kTypeRefString);
}

bool IsStructElementType(const CObjType& type) {
    const CObjType& t = LookThroughOptional(type);
    const int32_t code = t.GetCode();
    if (code == kTypeRef) return t.RefKind() == kTypeRefStruct || t.RefKind() == kTypeStructSlotRef;
    return IsStructCode(code);
}

bool IsArrayElementType(const CObjType& type) {
    const CObjType& t = LookThroughOptional(type);
    const int32_t code = t.GetCode();
    return code == kTypeArray || code == kTypeRefArray || (code == kTypeRef && t.RefKind() == kTypeRefArray);
}

bool IsPageElementType(const CObjType& type) { return HoldsPageReference(LookThroughOptional(type).GetCode()); }

bool IsPageAndIndexElementType(const CObjType& type) {
    const CObjType& t = LookThroughOptional(type);
    const int32_t code = t.GetCode();
    switch (code) {
    case kTypeRefInt:
    case kTypeRefFloat:
    case kTypeRefBool:
    case kTypeRefOptional:
    case kTypeStructSlotRef:
    case kTypeRefEnum: return true;
    case kTypeRef: return t.RefSlotCount() == 2;
    default: return false;
    }
}

}  // namespace vormelvm

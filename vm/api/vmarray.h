// The script-value contracts other engines see: a script array and a script struct as native code
// reaches them. The machine implements them; engines that fill script arrays (EX readers, parts,
// 3-D) include only this header, never the machine itself.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/common/values.h"
#include "vm/api/objtype.h"

namespace vormelvm {

class IVMArray;

// A member index is valid when it is not negative and below the number of member declarations;
// an invalid index is shown to the player ("データ範囲外のアクセス【 CStructPage 】") and the
// operation fails. Word accesses also need the index below the word count.
class IVMStruct {
public:
    // The first word, or null when the page has no data.
    virtual int32_t* GetData() = 0;
    // This struct (the destination) takes a deep copy of the source's members; delegates that
    // call the source also call this struct afterwards. False for a null source, a destination
    // without declaration or a different word count (then nothing has changed).
    virtual bool Assign(IVMStruct* source) = 0;
    // After page `copy` became a copy of this struct: every delegate that calls a method on this
    // struct also calls it on the copy, the delegates held inside the copy call the copy instead
    // of this struct, and those held inside this struct do not call the copy.
    virtual bool CopyDelegateEntriesTo(int32_t copy) = 0;
    // The declaration's name (cp932), or null without declaration.
    virtual const char* GetStructName() = 0;
    // The word count.
    virtual int32_t GetMemberCount() = 0;
    // The member's declared type code; -1 for an invalid index.
    virtual int32_t GetMemberType(int32_t index) = 0;
    // The word's address for an int, bool or enum member, else null.
    virtual int32_t* GetIntAddress(int32_t index) = 0;
    // The word's address for a float member, else null.
    virtual float* GetFloatAddress(int32_t index) = 0;
    // The member's string, struct or array page through its interface; null for another member
    // type or a missing page.
    virtual IString* GetString(int32_t index) = 0;
    virtual IVMStruct* GetStruct(int32_t index) = 0;
    virtual IVMArray* GetArray(int32_t index) = 0;
    // False when the member is not of that type (int/bool/enum, float, string) or, for a
    // string, when its page is missing.
    virtual bool SetInt(int32_t index, int32_t value) = 0;
    virtual bool SetFloat(int32_t index, float value) = 0;
    virtual bool SetString(int32_t index, const char* text) = 0;

protected:
    ~IVMStruct() = default;
};

// Operations that take a "checked" index show "データ範囲外のアクセス【 CArrayPage 】" to the
// player when it is outside the elements and fail (null, -1, 0 or false).
class IVMArray {
public:
    // The element type's code; for a generic reference (82) its RefKind.
    virtual int32_t GetElementCode() = 0;
    virtual const CObjType& GetElementType() = 0;
    // StructName of the element type ("" when it names no struct).
    virtual std::string GetElementStructName() = 0;
    // 0 for an unallocated array.
    virtual int32_t GetCount() = 0;
    // Checked index. The element's first word when it is an int (float) element, else null.
    // Optional element types are looked through to their value.
    virtual int32_t* GetIntAddress(int32_t index) = 0;
    virtual float* GetFloatAddress(int32_t index) = 0;
    // Checked index. The page the element names, for a string / struct / array element; null
    // for another element kind or when the page is missing.
    virtual IString* GetString(int32_t index) = 0;
    virtual IVMStruct* GetStruct(int32_t index) = 0;
    virtual IVMArray* GetArray(int32_t index) = 0;
    // Checked index. The first word of a page element, else -1; the second word of a
    // page-and-index element, else 0; the state word of an optional element, else 0.
    virtual int32_t GetPageWord(int32_t index) = 0;
    virtual int32_t GetIndexWord(int32_t index) = 0;
    virtual int32_t GetOptionalState(int32_t index) = 0;
    // The array page's own number.
    virtual int32_t GetPageNumber() = 0;
    // Checked index; false when the element kind does not fit.
    virtual bool SetInt(int32_t index, int32_t value) = 0;
    virtual bool SetFloat(int32_t index, float value) = 0;
    // Sets the text of the element's string page; false for another kind or a missing page.
    virtual bool SetString(int32_t index, const char* text) = 0;
    // A page element takes page p: p gains a reference, the old page loses one (the word is
    // unchanged when either fails). Storing the page already held keeps its count.
    virtual bool SetPageWord(int32_t index, int32_t page) = 0;
    virtual bool SetIndexWord(int32_t index, int32_t value) = 0;
    // Optional element types only: state 0 gives the element a fresh value (when it had none),
    // a positive state releases its value, a negative one only sets the state word.
    virtual bool SetOptionalState(int32_t index, int32_t state) = 0;
    // Free, then count fresh elements (constructors run). Alloc(0) leaves it unallocated.
    virtual bool Alloc(int32_t count) = 0;
    // Keeps existing elements; grows with fresh elements at the end, shrinks releasing from the
    // last; a count below 1 leaves the array unallocated.
    virtual bool Resize(int32_t count) = 0;
    // Releases every element (last first); the array becomes unallocated.
    virtual bool Free() = 0;
    // A fresh element at index (0 to count, both included); an unallocated array gets one
    // element whatever the index. False, changing nothing, for an index outside.
    virtual bool Insert(int32_t index) = 0;
    // Releases the element and closes the gap; erasing the only element leaves the array
    // unallocated. False, without a message, for an index outside.
    virtual bool Erase(int32_t index) = 0;
    // Checked indices; exchanges every word of the two elements.
    virtual void Swap(int32_t a, int32_t b) = 0;
    // The most elements the array may hold: growth past it is refused (what each element costs,
    // its pages included, against the machine's array bound). Arrays outside the machine: no bound.
    virtual int32_t GetMaxCount() { return INT32_MAX; }

    // Names other subsystems use for the same operations.
    int32_t* GetElementAddress(int32_t index) { return GetIntAddress(index); }
    int32_t* GetElementPointer(int32_t index) { return GetIntAddress(index); }
    bool Allocate(int32_t count) { return Alloc(count); }

protected:
    ~IVMArray() = default;
};

// Element kinds; each looks through optional element types (86, first sub-type) first.
// An optional type (86) is looked through to its first sub-type, at most kMaxTypeNesting deep.
const CObjType& LookThroughOptional(const CObjType& type);

bool IsIntElementType(const CObjType& type);           // 10 47 92
bool IsFloatElementType(const CObjType& type);         // 11
bool IsStringElementType(const CObjType& type);        // 12 20, 82 whose RefKind is 20
bool IsStructElementType(const CObjType& type);        // 13 21 89 100, 82 whose RefKind is 21/89
bool IsArrayElementType(const CObjType& type);         // 79 80, 82 whose RefKind is 80
bool IsPageElementType(const CObjType& type);          // 12 13 18 19 20 21 51 63 67 79 80 82 87 89 93
bool IsPageAndIndexElementType(const CObjType& type);  // 18 19 51 87 89 93, 82 whose RefSlotCount is 2

}  // namespace vormelvm

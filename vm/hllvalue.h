// The two records in which values cross between the machine and native code: CHLLValue, a value
// made on the native side (a library's result, an argument native code passes to a script
// function), and CHLLArg, a value taken off the value stack together with its declared type (a
// library argument, the result of a script function run from native code).
//
// A record that holds a page owns one reference to it and gives it back when destroyed; records
// are moved, never copied, so exactly one of them releases it.
//
// Array and struct values are made through the page heap.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "foundation/common/values.h"
#include "foundation/memory/fastmemory.h"
#include "vm/api/objtype.h"

namespace vormelvm {

class CPageHeap;
class IVMArray;

// The native variable a reference value writes back into when the record is destroyed: int32
// (ref int and ref enum, or a float's bits through ref float), float (ref float), bool (ref bool),
// string (ref string), and vectors for a ref array of int, float, bool or string. Not owned.
using NativeTarget = std::variant<std::monostate, int32_t*, float*, bool*, std::string*, std::vector<int32_t>*,
                                  std::vector<float>*, std::vector<bool>*, std::vector<std::string>*>;
class IVMDelegate;

// The heap every record works on. Set explicitly (the machine that owns the heap), else the
// installed machine's heap; null when there is neither, and every operation that needs a heap
// then does nothing or fails.
CPageHeap* GetValueHeap();
void SetValueHeap(CPageHeap* heap);

// Type classes by code alone.
bool IsImmediateType(int32_t code);    // 10 11 47 92
bool IsPageHoldingType(int32_t code);  // 12 13 18 19 20 21 51 63 67 79 80 82 87 89 93
bool IsIndexedRefType(int32_t code);   // 18 19 51 82 87 89 93
// The reference code of a value code (10→18, 12→20, ...; 100→89); -1 for none.
int32_t ReferenceCodeOf(int32_t code);
// 82: the reference of its sub-type; 86/87: that of sub-type 0, descending; else the code.
int32_t EffectiveTypeCode(const CObjType& type);

class CHLLValue {
public:
    CHLLValue() = default;
    ~CHLLValue();
    CHLLValue(CHLLValue&& other) noexcept;
    CHLLValue& operator=(CHLLValue&& other) noexcept;
    CHLLValue(const CHLLValue&) = delete;
    CHLLValue& operator=(const CHLLValue&) = delete;

    // Each Init first lets go of what the record held (write-back included).
    void InitInt(int32_t v);
    void InitFloat(float v);
    void InitBool(bool v);
    // A new string page holding a copy of the text; type -1 when it cannot be made. A text longer
    // than a string page holds is refused (vm/bounds.h) and gives "". A string array of more
    // elements than an array of strings may hold is refused the same way and gives an empty one.
    void InitString(std::string_view text);
    // A new array of int (79) / of strings, one element per entry; type -1 when the array or an
    // element's string cannot be made (a half-made array is released).
    void InitIntArray(const std::vector<int32_t>& values);
    void InitStringArray(const std::vector<std::string>& texts);
    void InitStringArrayOfViews(const std::vector<std::string_view>& texts);
    // A reference of the element type's reference kind (82 for kinds without a fixed code). Page -1
    // is accepted without a reference; a page that does not exist gives type -1.
    void InitRef(int32_t page, int32_t index, int32_t elementType);
    void InitRefInt(int32_t page, int32_t index) { InitFixedRef(kTypeRefInt, page, index); }
    void InitRefFloat(int32_t page, int32_t index) { InitFixedRef(kTypeRefFloat, page, index); }
    void InitRefBool(int32_t page, int32_t index) { InitFixedRef(kTypeRefBool, page, index); }
    void InitRefOptional(int32_t page, int32_t index) { InitFixedRef(kTypeRefOptional, page, index); }
    void InitRefType89(int32_t page, int32_t index) { InitFixedRef(kTypeStructSlotRef, page, index); }
    void InitRefString(int32_t page) { InitFixedRef(kTypeRefString, page, 0); }
    void InitRefStruct(int32_t page) { InitFixedRef(kTypeRefStruct, page, 0); }
    void InitRefArray(int32_t page) { InitFixedRef(kTypeRefArray, page, 0); }
    void InitRefDelegate(int32_t page) { InitFixedRef(kTypeRefDelegate, page, 0); }
    // Page -1 of the given type; no reference.
    void InitNullRef(int32_t type);
    // A one-element int array holding *target, referred to as ref int; the script's value is
    // written back into *target when the record is destroyed. Type -1 for a null target or when
    // the array cannot be made.
    void InitNativeRefInt(int32_t* target);
    // The same for the other native kinds: ref float and ref bool over a one-element array, ref
    // string over a new string page, ref array over a new array of the vector's element type.
    // Type -1 for a null target or when the page cannot be made.
    void InitNativeRefFloat(float* target);
    void InitNativeRefBool(bool* target);
    void InitNativeRefString(std::string* target);
    void InitNativeRefArray(std::vector<int32_t>* target);
    void InitNativeRefArray(std::vector<float>* target);
    void InitNativeRefArray(std::vector<bool>* target);
    void InitNativeRefArray(std::vector<std::string>* target);
    // Deep copies of a page (the heap's page copy); type -1 when the copy fails.
    void InitStructCopy(int32_t page) { InitCopy(kTypeStruct, page); }
    void InitArrayCopy(int32_t page) { InitCopy(kTypeArray, page); }
    void InitDelegateCopy(int32_t page) { InitCopy(kTypeDelegate, page); }
    // A new array of the source's element type holding copies of the listed source elements, in
    // order. Type -1 for a source that is no array page or is multi-dimensional, or an index
    // outside it.
    void InitArraySelection(int32_t arrayPage, const std::vector<int32_t>& indices);
    // A new array of T& (82) over the elements of a one-dimensional array of T: page elements
    // (string, struct, delegate, array) share their page, slot elements (int, float, bool, enum,
    // 82, optionals) become (source page, word offset). Each element owns one page reference.
    // Type -1 for other element types or on any failure.
    void InitElementRefArray(int32_t arrayPage);
    void InitVoid();
    void InitInvalid();
    // An optional (86) holding `present`, or an empty one of `innerWords` inner words and `tag`.
    void InitOptional(CHLLValue&& present);
    void InitEmptyOptional(int32_t tag, int32_t innerWords);

    // The value's words onto the stack, adding the stack's own page reference. False (nothing
    // pushed) for types that have no stack form (-1 among them).
    bool PushToStack(memory::CFastIntVector& stack) const;
    // The same words appended to a list, without references.
    bool AppendWords(std::vector<int32_t>& words) const;
    // Copies the referenced script value into the native target: ref string (20) takes the
    // string page's text; ref bool (51), ref int (18), ref float (19) and ref enum (93) the
    // array element; ref array (80) the elements of an int, float, bool or string array, the
    // target resized to the element count, stopping at the first element that cannot be read.
    // A target of another kind than the value's, and every other type, write nothing.
    void WriteBack();

    bool IsValid() const { return type != kTypeUnset; }

    // Makes an array page of `elementCode` sized to `count` elements into the page field (the
    // record's type is left to the caller); the page, or -1 (nothing is kept on failure).
    int32_t NewArrayPage(int32_t elementCode, int32_t count);

    int32_t type = kTypeUnset;
    int32_t value = 0;
    int32_t page = -1;
    int32_t index = 0;
    NativeTarget nativeTarget;         // not owned
    std::unique_ptr<CHLLValue> inner;  // the present value of an optional

private:
    void Reset();
    void InitFixedRef(int32_t code, int32_t page, int32_t index);
    void InitCopy(int32_t code, int32_t page);
    // A one-element array of `elementCode` holding `word`, referred to by `code`; false when it
    // cannot be made.
    bool InitNativeSlot(int32_t code, int32_t elementCode, int32_t word);
    // A new array (79) of `elementCode` holding the words; false (type -1) when it cannot be made.
    bool InitWordArray(int32_t elementCode, const std::vector<int32_t>& words);
    template <class Text>
    void InitStrings(const std::vector<Text>& texts);
    bool AppendTo(std::vector<int32_t>* words, memory::CFastIntVector* stack) const;
};

class CHLLArg {
public:
    // The empty record (type -1).
    CHLLArg() = default;
    // Copies the declared type and pops the value (Pop).
    CHLLArg(const CObjType& declared, memory::CFastIntVector& stack, int32_t flags = 0);
    ~CHLLArg();
    CHLLArg(CHLLArg&& other) noexcept;
    CHLLArg& operator=(CHLLArg&& other) noexcept;
    CHLLArg(const CHLLArg&) = delete;
    CHLLArg& operator=(const CHLLArg&) = delete;

    // Pops the value of the declared type from the top of the stack; a reference adds a page
    // reference of its own. A type that cannot be popped, or a stack holding fewer words than the
    // type needs, leaves the record invalid (type -1) and the stack as it was.
    bool Pop(memory::CFastIntVector& stack);
    // Words the declared type takes on the stack; -1 for a type that cannot be popped.
    int32_t StackWords() const { return StackWordsOf(type, flags); }
    static int32_t StackWordsOf(const CObjType& declared, int32_t flags = 0);
    // The object type (string 12, struct 13, delegate 63 or array 79) of the page that a value of
    // the declared type hands over to its record when popped, directly or as an optional; 0 when
    // it hands over none of a known kind (immediates, references, generic page-and-index values).
    static int32_t HandedOverObjectCode(const CObjType& declared, int32_t flags = 0);
    // Gives back the page reference and makes the record invalid.
    void Release();

    bool IsImmediate() const;
    bool IsPageHolding() const;
    bool HasIndex() const;
    bool IsReference() const;

    bool GetPage(int32_t& out) const;
    bool GetIndex(int32_t& out) const;
    bool ReadBool(bool& out) const;
    bool ReadInt(int32_t& out) const;
    bool ReadFloat(float& out) const;
    bool ReadString(std::string& out) const;

    // The script variable itself (word `index` of the variable-list page named by the page
    // field), for a library that changes it in place; null when the argument is not of an
    // accepted reference kind, the page is no variable list or the index is past its words.
    int32_t* GetRefInt() const;    // 18 51 93, their T&, optionals of them, generic by-reference
    int32_t* GetRefFloat() const;  // 19 (the float's bits), ...
    int32_t* GetRefBool() const;   // 51, ...
    // The page named by the page field, whatever the declared type; null when it is not one.
    IString* GetRefString() const;
    IVMDelegate* GetDelegate() const;
    // The array page named by the page field, whatever the declared type; null when it is not one.
    IVMArray* GetArray() const;

    // Implicit conversions among bool, int, float and string (direct, by reference, T& or an
    // optional); a failure gives false, 0, 0.0 or "". A bool becomes "1" or "".
    bool ToBool() const;
    int32_t ToInt() const;
    float ToFloat() const;
    std::string ToString() const;
    // A function value (95): runs the function as a method of the page field through the
    // installed machine and returns its result; any other type gives the empty record.
    CHLLArg CallFunction(const std::vector<CHLLValue>& args) const;

    int32_t GetTypeCode() const { return type.GetCode(); }
    bool IsValid() const { return type.GetCode() != kTypeUnset; }

    CObjType type{kTypeUnset, -1};
    int32_t flags = 0;
    int32_t value = 0;
    int32_t page = -1;  // no page unless the value holds one
    int32_t index = 0;

private:
    // Word `index` of the variable-list page named by the page field.
    bool ReadSlot(int32_t& out) const;
    // A reader's word: by value field, page field or slot, as the declared type says; `valueCode`,
    // `refCode` name the accepted immediate and reference codes (a second immediate code for int).
    bool ReadWord(int32_t& out, int32_t valueCode, int32_t valueCode2, int32_t refCode, int32_t refCode2) const;
};

// Argument i of a library call, or the empty record (which answers 0, "" or null) when the
// script declared fewer, so that a short declaration never reads past the list.
const CHLLArg& ArgAt(const std::vector<CHLLArg>& args, size_t i);

}  // namespace vormelvm

// Array pages: a script array is a variable list whose slots form a row of equal elements of one
// element type. Multi-dimensional arrays are arrays whose element type is itself an array (each
// element holds the number of another array page). IVMArray is how instructions, libraries and
// native code reach the elements.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/common/values.h"
#include "vm/api/objtype.h"
#include "vm/api/vmarray.h"
#include "vm/pages/page.h"

namespace vormelvm {

// The most memory one array's elements may take: the words of each element and the pages its
// fresh value makes (CPageHeap::FreshValuePageBytes). An int array holds 2^29 - 1 elements, a
// string array some seventeen million; growth past it is refused before anything is made.
inline constexpr uint64_t kMaxArrayBytes = 0x7FFFFFFF;

// Kind 3. The element type is set by the heap when the page is handed out (code -1 while the page
// lies in its pool). Element i occupies words i*s .. i*s+s-1, s = SlotCount of the element type.
class CArrayPage final : public CVarListPage, public IVMArray {
public:
    explicit CArrayPage(CPageHeap& heap) : CVarListPage(kPageArray), m_heap(heap) {}

    // ---- IVMArray
    int32_t GetElementCode() override;
    const CObjType& GetElementType() override { return m_elementType; }
    std::string GetElementStructName() override;
    int32_t GetCount() override { return ElementCount(); }
    int32_t* GetIntAddress(int32_t index) override;
    float* GetFloatAddress(int32_t index) override;
    IString* GetString(int32_t index) override;
    IVMStruct* GetStruct(int32_t index) override;
    IVMArray* GetArray(int32_t index) override;
    int32_t GetPageWord(int32_t index) override;
    int32_t GetIndexWord(int32_t index) override;
    int32_t GetOptionalState(int32_t index) override;
    int32_t GetPageNumber() override { return m_number; }
    bool SetInt(int32_t index, int32_t value) override;
    bool SetFloat(int32_t index, float value) override;
    bool SetString(int32_t index, const char* text) override;
    bool SetPageWord(int32_t index, int32_t page) override;
    bool SetIndexWord(int32_t index, int32_t value) override;
    bool SetOptionalState(int32_t index, int32_t state) override;
    bool Alloc(int32_t count) override;
    bool Resize(int32_t count) override;
    bool Free() override;
    bool Insert(int32_t index) override;
    bool Erase(int32_t index) override;
    void Swap(int32_t a, int32_t b) override;
    // kMaxArrayBytes over what one element of this array costs.
    int32_t GetMaxCount() override;

    // ---- outside the interface
    // Refused (false) on an allocated array. n <= 0 leaves it unallocated (true). Every element
    // gets InitSlot; a failure leaves the array unallocated.
    bool AllocElements(int32_t n, bool runConstructor);
    // Like AllocElements but no element is initialised: the caller fills every element. Until
    // then page words hold -1 and plain words 0, never a recycled block's old page numbers.
    bool AllocUninitialised(int32_t n);
    // A deep copy of the source (element types must be equal, else false with nothing changed).
    // An unallocated source leaves this page unallocated.
    bool Assign(CArrayPage& source);
    // This page becomes the source's elements at the listed indices, in order. False for unequal
    // element types or an index outside the source.
    bool AssignSelected(CArrayPage& source, const std::vector<int32_t>& indices);
    // Exchanges data blocks, element types and allocated flags with the other page.
    void SwapContents(CArrayPage& other);
    // The number of the innermost element type, going down through array element types.
    int32_t ElementStructNumber() const;
    // 0 when the element type is not an array; else ArrayDepth of its first sub-type + 2
    // (1 for array<array<int>>).
    int32_t ElementArrayDepth() const;
    // Shows the range message and gives false for an index outside the elements.
    bool CheckIndex(int32_t index);
    // The most elements an array of that element type may hold (kMaxArrayBytes).
    static int32_t MaxCountOf(const CObjType& elementType, const CPageHeap& heap);

    // Element count without any message; 0 when unallocated.
    int32_t ElementCount() const;
    bool IsAllocated() const { return m_allocated; }
    int32_t GetSlotsPerElement() const { return m_slotsPerElement; }
    // The first word of element i, or null when i is outside the elements (no message).
    int32_t* ElementWords(int32_t index);
    // Makes element `index`'s initial value (running constructors when asked); false when it
    // cannot be made or the element is gone by then.
    bool InitElement(int32_t index, bool runConstructor);
    // InitElement for elements from ... to - 1 in turn (fresh strings all at once); the first
    // element not made (`to` when all are).
    int32_t InitElements(int32_t from, int32_t to, bool runConstructor);
    // Sets the element type and its slots per element (the heap, when handing the page out).
    // The page must be unallocated.
    void SetElementType(const CObjType& type);
    int32_t GetNumber() const { return m_number; }

    // ---- CVarListPage / CPage
    // The element type for every index inside the words; null outside.
    const CObjType* GetVarType(int32_t index) const override;
    // Releases every element, last first, ignoring failures; unallocated afterwards. Always true.
    bool Clear() override;
    // Image after the kind word: reference count, element type record, allocated word, sized
    // words. Refuses sizes that do not fit the element size or the bytes left.
    bool Load(CImageStream& reader) override;
    bool Save(CImageStream& writer) override;
    void ResetForReuse() override;
    void AssignNumber(int32_t number) override { m_number = number; }

private:
    // Element i's words, after CheckIndex (the range message on failure).
    int32_t* CheckedElement(int32_t index);
    // Resizes the data to n elements; false when the size does not fit or allocation fails.
    bool ResizeElements(int32_t n);

    CPageHeap& m_heap;
    int32_t m_number = -1;
    CObjType m_elementType{kTypeUnset, -1};
    bool m_allocated = false;
    int32_t m_slotsPerElement = 0;
    int32_t m_maxCount = -1;  // GetMaxCount, worked out at the first growth of this element type
};

}  // namespace vormelvm

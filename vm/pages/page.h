// Pages: every script string, struct, array, delegate and variable list lives in a numbered,
// reference-counted page of the page heap. This header holds the base of every page, the
// variable-list base with the slot operations that create, copy and release a slot's value by its
// type, the memory view handed to the debugging tools, and the word transfers between a word list
// and the value stack.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/common/memory.h"
#include "foundation/memory/fastmemory.h"

namespace vormelvm {

class CImageStream;
class CObjType;
class CPageHeap;
class CVarListPage;
struct SVariableInfo;

// The page kinds; the value is the kind word of a page image and the index of the heap's pool.
enum EPageKind : int32_t {
    kPageGlobal = 0,
    kPageFunc = 1,  // the local page of a function activation
    kPageString = 2,
    kPageArray = 3,
    kPageStruct = 4,
    kPageDelegate = 5,
};
constexpr int32_t kPageKindCount = 6;

// An IMemory over one page's data, for the debugging tools. It counts nothing: the page owns it.
class CRecycleMemoryWrapper final : public IMemory {
public:
    explicit CRecycleMemoryWrapper(memory::CFastMemory& data) : m_data(data) {}
    virtual ~CRecycleMemoryWrapper() = default;
    CRecycleMemoryWrapper(const CRecycleMemoryWrapper&) = delete;
    CRecycleMemoryWrapper& operator=(const CRecycleMemoryWrapper&) = delete;

    int32_t AddRef() override { return 1; }
    int32_t Release() override { return 1; }
    // Size 0 and then the given size, keeping the allocated block and its old bytes.
    bool Reset(int32_t size) override;
    bool Resize(int32_t size) override;
    void Clear() override { m_data.size = 0; }
    int32_t GetSize() override { return static_cast<int32_t>(m_data.size); }
    uint8_t* GetData() override { return m_data.size ? m_data.buffer : nullptr; }

private:
    memory::CFastMemory& m_data;
};

class CPage {
public:
    virtual ~CPage();
    CPage(const CPage&) = delete;
    CPage& operator=(const CPage&) = delete;

    // Releases what the data refers to.
    virtual bool Clear() = 0;
    // Reads the page's image after its kind word (reference count first).
    virtual bool Load(CImageStream& reader) = 0;
    // Writes the page's image, kind word and reference count first.
    virtual bool Save(CImageStream& writer) = 0;
    virtual int32_t GetDataSize() const { return static_cast<int32_t>(m_data.size); }
    // Back to the state of a page fresh from the pool: count 1, data size 0, no memory view;
    // kinds drop their links here. Called by the heap after Clear when the last reference went.
    virtual void ResetForReuse() {
        m_refCount = 1;
        m_callHolds = 0;
        m_releasing = false;
        m_data.size = 0;
        m_memoryView.reset();
    }
    // The variable-list view of a global, local, array or struct page; null for other kinds.
    virtual CVarListPage* AsVarList() { return nullptr; }
    // Array, struct and delegate pages know their own number; the heap tells them.
    virtual void AssignNumber(int32_t number) {}

    EPageKind GetKind() const { return m_kind; }
    int32_t GetRefCount() const { return m_refCount; }
    // How many of the references are holds of running calls.
    int32_t GetCallHolds() const { return m_callHolds; }

    // The page's IMemory view, made on the first call; the page owns it.
    IMemory* GetMemory();
    // The two pages exchange their data blocks (sizes and capacities with them).
    void SwapData(CPage& other);

    memory::CFastMemory& Data() { return m_data; }
    const memory::CFastMemory& Data() const { return m_data; }

protected:
    explicit CPage(EPageKind kind) : m_kind(kind) {}
    // Reads int32 n and n bytes into the data (n < 1: no data). Refuses n beyond the bytes left.
    bool LoadSizedData(CImageStream& reader);
    bool SaveSizedData(CImageStream& writer) const;
    // The reference count of an image; a page in the table always has at least one owner.
    bool LoadRefCount(CImageStream& reader);
    bool SaveHeader(CImageStream& writer) const;

    memory::CFastMemory m_data;

private:
    friend class CPageHeap;

    const EPageKind m_kind;
    int32_t m_refCount = 1;
    // How many of the references are holds of running calls (CPageHeap::HoldForCall).
    int32_t m_callHolds = 0;
    // Set while the heap clears the page for recycling, so that a stray release of an already
    // dying page cannot recycle it a second time.
    bool m_releasing = false;
    std::unique_ptr<CRecycleMemoryWrapper> m_memoryView;
};

// A page whose data is a row of typed 32-bit slots: one word per variable declaration of its
// owner (globals, a function's parameters and locals, a struct's members, array elements).
class CVarListPage : public CPage {
public:
    // The declared type of the slot, or null when the index is out of range.
    virtual const CObjType* GetVarType(int32_t index) const = 0;
    CVarListPage* AsVarList() override { return this; }

    int32_t GetWordCount() const { return static_cast<int32_t>(m_data.size / 4); }
    // False when the index (taken unsigned) is not below the word count.
    bool GetWord(int32_t index, int32_t& out) const;
    bool SetWord(int32_t index, int32_t value);
    // The first word, or null when the page has no whole word.
    int32_t* GetWords() { return m_data.size >= 4 ? reinterpret_cast<int32_t*>(m_data.buffer) : nullptr; }

    // ---- slot operations. A slot is the address of its first word; the caller guarantees that
    // SlotCount(type) words follow it. The list operations check that every declared slot fits
    // the data and fail otherwise.
    static bool InitSlot(int32_t* slot, const CObjType& type, CPageHeap& heap, bool runConstructor);
    // Sizes the data to one word per declaration; string, struct, delegate and array slots get
    // -1 (no page yet), every other slot InitSlot without constructors.
    static bool InitVarList(const std::vector<SVariableInfo>& declarations, memory::CFastMemory& data, CPageHeap& heap);
    // Every declaration a plain word (int, float, bool, enum) or a filler: such a list starts as
    // zeros, binds by copying and releases nothing, which the callers do without the slot walk.
    static bool AllPlainWords(const std::vector<SVariableInfo>& declarations);
    static bool ReleaseSlot(int32_t* slot, const CObjType& type, CPageHeap& heap);
    // ReleaseSlot of every declared slot, last first; stops at the first failure.
    static bool ReleaseVarList(memory::CFastMemory& data, const std::vector<SVariableInfo>& declarations,
                               CPageHeap& heap);
    // Values are copied into the destination's own pages; references share the page.
    static bool CopySlot(int32_t* destination, const int32_t* source, const CObjType& type, CPageHeap& heap);

protected:
    explicit CVarListPage(EPageKind kind) : CPage(kind) {}
};

// Word transfers with the value stack: PushReversed pushes words n-1 down to 0 (word 0 ends on
// top); PopInto pops the top into word 0, the next into word 1, ... (the stack drops by n).
// PopInto fails, changing nothing, when the stack holds fewer than n words.
void PushReversed(memory::CFastIntVector& stack, const int32_t* words, int32_t n);
bool PopInto(memory::CFastIntVector& stack, int32_t* words, int32_t n);

}  // namespace vormelvm

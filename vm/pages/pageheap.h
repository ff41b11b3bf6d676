// The page heap: the one owner of every page. It hands out page numbers, maps numbers to pages,
// counts references, recycles pages whose last reference went into one pool per kind, and
// writes and reads the whole heap as an image. Script values hold page numbers, never
// addresses; a number stays valid until the page's last reference is released, and is then
// reused (last freed, first reused).
//
// Struct pages run their constructor and destructor as script methods through the heap's host
// (the machine); a heap without host refuses, loudly, to run one.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

#include "foundation/memory/fastmemory.h"
#include "vm/pages/page.h"

namespace vormelvm {

class CArrayPage;
class CCodeModel;
class CDelegatePage;
class CFuncPage;
class CGlobalPage;
class CImageStream;
class CObjType;
class CStringPage;
class CStructPage;
struct SFunctionInfo;

// What the heap needs from the machine that owns it.
class IPageHeapHost {
public:
    // The local page of the running function activation (top of the local-page stack), or -1.
    virtual int32_t GetCurrentLocalPage() = 0;
    // Runs script function `function` to its end as a method of struct page `structPage`, with
    // no arguments (struct constructors and destructors). False when it could not run or its
    // result was invalid. A host that runs no script (the default) reports so and says false.
    virtual bool RunStructMethod(int32_t function, int32_t structPage);

protected:
    ~IPageHeapHost() = default;
};

class CPageHeap {
public:
    CPageHeap();
    ~CPageHeap();
    CPageHeap(const CPageHeap&) = delete;
    CPageHeap& operator=(const CPageHeap&) = delete;

    // The machine that owns the heap; null: no local page is current.
    void SetHost(IPageHeapHost* host) { m_host = host; }
    int32_t GetCurrentLocalPage();
    // Runs a struct constructor or destructor through the host; false (reported) without one.
    bool RunStructMethod(int32_t function, int32_t structPage);
    // The script whose functions, globals and structs pages refer to; null (the default) means
    // the process-wide code model.
    void SetCodeModel(const CCodeModel* model) { m_codeModel = model; }
    const CCodeModel* CodeModel() const;

    // ---- numbers and references
    // A number whose slot is empty (a freed one, last freed first, else a new slot at the end).
    int32_t AllocPageNumber();
    // False when the number (taken unsigned) is not below the table size or its slot is empty.
    bool AddPageRef(int32_t number);
    // Drops one reference; the last one clears the page (which may release further pages),
    // resets it into its kind's pool and frees the number. False for a missing page.
    bool ReleasePage(int32_t number);

    // A running call's own hold on a page (the delegate call keeps its delegate alive so that an
    // entry dropping the last other owner cannot make the number name another page). A hold is a
    // reference, but images do not count it (SaveImage), and an image's pages carry none, so a
    // call that was running when its image was written and ends after the load drops nothing.
    // Drop gives back one hold of the page if it has one (true), and does nothing otherwise.
    bool HoldForCall(int32_t number);
    bool DropCallHold(int32_t number);

    // ---- making pages: the new page's number (reference count 1), or -1
    int32_t NewStringPage();
    int32_t NewStringPage(const char* text);
    int32_t NewDelegatePage();
    // The function linked and its variables initialised (InitVarList); -1 for a null function.
    int32_t NewFuncPage(const SFunctionInfo* function);
    // Makes the global page, links it to the code model's globals (when one is loaded) and
    // records its number; the machine then runs InitVarList on it.
    int32_t NewGlobalPage();
    // An unallocated array page of that element type (its slots per element set).
    int32_t NewArrayPage(const CObjType& elementType);
    // A struct page of that declaration whose members are initialised (InitVarList: string,
    // struct, delegate and array members -1). -1 for a number that names no struct.
    int32_t MakeStructPage(int32_t structNumber);
    // MakeStructPage, then: with runConstructor set and a constructor declared, the constructor
    // runs as a method of the page (its code creates the page-holding members); otherwise every
    // member gets InitSlot without constructors. -1 when either fails (the page is then recycled
    // without running its destructor).
    int32_t NewStructPage(int32_t structNumber, bool runConstructor);
    // A new page of the same kind holding a deep copy; -1 for missing, global and local pages.
    int32_t ClonePage(int32_t number);

    // ---- finding pages (numbers compared unsigned with the table size)
    CPage* GetPage(int32_t number) const {
        if (static_cast<uint64_t>(static_cast<uint32_t>(number)) >= m_table.size()) return nullptr;
        return m_table[static_cast<size_t>(number)].get();
    }
    bool PageExists(int32_t number) const { return GetPage(number) != nullptr; }
    // The page when it exists and is of that kind, else null.
    CPage* GetPageOfKind(int32_t number, EPageKind kind) const;
    CGlobalPage* GetGlobalPage(int32_t number) const;
    CFuncPage* GetFuncPage(int32_t number) const;
    CStringPage* GetStringPage(int32_t number) const;
    CDelegatePage* GetDelegatePage(int32_t number) const;
    CArrayPage* GetArrayPage(int32_t number) const;
    CStructPage* GetStructPage(int32_t number) const;
    // Kinds 0, 1, 3 and 4.
    bool IsVarListPage(int32_t number) const { return GetVarListPage(number) != nullptr; }
    bool IsArrayPage(int32_t number) const { return GetPageOfKind(number, kPageArray) != nullptr; }
    CVarListPage* GetVarListPage(int32_t number) const;
    // A word of a variable-list page; false when there is none at the index.
    bool ReadPageWord(int32_t number, int32_t index, int32_t& out) const;
    bool WritePageWord(int32_t number, int32_t index, int32_t value);
    // The number of declarations behind a variable-list page (globals, the function's
    // variables); -1 for a missing page and for kinds without declarations.
    int32_t GetPageVarCount(int32_t number) const;
    // -1 for a missing page.
    int32_t GetPageRefCount(int32_t number) const;

    int32_t GetGlobalPageNumber() const { return m_globalPage; }
    void SetGlobalPageNumber(int32_t number) { m_globalPage = number; }

    // ---- struct back-references kept by delegate entries whose object is a struct page; a
    // number that names no struct page changes nothing. Remove drops the last occurrence.
    void AddStructBackReference(int32_t structPage, int32_t delegatePage);
    void RemoveStructBackReference(int32_t structPage, int32_t delegatePage);

    // ---- whole heap
    int32_t CountPages() const;
    // The sum of GetDataSize over the occupied slots.
    int64_t TotalDataSize() const;
    // The free numbers become those of all empty slots, ascending (the next one handed out is
    // the highest).
    void RebuildFreeList();
    // Destroys every page of the table and the pools outright (nothing is cleared or released)
    // and empties the table and the free numbers; the global page number stays.
    void ClearAll();
    // Global page number, slot count, then per slot -1 or the page's image.
    bool SaveImage(CImageStream& writer) const;
    // Replaces the heap by an image. False when a field is missing or malformed, a local page
    // names a function the script no longer has, or a struct page a struct it no longer declares
    // (or with another member count); the heap then holds the slots read so far.
    bool LoadImage(CImageStream& reader);

    // ---- inspection (tests, debug views)
    int32_t GetTableSize() const { return static_cast<int32_t>(m_table.size()); }
    std::vector<int32_t> GetFreeNumbers() const;
    int32_t GetPoolSize(EPageKind kind) const;

private:
    // Releases nested deeper than this are queued and finished by the outermost release.
    static constexpr int32_t kMaxReleaseDepth = 256;
    // Struct values made inside struct values, at most.
    static constexpr int32_t kMaxStructNesting = 64;
    // NewStructPage without the nesting guard.
    int32_t BuildStructPage(int32_t structNumber, bool runConstructor);
    // Clears a page whose last reference went and recycles it with its number.
    void FinishRelease(int32_t number);
    // A fresh page of a kind; null for a kind that does not exist.
    std::unique_ptr<CPage> CreatePage(int32_t kind);
    // The last page of the kind's pool, or a new one.
    std::unique_ptr<CPage> TakePage(int32_t kind);
    // Recycles a struct page whose construction failed: its members and delegate links are
    // released, its destructor does not run.
    void DiscardStructPage(int32_t number);
    // Puts the page into the number's slot; array, struct and delegate pages learn their number.
    void PlacePage(int32_t number, std::unique_ptr<CPage> page);

    IPageHeapHost* m_host = nullptr;
    int32_t m_releaseDepth = 0;
    int32_t m_structNesting = 0;
    std::vector<int32_t> m_deferredReleases;
    const CCodeModel* m_codeModel = nullptr;
    std::deque<std::unique_ptr<CPage>> m_table;
    int32_t m_globalPage = -1;
    memory::CFastIntVector m_freeNumbers;
    std::array<std::vector<std::unique_ptr<CPage>>, kPageKindCount> m_pools;
};

// Keeps one reference on a page for the length of an operation whose releases (destructors,
// dropped references) could otherwise recycle it under us.
class CPageHold {
public:
    CPageHold(CPageHeap& heap, int32_t number) : m_heap(heap), m_number(number) {
        m_held = number >= 0 && heap.AddPageRef(number);
    }
    ~CPageHold() {
        if (m_held) m_heap.ReleasePage(m_number);
    }
    CPageHold(const CPageHold&) = delete;
    CPageHold& operator=(const CPageHold&) = delete;

private:
    CPageHeap& m_heap;
    int32_t m_number;
    bool m_held = false;
};

}  // namespace vormelvm

// The page heap: the one owner of every page. It hands out page numbers, maps numbers to pages,
// counts references, recycles pages whose last reference went into one pool per kind, and
// writes and reads the whole heap as an image. Script values hold page numbers, never
// addresses; a number stays valid until the page's last reference is released, and is then
// reused (last freed, first reused).
//
// Kinds: global, local, string and delegate pages are built. Array and struct pages are not built
// yet: asking the heap to make one, or loading an image that holds one, reports that loudly
// (usernotice::Error) and fails.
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

class CCodeModel;
class CDelegatePage;
class CFuncPage;
class CGlobalPage;
class CImageStream;
class CObjType;
class CStringPage;
struct SFunctionInfo;

// What the heap needs from the machine that owns it.
class IPageHeapHost {
public:
    // The local page of the running function activation (top of the local-page stack), or -1.
    virtual int32_t GetCurrentLocalPage() = 0;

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

    // ---- making pages: the new page's number (reference count 1), or -1
    int32_t NewStringPage();
    int32_t NewStringPage(const char* text);
    int32_t NewDelegatePage();
    // The function linked and its variables initialised (InitVarList); -1 for a null function.
    int32_t NewFuncPage(const SFunctionInfo* function);
    // Makes the global page, links it to the code model's globals (when one is loaded) and
    // records its number; the machine then runs InitVarList on it.
    int32_t NewGlobalPage();
    // Not built yet: each reports so and gives -1.
    int32_t NewArrayPage(const CObjType& elementType);
    int32_t NewStructPage(int32_t structNumber, bool runConstructor);
    int32_t MakeStructPage(int32_t structNumber);
    // A new page of the same kind holding a deep copy; -1 for missing, global and local pages.
    int32_t ClonePage(int32_t number);

    // ---- finding pages (numbers compared unsigned with the table size)
    CPage* GetPage(int32_t number) const;
    bool PageExists(int32_t number) const { return GetPage(number) != nullptr; }
    // The page when it exists and is of that kind, else null.
    CPage* GetPageOfKind(int32_t number, EPageKind kind) const;
    CGlobalPage* GetGlobalPage(int32_t number) const;
    CFuncPage* GetFuncPage(int32_t number) const;
    CStringPage* GetStringPage(int32_t number) const;
    CDelegatePage* GetDelegatePage(int32_t number) const;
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

    // ---- struct back-references kept by delegate entries whose object is a struct page. Only
    // struct pages keep such lists; until struct pages are built no page has one, so these
    // change nothing.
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
    // names a function the script no longer has, or a page of a kind not built yet appears; the
    // heap then holds the slots read so far.
    bool LoadImage(CImageStream& reader);

    // ---- inspection (tests, debug views)
    int32_t GetTableSize() const { return static_cast<int32_t>(m_table.size()); }
    std::vector<int32_t> GetFreeNumbers() const;
    int32_t GetPoolSize(EPageKind kind) const;

private:
    // A fresh page of a kind; kinds not built yet are reported and give null.
    std::unique_ptr<CPage> CreatePage(int32_t kind);
    // The last page of the kind's pool, or a new one.
    std::unique_ptr<CPage> TakePage(int32_t kind);
    // Puts the page into the number's slot; array, struct and delegate pages learn their number.
    void PlacePage(int32_t number, std::unique_ptr<CPage> page);

    IPageHeapHost* m_host = nullptr;
    const CCodeModel* m_codeModel = nullptr;
    std::deque<std::unique_ptr<CPage>> m_table;
    int32_t m_globalPage = -1;
    memory::CFastIntVector m_freeNumbers;
    std::array<std::vector<std::unique_ptr<CPage>>, kPageKindCount> m_pools;
};

}  // namespace vormelvm

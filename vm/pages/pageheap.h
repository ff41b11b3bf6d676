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
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/memory/fastmemory.h"
#include "vm/pages/funcpage.h"
#include "vm/pages/page.h"
#include "vm/pages/stringpage.h"

namespace vormelvm {

class CArrayPage;
class CCodeModel;
class CDelegatePage;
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

// A table slot: it owns its page, unless it holds a short text in place of a string page not made
// yet (CPageHeap::NewStringPage).
struct SPageSlotDeleter {
    SPageSlotDeleter() = default;
    SPageSlotDeleter(std::default_delete<CPage>) {}  // pages come from the pools as unique_ptr
    void operator()(CPage* page) const;
};
using CPageSlot = std::unique_ptr<CPage, SPageSlotDeleter>;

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
    // (Below, with the loop's fast paths.)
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
    // NewStringPage for the strings made by the million (array elements, a library's string
    // array): a text of at most kSlotTextBytes bytes costs only its number and slot until the
    // page is first looked up. The slot holds the text itself (tagged by its lowest bit, which no
    // page's address has), and GetPage makes the page then, as NewStringPage would have made it.
    // Released before that, it gives back only its number; in an image it is the page it stands
    // for. Only the pools differ, which no script sees.
    int32_t NewStringPageOnLookup(const char* text);
    // NewStringPageOnLookup(text) `count` times, the numbers into words[0 ... count - 1], in one
    // pass: the free numbers in the order AllocPageNumber takes them, then a run of new slots at
    // the end of a table grown once. The count made; the words after those stay as they were.
    int32_t NewStringPagesOnLookup(const char* text, int32_t* words, int32_t count);
    // Room in the table for `count` numbers beyond the free ones, grown as its pushes would have
    // grown it (by doubling), so that making them one by one moves the table at most once.
    void ReserveNumbers(int64_t count);
    int32_t NewDelegatePage();
    // The function linked and its variables initialised (InitVarList); -1 for a null function.
    int32_t NewFuncPage(const SFunctionInfo* function);

    // ---- the instruction loop's fast paths. Each does exactly the work of the operation it
    // names, for the cases that cannot fail and run no script, and otherwise says so (-1 or
    // false) having changed nothing, so that the general operation can run instead.
    // NewFuncPage for a function whose `bytes / 4` variables are all plain words (the caller
    // knows), served from the pool's next page when its block is big enough already, and its
    // BindArguments of `count` words (at most bytes / 4): `words` is the stack's top `count`
    // words, deepest first, which go into slots 0 ... count - 1.
    int32_t NewPlainFuncPage(const SFunctionInfo* function, uint32_t bytes, const int32_t* words, int32_t count,
                             CFuncPage*& made) {
        auto& pool = m_pools[kPageFunc];
        if (pool.empty()) return -1;
        auto* page = static_cast<CFuncPage*>(pool.back().get());
        if (!FillPlainFuncPage(page, function, bytes, words, count)) return -1;
        made = page;
        const int32_t number = AllocPageNumber();
        PlaceFromPool(kPageFunc, number);  // local pages learn no number
        return number;
    }
    // NewPlainFuncPage's work on the page it takes from the pool (one fresh from the pool, or
    // dropped by ReleaseMadeFuncPage's caller before its release was done); false, with nothing
    // changed, when its block is too small.
    static bool FillPlainFuncPage(CFuncPage* page, const SFunctionInfo* function, uint32_t bytes, const int32_t* words,
                                  int32_t count) {
        // Below the capacity Resize only sets the size; at it Resize would grow (and could fail).
        if (bytes != 0 && bytes >= page->m_data.capacity) return false;
        page->SetFunction(function);
        page->m_data.size = bytes;
        // The slots start as zeros (InitVarList); the arguments then replace the first ones.
        auto* slots = reinterpret_cast<int32_t*>(page->m_data.buffer);
        const uint32_t n = bytes / 4;
        if (count == 1 && n == 1) {
            slots[0] = words[0];  // f(x) with nothing but x
        } else if (n <= 4) {
            // A few words, stored one by one: written as a loop, the compiler makes the zeros a
            // call of memset, which costs more than the stores.
            const auto given = static_cast<uint32_t>(count);
            switch (n) {
            case 4: slots[3] = given > 3 ? words[3] : 0; [[fallthrough]];
            case 3: slots[2] = given > 2 ? words[2] : 0; [[fallthrough]];
            case 2: slots[1] = given > 1 ? words[1] : 0; [[fallthrough]];
            case 1: slots[0] = given > 0 ? words[0] : 0; [[fallthrough]];
            default: break;
            }
        } else {
            uint32_t i = 0;
            for (; i < static_cast<uint32_t>(count); ++i) slots[i] = words[i];
            for (; i < n; ++i) slots[i] = 0;
        }
        return true;
    }
    // NewStringPage(text) for a text of `length` bytes (its NUL follows) that fits the block of
    // the pool's next page already.
    int32_t NewStringPageInPlace(const char* text, uint32_t length) {
        auto& pool = m_pools[kPageString];
        if (pool.empty()) return -1;
        CPage* page = pool.back().get();
        // A block loaded from an image may hold more than the longest text.
        if (page->m_data.size != 0 || length + 1 >= page->m_data.capacity || length > kMaxStringBytes) return -1;
        for (uint32_t i = 0; i <= length; ++i) page->m_data.buffer[i] = static_cast<uint8_t>(text[i]);
        page->m_data.size = length + 1;
        const int32_t number = AllocPageNumber();
        PlaceFromPool(kPageString, number);  // string pages learn no number
        return number;
    }
    // NewStringPage(a), NewStringPage(b), the second's text appended to the first's page
    // (CStringPage::AppendText) and the second released: the first's number, when the pool's next
    // two pages have the blocks for it already. The second page is made and released only in
    // effect: its number is taken and freed again, its block gets b's text, it stays in the pool.
    int32_t NewJoinedStringPage(const char* a, uint32_t aLength, const char* b, uint32_t bLength) {
        auto& pool = m_pools[kPageString];
        if (pool.size() < 2 || !ReleasesFinishAtOnce()) return -1;
        CPage* first = pool[pool.size() - 1].get();
        CPage* second = pool[pool.size() - 2].get();
        const uint64_t joined = static_cast<uint64_t>(aLength) + bLength + 1;
        if (first->m_data.size != 0 || second->m_data.size != 0 || joined >= first->m_data.capacity ||
            bLength + 1 >= second->m_data.capacity || joined > uint64_t{kMaxStringBytes} + 1)
            return -1;
        std::memcpy(first->m_data.buffer, a, aLength);
        std::memcpy(first->m_data.buffer + aLength, b, bLength + 1);
        first->m_data.size = static_cast<uint32_t>(joined);
        const int32_t number = AllocPageNumber();
        PlaceFromPool(kPageString, number);
        std::memcpy(second->m_data.buffer, b, bLength + 1);
        m_freeNumbers.PushBack(AllocPageNumber());
        return number;
    }
    // ReleasePage of a string page, or of a local page whose variables are all plain words (the
    // caller knows): pages whose clearing releases nothing. False for a missing page, one of
    // another kind, one being released, or a release that would be deferred.
    bool CanReleaseQuietly(int32_t number, EPageKind kind) const {
        CPage* page = GetPage(number);
        return page && page->m_kind == kind && !page->m_releasing && (page->m_refCount > 1 || ReleasesFinishAtOnce());
    }
    // A last reference released now would be finished at once, with no deferred release pending.
    bool ReleasesFinishAtOnce() const {
        return m_releaseDepth < kMaxReleaseDepth && (m_releaseDepth > 0 || m_deferredReleases.empty());
    }
    // After CanReleaseQuietly said true.
    void ReleaseQuietly(int32_t number) {
        CPage* page = m_table[static_cast<size_t>(number)].get();
        if (IsSlotText(page)) [[unlikely]] {
            ReleasePage(number);
            return;
        }
        if (page->m_refCount > 1) {
            --page->m_refCount;
            return;
        }
        // FinishRelease: the clearing (a string's data size; nothing for the local page), the
        // reset for reuse, the pool and the free number.
        const EPageKind kind = page->m_kind;
        if (kind == kPageFunc) {
            static_cast<CFuncPage*>(page)->CFuncPage::ResetForReuse();
        } else {
            page->m_data.size = 0;
            static_cast<CStringPage*>(page)->CStringPage::ResetForReuse();
        }
        m_pools[static_cast<size_t>(kind)].emplace_back(m_table[static_cast<size_t>(number)].release());
        m_freeNumbers.PushBack(number);
    }
    // A string page whose last reference a released frame's variable held, kept by the loop
    // where it stands while its release waits (it finishes with ReleaseQuietly): made again as
    // NewStringPageInPlace would make the page with that number from the pool, which is where
    // its release would have put it; false, with nothing changed, when the text needs a bigger
    // block.
    [[gnu::always_inline]] bool RemakeWaitingString(int32_t number, const char* text, uint32_t length) {
        CPage* page = m_table[static_cast<size_t>(number)].get();
        if (IsSlotText(page)) return false;
        if (length + 1 >= page->m_data.capacity || length > kMaxStringBytes) return false;
        // Its release's reset: a page whose last reference goes has the count 1 and no holds
        // already, and is not being released; the memory view goes.
        if (page->m_memoryView) page->m_memoryView.reset();
        for (uint32_t i = 0; i <= length; ++i) page->m_data.buffer[i] = static_cast<uint8_t>(text[i]);
        page->m_data.size = length + 1;
        return true;
    }
    // ---- counts of a page the loop holds a pointer to (it exists, and is not being released).
    // AddPageRef; ReleasePage when another reference stays (the caller saw GetRefCount() > 1).
    static void AddRefOf(CPage* page) { ++page->m_refCount; }
    static void DropRefOf(CPage* page) { --page->m_refCount; }
    // HoldForCall; DropCallHold of a page that has a hold and keeps another reference.
    static void HoldOf(CPage* page) {
        ++page->m_refCount;
        ++page->m_callHolds;
    }
    static void DropHoldOf(CPage* page) {
        --page->m_refCount;
        --page->m_callHolds;
    }
    // A page whose references may be counted and dropped without the heap's checks: not at the
    // count's limit and not being released.
    static bool CountsQuickly(const CPage* page) { return page->m_refCount < INT32_MAX && !page->m_releasing; }
    // ReleasePage of a page NewPlainFuncPage made that nothing else has referred to since (its
    // one reference goes), when ReleasesFinishAtOnce: FinishRelease's work.
    void ReleaseMadeFuncPage(int32_t number, CFuncPage* page) {
        // ResetForReuse's work: the rest is still as the pool gave it.
        page->SetFunction(nullptr);
        page->m_data.size = 0;
        m_pools[kPageFunc].emplace_back(m_table[static_cast<size_t>(number)].release());
        m_freeNumbers.PushBack(number);
    }
    // AllocPageNumber: the last freed number when its slot is empty; the general walk otherwise.
    int32_t AllocPageNumber() {
        if (m_freeNumbers.size) {
            const int32_t n = m_freeNumbers.buffer[m_freeNumbers.size - 1];
            if (static_cast<uint32_t>(n) < m_table.size() && !m_table[static_cast<size_t>(n)]) {
                --m_freeNumbers.size;
                return n;
            }
        }
        return AllocPageNumberWalk();
    }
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

    // ---- what values cost
    // Bytes the pages a fresh value of the type makes take in memory (a string, a delegate, an
    // unallocated array, a struct with its members' pages), each with its object, table slot and
    // first block; its own words not included. Saturates at kMaxValueBytes: a struct that nests
    // past kMaxStructNesting cannot be made at all.
    uint64_t FreshValuePageBytes(const CObjType& type) const;
    static constexpr uint64_t kMaxValueBytes = uint64_t{1} << 40;

    // ---- finding pages (numbers compared unsigned with the table size)
    CPage* GetPage(int32_t number) const {
        if (static_cast<uint64_t>(static_cast<uint32_t>(number)) >= m_table.size()) return nullptr;
        CPage* page = m_table[static_cast<size_t>(number)].get();
        if (IsSlotText(page)) [[unlikely]]
            return const_cast<CPageHeap*>(this)->MakeSlotTextPage(number);
        return page;
    }
    bool PageExists(int32_t number) const { return GetPage(number) != nullptr; }
    // The number names a string page not made yet (looking it up would make it).
    bool IsUnmadeString(int32_t number) const {
        return static_cast<uint64_t>(static_cast<uint32_t>(number)) < m_table.size() &&
               IsSlotText(m_table[static_cast<size_t>(number)].get());
    }
    // CopySlot of a string onto a string page not made yet whose text is "": the page stays
    // unmade, with the source's text when that one is unmade too (false: nothing done).
    // SetText on a page not made yet, when the page it stands for would be a fresh one with the
    // new text (a text no shorter than its own that fits the slot; false: nothing done).
    bool SetUnmadeText(int32_t number, const char* text) {
        if (!IsUnmadeString(number)) return false;
        char own[kSlotTextBytes + 1];
        const uint32_t ownLength = SlotTextOf(m_table[static_cast<size_t>(number)].get(), own);
        uint32_t length = 0;
        while (length <= kSlotTextBytes && text[length]) ++length;
        if (length > kSlotTextBytes || length < ownLength) return false;
        m_table[static_cast<size_t>(number)].release();
        m_table[static_cast<size_t>(number)].reset(SlotText(text, length));
        return true;
    }
    bool CopyUnmadeString(int32_t destination, int32_t source) {
        if (!IsUnmadeString(destination) || !IsUnmadeString(source) ||
            m_table[static_cast<size_t>(destination)].get() != SlotText("", 0))
            return false;
        CPage* text = m_table[static_cast<size_t>(source)].get();
        m_table[static_cast<size_t>(destination)].release();
        m_table[static_cast<size_t>(destination)].reset(text);
        return true;
    }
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
    // What SaveImage will take, from the table alone: at least `bytes` bytes of image, and
    // exactly the `objects` it spends against kMaxImageObjectBytes. A save sure to be past a
    // bound is refused by it before anything is written.
    struct SImageEstimate {
        uint64_t bytes = 0;
        uint64_t objects = 0;
    };
    SImageEstimate EstimateImage() const;
    // Replaces the heap by an image. False when a field is missing or malformed, a local page
    // names a function the script no longer has, or a struct page a struct it no longer declares
    // (or with another member count), a page-holding global, member or element names no page of
    // its declared type (FindMistypedSlot), or when its pages and their type records would take more
    // than kMaxImageObjectBytes in memory (page data is not counted: it is the image's own
    // bytes); the heap then holds the slots read so far.
    bool LoadImage(CImageStream& reader);
    static constexpr uint64_t kMaxImageObjectBytes = uint64_t{128} << 20;
    // Why the last LoadImage refused an image made with another build of the script (the function
    // or struct that differs); empty when it loaded or the image is merely damaged.
    const std::string& GetImageRefusal() const { return m_imageRefusal; }
    void SetImageRefusal(std::string why) { m_imageRefusal = std::move(why); }

    // ---- inspection (tests, debug views)
    int32_t GetTableSize() const { return static_cast<int32_t>(m_table.size()); }
    std::vector<int32_t> GetFreeNumbers() const;
    int32_t GetPoolSize(EPageKind kind) const;

    // A slot's text in place of a page: its length times 2 plus 1 in the lowest byte, then its
    // bytes (the byte order of the machine's words).
    static constexpr uint32_t kSlotTextBytes = 7;
    static_assert(sizeof(uintptr_t) == 8, "a slot's text needs a 64-bit word");
    static bool IsSlotText(const CPage* slot) { return (reinterpret_cast<uintptr_t>(slot) & 1) != 0; }
    static CPage* SlotText(const char* text, uint32_t length) {
        uint64_t bits = uint64_t{length} * 2 + 1;
        for (uint32_t i = 0; i < length; ++i) bits |= uint64_t{static_cast<uint8_t>(text[i])} << (8 * (i + 1));
        return reinterpret_cast<CPage*>(static_cast<uintptr_t>(bits));
    }
    // The text (and its NUL) into `out`; its length.
    static uint32_t SlotTextOf(const CPage* slot, char (&out)[kSlotTextBytes + 1]) {
        const auto bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(slot));
        const auto length = static_cast<uint32_t>((bits & 0xFF) >> 1);
        for (uint32_t i = 0; i < length; ++i) out[i] = static_cast<char>(bits >> (8 * (i + 1)));
        out[length] = 0;
        return length;
    }

private:
    // Makes the page whose text the number's slot holds (null when its block cannot be had; the
    // slot then keeps the text).
    CPage* MakeSlotTextPage(int32_t number);
    // The deferred releases, by the outermost release.
    void FinishDeferredReleases();
    // Releases nested deeper than this are queued and finished by the outermost release.
    static constexpr int32_t kMaxReleaseDepth = 256;
    // Struct values made inside struct values, at most.
    static constexpr int32_t kMaxStructNesting = 64;
    // NewStructPage without the nesting guard.
    int32_t BuildStructPage(int32_t structNumber, bool runConstructor);
    // FreshValuePageBytes at a struct nesting depth, each struct's cost kept in `structs`.
    uint64_t PageBytesAt(const CObjType& type, int32_t depth, std::vector<uint64_t>& structs) const;
    // Clears a page whose last reference went and recycles it with its number.
    void FinishRelease(int32_t number);
    // A fresh page of a kind; null for a kind that does not exist.
    std::unique_ptr<CPage> CreatePage(int32_t kind);
    // What a page of the kind takes in memory before its data (0 for no kind), and a table slot.
    static uint64_t PageObjectBytes(int32_t kind);
    static constexpr uint64_t kSlotBytes = sizeof(std::unique_ptr<CPage>) + sizeof(int32_t);
    // The last page of the kind's pool, or a new one.
    std::unique_ptr<CPage> TakePage(int32_t kind);
    // Recycles a struct page whose construction failed: its members and delegate links are
    // released, its destructor does not run.
    void DiscardStructPage(int32_t number);
    // Puts the page into the number's slot; array, struct and delegate pages learn their number.
    void PlacePage(int32_t number, std::unique_ptr<CPage> page);
    // The pool's last page of the kind into the number's slot, for kinds that learn no number.
    void PlaceFromPool(int32_t kind, int32_t number) {
        auto& pool = m_pools[static_cast<size_t>(kind)];
        m_table[static_cast<size_t>(number)] = std::move(pool.back());
        pool.pop_back();
    }
    // AllocPageNumber's walk over free numbers whose slots are taken (reported) or gone.
    int32_t AllocPageNumberWalk();

    IPageHeapHost* m_host = nullptr;
    int32_t m_releaseDepth = 0;
    int32_t m_structNesting = 0;
    std::vector<int32_t> m_deferredReleases;
    const CCodeModel* m_codeModel = nullptr;
    std::vector<CPageSlot> m_table;
    int32_t m_globalPage = -1;
    std::string m_imageRefusal;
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

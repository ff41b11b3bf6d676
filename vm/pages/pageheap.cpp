#include "vm/pages/pageheap.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "foundation/shellapi/usernotice.h"
#include "vm/api/objtype.h"
#include "vm/codemodel.h"
#include "vm/pages/arraypage.h"
#include "vm/pages/delegatepage.h"
#include "vm/pages/funcpage.h"
#include "vm/pages/globalpage.h"
#include "vm/pages/imagestream.h"
#include "vm/pages/slotcheck.h"
#include "vm/pages/stringpage.h"
#include "vm/pages/structpage.h"

namespace vormelvm {

namespace {

constexpr const char kStructNestsTooDeep[] =
    "CPageHeap: structs nest more than 64 deep (a struct that holds itself by value?)";

// "ページNULLチェックエラー" in cp932.
constexpr const char kNullCheckError[] =
    "\x83y\x81[\x83WNULL\x83`\x83"
    "F\x83"
    "b\x83N\x83G\x83\x89\x81[";
constexpr const char kNoScriptHost[] =
    "CPageHeap: no machine runs this heap, so a struct constructor or destructor cannot run";

}  // namespace

void SPageSlotDeleter::operator()(CPage* page) const {
    if (!CPageHeap::IsSlotText(page)) delete page;
}

CPage* CPageHeap::MakeSlotTextPage(int32_t number) {
    char text[kSlotTextBytes + 1];
    const uint32_t length = SlotTextOf(m_table[static_cast<size_t>(number)].get(), text);
    std::unique_ptr<CPage> page = TakePage(kPageString);
    if (!page) return nullptr;
    auto* s = static_cast<CStringPage*>(page.get());
    if (!(length ? s->InitText(text) : s->MakeEmpty())) {
        m_pools[kPageString].push_back(std::move(page));
        return nullptr;
    }
    CPageSlot& slot = m_table[static_cast<size_t>(number)];
    slot = std::move(page);
    return slot.get();
}

CPageHeap::CPageHeap() = default;

CPageHeap::~CPageHeap() = default;

bool IPageHeapHost::RunStructMethod(int32_t function, int32_t structPage) {
    usernotice::Error(kNoScriptHost);
    return false;
}

int32_t CPageHeap::GetCurrentLocalPage() { return m_host ? m_host->GetCurrentLocalPage() : -1; }

bool CPageHeap::RunStructMethod(int32_t function, int32_t structPage) {
    if (!m_host) {
        usernotice::Error(kNoScriptHost);
        return false;
    }
    return m_host->RunStructMethod(function, structPage);
}

const CCodeModel* CPageHeap::CodeModel() const { return m_codeModel ? m_codeModel : ::vormelvm::GetCodeModel(); }

// ---- numbers and references ----

int32_t CPageHeap::AllocPageNumberWalk() {
    while (m_freeNumbers.size) {
        const int32_t n = m_freeNumbers.buffer[--m_freeNumbers.size];
        if (n < 0 || static_cast<size_t>(n) >= m_table.size()) continue;
        if (!m_table[static_cast<size_t>(n)]) return n;
        usernotice::Error(kNullCheckError);
    }
    m_table.emplace_back();
    return static_cast<int32_t>(m_table.size() - 1);
}

bool CPageHeap::AddPageRef(int32_t number) {
    CPage* page = GetPage(number);
    if (!page || page->m_refCount == INT32_MAX) return false;
    ++page->m_refCount;
    return true;
}

bool CPageHeap::HoldForCall(int32_t number) {
    if (!AddPageRef(number)) return false;
    ++GetPage(number)->m_callHolds;
    return true;
}

bool CPageHeap::DropCallHold(int32_t number) {
    CPage* page = GetPage(number);
    if (!page || page->m_callHolds <= 0) return true;
    --page->m_callHolds;
    return ReleasePage(number);
}

bool CPageHeap::ReleasePage(int32_t number) {
    // A string never looked up has one reference and holds nothing: its number goes back as the
    // page's release would give it back. (Past the depth that queues releases, the page is made
    // and queued as any.)
    if (IsUnmadeString(number) && m_releaseDepth < kMaxReleaseDepth) {
        ++m_releaseDepth;
        m_table[static_cast<size_t>(number)].reset();
        m_freeNumbers.PushBack(number);
        if (m_releaseDepth == 1) FinishDeferredReleases();
        --m_releaseDepth;
        return true;
    }
    CPage* page = GetPage(number);
    if (!page) return false;
    if (page->m_refCount > 1) {
        --page->m_refCount;
        return true;
    }
    // A release of a page whose last reference is already being dropped: the caller released
    // more than it owned (only inconsistent counts, such as a forged image, get here).
    if (page->m_releasing) return false;
    page->m_releasing = true;
    // Clearing a page releases what it holds, which recurses. Chains deeper than any script
    // builds (a forged image can make one of any length) are finished by the outermost release
    // instead, so that the stack stays bounded.
    if (m_releaseDepth >= kMaxReleaseDepth) {
        m_deferredReleases.push_back(number);
        return true;
    }
    ++m_releaseDepth;
    FinishRelease(number);
    if (m_releaseDepth == 1) FinishDeferredReleases();
    --m_releaseDepth;
    return true;
}

void CPageHeap::FinishDeferredReleases() {
    while (!m_deferredReleases.empty()) {
        const int32_t next = m_deferredReleases.back();
        m_deferredReleases.pop_back();
        FinishRelease(next);
    }
}

void CPageHeap::FinishRelease(int32_t number) {
    m_table[static_cast<size_t>(number)]->Clear();  // may release further pages; its result does not stop the recycling
    std::unique_ptr<CPage> owned(m_table[static_cast<size_t>(number)].release());
    owned->ResetForReuse();
    const int32_t kind = owned->GetKind();
    m_pools[static_cast<size_t>(kind)].push_back(std::move(owned));
    m_freeNumbers.PushBack(number);
}

// ---- making pages ----

std::unique_ptr<CPage> CPageHeap::CreatePage(int32_t kind) {
    switch (kind) {
    case kPageGlobal: return std::make_unique<CGlobalPage>(*this);
    case kPageFunc: return std::make_unique<CFuncPage>(*this);
    case kPageString: return std::make_unique<CStringPage>();
    case kPageDelegate: return std::make_unique<CDelegatePage>(*this);
    case kPageArray: return std::make_unique<CArrayPage>(*this);
    case kPageStruct: return std::make_unique<CStructPage>(*this);
    default: return nullptr;
    }
}

uint64_t CPageHeap::PageObjectBytes(int32_t kind) {
    // The object and its allocation's own header.
    constexpr uint64_t kHeader = 16;
    switch (kind) {
    case kPageGlobal: return sizeof(CGlobalPage) + kHeader;
    case kPageFunc: return sizeof(CFuncPage) + kHeader;
    case kPageString: return sizeof(CStringPage) + kHeader;
    case kPageDelegate: return sizeof(CDelegatePage) + kHeader;
    case kPageArray: return sizeof(CArrayPage) + kHeader;
    case kPageStruct: return sizeof(CStructPage) + kHeader;
    default: return 0;
    }
}

std::unique_ptr<CPage> CPageHeap::TakePage(int32_t kind) {
    if (kind < 0 || kind >= kPageKindCount) return nullptr;
    auto& pool = m_pools[static_cast<size_t>(kind)];
    if (pool.empty()) return CreatePage(kind);
    std::unique_ptr<CPage> page = std::move(pool.back());
    pool.pop_back();
    return page;
}

void CPageHeap::PlacePage(int32_t number, std::unique_ptr<CPage> page) {
    page->AssignNumber(number);
    m_table[static_cast<size_t>(number)] = std::move(page);
}

int32_t CPageHeap::NewStringPage() { return NewStringPage(""); }

int32_t CPageHeap::NewStringPageOnLookup(const char* text) {
    const char* shown = text ? text : "";
    uint32_t length = 0;
    while (length <= kSlotTextBytes && shown[length]) ++length;
    if (length > kSlotTextBytes) return NewStringPage(text);
    const int32_t number = AllocPageNumber();
    m_table[static_cast<size_t>(number)] = CPageSlot(SlotText(shown, length));
    return number;
}

int32_t CPageHeap::NewStringPagesOnLookup(const char* text, int32_t* words, int32_t count) {
    const char* shown = text ? text : "";
    uint32_t length = 0;
    while (length <= kSlotTextBytes && shown[length]) ++length;
    if (length > kSlotTextBytes) {
        for (int32_t i = 0; i < count; ++i) {
            const int32_t number = NewStringPage(text);
            if (number < 0) return i;
            words[i] = number;
        }
        return count;
    }
    CPage* const slot = SlotText(shown, length);
    int32_t made = 0;
    // AllocPageNumber's walk, each number's slot filled before the next is taken (a number
    // listed twice is then found taken, as one by one).
    while (made < count && m_freeNumbers.size) {
        const int32_t n = m_freeNumbers.buffer[--m_freeNumbers.size];
        if (n < 0 || static_cast<size_t>(n) >= m_table.size()) continue;
        CPageSlot& free = m_table[static_cast<size_t>(n)];
        if (free) {
            usernotice::Error(kNullCheckError);
            continue;
        }
        free.reset(slot);
        words[made++] = n;
    }
    if (made == count) return count;
    ReserveNumbers(count - made);
    auto next = static_cast<int32_t>(m_table.size());
    for (; made < count; ++made) {
        m_table.emplace_back(slot);
        words[made] = next++;
    }
    return count;
}

void CPageHeap::ReserveNumbers(int64_t count) {
    if (count <= static_cast<int64_t>(m_freeNumbers.size)) return;
    const size_t needed = m_table.size() + static_cast<size_t>(count - m_freeNumbers.size);
    if (needed > m_table.capacity()) m_table.reserve(std::max(needed, m_table.capacity() * 2));
}

int32_t CPageHeap::NewStringPage(const char* text) {
    std::unique_ptr<CPage> page = TakePage(kPageString);
    if (!page) return -1;
    auto* s = static_cast<CStringPage*>(page.get());
    const bool ok = text && *text ? s->InitText(text) : s->MakeEmpty();
    if (!ok) {
        m_pools[kPageString].push_back(std::move(page));
        return -1;
    }
    const int32_t number = AllocPageNumber();
    PlacePage(number, std::move(page));
    return number;
}

int32_t CPageHeap::NewDelegatePage() {
    std::unique_ptr<CPage> page = TakePage(kPageDelegate);
    if (!page) return -1;
    const int32_t number = AllocPageNumber();
    PlacePage(number, std::move(page));
    return number;
}

int32_t CPageHeap::NewFuncPage(const SFunctionInfo* function) {
    if (!function) return -1;
    std::unique_ptr<CPage> page = TakePage(kPageFunc);
    if (!page) return -1;
    auto* f = static_cast<CFuncPage*>(page.get());
    f->SetFunction(function);
    if (!CVarListPage::InitVarList(function->variables, f->Data(), *this)) return -1;  // destroyed
    const int32_t number = AllocPageNumber();
    PlacePage(number, std::move(page));
    return number;
}

int32_t CPageHeap::NewGlobalPage() {
    std::unique_ptr<CPage> page = TakePage(kPageGlobal);
    if (!page) return -1;
    const CCodeModel* model = CodeModel();
    static_cast<CGlobalPage*>(page.get())->SetDeclarations(model ? &model->GetGlobals() : nullptr);
    const int32_t number = AllocPageNumber();
    PlacePage(number, std::move(page));
    m_globalPage = number;
    return number;
}

int32_t CPageHeap::NewArrayPage(const CObjType& elementType) {
    std::unique_ptr<CPage> page = TakePage(kPageArray);
    if (!page) return -1;
    static_cast<CArrayPage*>(page.get())->SetElementType(elementType);
    const int32_t number = AllocPageNumber();
    PlacePage(number, std::move(page));
    return number;
}

int32_t CPageHeap::NewStructPage(int32_t structNumber, bool runConstructor) {
    // A struct that holds itself by value, directly or through others, would nest without end.
    if (m_structNesting >= kMaxStructNesting) {
        usernotice::Error(kStructNestsTooDeep);
        return -1;
    }
    ++m_structNesting;
    const int32_t number = BuildStructPage(structNumber, runConstructor);
    --m_structNesting;
    return number;
}

int32_t CPageHeap::BuildStructPage(int32_t structNumber, bool runConstructor) {
    const CCodeModel* model = CodeModel();
    const SStructInfo* declaration = model ? model->GetStruct(structNumber) : nullptr;
    if (!declaration) return -1;
    const int32_t number = MakeStructPage(structNumber);
    if (number < 0) return -1;
    if (runConstructor && declaration->constructor != -1) {
        // The constructor's code creates the string, struct, delegate and array members.
        if (RunStructMethod(declaration->constructor, number)) return number;
        DiscardStructPage(number);
        return -1;
    }
    CStructPage* page = GetStructPage(number);
    const auto& members = declaration->members;
    for (size_t i = 0; i < members.size(); ++i) {
        const CObjType& type = members[i].type;
        const int64_t end = static_cast<int64_t>(i) + std::max(type.SlotCount(), 1);
        if (!page || end > page->GetWordCount() || !CVarListPage::InitSlot(page->GetWords() + i, type, *this, false)) {
            DiscardStructPage(number);
            return -1;
        }
    }
    return number;
}

int32_t CPageHeap::MakeStructPage(int32_t structNumber) {
    const CCodeModel* model = CodeModel();
    const SStructInfo* declaration = model ? model->GetStruct(structNumber) : nullptr;
    if (!declaration) return -1;
    std::unique_ptr<CPage> page = TakePage(kPageStruct);
    if (!page) return -1;
    auto* s = static_cast<CStructPage*>(page.get());
    s->SetDeclaration(declaration);
    // With the run-constructor flag cleared no page is made here, so a failure owns nothing.
    if (!CVarListPage::InitVarList(declaration->members, s->Data(), *this)) {
        s->ResetForReuse();
        m_pools[kPageStruct].push_back(std::move(page));
        return -1;
    }
    const int32_t number = AllocPageNumber();
    PlacePage(number, std::move(page));
    return number;
}

void CPageHeap::DiscardStructPage(int32_t number) {
    CStructPage* page = GetStructPage(number);
    if (!page) return;
    // A failed constructor that stored its page elsewhere left a struct that others hold: it
    // dies as any struct does, when they let go.
    if (page->GetRefCount() > 1) {
        ReleasePage(number);
        return;
    }
    // A struct whose construction failed was never constructed: its members and delegate links
    // go, but its destructor does not run on it.
    if (const SStructInfo* declaration = page->GetDeclaration())
        CVarListPage::ReleaseVarList(page->Data(), declaration->members, *this);
    page->ScrubDelegates();
    page->SetDeclaration(nullptr);
    ReleasePage(number);
}

int32_t CPageHeap::ClonePage(int32_t number) {
    CPage* page = GetPage(number);
    if (!page) return -1;
    switch (page->GetKind()) {
    case kPageString: {
        const char* text = static_cast<CStringPage*>(page)->GetText();
        return NewStringPage(text ? text : "");
    }
    case kPageDelegate: {
        const int32_t clone = NewDelegatePage();
        CDelegatePage* to = GetDelegatePage(clone);
        CDelegatePage* from = GetDelegatePage(number);
        if (!to || !from) return -1;
        to->Clear();
        if (!to->AppendAll(*from)) {
            ReleasePage(clone);
            return -1;
        }
        return clone;
    }
    case kPageArray: {
        CArrayPage* from = static_cast<CArrayPage*>(page);
        const int32_t clone = NewArrayPage(CObjType(from->GetElementType()));
        CArrayPage* to = GetArrayPage(clone);
        if (!to) return -1;
        if (from->IsAllocated() && !to->Assign(*from)) {
            ReleasePage(clone);  // a half-made copy would otherwise keep its pages
            return -1;
        }
        return clone;
    }
    case kPageStruct: {
        CStructPage* from = GetStructPage(number);
        const CCodeModel* model = CodeModel();
        const char* name = from->GetStructName();
        const int32_t structNumber = name && model ? model->FindStructNumber(name) : -1;
        const int32_t clone = NewStructPage(structNumber, false);
        CStructPage* to = GetStructPage(clone);
        if (!to) return -1;
        if (!to->Assign(from)) {
            ReleasePage(clone);
            return -1;
        }
        return clone;
    }
    default: return -1;  // global and local pages are not cloned
    }
}

// ---- what values cost ----

namespace {

// The smallest block the allocator hands out, its header included: a string's first block.
constexpr uint64_t kSmallestBlockBytes = 32;
// Allocator header of a block sized to its contents.
constexpr uint64_t kBlockHeaderBytes = 16;

uint64_t CappedSum(uint64_t a, uint64_t b) {
    return a >= CPageHeap::kMaxValueBytes || b >= CPageHeap::kMaxValueBytes - a ? CPageHeap::kMaxValueBytes : a + b;
}

// The type records a copy of the type holds (an array page keeps its element type).
uint64_t TypeRecordCount(const CObjType& type, int32_t depth) {
    uint64_t count = 1;
    if (depth >= kMaxTypeNesting) return count;
    for (const CObjType& sub : type.GetSubTypes()) count = CappedSum(count, TypeRecordCount(sub, depth + 1));
    return count;
}

}  // namespace

uint64_t CPageHeap::FreshValuePageBytes(const CObjType& type) const {
    std::vector<uint64_t> structs;
    return PageBytesAt(type, 0, structs);
}

uint64_t CPageHeap::PageBytesAt(const CObjType& type, int32_t depth, std::vector<uint64_t>& structs) const {
    switch (type.GetCode()) {
    case kTypeString: return PageObjectBytes(kPageString) + kSlotBytes + kSmallestBlockBytes;
    case kTypeDelegate: return PageObjectBytes(kPageDelegate) + kSlotBytes;
    case kTypeArray:
        return CappedSum(PageObjectBytes(kPageArray) + kSlotBytes,
                         TypeRecordCount(type.FirstSubType(), 0) * sizeof(CObjType));
    case kTypeStruct: break;
    default: return 0;  // plain words, references, optionals (no value until one is given)
    }
    // Every struct reached from here costs what it costs at its first visit: one reached past the
    // nesting bound makes the whole value impossible to build, so its saturated cost is right for
    // every other place too.
    if (depth >= kMaxStructNesting) return kMaxValueBytes;
    const CCodeModel* model = CodeModel();
    const SStructInfo* declaration = model ? model->GetStruct(type.GetNumber()) : nullptr;
    if (!declaration) return 0;  // cannot be made: the failure is the making's own
    const auto index = static_cast<size_t>(type.GetNumber());
    if (structs.size() <= index) structs.resize(model->GetStructs().size(), 0);
    if (structs[index]) return structs[index];
    // Marked while its members are added up, so that a struct that holds itself is not walked
    // again at every level.
    structs[index] = kMaxValueBytes;
    uint64_t bytes = PageObjectBytes(kPageStruct) + kSlotBytes + kBlockHeaderBytes;
    bytes = CappedSum(bytes, uint64_t{4} * declaration->members.size());
    for (const SVariableInfo& member : declaration->members)
        bytes = CappedSum(bytes, PageBytesAt(member.type, depth + 1, structs));
    structs[index] = bytes;
    return bytes;
}

// ---- finding pages ----

CPage* CPageHeap::GetPageOfKind(int32_t number, EPageKind kind) const {
    CPage* page = GetPage(number);
    return page && page->GetKind() == kind ? page : nullptr;
}

CGlobalPage* CPageHeap::GetGlobalPage(int32_t number) const {
    return static_cast<CGlobalPage*>(GetPageOfKind(number, kPageGlobal));
}

CFuncPage* CPageHeap::GetFuncPage(int32_t number) const {
    return static_cast<CFuncPage*>(GetPageOfKind(number, kPageFunc));
}

CStringPage* CPageHeap::GetStringPage(int32_t number) const {
    return static_cast<CStringPage*>(GetPageOfKind(number, kPageString));
}

CDelegatePage* CPageHeap::GetDelegatePage(int32_t number) const {
    return static_cast<CDelegatePage*>(GetPageOfKind(number, kPageDelegate));
}

CArrayPage* CPageHeap::GetArrayPage(int32_t number) const {
    return static_cast<CArrayPage*>(GetPageOfKind(number, kPageArray));
}

CStructPage* CPageHeap::GetStructPage(int32_t number) const {
    return static_cast<CStructPage*>(GetPageOfKind(number, kPageStruct));
}

CVarListPage* CPageHeap::GetVarListPage(int32_t number) const {
    CPage* page = GetPage(number);
    return page ? page->AsVarList() : nullptr;
}

bool CPageHeap::ReadPageWord(int32_t number, int32_t index, int32_t& out) const {
    CVarListPage* page = GetVarListPage(number);
    return page && page->GetWord(index, out);
}

bool CPageHeap::WritePageWord(int32_t number, int32_t index, int32_t value) {
    CVarListPage* page = GetVarListPage(number);
    return page && page->SetWord(index, value);
}

int32_t CPageHeap::GetPageVarCount(int32_t number) const {
    CPage* page = GetPage(number);
    if (!page) return -1;
    switch (page->GetKind()) {
    case kPageGlobal: {
        const auto* decls = static_cast<CGlobalPage*>(page)->GetDeclarations();
        return decls ? static_cast<int32_t>(decls->size()) : 0;
    }
    case kPageFunc: {
        const SFunctionInfo* f = static_cast<CFuncPage*>(page)->GetFunction();
        return f ? static_cast<int32_t>(f->variables.size()) : 0;
    }
    case kPageArray: return static_cast<CArrayPage*>(page)->ElementCount();
    case kPageStruct: {
        const SStructInfo* declaration = static_cast<CStructPage*>(page)->GetDeclaration();
        return declaration ? static_cast<int32_t>(declaration->members.size()) : 0;
    }
    default: return -1;
    }
}

int32_t CPageHeap::GetPageRefCount(int32_t number) const {
    CPage* page = GetPage(number);
    return page ? page->GetRefCount() : -1;
}

void CPageHeap::AddStructBackReference(int32_t structPage, int32_t delegatePage) {
    if (CStructPage* page = GetStructPage(structPage)) page->AddBackReference(delegatePage);
}

void CPageHeap::RemoveStructBackReference(int32_t structPage, int32_t delegatePage) {
    if (CStructPage* page = GetStructPage(structPage)) page->RemoveBackReference(delegatePage);
}

// ---- whole heap ----

int32_t CPageHeap::CountPages() const {
    int32_t n = 0;
    for (const auto& page : m_table)
        if (page) ++n;
    return n;
}

int64_t CPageHeap::TotalDataSize() const {
    int64_t total = 0;
    for (const auto& page : m_table)
        if (page) {
            char text[kSlotTextBytes + 1];
            total += IsSlotText(page.get()) ? SlotTextOf(page.get(), text) + 1 : page->GetDataSize();
        }
    return total;
}

void CPageHeap::RebuildFreeList() {
    m_freeNumbers.size = 0;
    for (size_t i = 0; i < m_table.size(); ++i)
        if (!m_table[i]) m_freeNumbers.PushBack(static_cast<int32_t>(i));
}

void CPageHeap::ClearAll() {
    m_table.clear();
    m_deferredReleases.clear();
    m_freeNumbers.size = 0;
    for (auto& pool : m_pools) pool.clear();
}

bool CPageHeap::SaveImage(CImageStream& writer) const {
    // What LoadImage will spend on this image, spent here against the same bound: an image it
    // would refuse is not written (false) rather than saved for ever unloadable.
    struct SAllowance {
        CImageStream& stream;
        ~SAllowance() { stream.SetAllowance(UINT64_MAX); }
    } allowance{writer};
    writer.SetAllowance(kMaxImageObjectBytes);
    if (!writer.Spend(m_table.size(), kSlotBytes)) return false;
    if (!writer.WriteInt32(m_globalPage) || !writer.WriteInt32(static_cast<int32_t>(m_table.size()))) return false;
    for (const auto& page : m_table) {
        if (!page) {
            if (!writer.WriteInt32(-1)) return false;
        } else if (IsSlotText(page.get())) {
            // The image of the page it stands for (CStringPage::Save): one reference, the text.
            char text[kSlotTextBytes + 1];
            const auto size = static_cast<int32_t>(SlotTextOf(page.get(), text) + 1);
            if (!writer.Spend(1, PageObjectBytes(kPageString)) || !writer.WriteInt32(kPageString) ||
                !writer.WriteInt32(1) || !writer.WriteInt32(size) || !writer.WriteBytes(text, size))
                return false;
        } else if (!writer.Spend(1, PageObjectBytes(page->GetKind())) || !page->Save(writer)) {
            return false;
        }
    }
    return true;
}

CPageHeap::SImageEstimate CPageHeap::EstimateImage() const {
    // Per slot what SaveImage writes at least: -1 for an empty one; the kind and the reference
    // count, then the data with its size word (a delegate's three words instead).
    SImageEstimate estimate;
    estimate.bytes = 8;
    estimate.objects = static_cast<uint64_t>(m_table.size()) * kSlotBytes;
    for (const auto& slot : m_table) {
        const CPage* page = slot.get();
        if (!page) {
            estimate.bytes += 4;
        } else if (IsSlotText(page)) {
            char text[kSlotTextBytes + 1];
            estimate.bytes += 12 + SlotTextOf(page, text) + 1;
            estimate.objects += PageObjectBytes(kPageString);
        } else {
            const EPageKind kind = page->GetKind();
            estimate.bytes += 8 + (kind == kPageDelegate ? 12 : 4 + uint64_t{page->m_data.size});
            estimate.objects += PageObjectBytes(kind);
        }
    }
    return estimate;
}

bool CPageHeap::LoadImage(CImageStream& reader) {
    m_imageRefusal.clear();
    int32_t global = -1;
    if (!reader.ReadInt32(global)) return false;
    m_globalPage = global;
    ClearAll();
    int32_t count = 0;
    if (!reader.ReadInt32(count)) return false;
    // Refused before anything is allocated: every slot takes at least its kind word.
    if (count < 0 || count > reader.GetRemaining() / 4) return false;
    // A page image of a dozen bytes makes a page object ten times that size: what the pages and
    // their type records take in memory is bounded apart from the bytes (SaveImage keeps to the
    // same bound).
    reader.SetAllowance(kMaxImageObjectBytes);
    if (!reader.Spend(static_cast<uint64_t>(count), kSlotBytes)) return false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t kind = 0;
        if (!reader.ReadInt32(kind)) return false;
        if (kind == -1) {
            m_table.emplace_back();
            m_freeNumbers.PushBack(i);
            continue;
        }
        if (kind < 0 || kind >= kPageKindCount) return false;
        if (!reader.Spend(1, PageObjectBytes(kind))) return false;
        std::unique_ptr<CPage> page = TakePage(kind);
        if (!page) return false;
        page->AssignNumber(i);
        if (!page->Load(reader)) return false;  // the page is destroyed, not pooled
        m_table.push_back(std::move(page));
    }
    if (CGlobalPage* page = GetGlobalPage(m_globalPage)) {
        const CCodeModel* model = CodeModel();
        page->SetDeclarations(model ? &model->GetGlobals() : nullptr);
        // Globals are read by their number: the words of another list of globals would be read as
        // the wrong globals, or past the page.
        const size_t declared = model ? model->GetGlobals().size() : 0;
        if (model && static_cast<size_t>(page->GetWordCount()) != declared) {
            m_imageRefusal = "the image holds " + std::to_string(page->GetWordCount()) + " globals, the script " +
                             std::to_string(declared);
            return false;
        }
    }
    // A global, member or element retyped by another build reads its word as a page it is not.
    if (const CCodeModel* model = CodeModel()) {
        m_imageRefusal = FindMistypedSlot(*this, *model);
        if (!m_imageRefusal.empty()) return false;
    }
    return true;
}

std::vector<int32_t> CPageHeap::GetFreeNumbers() const {
    return std::vector<int32_t>(m_freeNumbers.buffer, m_freeNumbers.buffer + m_freeNumbers.size);
}

int32_t CPageHeap::GetPoolSize(EPageKind kind) const {
    if (kind < 0 || kind >= kPageKindCount) return -1;
    return static_cast<int32_t>(m_pools[static_cast<size_t>(kind)].size());
}

}  // namespace vormelvm

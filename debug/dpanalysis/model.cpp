/*
 * Turns the machine's pages into what the debugger displays: the call stack, titles, slot names
 * and values, and reference checks. A page number leads to a kind and a block of memory; the kind
 * tells where slot types and names come from, and the type code tells how a slot's 4 bytes read as
 * text. CModel::Init has to store the views before the page lookups can find anything. Break
 * points are held twice, in the armed list and in the saved file, and the toggles change both. The
 * reference check walks from the machine's roots and compares its own counts with the machine's.
 */
#include "debug/dpanalysis/model.h"

#include <cstring>
#include <string_view>
#include <unordered_map>

#include "debug/dpanalysis/tokenresult.h"
#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/memory.h"
#include "foundation/shellapi/services.h"
#include "vm/api/objtype.h"

namespace dpanalysis {
namespace {

// A missing type becomes -1, which matches no case in the switches below, so callers need no null
// test of their own.
int32_t CodeOf(const IDebugFileObjType* type) { return type ? type->GetTypeCode() : -1; }
const IDebugFileObjType* Sub0(const IDebugFileObjType* type) { return type ? type->GetSubType(0) : nullptr; }
std::string OwnName(const IDebugFileObjType* type) {
    const char* name = type->GetTypeName();
    return name ? name : "";
}

bool IsModelLeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF); }

}  // namespace

void CCallStack::Update() {
    m_entries.clear();
    vormelvm::IVMDebugPage* pages = m_views.page;
    if (!pages) return;
    // The last stack entry is left out and the rest is listed backwards: with a depth of 4, n is 3
    // and the list shows entries 2, 1, 0.
    const int32_t n = pages->GetLocalStackDepth() - 1;
    if (n <= 0) return;
    m_entries.resize(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k) {
        SCallStackEntry& e = m_entries[static_cast<size_t>(k)];
        e.localPage = pages->GetLocalStackEntry(n - 1 - k);
        e.thisPage = pages->GetPageThis(e.localPage);
        const char* name =
            m_views.okbFile ? m_views.okbFile->GetFunctionName(pages->GetPageFunction(e.localPage)) : nullptr;
        // Without a name the entry stays in the list with its pages set and both names empty, so
        // the positions still match the stack.
        if (!name) continue;
        e.functionName = name;
        e.displayName = MakeDisplayFunctionName(e.functionName);
    }
}

// Rewrites '@' as a scope mark. "Foo@Bar" becomes "Foo::Bar"; with a digit, "Foo@0" becomes
// "Foo::Foo", "Foo@1" "Foo::~Foo" and "Foo@2" "Foo::!Foo".
std::string MakeDisplayFunctionName(const std::string& name) {
    std::string out;
    size_t segment = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<uint8_t>(name[i]);
        if (IsModelLeadByte(c)) {
            out.push_back(name[i]);
            // The second byte is copied unseen because in Shift-JIS it can have the value of '@'
            // and would otherwise be rewritten.
            if (i + 1 < name.size()) out.push_back(name[++i]);
        } else if (c == ':') {
            out.push_back(':');
            // The segment starts after the last colon, so "ns::Foo@0" repeats only the last part
            // and gives "ns::Foo::Foo".
            segment = i + 1;
        } else if (c == '@') {
            const char next = i + 1 < name.size() ? name[i + 1] : '\0';
            if (next == '0' || next == '1' || next == '2') {
                out += next == '0' ? "::" : next == '1' ? "::~" : "::!";
                out.append(name, segment, i - segment);
                // Whatever follows the digit is dropped.
                return out;
            }
            out += "::";
        } else {
            out.push_back(name[i]);
        }
    }
    return out;
}

// Tells whether a slot of this type holds a page number, so that the reference searches do not
// mistake a plain int 42 for page 42.
bool HoldsPageReference(const IDebugFileObjType* type) {
    switch (CodeOf(type)) {
    case 12:
    case 13:
    case 18:
    case 19:
    case 20:
    case 21:
    case 51:
    case 63:
    case 67:
    case 74:
    case 75:
    case 79:
    case 80:
    case 82:
    case 87:
    case 89:
    case 93: return true;
    // Code 86 wraps another type, so the type inside decides. FormatValue and CountSlots look
    // through it in the same way.
    case 86: return HoldsPageReference(Sub0(type));
    default: return false;
    }
}

int32_t GetTypeSlotCount(const IDebugFileObjType* type) {
    return CTokenResult::SType::FromObjType(type).GetSlotCount();
}

bool CModel::Init(const SVMInterfaces& views) {
    m_views = views;
    // The flag is cleared before the call stack receives the views, so both start from the same
    // state.
    m_views.stoppedByDebugger = false;
    m_callStack.SetViews(m_views);
    return views.debug && views.page && views.okbFile;
}

std::string CModel::GetTypeName(const IDebugFileObjType* type) {
    switch (CodeOf(type)) {
    case 0: return "void";
    case 10: return "int";
    case 11: return "float";
    case 12: return "string";
    case 13:
    case 100: return OwnName(type);
    case 18: return "ref int";
    case 19: return "ref float";
    case 20: return "ref string";
    case 21:
    case 89: return "ref " + OwnName(type);
    case 47: return "bool";
    case 51: return "ref bool";
    case 63: return "delegate";
    case 67: return "ref delegate";
    case 79: return "array<" + GetTypeName(Sub0(type)) + ">";
    case 80: return "ref array<" + GetTypeName(Sub0(type)) + ">";
    case 82: return GetTypeName(Sub0(type)) + "&";
    case 86: return GetTypeName(Sub0(type)) + "?";
    case 87: return "ref " + GetTypeName(Sub0(type)) + "?";
    case 92: return "enum";
    case 93: return "ref enum";
    default: return "???";
    }
}

IMemory* CModel::Memory(int32_t page) { return m_views.page ? m_views.page->GetPageMemory(page) : nullptr; }

int32_t CModel::GetPageKind(int32_t page) { return m_views.page ? m_views.page->GetPageKind(page) : -1; }

bool CModel::GetStringText(int32_t page, std::string& text) {
    IMemory* memory = Memory(page);
    if (!memory || !memory->GetData() || memory->GetSize() <= 0) return false;
    const auto* data = reinterpret_cast<const char*>(memory->GetData());
    // The length is bounded by the page's size, because the bytes need not contain a terminating
    // NUL. Text after the first NUL is left out.
    text.assign(data, strnlen(data, static_cast<size_t>(memory->GetSize())));
    return true;
}

std::string CModel::FormatValue(const IDebugFileObjType* type, int32_t value) {
    switch (CodeOf(type)) {
    case 10:
    case 92: return common::FormatString("%d", value);
    case 11: {
        float f;
        // The slot holds the float's bits, not a number to convert: 0x3FC00000 prints as
        // "1.50000".
        std::memcpy(&f, &value, 4);
        return common::FormatString("%.5f", static_cast<double>(f));
    }
    case 12: {
        std::string text;
        // The value is a page number here. The kind is checked first, so a number that leads to
        // another sort of page gives an empty text and not that page's bytes.
        if (GetPageKind(value) != kPageString || !GetStringText(value, text)) return "";
        return text;
    }
    case 47: return value != 0 ? "true" : "false";
    case 86: return FormatValue(Sub0(type), value);
    // Other types show their raw value padded to 7 places, so 42 gives "<     42>".
    default: return common::FormatString("<%7d>", value);
    }
}

std::string CModel::GetPageTitle(int32_t page) {
    vormelvm::IVMDebugPage* pages = m_views.page;
    // Without a page view GetPageKind answers -1. The cases that use pages rely on this matching
    // none of their kinds.
    switch (GetPageKind(page)) {
    case kPageGlobal: return common::Cp932("グローバルページ");
    case kPageFunction: {
        const char* name = m_views.okbFile ? m_views.okbFile->GetFunctionName(pages->GetPageFunction(page)) : nullptr;
        return name ? std::string(name) + "()" : common::Cp932("関数");
    }
    case kPageString: {
        std::string text;
        // The result is ignored on purpose: on failure the text stays empty and the title is a
        // pair of quotes.
        GetStringText(page, text);
        return "\"" + text + "\"";
    }
    case kPageArray: return "array<" + GetTypeName(pages->GetArrayElementType(page)) + ">";
    case kPageStruct: {
        const char* name = m_views.okbFile ? m_views.okbFile->GetStructName(pages->GetPageStruct(page)) : nullptr;
        return name ? std::string(name) : common::Cp932("構造体");
    }
    case kPageDelegate: return "delegate";
    case kPageNone: return "(empty)";
    default: return "???";
    }
}

int32_t CModel::GetSlotCount(int32_t page) {
    vormelvm::IVMDebugPage* pages = m_views.page;
    vormelvm::IVMDebugOkbFile* okb = m_views.okbFile;
    IMemory* memory = Memory(page);
    // Memory returns null when there is no page view, so this test also covers the uses of pages
    // below.
    if (!memory || !okb) return 0;
    int32_t n = 0;
    switch (GetPageKind(page)) {
    case kPageGlobal: n = okb->GetGlobalCount(); break;
    case kPageFunction: n = okb->GetFunctionVarCount(pages->GetPageFunction(page)); break;
    case kPageArray: n = memory->GetSize() / 4; break;
    case kPageStruct: n = okb->GetStructMemberCount(pages->GetPageStruct(page)); break;
    // A delegate page is counted in entries of three ints and not in slots: 36 bytes are 3
    // entries.
    case kPageDelegate: n = memory->GetSize() / 12; break;
    default: break;
    }
    return n > 0 ? n : 0;
}

const IDebugFileObjType* CModel::GetSlotType(int32_t page, int32_t slot) {
    vormelvm::IVMDebugPage* pages = m_views.page;
    vormelvm::IVMDebugOkbFile* okb = m_views.okbFile;
    if (!pages || !okb) return nullptr;
    switch (GetPageKind(page)) {
    case kPageGlobal: return okb->GetGlobalType(slot);
    case kPageFunction: return okb->GetFunctionVarType(pages->GetPageFunction(page), slot);
    // An array's slots share the element type, so the slot number plays no part here. The kinds
    // left to the default have no typed slots and give null.
    case kPageArray: return pages->GetArrayElementType(page);
    case kPageStruct: return okb->GetStructMemberType(pages->GetPageStruct(page), slot);
    default: return nullptr;
    }
}

std::string CModel::GetSlotName(int32_t page, int32_t slot) {
    vormelvm::IVMDebugPage* pages = m_views.page;
    vormelvm::IVMDebugOkbFile* okb = m_views.okbFile;
    if (!pages || !okb) return "";
    const char* name = nullptr;
    switch (GetPageKind(page)) {
    case kPageGlobal: name = okb->GetGlobalName(slot); break;
    case kPageFunction: name = okb->GetFunctionVarName(pages->GetPageFunction(page), slot); break;
    case kPageArray: return common::FormatString("[%d]", slot);
    case kPageStruct: name = okb->GetStructMemberName(pages->GetPageStruct(page), slot); break;
    default: break;
    }
    return name ? name : "";
}

int32_t CModel::GetSlotTypeCode(int32_t page, int32_t slot) { return CodeOf(GetSlotType(page, slot)); }

bool CModel::GetSlotValue(int32_t page, int32_t slot, int32_t& value) {
    IMemory* memory = Memory(page);
    // The limit counts whole slots: a block of 10 bytes has slots 0 and 1, and its last 2 bytes
    // cannot be reached. On failure value keeps what the caller put there.
    if (!memory || slot < 0 || slot >= memory->GetSize() / 4 || !memory->GetData()) return false;
    std::memcpy(&value, memory->GetData() + static_cast<size_t>(slot) * 4, 4);
    return true;
}

// Overwrites the 4 bytes as they are. The type is not consulted and no reference count is
// adjusted, so both are the caller's concern.
bool CModel::SetSlotValue(int32_t page, int32_t slot, int32_t value) {
    IMemory* memory = Memory(page);
    if (!memory || slot < 0 || slot >= memory->GetSize() / 4 || !memory->GetData()) return false;
    std::memcpy(memory->GetData() + static_cast<size_t>(slot) * 4, &value, 4);
    return true;
}

bool CModel::GetSlotValueText(int32_t page, int32_t slot, std::string& text) {
    int32_t value = 0;
    const IDebugFileObjType* type = GetSlotType(page, slot);
    if (!type || !GetSlotValue(page, slot, value)) return false;
    text = FormatValue(type, value);
    return true;
}

// The types refused here are shown in full by their value text or have no type at all; the others
// stand for something that can be opened further.
bool CModel::IsExpandable(int32_t page, int32_t slot) {
    switch (GetSlotTypeCode(page, slot)) {
    case -1:
    case 10:
    case 11:
    case 12:
    case 47:
    case 86:
    case 92: return false;
    default: return true;
    }
}

std::string CModel::GetPageStructName(int32_t page) {
    vormelvm::IVMDebugPage* pages = m_views.page;
    int32_t structNumber = -1;
    switch (GetPageKind(page)) {
    case kPageArray: structNumber = pages->GetArrayElementStruct(page); break;
    case kPageStruct: structNumber = pages->GetPageStruct(page); break;
    default: break;
    }
    const char* name = m_views.okbFile ? m_views.okbFile->GetStructName(structNumber) : nullptr;
    return name ? name : "struct";
}

bool CModel::GetDelegateEntryText(int32_t page, int32_t entry, std::string& text) {
    // The bound keeps entry * 3 + 2 within an int32_t: the largest entry let through is 715827881,
    // whose last slot is 2147483645.
    if (entry < 0 || entry > (INT32_MAX - 2) / 3) return false;
    int32_t object = 0, function = 0, held = 0;
    // Entry k occupies slots 3k to 3k + 2, so entry 2 reads slots 6, 7 and 8. All three must be
    // readable before the text is touched.
    if (!GetSlotValue(page, entry * 3, object) || !GetSlotValue(page, entry * 3 + 1, function) ||
        !GetSlotValue(page, entry * 3 + 2, held))
        return false;
    const char* name = m_views.okbFile ? m_views.okbFile->GetFunctionName(function) : nullptr;
    text = common::FormatString("%6d <%s> (%d)", object, name ? name : "???", held);
    return true;
}

int32_t CModel::GetTotalPageBytes() {
    if (!m_views.page) return 0;
    int64_t total = 0;
    const int32_t n = m_views.page->GetPageSlotCount();
    for (int32_t i = 0; i < n; ++i)
        if (IMemory* memory = Memory(i)) total += memory->GetSize();
    return static_cast<int32_t>(total);
}

std::string CModel::GetFileName(int32_t index) {
    // Negative numbers are stopped before the cast, which would turn -1 into 4294967295.
    const char* name = m_debugFile && index >= 0 ? m_debugFile->GetFileName(static_cast<uint32_t>(index)) : nullptr;
    return name ? name : "";
}

int32_t CModel::FindFile(const std::string& name) {
    if (!m_debugFile) return -1;
    const int32_t n = m_debugFile->GetFileCount();
    for (int32_t i = 0; i < n; ++i) {
        const char* own = m_debugFile->GetFileName(static_cast<uint32_t>(i));
        if (own && name == own) return i;
    }
    return -1;
}

void CModel::ReloadBreakPoints() {
    m_breakPointFile.Load();
    m_breakPoints.Clear();
    if (!m_debugFile) return;
    // The files by name (the first of a name, as FindFile answers) and one arming at the end:
    // a long breakpoint file costs no more than its length.
    std::unordered_map<std::string_view, int32_t> files;
    const int32_t n = m_debugFile->GetFileCount();
    for (int32_t i = 0; i < n; ++i) {
        // The keys only point at the debug file's own names, so those must stay in place until the
        // loop below is done.
        if (const char* own = m_debugFile->GetFileName(static_cast<uint32_t>(i))) files.try_emplace(own, i);
    }
    for (const CBreakPointFile::SPoint& p : m_breakPointFile.Points()) {
        const auto found = files.find(p.fileName);
        const int32_t index = found == files.end() ? -1 : found->second;
        int32_t offset = -1;
        // A saved point whose file or line the debug file does not know is left out of the armed
        // list. It is not removed from the saved file.
        if (index < 0 || !m_debugFile->GetLineCodeOffset(index, p.line, offset)) continue;
        m_breakPoints.Add(index, GetFileName(index), p.line, offset, p.enabled, p.condition, p.mode, false);
    }
    m_breakPoints.Rearm();
}

void CModel::ToggleBreakPoint(int32_t fileIndex, int32_t line) {
    const std::string name = GetFileName(fileIndex);
    // Remove doubles as the test for whether the line has a point. If it had one, the saved copy
    // goes too and the call ends; otherwise the rest adds one.
    if (m_breakPoints.Remove(fileIndex, line)) {
        m_breakPointFile.Remove(name, line);
        return;
    }
    int32_t offset = -1;
    // A line without a code offset cannot be stopped at, so neither the list nor the saved file
    // gets a point for it.
    if (!m_debugFile || !m_debugFile->GetLineCodeOffset(fileIndex, line, offset)) return;
    m_breakPoints.Add(fileIndex, name, line, offset, true, "", 0);
    m_breakPointFile.Add(name, line);
}

void CModel::ToggleBreakPointEnabled(int32_t fileIndex, int32_t line) {
    bool enabled = false;
    if (!m_breakPoints.ToggleEnabled(fileIndex, line, enabled)) return;
    m_breakPointFile.SetEnabled(GetFileName(fileIndex), line, enabled);
}

// Counting runs over a work list rather than by recursion: a long chain of structs must not
// exhaust the stack.
bool CModel::CountReference(std::vector<int32_t>& counts, int32_t page) {
    std::vector<int32_t> work{page};
    while (!work.empty()) {
        const int32_t p = work.back();
        work.pop_back();
        if (p < 0 || static_cast<size_t>(p) >= counts.size()) return false;
        // Every reference raises the count, but a page's contents are followed only on the first
        // visit. That ends cycles: a page that refers to itself goes from 1 to 2 and is not opened
        // again.
        if (++counts[static_cast<size_t>(p)] > 1) continue;
        bool ok = true;
        switch (GetPageKind(p)) {
        case kPageString: break;
        case kPageArray: ok = CountArray(work, p); break;
        case kPageDelegate: ok = CountDelegate(work, p); break;
        case kPageGlobal:
        case kPageFunction:
        case kPageStruct: ok = CountSlots(work, p); break;
        // A reference to a page of another kind, an empty one included, means the numbers cannot
        // be relied on, so the whole count is given up.
        default: return false;
        }
        if (!ok) return false;
    }
    return true;
}

bool CModel::CountArray(std::vector<int32_t>& work, int32_t page) {
    IMemory* memory = Memory(page);
    if (!memory || memory->GetSize() <= 0) return true;
    const IDebugFileObjType* element = m_views.page->GetArrayElementType(page);
    if (!memory->GetData() || !element) return false;
    if (!HoldsPageReference(element)) return true;
    const int32_t c = GetTypeSlotCount(element);
    if (c <= 0) return false;
    const int32_t n = memory->GetSize() / 4;
    // An element may take several slots, and its page number is read from the first. With 6 slots
    // and 2 per element, slots 0, 2 and 4 are read.
    for (int32_t i = 0; i < n; i += c) {
        int32_t value = 0;
        std::memcpy(&value, memory->GetData() + static_cast<size_t>(i) * 4, 4);
        work.push_back(value);
    }
    return true;
}

bool CModel::CountDelegate(std::vector<int32_t>& work, int32_t page) {
    IMemory* memory = Memory(page);
    if (!memory) return false;
    const int32_t entries = memory->GetSize() / 12;
    for (int32_t k = 0; k < entries; ++k) {
        int32_t held = -1;
        if (!GetSlotValue(page, k * 3 + 2, held)) return false;
        // Of an entry's three ints only the third is counted as a reference, and -1 there means it
        // holds none.
        if (held != -1) work.push_back(held);
    }
    return true;
}

bool CModel::CountSlots(std::vector<int32_t>& work, int32_t page) {
    const int32_t n = GetSlotCount(page);
    if (n < 1) return true;
    IMemory* memory = Memory(page);
    // The declared variables must fill the page exactly; with any other size the slot types would
    // be matched to the wrong bytes.
    if (!memory || memory->GetSize() != 4 * n) return false;
    for (int32_t i = 0; i < n; ++i) {
        const IDebugFileObjType* type = GetSlotType(page, i);
        int32_t value = 0;
        if (!GetSlotValue(page, i, value)) return false;
        int32_t code = CodeOf(type);
        if (code == 86) code = CodeOf(Sub0(type));
        switch (code) {
        case 0:
        case 10:
        case 11:
        case 47:
        case 92: break;
        case 12:
        case 13:
        case 18:
        case 19:
        case 20:
        case 21:
        case 51:
        case 63:
        case 67:
        case 79:
        case 80:
        case 82:
        case 87:
        case 89:
        case 93:
            if (value != -1) work.push_back(value);
            break;
        // An unknown type may or may not hold a page. Skipping it could report mismatches that do
        // not exist, so counting stops instead.
        default: return false;
        }
    }
    return true;
}

// False can mean a mismatch or a walk that could not finish; only in the first case has this call
// added entries. The list is not cleared here and the result looks at all of it, so it should be
// passed in empty.
bool CModel::CheckReferenceCounts(std::vector<SRefMismatch>& mismatches) {
    vormelvm::IVMDebugPage* pages = m_views.page;
    if (!pages || !m_views.okbFile) return false;
    const int32_t total = pages->GetPageSlotCount();
    std::vector<int32_t> counts(static_cast<size_t>(total > 0 ? total : 0), 0);
    // The roots are the global page and the entries of the two stacks. Each counts as one
    // reference of its own, in addition to those found in slots.
    if (!CountReference(counts, pages->GetGlobalPageNumber())) return false;
    const int32_t depth = pages->GetLocalStackDepth();
    for (int32_t i = 0; i < depth; ++i) {
        const int32_t p = pages->GetLocalStackEntry(i);
        if (p != -1 && !CountReference(counts, p)) return false;
    }
    const int32_t thisDepth = pages->GetThisStackDepth();
    for (int32_t i = 0; i < thisDepth; ++i) {
        const int32_t p = pages->GetThisStackEntry(i);
        if (p != -1 && !CountReference(counts, p)) return false;
    }
    for (int32_t c = 0; c < total; ++c) {
        if (GetPageKind(c) == kPageNone) continue;
        // Pages the walk did not reach have a count of 0. Two pages that hold only each other show
        // up this way, since the machine still counts 1 for each.
        if (pages->GetPageRefCount(c) != counts[static_cast<size_t>(c)])
            mismatches.push_back(SRefMismatch{c, counts[static_cast<size_t>(c)]});
    }
    return mismatches.empty();
}

bool CModel::FindReferrers(int32_t page, std::vector<SReferrer>& referrers) {
    vormelvm::IVMDebugPage* pages = m_views.page;
    if (!pages) return false;
    const int32_t total = pages->GetPageSlotCount();
    for (int32_t i = 0; i < total; ++i) {
        const int32_t kind = GetPageKind(i);
        if (kind != kPageGlobal && kind != kPageFunction && kind != kPageArray && kind != kPageStruct) continue;
        const int32_t n = GetSlotCount(i);
        for (int32_t j = 0; j < n; ++j) {
            // The type is tested before the value, so a number that happens to equal the page is
            // not listed as a referrer.
            if (!HoldsPageReference(GetSlotType(i, j))) continue;
            int32_t value = 0;
            if (!GetSlotValue(i, j, value)) return false;
            if (value == page) referrers.push_back(SReferrer{kind, i, j, GetPageTitle(i), GetSlotName(i, j)});
        }
    }
    const int32_t thisDepth = pages->GetThisStackDepth();
    for (int32_t i = 0; i < thisDepth; ++i)
        if (pages->GetThisStackEntry(i) == page)
            referrers.push_back(SReferrer{4, page, 0, GetPageStructName(page), ""});
    return true;
}

}  // namespace dpanalysis

/*
 * Saves the script globals of one object group to a save file and puts them back later, with an
 * optional text log stored behind them. The saver follows each global through the pages it holds
 * and flattens strings, structs and arrays into tables that refer to one another by index, which
 * WriteFile then lays out as one block of bytes. The loader reads these tables back within size
 * limits, makes a dry run over what it would restore, and then writes into the live pages, finding
 * globals and struct members by their saved names. Both sides fill the same kind of tables, so
 * ClearTables must run before each use, and the Check methods have to follow the same steps as the
 * Restore methods.
 */
#include "vm/resume/globalsave.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <unordered_map>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/trace.h"
#include "foundation/fileimage/fileimage.h"
#include "foundation/shellapi/usernotice.h"
#include "libraries/savedata/savedata.h"
#include "vm/api/objtype.h"
#include "vm/codemodel.h"
#include "vm/pages/arraypage.h"
#include "vm/pages/globalpage.h"
#include "vm/pages/pageheap.h"
#include "vm/pages/stringpage.h"
#include "vm/pages/structpage.h"
#include "vm/resume/savefilecontainer.h"
#include "vm/vm.h"

namespace vormelvm {

namespace {

// Header fields, as byte offsets into the header.
enum EHeaderField : int32_t {
    // These offsets count from the header, which begins after the key and its NUL, so the header's
    // position is added to each of them. With the key "abc" the header starts at byte 4 and the
    // version is found at byte 8.
    kFieldMagic = 0,
    kFieldVersion = 4,
    kFieldHeaderSize = 8,
    kFieldGlobalCount = 12,
    // Five pairs of 4-byte ints fill bytes 16 to 55: section s has its offset at 16 + 8 * s and
    // its count 4 bytes after that.
    kFieldSections = 16,  // A..E: offset, count
    kFieldLogOffset = 56,
    kFieldLogFlag = 60,
};
// A to E hold, in this order, the variable lists, the globals, the strings, the arrays and the
// single values. The struct types (F) follow them without a header field of their own.
constexpr int32_t kSectionCount = 5;

// ---- writing into one growing buffer

class CWriter {
public:
    // Writes the least significant byte first on any host, so 0x01020304 becomes 04 03 02 01. The
    // shifts work on the unsigned form, which keeps the bit pattern of negative values.
    void Int(int32_t v) {
        const uint32_t u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(u >> (8 * i)));
    }
    // The text up to any NUL, then one NUL.
    void Text(const std::string& text) {
        // CReader::Text stops at the first NUL, so bytes written behind an inner NUL would be
        // taken for the next field. Cutting here keeps writer and reader in step: "ab", NUL, "cd"
        // is stored as "ab" and one NUL.
        const size_t n = std::min(text.size(), std::strlen(text.c_str()));
        bytes.insert(bytes.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
        bytes.push_back(0);
    }
    // Overwrites bytes that already exist, so the caller must make sure that at + 4 is within the
    // buffer. It serves for header fields whose values are known only after the data behind them
    // has been laid out.
    void IntAt(size_t at, int32_t v) {
        const uint32_t u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(u >> (8 * i));
    }
    // Narrows the size to int32. WriteFile compares the final size with the int32 maximum, and
    // because the buffer only grows there, that one test also covers the offsets taken earlier.
    int32_t Position() const { return static_cast<int32_t>(bytes.size()); }

    std::vector<uint8_t> bytes;
};

// ---- bounded reading

class CReader {
public:
    // Keeps a reference, not a copy: the data must outlive the reader and must not be resized
    // while it is read.
    explicit CReader(const std::vector<uint8_t>& data) : m_data(data) {}

    bool Int(int32_t& out) {
        if (Remaining() < 4) return false;
        const uint8_t* p = m_data.data() + m_pos;
        out = static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
        m_pos += 4;
        return true;
    }
    bool Text(std::string& out) {
        if (Remaining() < 1) return false;
        const uint8_t* p = m_data.data() + m_pos;
        // The search is limited to the bytes left, so a text without its closing NUL is refused
        // instead of being read past the end. The position then moves behind the NUL, so an empty
        // text uses up one byte.
        const void* nul = std::memchr(p, 0, Remaining());
        if (!nul) return false;
        const size_t n = static_cast<size_t>(static_cast<const uint8_t*>(nul) - p);
        out.assign(reinterpret_cast<const char*>(p), n);
        m_pos += n + 1;
        return true;
    }
    // A count of entries that each take at least `minimumBytes`: refused when the data cannot
    // hold that many.
    bool Count(int32_t& out, size_t minimumBytes) {
        // Dividing the bytes left, instead of multiplying the count, cannot overflow. With 12
        // bytes left behind the count and a minimum of 4, a count of 3 passes and 4 is refused.
        // minimumBytes must not be 0.
        return Int(out) && out >= 0 && static_cast<size_t>(out) <= Remaining() / minimumBytes;
    }
    size_t Remaining() const { return m_pos < m_data.size() ? m_data.size() - m_pos : 0; }
    size_t Position() const { return m_pos; }
    // Moves there when the position lies inside the data; otherwise stays.
    void MoveInside(int32_t position) {
        // An offset that is not taken leaves the reader at the end of the section before.
        // WriteFile puts the sections back to back, so that is also where the next one begins in a
        // file it wrote.
        if (position >= 0 && static_cast<size_t>(position) < m_data.size()) m_pos = static_cast<size_t>(position);
    }
    bool Seek(size_t position) {
        // The end of the data itself is a valid target here, unlike in MoveInside; nothing remains
        // there, so the next read fails.
        if (position > m_data.size()) return false;
        m_pos = position;
        return true;
    }

private:
    const std::vector<uint8_t>& m_data;
    size_t m_pos = 0;
};

// Tests no bounds: the caller must have made sure that four bytes exist at this place. OpenForLog
// and ReadFile do so by comparing the data left after the key with the header size.
int32_t ReadIntAt(const std::vector<uint8_t>& data, size_t at) {
    return static_cast<int32_t>(uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
                                uint32_t(data[at + 3]) << 24);
}

// For these codes the slot's word is the value itself, so it travels through the file unchanged
// and no page is visited.
bool IsPlain(int32_t code) { return code == kTypeInt || code == kTypeFloat || code == kTypeBool || code == kTypeEnum; }

// Codes whose value is not saved: 0 and delegates as 0, references as -1.
bool IsUnsavedZero(int32_t code) { return code == kTypeVoid || code == kTypeDelegate; }
bool IsUnsavedReference(int32_t code) {
    switch (code) {
    case kTypeRefInt:
    case kTypeRefFloat:
    case kTypeRefString:
    case kTypeRefStruct:
    case kTypeRefBool:
    case kTypeRefDelegate:
    case kTypeRefArray:
    case kTypeRef:
    case kTypeRefOptional:
    case kTypeStructSlotRef:
    case kTypeRefEnum: return true;
    default: return false;
    }
}

// The value type of an optional: its sub-types followed down to the first one that is no optional.
const CObjType& OptionalValueType(const CObjType& type) {
    const CObjType* t = &type;
    while (t->GetCode() == kTypeOptional && t->HasFirstSubType()) t = &t->FirstSubType();
    return *t;
}

// Converts the UTF-8 literal once where the message is shown.
void ShowError(const char* utf8Format, const std::string& name) {
    usernotice::Error(common::FormatString(common::Cp932(utf8Format), name));
}

constexpr const char kKeyDiffers[] = "セーブファイル【 %s 】の読み込みに失敗しました\nキーが違います";
constexpr const char kFileUnreadable[] =
    "セーブファイル【 %s 】の読み込みに失敗しました\nファイルが存在しないか解析に失敗しました";

// The key at the start of the unpacked data and the header after it. False silently for a
// missing or malformed field; the key message for another key.
bool ReadKeyAndHeader(const std::vector<uint8_t>& data, const std::string& key, const std::string& fileName,
                      size_t& headerStart) {
    CReader reader(data);
    std::string stored;
    if (!reader.Text(stored)) return false;
    if (stored != key) {
        ShowError(kKeyDiffers, fileName);
        return false;
    }
    headerStart = reader.Position();
    return true;
}

// The file read for its log: loaded, key checked, header present with the magic. Its version
// is handed back for the caller's own rule.
bool OpenForLog(CSaveFileContainer& container, const std::string& key, const std::string& fileName,
                std::vector<uint8_t>& data, size_t& header, int32_t& version) {
    if (!container.Load(fileName, data)) {
        ShowError(kFileUnreadable, fileName);
        return false;
    }
    if (data.empty() || !ReadKeyAndHeader(data, key, fileName, header)) return false;
    // The reader cannot pass the end of the data, so header is at most data.size() and the
    // subtraction does not wrap. This test has to stand before the ReadIntAt calls below.
    if (data.size() - header < static_cast<size_t>(CGlobalSaveTables::kHeaderSize)) return false;
    if (ReadIntAt(data, header + kFieldMagic) != CGlobalSaveTables::kMagic) return false;
    version = ReadIntAt(data, header + kFieldVersion);
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Shared

const std::string& CGlobalSaveTables::GlobalSaveName(const SVariableInfo& global) { return global.secondName; }

// Globals have no such fallback to the plain name: GlobalSaveName hands back an empty second name
// as it is, and a global with an empty one is neither saved nor restored.
const std::string& CGlobalSaveTables::MemberSaveName(const SVariableInfo& member) {
    return member.secondName.empty() ? member.name : member.secondName;
}

// An optional is recorded under its base code. This lets Matches accept a value saved from a plain
// variable when the script has since declared that variable optional.
int32_t CGlobalSaveTables::SavedCode(const CObjType& type) {
    return type.GetCode() == kTypeOptional ? type.BaseCode() : type.GetCode();
}

// The loader's member indexes and the saver's list of used structs do not belong to the tables;
// their users clear them separately.
void CGlobalSaveTables::ClearTables() {
    m_lists.clear();
    m_globals.clear();
    m_strings.clear();
    m_arrays.clear();
    m_values.clear();
    m_structTypes.clear();
}

// ---------------------------------------------------------------------------------------------
// Saving

bool CGlobalSaver::Encode(int32_t word, const CObjType& type, int32_t& encoded, int32_t depth) {
    // Turns one slot word into the word stored for it: a plain value as it is, a string, struct or
    // array as an index into its table. The page is walked at once, so one word can add many
    // entries. False makes the whole save fail.
    const int32_t code = type.GetCode();
    if (IsPlain(code)) {
        encoded = word;
        return true;
    }
    if (IsUnsavedZero(code)) {
        encoded = 0;
        return true;
    }
    if (IsUnsavedReference(code)) {
        encoded = -1;
        return true;
    }
    // The state word is not seen here, so callers must have found the optional to hold a value
    // before they pass its value word.
    if (code == kTypeOptional) return Encode(word, OptionalValueType(type), encoded, depth);
    // A negative word is a slot without a page. It is tested before the nesting limit, so an empty
    // slot at the deepest level does not make the save fail.
    if ((code == kTypeString || code == kTypeStruct || code == kTypeArray) && word < 0) {
        encoded = -1;
        return true;
    }
    // The limit also ends the walk when a struct is reached again through one of its own members:
    // each round goes one level deeper until the save is refused.
    if (depth >= kMaxNesting) return false;
    switch (code) {
    case kTypeString: {
        CStringPage* page = m_heap->GetStringPage(word);
        if (!page || page->Data().size == 0) return false;
        const char* text = page->GetText();
        // An empty text gets a marker and no table entry, so the loader has to compare with the
        // marker before it uses the number as an index.
        if (!text || !*text) {
            encoded = kEmptyString;
            return true;
        }
        // Each occurrence gets its own entry, even when the same text is already in the table; the
        // index is the table's size before the entry is added.
        encoded = static_cast<int32_t>(m_strings.size());
        m_strings.emplace_back(text);
        return true;
    }
    case kTypeStruct: return EncodeStruct(word, encoded, depth + 1);
    case kTypeArray: return EncodeArray(word, encoded, depth + 1);
    default: return false;
    }
}

bool CGlobalSaver::EncodeStruct(int32_t number, int32_t& encoded, int32_t depth) {
    CStructPage* page = m_heap->GetStructPage(number);
    const SStructInfo* declaration = page ? page->GetDeclaration() : nullptr;
    if (!declaration) return false;
    const int32_t structNumber = page->GetStructNumber();
    if (structNumber < 0) return false;
    // Members and page words run in parallel: the word of member i is page word i. The state word
    // of an optional therefore has a member of its own, the filler, in this list.
    const auto& members = declaration->members;
    const int32_t words = page->GetWordCount();
    // The entry is reserved first, so nested structs follow their parent in A.
    const size_t entry = m_lists.size();
    // The recursion below adds entries to m_lists and may move the existing ones, so this entry is
    // reached by its index and no reference to it is held across Encode.
    m_lists.emplace_back();
    m_usedStructs.push_back(structNumber);
    std::vector<int32_t> values;
    values.reserve(members.size());
    // An optional member's state word (its filler slot) carries the state instead of 0, so that a
    // member that held no value is restored as empty.
    std::unordered_map<size_t, int32_t> states;
    for (size_t i = 0; i < members.size(); ++i) {
        if (i >= static_cast<size_t>(words)) return false;
        int32_t word = 0;
        if (!page->GetWord(static_cast<int32_t>(i), word)) return false;
        const CObjType& type = members[i].type;
        int32_t value = 0;
        if (type.GetCode() == kTypeOptional) {
            const int32_t slots = type.SlotCount();
            int32_t state = 0;
            if (slots < 1 || !page->GetWord(static_cast<int32_t>(i) + slots - 1, state)) return false;
            // A two-slot optional at member 3 has its state in word 4. The state is kept under 4
            // here, and when the loop comes to member 4, whose type is void, it stores that state
            // as the member's value.
            states[i + static_cast<size_t>(slots) - 1] = state;
            if (state != 0)
                value = -1;
            else if (!Encode(word, type, value, depth))
                return false;
        } else if (type.GetCode() == kTypeVoid && states.count(i)) {
            value = states[i];
        } else if (!Encode(word, type, value, depth)) {
            return false;
        }
        // The index is taken after Encode, because a nested struct appends the values of its own
        // members first. Starting from an empty table, a parent with an int and a struct of two
        // ints puts its int at 0, the nested ints at 1 and 2 and its struct word at 3, so the
        // parent's list is 0, 3.
        values.push_back(static_cast<int32_t>(m_values.size()));
        m_values.push_back(value);
    }
    m_lists[entry].structType = structNumber;  // replaced by the table index once F is built
    m_lists[entry].values = std::move(values);
    encoded = static_cast<int32_t>(entry);
    return true;
}

bool CGlobalSaver::EncodeBlock(CArrayPage& array, SBlock& block, int32_t depth) {
    // Flattens one innermost array into count * slots words, so 3 elements of 2 slots give 6. An
    // array without elements gives an empty block, which is still recorded so that the number of
    // blocks stays equal to the number of innermost arrays.
    const CObjType& elementType = array.GetElementType();
    const int32_t code = elementType.GetCode();
    const int32_t count = array.ElementCount();
    const int32_t slots = array.GetSlotsPerElement();
    const int32_t* words = array.GetWords();
    const int32_t total = count > 0 ? count * slots : 0;
    block.type = SavedCode(elementType);
    block.words.assign(static_cast<size_t>(total), 0);
    if (total && !words) return false;
    if (IsPlain(code)) {
        std::copy_n(words, total, block.words.begin());
        return true;
    }
    for (int32_t e = 0; e < count; ++e) {
        const int32_t* element = words + static_cast<ptrdiff_t>(e) * slots;
        int32_t* out = block.words.data() + static_cast<ptrdiff_t>(e) * slots;
        if (code == kTypeOptional) {
            // Value words by the base code while the element holds a value; the state word as
            // it is, so an empty element stays empty.
            const int32_t state = element[slots - 1];
            // In an array of optional ints with two slots, an element holding 7 is stored as 7, 0
            // and an empty element with state 1 as -1, 1.
            for (int32_t s = 0; s < slots - 1; ++s) {
                if (state != 0)
                    out[s] = -1;
                else if (!Encode(element[s], elementType, out[s], depth))
                    return false;
            }
            out[slots - 1] = state;
            continue;
        }
        for (int32_t s = 0; s < slots; ++s)
            if (!Encode(element[s], elementType, out[s], depth)) return false;
    }
    return true;
}

bool CGlobalSaver::EncodeArrayLevel(CArrayPage& array, int32_t level, SArrayRecord& record, std::vector<bool>& seen,
                                    int32_t depth) {
    if (depth >= kMaxNesting) return false;
    // Levels are counted from the inside: level 0 holds the values, and the highest level is the
    // array the variable refers to. The walk goes depth first, so blocks are added in element
    // order, the order in which FillArray takes them out again.
    const int32_t count = array.ElementCount();
    if (level == 0) {
        // With several innermost arrays this keeps the length of the one visited last. The loader
        // takes each innermost length from its block and does not use this size.
        record.levelSizes[0] = count;
        record.blocks.emplace_back();
        return EncodeBlock(array, record.blocks.back(), depth);
    }
    // Only the innermost arrays may differ in length: one size per outer level is all the
    // layout has, and a ragged outer level would come back misshapen.
    const size_t slot = static_cast<size_t>(level);
    // Two level 1 arrays with 2 and 3 elements are refused here. The separate `seen` flag is
    // needed because the sizes start at 0, which is also a valid count.
    if (seen[slot] && record.levelSizes[slot] != count) return false;
    seen[slot] = true;
    record.levelSizes[slot] = count;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t* element = array.ElementWords(i);
        // An outer element without an array page makes the save fail, since the record has no way
        // to mark a missing inner array.
        CArrayPage* child = element ? m_heap->GetArrayPage(element[0]) : nullptr;
        if (!child) return false;
        if (!EncodeArrayLevel(*child, level - 1, record, seen, depth + 1)) return false;
    }
    return true;
}

bool CGlobalSaver::EncodeArray(int32_t number, int32_t& encoded, int32_t depth) {
    CArrayPage* array = m_heap->GetArrayPage(number);
    if (!array) return false;
    const CObjType& elementType = array->GetElementType();
    const int32_t nested = elementType.ArrayDepth() + 1;  // array levels inside the element type
    // One level for the array itself plus the levels of its element type; when `nested` is 0 or
    // less the elements are not arrays and one level remains.
    const int32_t levels = 1 + (nested > 0 ? nested : 0);
    if (levels > kMaxNesting) return false;
    SArrayRecord record;
    // Levels below an empty outer array are not reached by the walk. They keep this 0 in the file
    // and have no blocks.
    record.levelSizes.assign(static_cast<size_t>(levels), 0);
    std::vector<bool> seen(static_cast<size_t>(levels), false);
    if (!EncodeArrayLevel(*array, levels - 1, record, seen, depth)) return false;
    // The index is taken after the walk because elements such as structs may hold arrays, whose
    // records enter m_arrays first. The local record also keeps this one out of the table while
    // the table grows.
    encoded = static_cast<int32_t>(m_arrays.size());
    m_arrays.push_back(std::move(record));
    return true;
}

bool CGlobalSaver::WriteFile(const std::string& group, const std::string& key, int32_t globalCount,
                             std::vector<uint8_t>& out) {
    // The header is reserved as zeros and patched at the end, because the section offsets are
    // known only once the sections are written.
    CWriter w;
    w.Text(key);
    const size_t header = w.bytes.size();
    w.bytes.resize(header + kHeaderSize, 0);
    w.Text(group);
    int32_t sections[kSectionCount][2] = {};
    // Offsets count from the start of the whole buffer, key included, and not from the header.
    sections[0][0] = w.Position();
    sections[0][1] = static_cast<int32_t>(m_lists.size());
    for (const SVarList& list : m_lists) {
        w.Int(list.structType);
        w.Int(static_cast<int32_t>(list.values.size()));
        for (int32_t v : list.values) w.Int(v);
    }
    sections[1][0] = w.Position();
    sections[1][1] = static_cast<int32_t>(m_globals.size());
    for (const SGlobalRecord& g : m_globals) {
        w.Int(g.type);
        w.Int(g.value);
        w.Text(g.name);
    }
    sections[2][0] = w.Position();
    sections[2][1] = static_cast<int32_t>(m_strings.size());
    for (const std::string& s : m_strings) w.Text(s);
    sections[3][0] = w.Position();
    sections[3][1] = static_cast<int32_t>(m_arrays.size());
    for (const SArrayRecord& a : m_arrays) {
        w.Int(static_cast<int32_t>(a.levelSizes.size()));
        for (int32_t s : a.levelSizes) w.Int(s);
        w.Int(static_cast<int32_t>(a.blocks.size()));
        for (const SBlock& b : a.blocks) {
            w.Int(static_cast<int32_t>(b.words.size()));
            w.Int(b.type);
            for (int32_t word : b.words) w.Int(word);
        }
    }
    sections[4][0] = w.Position();
    sections[4][1] = static_cast<int32_t>(m_values.size());
    for (int32_t v : m_values) w.Int(v);
    // The loader finds the struct types only by reading on from the last section that has entries,
    // so they must stay directly behind the sections.
    w.Int(static_cast<int32_t>(m_structTypes.size()));
    for (const SStructType& t : m_structTypes) {
        w.Text(t.name);
        w.Int(static_cast<int32_t>(t.members.size()));
        for (const auto& [code, name] : t.members) {
            w.Int(code);
            w.Text(name);
        }
    }
    if (w.bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;
    w.IntAt(header + kFieldMagic, kMagic);
    w.IntAt(header + kFieldVersion, kVersion);
    w.IntAt(header + kFieldHeaderSize, kHeaderSize);
    w.IntAt(header + kFieldGlobalCount, globalCount);
    for (int32_t s = 0; s < kSectionCount; ++s) {
        w.IntAt(header + kFieldSections + static_cast<size_t>(s) * 8, sections[s][0]);
        w.IntAt(header + kFieldSections + static_cast<size_t>(s) * 8 + 4, sections[s][1]);
    }
    // Marks the end of the saved tables, where WriteLog cuts the data to put a log. The flag 0
    // tells ReadLog that there is none yet.
    w.IntAt(header + kFieldLogOffset, w.Position());
    w.IntAt(header + kFieldLogFlag, 0);
    out = std::move(w.bytes);
    return true;
}

bool CGlobalSaver::SaveToBytes(const std::string& group, const std::string& key, int32_t& count,
                               const CCodeModel& model, CPageHeap& heap, std::vector<uint8_t>& bytes) {
    // Works in three steps: encode the group's globals, replace struct numbers by indexes into the
    // type table, and lay out the bytes. On failure count stays 0 and `bytes` keeps its content,
    // since WriteFile hands the buffer over as its last act.
    count = 0;
    ClearTables();
    m_usedStructs.clear();
    m_heap = &heap;
    CGlobalPage* page = heap.GetGlobalPage(heap.GetGlobalPageNumber());
    if (!page) {
        m_refusal = "there is no global page";
        return false;
    }
    const int32_t groupNumber = model.FindObjectGroup(group);
    const auto& globals = model.GetGlobals();
    // Each declared global has the record at its own index, and one more is added behind them.
    // Records of globals that are not saved keep their defaults; list 0 tells which indexes hold a
    // saved value.
    m_globals.assign(globals.size() + 1, SGlobalRecord());
    m_lists.emplace_back();  // entry 0: the saved globals
    int32_t saved = 0;
    for (size_t i = 0; i < globals.size(); ++i) {
        const SVariableInfo& global = globals[i];
        // The test for -1 matters when the group lookup itself gives -1: without it the globals
        // that carry no group would count as members of the requested one.
        if (global.group == -1 || global.group != groupNumber || GlobalSaveName(global).empty()) continue;
        const int32_t index = static_cast<int32_t>(i);
        SGlobalRecord record;
        record.name = GlobalSaveName(global);
        const auto encode = [&] {
            int32_t word = 0;
            if (!page->GetWord(index, word)) return false;
            if (global.type.GetCode() != kTypeOptional) {
                record.type = global.type.GetCode();
                return Encode(word, global.type, record.value, 0);
            }
            const int32_t slots = global.type.SlotCount();
            int32_t state = 0;
            if (slots < 1 || !page->GetWord(index + slots - 1, state)) return false;
            if (state != 0) {
                // An empty optional: its own code and its state word.
                record.type = kTypeOptional;
                // Together with the optional's own code, RestoreSlot reads the value word as the
                // state, so an empty global optional needs no second word in the file.
                record.value = state;
                return true;
            }
            record.type = SavedCode(global.type);
            return Encode(word, global.type, record.value, 0);
        };
        if (!encode()) {
            m_refusal = "global " + global.name + " (" + global.type.TypeName() +
                        ") cannot be saved: a page it holds is missing or of another kind, or it nests too deep";
            return false;
        }
        m_globals[i] = std::move(record);
        m_lists[0].values.push_back(index);
        ++saved;
    }
    // The struct types used, once each, by struct number; A's entries then name them by index.
    std::vector<int32_t> used(m_usedStructs);
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    for (int32_t number : used) {
        const SStructInfo* info = model.GetStruct(number);
        if (!info) return false;
        SStructType type;
        type.name = info->name;
        for (const SVariableInfo& member : info->members)
            type.members.emplace_back(SavedCode(member.type), MemberSaveName(member));
        m_structTypes.push_back(std::move(type));
    }
    for (size_t e = 1; e < m_lists.size(); ++e) {
        // Struct numbers 9, 4, 9 were reduced to 4, 9, and the type table has the same order, so a
        // list for struct 9 gets index 1. The search finds an exact match because EncodeStruct
        // notes a number for each list it adds. Entry 0 is left out, as it lists globals and has
        // no struct type.
        const auto it = std::lower_bound(used.begin(), used.end(), m_lists[e].structType);
        m_lists[e].structType = static_cast<int32_t>(it - used.begin());
    }
    if (!WriteFile(group, key, static_cast<int32_t>(globals.size()), bytes)) return false;
    ClearTables();
    count = saved;
    return true;
}

bool CGlobalSaver::Save(const std::string& group, const std::string& key, const std::string& fileName, int32_t& count,
                        const CCodeModel& model, CPageHeap& heap) {
    std::vector<uint8_t> bytes;
    int32_t saved = 0;
    // Stays 0 until the file has been written, so a failure after the encoding does not report
    // globals as saved.
    count = 0;
    // The file keeps what it held: the author learns why from the trace, the player in short.
    const auto refuse = [&fileName](const std::string& why, const char* reasonUtf8) {
        common::TraceOutputLine("script-global save " + fileName + " not saved: " + why);
        usernotice::Error(savedata::WriteFailedText(fileName) + "\n" + common::Cp932(reasonUtf8));
        return false;
    };
    // Removes the reason left by an earlier call. SaveToBytes can also fail without giving one,
    // and the general text below is used then.
    m_refusal.clear();
    if (!SaveToBytes(group, key, saved, model, heap, bytes))
        return refuse(m_refusal.empty() ? std::string("its globals cannot be written") : m_refusal,
                      "保存できない値があります");
    if (bytes.size() > CSaveFileContainer::kMaxUnpackedBytes)
        return refuse(std::to_string(bytes.size()) + " bytes are more than the " +
                          std::to_string(CSaveFileContainer::kMaxUnpackedBytes) + " a save file may hold",
                      "セーブデータが大きすぎます");
    if (!m_container.Save(fileName, bytes.data(), static_cast<uint32_t>(bytes.size())))
        return refuse("the file could not be written", "ファイルを書き込めません");
    count = saved;
    return true;
}

bool CGlobalSaver::WriteLog(const std::string& key, const std::string& fileName, const std::string& text) {
    if (text.empty()) {
        ShowError("セーブファイル【 %s 】に書き込むログか空です", fileName);
        return false;
    }
    std::vector<uint8_t> data;
    size_t header = 0;
    int32_t version = 0;
    if (!OpenForLog(m_container, key, fileName, data, header, version)) return false;
    if (version <= kOldVersion) {
        usernotice::Error(common::FormatString(
            common::Cp932("このセーブデータのバージョン【 %d 】はログ書き込み未対応です"), version));
        return false;
    }
    const int32_t logOffset = ReadIntAt(data, header + kFieldLogOffset);
    // The log goes after the sections: inside the data, and not over the header.
    if (logOffset < static_cast<int32_t>(header) + kHeaderSize || static_cast<size_t>(logOffset) > data.size())
        return false;
    // Offset, length field and text together must stay within the int32 range. With the log at
    // 1000 the longest text is 2147483647 - 1000 - 4 = 2147482643 bytes.
    if (text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()) - static_cast<size_t>(logOffset) - 4)
        return false;
    std::vector<uint8_t> copy;
    try {
        // Only the bytes before the log offset are kept, so a log already in the file is replaced:
        // after two calls the file holds the second text alone.
        copy.assign(data.begin(), data.begin() + logOffset);
        copy.resize(static_cast<size_t>(logOffset) + 4 + text.size());
    } catch (const std::bad_alloc&) {
        ShowError("セーブファイル【 %s 】のコピーに失敗しました", fileName);
        return false;
    }
    CWriter w;
    w.bytes = std::move(copy);
    w.IntAt(header + kFieldLogFlag, 1);
    // The log is stored with its length and without a closing NUL, unlike the other texts in the
    // file, so it may contain NUL bytes.
    w.IntAt(static_cast<size_t>(logOffset), static_cast<int32_t>(text.size()));
    std::memcpy(w.bytes.data() + logOffset + 4, text.data(), text.size());
    if (!m_container.Save(fileName, w.bytes.data(), static_cast<uint32_t>(w.bytes.size()))) {
        ShowError("セーブファイル【 %s 】の上書きに失敗しました", fileName);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Loading

bool CGlobalLoader::ReadFile(const std::vector<uint8_t>& data, const std::string& key, const std::string& fileName) {
    // Rebuilds the tables and makes sure that they can be read to their end. Indexes inside them
    // are not compared with the table sizes here; the Check and Restore methods do that where they
    // follow one. After a failure the tables may be partly filled until the next ClearTables.
    ClearTables();
    m_group.clear();
    size_t header = 0;
    if (!ReadKeyAndHeader(data, key, fileName, header)) return false;
    // Eight bytes cover the magic and the version. The version must be known first, because it
    // decides how long the header is and so where the group name begins.
    if (data.size() - header < 8) return false;
    const int32_t version = ReadIntAt(data, header + kFieldVersion);
    const size_t headerSize = version <= kOldVersion ? kOldHeaderSize : kHeaderSize;
    if (data.size() - header < headerSize) return false;
    if (ReadIntAt(data, header + kFieldMagic) != kMagic) return false;
    if (version != kOldVersion && version != kVersion) {
        usernotice::Error(
            common::FormatString(common::Cp932("このセーブデータのバージョン【 %d 】は未対応です"), version));
        return false;
    }
    CReader r(data);
    if (!r.Seek(header + headerSize) || !r.Text(m_group)) return false;
    int32_t offsets[kSectionCount];
    int32_t counts[kSectionCount];
    // The last count ends at header byte 56, so both header sizes must be at least 56 for these
    // reads, which test no bounds themselves.
    for (int32_t s = 0; s < kSectionCount; ++s) {
        offsets[s] = ReadIntAt(data, header + kFieldSections + static_cast<size_t>(s) * 8);
        counts[s] = ReadIntAt(data, header + kFieldSections + static_cast<size_t>(s) * 8 + 4);
    }
    // Every entry takes at least this many bytes, so a count beyond the data is refused before
    // anything is sized by it; what its records take in memory is paid from the tables' budget.
    constexpr size_t kMinimum[kSectionCount] = {8, 9, 1, 12, 4};
    // The budget is for records that take more room in memory than in the file: an empty string is
    // one byte there but a whole std::string here. Plain words are not charged, as they take 4
    // bytes in both.
    uint64_t budget = kMaxTableBytes;
    // The count must already be known not to be negative, since the cast would turn a negative one
    // into a huge number.
    const auto charge = [&budget](int32_t count, uint64_t each) {
        if (!fileimage::CountFits(static_cast<uint64_t>(count), each, budget)) {
            common::TraceOutputLine(
                common::FormatString("script-global save: %d records are more than its tables may take", count));
            return false;
        }
        budget -= static_cast<uint64_t>(count) * each;
        return true;
    };
    for (int32_t s = 0; s < kSectionCount; ++s) {
        if (counts[s] == 0) continue;
        r.MoveInside(offsets[s]);
        // The minimum sizes follow from the layout: two ints in A, two ints and a NUL in B, a NUL
        // in C, level count, one level size and block count in D, one int in E. With 90 bytes
        // left, 10 globals pass and 11 are refused.
        if (counts[s] < 0 || static_cast<size_t>(counts[s]) > r.Remaining() / kMinimum[s]) return false;
        const int32_t n = counts[s];
        switch (s) {
        case 0:
            if (!charge(n, sizeof(SVarList))) return false;
            m_lists.resize(static_cast<size_t>(n));
            for (SVarList& list : m_lists) {
                int32_t values = 0;
                if (!r.Int(list.structType) || !r.Count(values, 4)) return false;
                list.values.resize(static_cast<size_t>(values));
                for (int32_t& v : list.values)
                    if (!r.Int(v)) return false;
            }
            break;
        case 1:
            if (!charge(n, sizeof(SGlobalRecord))) return false;
            m_globals.resize(static_cast<size_t>(n));
            for (SGlobalRecord& g : m_globals)
                if (!r.Int(g.type) || !r.Int(g.value) || !r.Text(g.name)) return false;
            break;
        case 2:
            if (!charge(n, sizeof(std::string))) return false;
            m_strings.resize(static_cast<size_t>(n));
            for (std::string& text : m_strings)
                if (!r.Text(text)) return false;
            break;
        case 3:
            if (!charge(n, sizeof(SArrayRecord))) return false;
            m_arrays.resize(static_cast<size_t>(n));
            for (SArrayRecord& a : m_arrays) {
                const size_t start = r.Position();
                int32_t levels = 0;
                if (!r.Count(levels, 4)) return false;
                a.levelSizes.resize(static_cast<size_t>(levels));
                for (int32_t& size : a.levelSizes)
                    if (!r.Int(size)) return false;
                int32_t blocks = 0;
                if (!r.Count(blocks, 8) || !charge(blocks, sizeof(SBlock))) return false;
                a.blocks.resize(static_cast<size_t>(blocks));
                for (SBlock& b : a.blocks) {
                    int32_t words = 0;
                    if (!r.Int(words) || !r.Int(b.type)) return false;
                    // The block's type lies between its word count and its words, so
                    // CReader::Count does not fit here. The test comes after the type has been
                    // read and compares with the bytes left for the words alone.
                    if (words < 0 || static_cast<size_t>(words) > r.Remaining() / 4) return false;
                    b.words.resize(static_cast<size_t>(words));
                    for (int32_t& word : b.words)
                        if (!r.Int(word)) return false;
                }
                // The record's size in the file, which WriteArray and CheckArray charge to the
                // restore budget each time an index leads to it.
                a.storedBytes = r.Position() - start;
            }
            break;
        case 4:
            m_values.resize(static_cast<size_t>(n));
            for (int32_t& v : m_values)
                if (!r.Int(v)) return false;
            break;
        }
    }
    int32_t types = 0;
    // A struct type takes at least 5 bytes, the NUL of its name and its member count; a member
    // also takes at least 5, its code and the NUL of its name.
    if (!r.Count(types, 5) || !charge(types, sizeof(SStructType))) return false;
    m_structTypes.resize(static_cast<size_t>(types));
    for (SStructType& t : m_structTypes) {
        int32_t members = 0;
        if (!r.Text(t.name) || !r.Count(members, 5) || !charge(members, sizeof(t.members[0]))) return false;
        t.members.resize(static_cast<size_t>(members));
        for (auto& [code, name] : t.members)
            if (!r.Int(code) || !r.Text(name)) return false;
    }
    return true;
}

bool CGlobalLoader::SpendRestore(uint64_t bytes) {
    // Several indexes in a file can name the same entry, so the work of restoring is not limited
    // by the file's size alone. Each visit to an entry is therefore paid for by its stored size.
    // The saver makes a new entry for each string, struct or array it meets, so its own files pay
    // once per entry.
    if (bytes > m_restoreBudget) {
        common::TraceOutputLine("script-global save: its entries are restored more often than the file can hold");
        return false;
    }
    m_restoreBudget -= bytes;
    return true;
}

const std::unordered_map<std::string_view, int32_t>& CGlobalLoader::MemberIndex(const SStructInfo& declaration) {
    // Builds the index at the first request for a declaration and keeps it under the declaration's
    // address. The keys are views of the member names, so the model must not change while the
    // index exists. Of two members with the same saved name the first is kept. Callers hold the
    // returned reference while nested structs add indexes, so adding one must not move the others.
    auto [it, added] = m_memberIndexes.try_emplace(&declaration);
    if (added) {
        it->second.reserve(declaration.members.size());
        for (size_t m = 0; m < declaration.members.size(); ++m)
            it->second.try_emplace(MemberSaveName(declaration.members[m]), static_cast<int32_t>(m));
    }
    return it->second;
}

bool CGlobalLoader::Matches(const CObjType& declared, int32_t savedCode) {
    // A declared optional int takes a saved int as well as a saved empty optional. A declared
    // plain int does not take an empty optional and keeps its current value.
    if (declared.GetCode() == kTypeOptional) return savedCode == kTypeOptional || savedCode == declared.BaseCode();
    return savedCode == declared.GetCode();
}

bool CGlobalLoader::RestoreSlot(int32_t* slot, const CObjType& declared, int32_t savedCode, int32_t encoded,
                                int32_t state, int32_t depth) {
    if (declared.GetCode() != kTypeOptional) return RestoreValue(slot, declared, encoded, depth);
    // The slot consists of slots - 1 value words and then the state word, which is 0 while a value
    // is held. Fewer than two slots would leave no room for a value.
    const int32_t slots = declared.SlotCount();
    if (slots < 2) return false;
    const CObjType& valueType = OptionalValueType(declared);
    int32_t& current = slot[slots - 1];
    // A string, struct or array saved without a page counts as empty even when its state is 0,
    // because there is no value to put into the optional.
    const bool empty = savedCode == kTypeOptional || state != 0 ||
                       ((valueType.GetCode() == kTypeString || valueType.GetCode() == kTypeStruct ||
                         valueType.GetCode() == kTypeArray) &&
                        encoded < 0);
    if (empty) {
        // The value is released before its words are overwritten with -1; in the other order the
        // number of the page it holds would be lost. An optional that is already empty has nothing
        // to release.
        if (current == 0 && !CVarListPage::ReleaseSlot(slot, valueType, *m_heap)) return false;
        for (int32_t i = 0; i < slots - 1; ++i) slot[i] = -1;
        // A state outside the optional's levels says "no value at all".
        const int32_t full = declared.OptionalDepth() + 1;
        // With `full` at 2, a saved state of 1 or 2 is kept, while 0 or 7 becomes 2. The 0 occurs
        // when a missing page, and not the state, made the value count as empty.
        const int32_t saved = savedCode == kTypeOptional ? encoded : state;
        current = saved >= 1 && saved <= full ? saved : full;
        return true;
    }
    // An empty optional has no value to restore into, so one is set up first. The state becomes 0
    // before RestoreValue runs, so the slot already counts as holding a value while it is filled.
    if (current != 0) {
        if (!CVarListPage::InitSlot(slot, valueType, *m_heap, false)) return false;
        current = 0;
    }
    return RestoreValue(slot, valueType, encoded, depth);
}

bool CGlobalLoader::RestoreValue(int32_t* slot, const CObjType& type, int32_t encoded, int32_t depth) {
    const int32_t code = type.GetCode();
    if (IsPlain(code)) {
        slot[0] = encoded;
        return true;
    }
    // For these codes the file holds just the placeholders 0 and -1. The slot is left alone, so
    // what it refers to now is not replaced by them.
    if (IsUnsavedZero(code) || IsUnsavedReference(code)) return true;
    if (depth >= kMaxNesting) return false;
    switch (code) {
    case kTypeString: {
        // Saved without a page: the current value stays.
        if (encoded < 0) return true;
        // A slot that already has a page keeps it and only the text in it changes; a new page is
        // set up just for a slot that has none.
        if (slot[0] == -1 && !CVarListPage::InitSlot(slot, type, *m_heap, false)) return false;
        CStringPage* page = m_heap->GetStringPage(slot[0]);
        if (!page) return false;
        if (encoded == kEmptyString) return page->SetText("");
        if (static_cast<size_t>(encoded) >= m_strings.size()) return false;
        const std::string& text = m_strings[static_cast<size_t>(encoded)];
        if (!SpendRestore(text.size() + 1)) return false;
        return page->SetText(text.c_str());
    }
    case kTypeStruct: return RestoreStruct(slot, type, encoded, depth + 1);
    case kTypeArray: return WriteArray(slot, type, encoded, depth + 1);
    default: return false;
    }
}

bool CGlobalLoader::RestoreStruct(int32_t* slot, const CObjType& type, int32_t encoded, int32_t depth) {
    if (encoded < 0) return true;
    // Writes into the struct the slot already holds, so members that the file does not mention
    // keep their current values.
    if (slot[0] == -1 && !CVarListPage::InitSlot(slot, type, *m_heap, false)) return false;
    CStructPage* page = m_heap->GetStructPage(slot[0]);
    const SStructInfo* declaration = page ? page->GetDeclaration() : nullptr;
    if (!declaration) return false;
    if (static_cast<size_t>(encoded) >= m_lists.size()) return false;
    const SVarList& entry = m_lists[static_cast<size_t>(encoded)];
    if (entry.structType < 0 || static_cast<size_t>(entry.structType) >= m_structTypes.size()) return false;
    const SStructType& saved = m_structTypes[static_cast<size_t>(entry.structType)];
    // Members and values are paired by position, so a list of another length than its type cannot
    // be read reliably and fails the load.
    if (saved.members.size() != entry.values.size()) return false;
    const size_t count = entry.values.size();
    if (!SpendRestore(8 + 4 * static_cast<uint64_t>(count))) return false;
    const auto& members = MemberIndex(*declaration);
    for (size_t k = 0; k < count; ++k) {
        const int32_t index = entry.values[k];
        if (index < 0 || static_cast<size_t>(index) >= m_values.size()) return false;
        const auto& [savedCode, name] = saved.members[k];
        int32_t found = -1;
        if (!name.empty()) {
            const auto it = members.find(name);
            if (it != members.end()) found = it->second;
        }
        // A member that the script no longer has is passed over, as is one whose type no longer
        // matches, and the remaining members are still restored.
        if (found < 0) continue;
        const CObjType& memberType = declaration->members[static_cast<size_t>(found)].type;
        if (!Matches(memberType, savedCode)) continue;
        const int32_t slots = memberType.SlotCount();
        // The slots of the member, state word included, must lie inside the page, because
        // RestoreSlot writes to the last of them.
        if (found + std::max(slots, 1) > page->GetWordCount()) return false;
        // An optional member's state travels in the filler member saved after it.
        int32_t state = 0;
        // The saver stores an optional under its base code and its state under the void member
        // that follows, so the state of member k is the value of member k + 1. Without such a
        // follower the state stays 0, which fits a member that was saved as plain and is now
        // optional.
        if (memberType.GetCode() == kTypeOptional && k + 1 < count && saved.members[k + 1].first == kTypeVoid) {
            const int32_t stateIndex = entry.values[k + 1];
            if (stateIndex < 0 || static_cast<size_t>(stateIndex) >= m_values.size()) return false;
            state = m_values[static_cast<size_t>(stateIndex)];
        }
        // The member's words are looked up afresh: restoring may run other pages' code.
        int32_t* words = page->GetWords();
        if (!words) return false;
        if (!RestoreSlot(words + found, memberType, savedCode, m_values[static_cast<size_t>(index)], state, depth))
            return false;
    }
    return true;
}

bool CGlobalLoader::FillArray(CArrayPage& array, const SArrayRecord& record, int32_t level, size_t& block,
                              int32_t depth) {
    if (depth >= kMaxNesting) return false;
    // The old elements go first, also when the saved array is empty; in that case the array is
    // left without elements.
    if (array.IsAllocated() && !array.Free()) return false;
    if (level == 0) {
        if (block >= record.blocks.size()) return false;
        // `block` is shared by the whole recursion, so the innermost arrays use up the blocks one
        // after the other in the order EncodeArrayLevel added them.
        const SBlock& saved = record.blocks[block++];
        const CObjType& elementType = array.GetElementType();
        const int32_t slots = array.GetSlotsPerElement();
        // The block must divide into whole elements: 6 words at 2 slots give 3 elements, 7 words
        // are refused.
        if (slots < 1 || saved.words.size() % static_cast<size_t>(slots) != 0) return false;
        // Each innermost array takes the length of its own block.
        const size_t count = saved.words.size() / static_cast<size_t>(slots);
        if (count > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;
        if (count && !array.Alloc(static_cast<int32_t>(count))) return false;
        for (size_t e = 0; e < count; ++e) {
            const int32_t* from = saved.words.data() + e * static_cast<size_t>(slots);
            int32_t* element = array.ElementWords(static_cast<int32_t>(e));
            if (!element) return false;
            if (elementType.GetCode() == kTypeOptional) {
                if (!RestoreSlot(element, elementType, saved.type, from[0], from[slots - 1], depth)) return false;
                continue;
            }
            for (int32_t s = 0; s < slots; ++s) {
                element = array.ElementWords(static_cast<int32_t>(e));
                if (!element || !RestoreValue(element + s, elementType, from[s], depth)) return false;
            }
        }
        return true;
    }
    const int32_t size = record.levelSizes[static_cast<size_t>(level)];
    if (size < 0) return false;
    if (size && !array.Alloc(size)) return false;
    for (int32_t i = 0; i < size; ++i) {
        // After Alloc each element is expected to hold an array page of its own, which is then
        // filled with the saved inner sizes. An element without one fails the load.
        const int32_t* element = array.ElementWords(i);
        CArrayPage* child = element ? m_heap->GetArrayPage(element[0]) : nullptr;
        if (!child || !FillArray(*child, record, level - 1, block, depth + 1)) return false;
    }
    return true;
}

CGlobalLoader::EArrayFit CGlobalLoader::FitArrayRecord(const SArrayRecord& record, const CObjType& elementType,
                                                       uint64_t& made, int32_t& elementCode) {
    // Compares a record with an array type without changing either. kKeep leaves the current array
    // as it is and lets the load go on, kRefuse fails the load, and kFill also hands back the
    // number of inner arrays and the code the blocks must have.
    const size_t levels = record.levelSizes.size();
    // The array must have as many levels as the record, and the record as many blocks as its
    // outer levels have innermost arrays; a retyped array keeps its value.
    const int32_t nested = elementType.ArrayDepth() + 1;
    if (levels == 0 || levels != static_cast<size_t>(1 + (nested > 0 ? nested : 0))) return EArrayFit::kKeep;
    // Multiplies the sizes of the outer levels: level sizes 5, 3, 2 need 3 * 2 = 6 blocks. Size 0
    // is left out because each block carries its own length.
    uint64_t innermost = 1;
    for (size_t l = 1; l < levels; ++l) {
        const int32_t size = record.levelSizes[l];
        if (size < 0) return EArrayFit::kRefuse;
        innermost *= static_cast<uint64_t>(size);
        // Testing after each factor keeps the product no larger than the number of blocks, so the
        // next multiplication cannot overflow 64 bits.
        if (innermost > record.blocks.size()) return EArrayFit::kRefuse;
    }
    if (innermost != record.blocks.size()) return EArrayFit::kRefuse;
    // Outer levels whose inner arrays are all empty take no block; their arrays are still made,
    // so their number is bounded apart from the blocks.
    uint64_t arrays = 1;
    made = 0;
    // Adds up the arrays from the outermost level inwards. Level sizes 5, 3, 2 give 2 arrays and
    // then 2 * 3 = 6, so made is 8; sizes 0, 0, 1000 need no block but still 1000 inner arrays.
    // The loop ends at 1, which also keeps the unsigned counter from wrapping.
    for (size_t l = levels - 1; l >= 1; --l) {
        arrays *= static_cast<uint64_t>(record.levelSizes[l]);
        made += arrays;
        if (made > record.blocks.size() + kMaxEmptyArrays) return EArrayFit::kRefuse;
    }
    const CObjType* innermostType = &elementType;
    while (innermostType->GetCode() == kTypeArray && innermostType->HasFirstSubType())
        innermostType = &innermostType->FirstSubType();
    // Uses the same rule as EncodeBlock, so an array of optionals is compared by the base code of
    // its elements.
    elementCode = SavedCode(*innermostType);
    return EArrayFit::kFill;
}

bool CGlobalLoader::WriteArray(int32_t* slot, const CObjType& type, int32_t encoded, int32_t depth) {
    if (encoded < 0) return true;
    if (static_cast<size_t>(encoded) >= m_arrays.size()) {
        usernotice::Error("WriteArray error");
        return false;
    }
    if (slot[0] == -1 && !CVarListPage::InitSlot(slot, type, *m_heap, false)) return false;
    CArrayPage* array = m_heap->GetArrayPage(slot[0]);
    if (!array) {
        usernotice::Error(common::Cp932("CGlobalLoader::WriteArray()\nページエラー"));
        return false;
    }
    const SArrayRecord& record = m_arrays[static_cast<size_t>(encoded)];
    uint64_t made = 0;
    int32_t elementCode = 0;
    const EArrayFit fit = FitArrayRecord(record, array->GetElementType(), made, elementCode);
    if (fit != EArrayFit::kFill) return fit == EArrayFit::kKeep;
    if (!SpendRestore(record.storedBytes + 4 * made)) return false;
    // The types of the blocks are compared before FillArray frees anything, so an array whose
    // element type has changed keeps its content and the load goes on.
    for (const SBlock& b : record.blocks)
        if (b.type != elementCode) return true;
    size_t block = 0;
    return FillArray(*array, record, static_cast<int32_t>(record.levelSizes.size()) - 1, block, depth);
}

bool CGlobalLoader::CheckSlot(const CObjType& declared, int32_t savedCode, int32_t encoded, int32_t state,
                              int32_t depth) {
    // The dry run for RestoreSlot, which writes to no slot. It must decide in the same way whether
    // a value is empty; otherwise the restoring pass could follow an entry that was not checked
    // here.
    if (declared.GetCode() != kTypeOptional) return CheckValue(declared, encoded, depth);
    if (declared.SlotCount() < 2) return false;
    const CObjType& valueType = OptionalValueType(declared);
    const bool empty = savedCode == kTypeOptional || state != 0 ||
                       ((valueType.GetCode() == kTypeString || valueType.GetCode() == kTypeStruct ||
                         valueType.GetCode() == kTypeArray) &&
                        encoded < 0);
    return empty || CheckValue(valueType, encoded, depth);
}

bool CGlobalLoader::CheckValue(const CObjType& type, int32_t encoded, int32_t depth) {
    // Refuses what RestoreValue would refuse because of the file's content, and charges strings,
    // structs and arrays to the budget in the same way. A new rule in one of the two methods needs
    // its counterpart in the other.
    const int32_t code = type.GetCode();
    if (IsPlain(code) || IsUnsavedZero(code) || IsUnsavedReference(code)) return true;
    if (depth >= kMaxNesting) return false;
    switch (code) {
    case kTypeString: {
        if (encoded < 0 || encoded == kEmptyString) return true;
        if (static_cast<size_t>(encoded) >= m_strings.size()) return false;
        const std::string& text = m_strings[static_cast<size_t>(encoded)];
        // The page takes the text up to its first NUL, as SetText does.
        return SpendRestore(text.size() + 1) && std::strlen(text.c_str()) <= kMaxStringBytes;
    }
    case kTypeStruct: return CheckStruct(type, encoded, depth + 1);
    case kTypeArray: return CheckArray(type, encoded, depth + 1);
    default: return false;
    }
}

bool CGlobalLoader::CheckStruct(const CObjType& type, int32_t encoded, int32_t depth) {
    if (encoded < 0) return true;
    // No page is visited in the dry run, so the declaration comes from the model by the type's
    // number, while RestoreStruct takes it from the live page. m_model must be set before this is
    // reached.
    const SStructInfo* declaration = m_model ? m_model->GetStruct(type.GetNumber()) : nullptr;
    if (!declaration) return false;
    if (static_cast<size_t>(encoded) >= m_lists.size()) return false;
    const SVarList& entry = m_lists[static_cast<size_t>(encoded)];
    if (entry.structType < 0 || static_cast<size_t>(entry.structType) >= m_structTypes.size()) return false;
    const SStructType& saved = m_structTypes[static_cast<size_t>(entry.structType)];
    if (saved.members.size() != entry.values.size()) return false;
    const size_t count = entry.values.size();
    if (!SpendRestore(8 + 4 * static_cast<uint64_t>(count))) return false;
    const auto& members = MemberIndex(*declaration);
    for (size_t k = 0; k < count; ++k) {
        const int32_t index = entry.values[k];
        if (index < 0 || static_cast<size_t>(index) >= m_values.size()) return false;
        const auto& [savedCode, name] = saved.members[k];
        const auto it = name.empty() ? members.end() : members.find(name);
        if (it == members.end()) continue;
        const int32_t found = it->second;
        const CObjType& memberType = declaration->members[static_cast<size_t>(found)].type;
        if (!Matches(memberType, savedCode)) continue;
        // The number of declared members is used where RestoreStruct uses the page's word count,
        // since the members are declared one per word.
        if (static_cast<size_t>(found) + static_cast<size_t>(std::max(memberType.SlotCount(), 1)) >
            declaration->members.size())
            return false;
        int32_t state = 0;
        if (memberType.GetCode() == kTypeOptional && k + 1 < count && saved.members[k + 1].first == kTypeVoid) {
            const int32_t stateIndex = entry.values[k + 1];
            if (stateIndex < 0 || static_cast<size_t>(stateIndex) >= m_values.size()) return false;
            state = m_values[static_cast<size_t>(stateIndex)];
        }
        if (!CheckSlot(memberType, savedCode, m_values[static_cast<size_t>(index)], state, depth)) return false;
    }
    return true;
}

bool CGlobalLoader::CheckFill(const CObjType& elementType, const SArrayRecord& record, int32_t level, size_t& block,
                              int32_t depth) {
    if (depth >= kMaxNesting) return false;
    const int32_t slots = std::max(elementType.SlotCount(), 0);
    // What Alloc takes: the element type's bound and a block the int32 range holds.
    const auto fits = [&](uint64_t count) {
        // With 2 slots per element the second test allows 268435455 elements, as 268435455 * 2 * 4
        // = 2147483640 is just within the int32 range. A negative bound from MaxCountOf is taken
        // as 0 and admits no element.
        return count <= static_cast<uint64_t>(std::max(CArrayPage::MaxCountOf(elementType, *m_heap), 0)) &&
               count * static_cast<uint64_t>(slots) * 4 <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
    };
    if (level == 0) {
        if (block >= record.blocks.size()) return false;
        const SBlock& saved = record.blocks[block++];
        if (slots < 1 || saved.words.size() % static_cast<size_t>(slots) != 0) return false;
        const size_t count = saved.words.size() / static_cast<size_t>(slots);
        if (count && !fits(count)) return false;
        for (size_t e = 0; e < count; ++e) {
            const int32_t* from = saved.words.data() + e * static_cast<size_t>(slots);
            if (elementType.GetCode() == kTypeOptional) {
                if (!CheckSlot(elementType, saved.type, from[0], from[slots - 1], depth)) return false;
                continue;
            }
            for (int32_t s = 0; s < slots; ++s)
                if (!CheckValue(elementType, from[s], depth)) return false;
        }
        return true;
    }
    const int32_t size = record.levelSizes[static_cast<size_t>(level)];
    if (size < 0 || (size && !fits(static_cast<uint64_t>(size)))) return false;
    // The inner arrays are checked against the element type's first sub-type, so it must exist as
    // soon as there is one element. An empty outer array does not need it.
    if (size && !elementType.HasFirstSubType()) return false;
    for (int32_t i = 0; i < size; ++i)
        if (!CheckFill(elementType.FirstSubType(), record, level - 1, block, depth + 1)) return false;
    return true;
}

bool CGlobalLoader::CheckArray(const CObjType& type, int32_t encoded, int32_t depth) {
    if (encoded < 0) return true;
    if (static_cast<size_t>(encoded) >= m_arrays.size()) {
        usernotice::Error("WriteArray error");
        return false;
    }
    // The element type comes from the declaration here, whereas WriteArray asks the live array
    // page for it.
    if (!type.HasFirstSubType()) return false;
    const CObjType& elementType = type.FirstSubType();
    const SArrayRecord& record = m_arrays[static_cast<size_t>(encoded)];
    uint64_t made = 0;
    int32_t elementCode = 0;
    const EArrayFit fit = FitArrayRecord(record, elementType, made, elementCode);
    if (fit != EArrayFit::kFill) return fit == EArrayFit::kKeep;
    if (!SpendRestore(record.storedBytes + 4 * made)) return false;
    for (const SBlock& b : record.blocks)
        if (b.type != elementCode) return true;
    size_t block = 0;
    return CheckFill(elementType, record, static_cast<int32_t>(record.levelSizes.size()) - 1, block, depth);
}

bool CGlobalLoader::Load(const std::string& group, const std::string& key, const std::string& fileName, int32_t& count,
                         const CCodeModel& model, CPageHeap& heap) {
    count = 0;
    std::vector<uint8_t> data;
    // A file that cannot be loaded, or is empty, gives false without a notice from this method. A
    // different key is reported later, from ReadFile.
    if (!m_container.Load(fileName, data) || data.empty()) return false;
    return LoadData(data, group, key, fileName, count, model, heap);
}

bool CGlobalLoader::LoadData(const std::vector<uint8_t>& data, const std::string& group, const std::string& key,
                             const std::string& fileName, int32_t& count, const CCodeModel& model, CPageHeap& heap) {
    count = 0;
    // The tables and indexes grow with the file's content, so running out of memory is handled as
    // a failed load: the tables are dropped at once and count goes back to 0.
    try {
        return Restore(data, group, key, fileName, count, model, heap);
    } catch (const std::bad_alloc&) {
        common::TraceOutputLine("script-global save: out of memory while loading " + fileName);
        ClearTables();
        m_memberIndexes.clear();
        count = 0;
        return false;
    }
}

bool CGlobalLoader::Restore(const std::vector<uint8_t>& data, const std::string& group, const std::string& key,
                            const std::string& fileName, int32_t& count, const CCodeModel& model, CPageHeap& heap) {
    m_heap = &heap;
    m_memberIndexes.clear();
    if (data.empty() || !ReadFile(data, key, fileName)) return false;
    m_restoreBudget = 4 * static_cast<uint64_t>(data.size()) + 4 * kMaxEmptyArrays;
    // The names are compared only when both are given, so a file or a request without a group name
    // matches any group. A difference is no failure for the caller, who gets true with a count of
    // 0.
    if (!m_group.empty() && !group.empty() && m_group != group) {
        // A group renamed by an update loads nothing: the author hears of it here.
        if (m_traceDrops)
            common::TraceOutputLine("script-global save " + fileName + ": the file holds group " + m_group + ", not " +
                                    group + ": nothing restored");
        ClearTables();
        return true;
    }
    CGlobalPage* page = heap.GetGlobalPage(heap.GetGlobalPageNumber());
    if (!page || m_lists.empty()) return false;
    // Maps saved names to record indexes, so globals may change their numbers between saving and
    // loading. Of two records with the same name emplace keeps the first, and list 0 decides which
    // records take part.
    std::unordered_map<std::string, size_t> saved;
    for (int32_t index : m_lists[0].values)
        if (index >= 0 && static_cast<size_t>(index) < m_globals.size())
            saved.emplace(m_globals[static_cast<size_t>(index)].name, static_cast<size_t>(index));
    const auto& globals = model.GetGlobals();
    m_model = &model;
    // Every global the image restores is read and checked first: a refusal part-way would leave
    // the ones before it restored.
    for (size_t j = 0; j < globals.size(); ++j) {
        const SVariableInfo& global = globals[j];
        const std::string& name = GlobalSaveName(global);
        if (name.empty()) continue;
        const int32_t slots = std::max(global.type.SlotCount(), 1);
        const auto it = saved.find(name);
        // The sum is made in 64 bits so that it cannot overflow. It covers the state word of an
        // optional too, and a global that does not fit the page fails the load even when the file
        // has no value for it.
        const bool fits = static_cast<int64_t>(j) + slots <= page->GetWordCount();
        if (!fits || (it != saved.end() && Matches(global.type, m_globals[it->second].type) &&
                      !CheckSlot(global.type, m_globals[it->second].type, m_globals[it->second].value, 0, 0))) {
            if (m_traceDrops)
                common::TraceOutputLine("script-global save " + fileName + ": global " + name +
                                        " cannot be restored from it: nothing restored");
            ClearTables();
            m_memberIndexes.clear();
            return false;
        }
    }
    // The dry run has used up part of the budget. The restoring pass visits the entries again and
    // pays for them again, so it starts from the full amount.
    m_restoreBudget = 4 * static_cast<uint64_t>(data.size()) + 4 * kMaxEmptyArrays;
    int32_t restored = 0;
    std::vector<bool> declared(m_globals.size(), false);  // saved globals the script still names
    for (size_t j = 0; j < globals.size(); ++j) {
        const SVariableInfo& global = globals[j];
        const std::string& name = GlobalSaveName(global);
        if (name.empty()) continue;
        const int32_t slots = std::max(global.type.SlotCount(), 1);
        if (static_cast<int64_t>(j) + slots > page->GetWordCount()) {
            ClearTables();
            return false;
        }
        const auto it = saved.find(name);
        if (it == saved.end()) continue;
        // Set before the types are compared, so a global of another type is reported once as a
        // type difference and not again below as undeclared.
        declared[it->second] = true;
        const SGlobalRecord& record = m_globals[it->second];
        if (!Matches(global.type, record.type)) {
            if (m_traceDrops)
                common::TraceOutputLine("script-global save " + fileName + ": global " + name + " was saved as " +
                                        CObjType(record.type, -1).TypeName() + " and is declared " +
                                        global.type.TypeName() + ": not restored");
            continue;
        }
        // Fetched again for each global, since restoring the one before may have created or
        // released pages.
        int32_t* words = page->GetWords();
        // The state passed is 0 because a global has no filler record: an empty optional was saved
        // under the optional's own code with its state in the value.
        if (!words || !RestoreSlot(words + j, global.type, record.type, record.value, 0, 0)) {
            ClearTables();
            return false;
        }
        ++restored;
    }
    // A global renamed by an update is no longer found by its saved name.
    if (m_traceDrops)
        for (int32_t index : m_lists[0].values) {
            if (index < 0 || static_cast<size_t>(index) >= m_globals.size()) continue;
            const auto i = static_cast<size_t>(index);
            const auto it = saved.find(m_globals[i].name);
            // Passes over a record whose name belongs to an earlier record, as it took no part in
            // the restoring, and records already matched or reported.
            if (it == saved.end() || it->second != i || declared[i]) continue;
            declared[i] = true;  // once, however often the list names it
            common::TraceOutputLine("script-global save " + fileName + ": global " + m_globals[i].name +
                                    " is not declared: not restored");
        }
    ClearTables();
    m_memberIndexes.clear();
    count = restored;
    return true;
}

bool CGlobalLoader::ReadLog(const std::string& key, const std::string& fileName, std::string& text) {
    text.clear();
    std::vector<uint8_t> data;
    size_t header = 0;
    int32_t version = 0;
    if (!OpenForLog(m_container, key, fileName, data, header, version)) return false;
    // A file without a log is no failure: the result is true with an empty text. The flag is read
    // only for versions after the old one, as WriteLog refuses to add a log to older files.
    if (version <= kOldVersion || ReadIntAt(data, header + kFieldLogFlag) == 0) return true;
    const int32_t logOffset = ReadIntAt(data, header + kFieldLogOffset);
    if (logOffset < 0 || static_cast<size_t>(logOffset) >= data.size()) return false;
    CReader r(data);
    int32_t length = 0;
    // The length is compared with the bytes behind its own four, so a log that was cut short is
    // refused as a whole and the text stays empty.
    if (!r.Seek(static_cast<size_t>(logOffset)) || !r.Int(length) || length < 0 ||
        static_cast<size_t>(length) > r.Remaining())
        return false;
    // Copies by the stored length and not up to a NUL, so a log with NUL bytes comes back
    // complete.
    text.assign(reinterpret_cast<const char*>(data.data()) + r.Position(), static_cast<size_t>(length));
    return true;
}

}  // namespace vormelvm

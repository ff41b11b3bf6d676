/*
 * Parses a binary definition image into a factory. The header block gives the entry count; the
 * data block is unscrambled, inflated and then read entry by entry through CEXBodyReader, which
 * supplies zeros up to the declared length. ReadValue dispatches on the stored type and calls
 * itself again through the table, array and tree readers, with m_depth limiting the nesting and
 * Make charging the value budget before objects are created. A failure returns false up the whole
 * chain, and definitions made before it stay in the factory.
 */
#include "exfile/exbinary.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "exfile/exdata.h"
#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/formatconstants.h"
#include "foundation/fileimage/fileimage.h"
#include "foundation/wembly/zlibcodec.h"

namespace exfile {

namespace {

// Log texts are cp932 at run time; the literals are UTF-8 and converted once.
const std::string& HeaderMessage() {
    static const std::string s = common::Cp932("外部定義ファイル\nヘッダの読み込みに失敗しました。");
    return s;
}
const std::string& DataMessage() {
    static const std::string s = common::Cp932("外部定義ファイル\nデータの読み込みに失敗しました。");
    return s;
}
const std::string& DuplicateMessage() {
    static const std::string s = common::Cp932("定義名が重複しています");
    return s;
}
const std::string& TooManyValuesMessage() {
    static const std::string s =
        common::Cp932(common::FormatString("定義データが多すぎます【上限 %d 個】", formatconst::kEXMaxValues));
    return s;
}
const std::string& BodyTooLargeMessage() {
    static const std::string s = common::Cp932(
        common::FormatString("展開後のデータが大きすぎます【上限 %d バイト】", formatconst::kEXMaxBodyBytes));
    return s;
}
const std::string& OutOfMemoryMessage() {
    static const std::string s = common::Cp932("メモリが足りないため読み込めませんでした。");
    return s;
}
// "…【%s】" with a cp932 name.
std::string NamedDataMessage(const std::string& name) {
    static const std::string open = common::Cp932("【");
    static const std::string close = common::Cp932("】");
    return DataMessage() + open + name + close;
}

// Keeps the nesting count right on every way out of a reading step.
class CDepthGuard {
public:
    explicit CDepthGuard(int32_t& depth) : m_depth(depth) { ++m_depth; }
    ~CDepthGuard() { --m_depth; }
    // The constructor has already counted the current step, so exactly kMaxNesting steps may be
    // open at once. The guard must be a named local that lives until the step returns.
    bool TooDeep() const { return m_depth > CEXBinaryAnalyser::kMaxNesting; }

private:
    int32_t& m_depth;
};

// The smallest stored size of one record: an array element (type, size, a value of at least 4
// bytes), a table cell (type, value), a column (type, name length, has-default, key flag) and a
// tree node's child (name length, has-value, child count).
constexpr uint64_t kMinElementBytes = 12;
constexpr uint64_t kMinCellBytes = 8;
constexpr uint64_t kMinColumnBytes = 16;
constexpr uint64_t kMinChildBytes = 12;

// The unpacked body starts this large and doubles only while the stream fills it.
constexpr uint32_t kFirstBodyBytes = 1u << 20;

// What the stream yields, at most `limit` bytes, into `body`. A doubling inflates the stream again
// from its start, so the work stays within twice the final size; a declared length far beyond
// the stream allocates about what the stream held.
void InflateBody(std::vector<uint8_t>& body, uint32_t limit, const std::vector<uint8_t>& packed) {
    body.clear();
    // An empty body is a valid result here; the reader then supplies zeros for the whole declared
    // length.
    if (limit == 0 || packed.empty()) return;
    uint32_t size = std::min(limit, kFirstBodyBytes);
    for (;;) {
        body.clear();
        // Asks for the old buffer to be released before the larger one is allocated, so that the
        // two need not be held together.
        body.shrink_to_fit();
        body.resize(size);
        const uint32_t produced =
            wembly::InflatePrefix(body.data(), size, packed.data(), static_cast<uint32_t>(packed.size()));
        // A buffer not quite filled means the stream gave all it could. A full one below the limit
        // may have cut the stream, so it is tried again larger.
        if (produced < size || size == limit) {
            body.resize(produced);
            return;
        }
        // Comparing the difference avoids overflow in the doubling and stops exactly at the limit:
        // a limit of 5 MiB is tried with 1, 2, 4 and then 5 MiB.
        size = limit - size < size ? limit : size * 2;
    }
}

}  // namespace

// Serves n bytes from the stored ones first and fills up with zeros, which m_zeros counts down.
// The check comes before anything is consumed, so a refused read leaves the position alone and
// m_zeros cannot wrap. With the bytes 1, 2, 3 and five zeros left, ReadInt32 gives 0x00030201 and
// four zeros remain.
bool CEXBodyReader::Take(uint8_t* out, uint32_t n) {
    if (n > GetRemaining()) return false;
    const auto stored = static_cast<uint32_t>(std::min<uint64_t>(n, m_bytes.GetRemaining()));
    m_bytes.ReadBytes(out, stored);
    std::memset(out + stored, 0, n - stored);
    m_zeros -= n - stored;
    return true;
}

bool CEXBodyReader::ReadInt32(int32_t& out) {
    uint8_t b[4];
    if (!Take(b, 4)) return false;
    // Low byte first whatever the host's byte order. The bytes are widened to unsigned so that the
    // shift by 24 does not run into a sign bit.
    out = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                               static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
    return true;
}

bool CEXBodyReader::ReadFloat(float& out) {
    int32_t bits = 0;
    if (!ReadInt32(bits)) return false;
    // Reuses the stored bits unchanged, so 0x3F800000 becomes 1.0.
    out = std::bit_cast<float>(bits);
    return true;
}

bool CEXBodyReader::Skip(uint64_t n) {
    if (n > GetRemaining()) return false;
    const uint64_t stored = std::min<uint64_t>(n, m_bytes.GetRemaining());
    m_bytes.Skip(static_cast<uint32_t>(stored));
    m_zeros -= n - stored;
    return true;
}

bool CEXBodyReader::ReadFixedString(std::string& out, uint64_t n) {
    if (n > GetRemaining()) return false;
    // The zeros after the stored bytes end the text where the stored bytes do.
    const uint64_t stored = std::min<uint64_t>(n, m_bytes.GetRemaining());
    m_bytes.ReadFixedString(out, static_cast<uint32_t>(stored));
    m_zeros -= n - stored;
    return true;
}

void UnscrambleBytes(std::vector<uint8_t>& buffer) {
    // Rotation does not change how many bits are set, so the scrambled byte selects the same table
    // entry as the plain one: 0x10 and 0x01 both use entry 1. Counts run from 0 to 8, so the table
    // needs nine entries.
    for (auto& b : buffer) b = std::rotr(b, formatconst::kEXScrambleRotation[std::popcount(b)]);
}

CEXBinaryAnalyser::CEXBinaryAnalyser(std::string* log) : m_log(log) {}

void CEXBinaryAnalyser::AppendLog(const std::string& line) {
    if (m_log) *m_log += line + "\n";
}

bool CEXBinaryAnalyser::ReadStringField(CEXBodyReader& in, std::string& out) {
    int32_t n = 0;
    if (!in.ReadInt32(n)) return false;
    // The negative test must come before the cast, which would turn -1 into a huge length. A
    // length of 0 is valid and gives an empty text.
    if (n < 0 || static_cast<uint64_t>(n) > in.GetRemaining()) return false;
    return in.ReadFixedString(out, static_cast<uint64_t>(n));
}

bool CEXBinaryAnalyser::Analyse(const void* data, size_t size, CDefineDataFactory* factory) {
    // Each image starts with a fresh budget, so one analyser can be used again.
    m_budget = CValueBudget();
    bool ok = false;
    try {
        ok = AnalyseImage(data, size, factory);
    } catch (const std::bad_alloc&) {
        // Reached from any depth of the parse; the depth guards have unwound by then.
        AppendLog(DataMessage());
        AppendLog(OutOfMemoryMessage());
        return false;
    }
    // A refused charge only returns false where it happens, so the reason is logged once here,
    // after the lines that name the failing entry.
    if (!ok && m_budget.Exhausted()) AppendLog(TooManyValuesMessage());
    return ok;
}

bool CEXBinaryAnalyser::AnalyseImage(const void* data, size_t size, CDefineDataFactory* factory) {
    if (!data || size == 0 || !factory) return false;
    fileimage::CFileImageAnalyser in(data, size);
    int32_t entryCount = 0;
    if (!ReadHeader(in, entryCount)) return false;
    return ReadData(in, entryCount, *factory);
}

bool CEXBinaryAnalyser::ReadHeader(fileimage::CFileImageAnalyser& in, int32_t& entryCount) {
    int32_t h = 0;
    // The 8 bytes are a skipped word and the payload length. The sign is tested before the cast,
    // and the length must fit what is left before a buffer is made for it.
    if (in.GetRemaining() < 8 || !in.Skip(4) || !in.ReadInt32(h) || h < 0 ||
        static_cast<size_t>(h) > in.GetRemaining()) {
        AppendLog(HeaderMessage());
        return false;
    }
    std::vector<uint8_t> payload;
    if (!in.ReadBytes(payload, static_cast<uint32_t>(h))) {
        AppendLog(HeaderMessage());
        return false;
    }
    fileimage::CFileImageAnalyser header(payload);
    std::string magic;
    int32_t version = 0;
    // A wrong mark or version fails without a log line of its own, unlike a damaged block. The
    // payload needs at least 12 bytes: mark, version and entry count; any bytes beyond these are
    // ignored.
    if (!header.ReadFixedString(magic, 4) || magic != "EXTF") return false;
    if (!header.ReadInt32(version) || version != 1) return false;
    return header.ReadInt32(entryCount);
}

bool CEXBinaryAnalyser::ReadData(fileimage::CFileImageAnalyser& in, int32_t entryCount, CDefineDataFactory& factory) {
    int32_t packedLength = 0;
    int32_t unpackedLength = 0;
    if (in.GetRemaining() < 8 || !in.Skip(4) || !in.ReadInt32(packedLength) || !in.ReadInt32(unpackedLength) ||
        packedLength < 0 || static_cast<size_t>(packedLength) > in.GetRemaining()) {
        AppendLog(DataMessage());
        return false;
    }
    std::vector<uint8_t> packed;
    if (!in.ReadBytes(packed, static_cast<uint32_t>(packedLength))) {
        AppendLog(DataMessage());
        return false;
    }
    // Nothing to read: the body is not even unpacked, so its declared length does not matter.
    if (entryCount < 1) return true;
    // The sign test comes first because the cast to an unsigned type would hide a negative length.
    if (unpackedLength < 0 ||
        !wembly::InflatedSizePlausible(static_cast<uint64_t>(packedLength), static_cast<uint64_t>(unpackedLength))) {
        AppendLog(DataMessage());
        return false;
    }
    if (unpackedLength > formatconst::kEXMaxBodyBytes) {
        AppendLog(DataMessage());
        AppendLog(BodyTooLargeMessage());
        return false;
    }
    // Must come before inflating, as the packed stream is stored scrambled.
    UnscrambleBytes(packed);
    // The declared length is only the buffer's size: whatever the stream yields of it is read,
    // the rest reads as zeros. A longer buffer leaves a zero tail after the last entry; a shorter
    // one cuts the stream, and the entry it cuts fails its size check. Nothing unread is
    // trusted: every entry is checked as it is read.
    std::vector<uint8_t> body;
    InflateBody(body, static_cast<uint32_t>(unpackedLength), packed);
    // Swapping with an empty vector frees the packed bytes before the definitions are built; clear
    // alone would keep the memory.
    std::vector<uint8_t>().swap(packed);
    // Rows without cells take no bytes, so the data itself cannot limit them. All tables of the
    // image share this allowance: an unpacked length of 4000 permits 1000 such rows.
    m_emptyRowBudget = unpackedLength / 4;
    m_depth = 0;

    // The body never exceeds the declared length, so the difference cannot wrap. A declared 100
    // bytes of which the stream gave 60 leave 40 zeros to read.
    CEXBodyReader entries(body, static_cast<uint64_t>(unpackedLength) - body.size());
    for (int32_t e = 0; e < entryCount; ++e) {
        int32_t type = 0;
        int32_t entrySize = 0;
        if (entries.GetRemaining() < 8 || !entries.ReadInt32(type) || !entries.ReadInt32(entrySize)) {
            AppendLog(DataMessage());
            return false;
        }
        // This is also where an entry count larger than the real number of entries ends: the zero
        // tail reads as type 0 and size 0, and the load fails without a line of its own.
        if (entrySize == 0) return false;
        // The size is only checked against what is left. The next entry begins where ReadValue
        // stops, not at a position worked out from this number.
        if (entrySize < 0 || static_cast<size_t>(entrySize) > entries.GetRemaining()) {
            AppendLog(DataMessage());
            return false;
        }
        std::string name;
        if (!ReadStringField(entries, name)) return false;
        // Exists follows dotted paths; the exact-name test also catches a repeated dotted name,
        // which would otherwise be read a second time into the first definition.
        if (factory.Exists(name.c_str()) || factory.Definitions().count(MaskString(name)) != 0) {
            AppendLog(DuplicateMessage());
            return false;
        }
        // Charged after the duplicate test and before the definition exists, so a spent budget
        // adds nothing more to the factory.
        if (!Make()) {
            AppendLog(NamedDataMessage(name));
            return false;
        }
        CDefineData* definition = factory.GetOrCreate(name, -1);
        if (!ReadValue(entries, type, definition)) {
            AppendLog(NamedDataMessage(name));
            return false;
        }
    }
    return true;
}

// Reads one value whose type is already known; entries, table cells, array elements and tree node
// values all come through here. The caller has charged for the value itself, and a table, array or
// tree costs one more: an entry holding an array of three ints is charged 1 + 1 + 3 = 5.
bool CEXBinaryAnalyser::ReadValue(CEXBodyReader& in, int32_t type, CDefineData* definition) {
    CDepthGuard depth(m_depth);
    if (depth.TooDeep() || !definition) return false;
    switch (type) {
    case kTypeInt: {
        int32_t v = 0;
        if (!in.ReadInt32(v)) return false;
        definition->SetIntValue(v);
        return true;
    }
    case kTypeFloat: {
        float v = 0.0f;
        if (!in.ReadFloat(v)) return false;
        definition->SetFloatValueTyped(v);
        return true;
    }
    case kTypeString: {
        std::string v;
        if (!ReadStringField(in, v)) return false;
        definition->SetStringValue(v);
        return true;
    }
    case kTypeTable:
        if (!Make()) return false;
        definition->SetType(kTypeTable);
        return ReadTable(in, definition);
    case kTypeArray: return Make() && ReadArray(in, definition);
    case kTypeTree: return Make() && ReadTree(in, definition);
    // An unknown type has no known length, so reading cannot go on past it.
    default: return false;
    }
}

// Decides how a stored count is charged. If the remaining bytes could hold that many records of
// the smallest size, the whole count is charged at once; otherwise eachRecord tells the caller to
// charge one by one, and the data runs out long before a false count is reached. With 60 bytes
// left, 5 array elements of 12 bytes are charged together, while 1000 are charged singly.
bool CEXBinaryAnalyser::ChargeCount(const CEXBodyReader& in, int64_t count, uint64_t perRecord, bool& eachRecord) {
    eachRecord = false;
    // A count of 0 or less costs nothing, and the callers' loops then do not run.
    if (count <= 0) return true;
    if (in.HasRoomFor(static_cast<uint64_t>(count), perRecord)) return Make(count);
    eachRecord = true;
    return true;
}

bool CEXBinaryAnalyser::ReadTable(CEXBodyReader& in, CDefineData* definition) {
    CDefineDataTable* table = definition->GetOrCreateTable();
    if (!ReadColumns(in, table) || !ReadRows(in, table)) return false;
    std::string log;
    // The index comes last because it needs the key column and all rows in place. Its text is
    // added to the log on success too.
    const bool ok = table->BuildKeyIndex(log);
    if (m_log) *m_log += log;
    return ok;
}

bool CEXBinaryAnalyser::ReadColumns(CEXBodyReader& in, CDefineDataTable* table) {
    int32_t count = 0;
    if (!in.ReadInt32(count)) return false;
    bool eachColumn = false;
    if (!ChargeCount(in, count, kMinColumnBytes, eachColumn)) return false;
    CFormatDataList& columns = table->GetFormats();
    for (int32_t c = 0; c < count; ++c) {
        if (eachColumn && !Make()) return false;
        int32_t type = 0;
        int32_t hasDefault = 0;
        int32_t key = 0;
        std::string name;
        // The default value, if there is one, follows the key flag and is read further down
        // according to the column's type.
        if (!in.ReadInt32(type) || !ReadStringField(in, name) || !in.ReadInt32(hasDefault) || !in.ReadInt32(key)) {
            return false;
        }
        if (columns.Contains(name)) return false;
        // At most one column may be the key. The test must run before this column's own flag is
        // set below.
        if (key == 1 && columns.HasKey()) return false;
        CFormatData* column = columns.Add(name);
        // Only the value 1 means a default follows; with any other number the next column starts
        // right here.
        if (hasDefault == 1) {
            switch (type) {
            case kTypeInt: {
                int32_t v = 0;
                if (!in.ReadInt32(v)) return false;
                column->SetIntDefault(v);
                break;
            }
            case kTypeFloat: {
                float v = 0.0f;
                if (!in.ReadFloat(v)) return false;
                column->SetFloatDefault(v);
                break;
            }
            case kTypeString: {
                std::string v;
                if (!ReadStringField(in, v)) return false;
                column->SetDefaultString(v);
                break;
            }
            default: return false;
            }
        }
        column->type = type;
        column->hasDefault = hasDefault == 1;
        column->key = key == 1;
    }
    return true;
}

bool CEXBinaryAnalyser::ReadRows(CEXBodyReader& in, CDefineDataTable* table) {
    int32_t rows = 0;
    int32_t cells = 0;
    if (!in.ReadInt32(rows) || !in.ReadInt32(cells)) return false;
    if (rows <= 0) return true;
    if (cells <= 0) {
        m_emptyRowBudget -= rows;
        if (m_emptyRowBudget < 0) return false;
    }
    bool eachRecord = false;
    // The product is formed in 64 bits: 100000 rows of 100000 cells would overflow 32.
    if (cells > 0 && !ChargeCount(in, int64_t{rows} * cells, kMinCellBytes, eachRecord)) return false;
    // Rows are charged on top of their cells, so 3 rows of 4 cells cost 12 + 3 = 15. Rows without
    // cells also come here and are paid for before the first is added.
    if (!eachRecord && !Make(rows)) return false;
    for (int32_t r = 0; r < rows; ++r) {
        if (eachRecord && !Make()) return false;
        CDefineDataArray* row = table->AddRow();
        for (int32_t k = 0; k < cells; ++k) {
            if (eachRecord && !Make()) return false;
            int32_t type = 0;
            if (!in.ReadInt32(type)) return false;
            // Each cell carries its own type, so it may itself hold a table, array or tree; such
            // nesting is limited by the depth count in ReadValue.
            if (!ReadValue(in, type, row->AddElement(-1))) return false;
        }
    }
    return true;
}

bool CEXBinaryAnalyser::ReadArray(CEXBodyReader& in, CDefineData* definition) {
    definition->SetType(kTypeArray);
    CDefineDataArray* array = definition->GetOrCreateArray();
    int32_t count = 0;
    if (!in.ReadInt32(count)) return false;
    bool eachElement = false;
    if (!ChargeCount(in, count, kMinElementBytes, eachElement)) return false;
    for (int32_t m = 0; m < count; ++m) {
        if (eachElement && !Make()) return false;
        int32_t type = 0;
        // The element's stored size is passed over; the value's own reader determines where the
        // next element starts.
        if (in.GetRemaining() < 8 || !in.ReadInt32(type) || !in.Skip(4)) return false;
        if (!ReadValue(in, type, array->AddElement(-1))) return false;
    }
    return true;
}

bool CEXBinaryAnalyser::ReadTree(CEXBodyReader& in, CDefineData* definition) {
    definition->SetType(kTypeTree);
    std::string ignored;
    // The tree's own name has to be read to reach the root node, but is not kept.
    if (!ReadStringField(in, ignored)) return false;
    return ReadNode(in, definition->GetOrCreateTree());
}

// Reads a node as a has-value number, the optional value, a child count and then each child's name
// and node. The depth is shared with ReadValue: for a tree entry whose root holds an int, the
// entry is level 1, the root node 2 and its value 3.
bool CEXBinaryAnalyser::ReadNode(CEXBodyReader& in, CDefineDataTree* node) {
    CDepthGuard depth(m_depth);
    if (depth.TooDeep() || !node) return false;
    int32_t hasValue = 0;
    if (!in.ReadInt32(hasValue)) return false;
    if (hasValue == 1) {
        int32_t type = 0;
        int32_t valueSize = 0;
        std::string ignored;
        // The value's size is only tested for 0, and its name is read past. Make charges for the
        // value before GetOrCreateValue creates it.
        if (!in.ReadInt32(type) || !in.ReadInt32(valueSize) || valueSize == 0 || !ReadStringField(in, ignored) ||
            !Make()) {
            return false;
        }
        if (!ReadValue(in, type, node->GetOrCreateValue(-1))) {
            // Names the node whose value failed. The nodes above it return without a line, and
            // ReadData then adds the entry's name.
            AppendLog(NamedDataMessage(node->GetName()));
            return false;
        }
    }
    int32_t count = 0;
    if (!in.ReadInt32(count)) return false;
    bool eachChild = false;
    if (!ChargeCount(in, count, kMinChildBytes, eachChild)) return false;
    for (int32_t c = 0; c < count; ++c) {
        if (eachChild && !Make()) return false;
        std::string name;
        if (!ReadStringField(in, name)) return false;
        // The child's own children are read before its next sibling, so siblings follow one
        // another only after whole subtrees.
        if (!ReadNode(in, node->AddChild(name))) return false;
    }
    return true;
}

}  // namespace exfile

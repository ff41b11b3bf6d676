#include "exfile/exbinary.h"

#include <bit>

#include "exfile/exdata.h"
#include "foundation/common/codepage.h"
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
    bool TooDeep() const { return m_depth > CEXBinaryAnalyser::kMaxNesting; }

private:
    int32_t& m_depth;
};

}  // namespace

void UnscrambleBytes(std::vector<uint8_t>& buffer) {
    for (auto& b : buffer) b = std::rotr(b, formatconst::kEXScrambleRotation[std::popcount(b)]);
}

CEXBinaryAnalyser::CEXBinaryAnalyser(std::string* log) : m_log(log) {}

void CEXBinaryAnalyser::AppendLog(const std::string& line) {
    if (m_log) *m_log += line + "\n";
}

bool CEXBinaryAnalyser::ReadStringField(fileimage::CFileImageAnalyser& in, std::string& out) {
    int32_t n = 0;
    if (!in.ReadInt32(n)) return false;
    if (n < 0 || static_cast<size_t>(n) > in.GetRemaining()) return false;
    return in.ReadFixedString(out, static_cast<uint32_t>(n));
}

bool CEXBinaryAnalyser::Analyse(const void* data, size_t size, CDefineDataFactory* factory) {
    if (!data || size == 0 || !factory) return false;
    fileimage::CFileImageAnalyser in(data, size);
    int32_t entryCount = 0;
    if (!ReadHeader(in, entryCount)) return false;
    return ReadData(in, entryCount, *factory);
}

bool CEXBinaryAnalyser::ReadHeader(fileimage::CFileImageAnalyser& in, int32_t& entryCount) {
    int32_t h = 0;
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
    if (unpackedLength < 0 ||
        !wembly::InflatedSizePlausible(static_cast<uint64_t>(packedLength), static_cast<uint64_t>(unpackedLength))) {
        AppendLog(DataMessage());
        return false;
    }
    UnscrambleBytes(packed);
    // The declared length is only the buffer's size: whatever the stream fills of it is read,
    // the rest stays zero. A longer buffer leaves a zero tail after the last entry; a shorter
    // one cuts the stream, and the entry it cuts fails its size check. Nothing unread is
    // trusted: every entry is checked as it is read.
    std::vector<uint8_t> body(static_cast<size_t>(unpackedLength), 0);
    if (!body.empty() && !packed.empty())
        wembly::InflatePrefix(body.data(), static_cast<uint32_t>(body.size()), packed.data(),
                              static_cast<uint32_t>(packed.size()));
    m_emptyRowBudget = unpackedLength / 4;
    m_depth = 0;

    fileimage::CFileImageAnalyser entries(body);
    for (int32_t e = 0; e < entryCount; ++e) {
        int32_t type = 0;
        int32_t entrySize = 0;
        if (entries.GetRemaining() < 8 || !entries.ReadInt32(type) || !entries.ReadInt32(entrySize)) {
            AppendLog(DataMessage());
            return false;
        }
        if (entrySize == 0) return false;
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
        CDefineData* definition = factory.GetOrCreate(name, -1);
        if (!ReadValue(entries, type, definition)) {
            AppendLog(NamedDataMessage(name));
            return false;
        }
    }
    return true;
}

bool CEXBinaryAnalyser::ReadValue(fileimage::CFileImageAnalyser& in, int32_t type, CDefineData* definition) {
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
    case kTypeTable: definition->SetType(kTypeTable); return ReadTable(in, definition);
    case kTypeArray: return ReadArray(in, definition);
    case kTypeTree: return ReadTree(in, definition);
    default: return false;
    }
}

bool CEXBinaryAnalyser::ReadTable(fileimage::CFileImageAnalyser& in, CDefineData* definition) {
    CDefineDataTable* table = definition->GetOrCreateTable();
    if (!ReadColumns(in, table) || !ReadRows(in, table)) return false;
    std::string log;
    const bool ok = table->BuildKeyIndex(log);
    if (m_log) *m_log += log;
    return ok;
}

bool CEXBinaryAnalyser::ReadColumns(fileimage::CFileImageAnalyser& in, CDefineDataTable* table) {
    int32_t count = 0;
    if (!in.ReadInt32(count)) return false;
    CFormatDataList& columns = table->GetFormats();
    for (int32_t c = 0; c < count; ++c) {
        int32_t type = 0;
        int32_t hasDefault = 0;
        int32_t key = 0;
        std::string name;
        if (!in.ReadInt32(type) || !ReadStringField(in, name) || !in.ReadInt32(hasDefault) || !in.ReadInt32(key)) {
            return false;
        }
        if (columns.Contains(name)) return false;
        if (key == 1 && columns.HasKey()) return false;
        CFormatData* column = columns.Add(name);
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

bool CEXBinaryAnalyser::ReadRows(fileimage::CFileImageAnalyser& in, CDefineDataTable* table) {
    int32_t rows = 0;
    int32_t cells = 0;
    if (!in.ReadInt32(rows) || !in.ReadInt32(cells)) return false;
    if (rows <= 0) return true;
    if (cells <= 0) {
        m_emptyRowBudget -= rows;
        if (m_emptyRowBudget < 0) return false;
    }
    for (int32_t r = 0; r < rows; ++r) {
        CDefineDataArray* row = table->AddRow();
        for (int32_t k = 0; k < cells; ++k) {
            int32_t type = 0;
            if (!in.ReadInt32(type)) return false;
            if (!ReadValue(in, type, row->AddElement(-1))) return false;
        }
    }
    return true;
}

bool CEXBinaryAnalyser::ReadArray(fileimage::CFileImageAnalyser& in, CDefineData* definition) {
    definition->SetType(kTypeArray);
    CDefineDataArray* array = definition->GetOrCreateArray();
    int32_t count = 0;
    if (!in.ReadInt32(count)) return false;
    for (int32_t m = 0; m < count; ++m) {
        int32_t type = 0;
        if (in.GetRemaining() < 8 || !in.ReadInt32(type) || !in.Skip(4)) return false;
        if (!ReadValue(in, type, array->AddElement(-1))) return false;
    }
    return true;
}

bool CEXBinaryAnalyser::ReadTree(fileimage::CFileImageAnalyser& in, CDefineData* definition) {
    definition->SetType(kTypeTree);
    std::string ignored;
    if (!ReadStringField(in, ignored)) return false;
    return ReadNode(in, definition->GetOrCreateTree());
}

bool CEXBinaryAnalyser::ReadNode(fileimage::CFileImageAnalyser& in, CDefineDataTree* node) {
    CDepthGuard depth(m_depth);
    if (depth.TooDeep() || !node) return false;
    int32_t hasValue = 0;
    if (!in.ReadInt32(hasValue)) return false;
    if (hasValue == 1) {
        int32_t type = 0;
        int32_t valueSize = 0;
        std::string ignored;
        if (!in.ReadInt32(type) || !in.ReadInt32(valueSize) || valueSize == 0 || !ReadStringField(in, ignored)) {
            return false;
        }
        if (!ReadValue(in, type, node->GetOrCreateValue(-1))) {
            AppendLog(NamedDataMessage(node->GetName()));
            return false;
        }
    }
    int32_t count = 0;
    if (!in.ReadInt32(count)) return false;
    for (int32_t c = 0; c < count; ++c) {
        std::string name;
        if (!ReadStringField(in, name)) return false;
        if (!ReadNode(in, node->AddChild(name))) return false;
    }
    return true;
}

}  // namespace exfile

/*
 * Turns the unpacked body of a debug-information file into records by moving one cursor through
 * it. Each Read takes its fields in stored order and returns false at the first that fails, which
 * can leave the record half filled and the cursor in the middle of it, so a failed load has to be
 * dropped as a whole. Counts that size a vector of records pass two checks first: the bytes left
 * must be able to hold them, and the budget must pay for their size in memory. The line tables at
 * the end answer lookups in both directions, from offset to line and from line to offset.
 */
#include "debug/debugfile/records.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "foundation/common/format.h"
#include "foundation/common/trace.h"

namespace debugfile {
namespace {

// The bytes left hold at least `count` records of `minBytes` each.
bool RecordsFit(const fileimage::CFileImageAnalyser& in, uint64_t count, uint32_t minBytes) {
    // Dividing avoids a product of count and size that could overflow: with 20 bytes left and
    // records of at least 9, a count of 2 passes and 3 fails.
    return count <= in.GetRemaining() / minBytes;
}

bool IsOldArrayCode(int32_t code) { return code >= 78 && code <= 81; }

}  // namespace

bool CRecordBudget::Pay(uint64_t count, uint64_t each, const char* what) {
    if (!fileimage::CountFits(count, each, m_left)) {
        common::TraceOutputLine(common::FormatString("debug-information file: %llu %s are more than a load may make",
                                                     static_cast<unsigned long long>(count), what));
        return false;
    }
    // Reached only when the amount was granted, so a refused request leaves the budget as it was.
    m_left -= count * each;
    return true;
}

// Points `out` at the text inside the body and moves the cursor past its NUL: "ab" takes 3 bytes.
// The search stops at the end of the body, and without a NUL there both `out` and the cursor stay
// as they were.
bool ReadText(fileimage::CFileImageAnalyser& in, const char*& out) {
    const uint8_t* start = in.GetCursor();
    const void* nul = std::memchr(start, 0, in.GetRemaining());
    if (!nul) return false;
    out = reinterpret_cast<const char*>(start);
    return in.Skip(static_cast<uint32_t>(static_cast<const uint8_t*>(nul) - start) + 1);
}

// These sums must follow CFunction::Read field by field: 23 bytes for versions up to 4, 7 from 5
// on. A sum that is too large would refuse valid files.
uint32_t MinFunctionRecordBytes(int32_t version) {
    // 3/4: skipped word, name, return type, parameter count, info text, info number.
    // 5+: name, signature, info text, info number.
    return version <= 4 ? 4 + 1 + kMinTypeRecordBytes + 4 + 1 + 4 : 1 + 1 + 1 + 4;
}

// Comes to 51 bytes up to version 4 and 47 after it. It has to change together with
// CVarSource::Read.
uint32_t MinVarSourceRecordBytes(int32_t version) {
    // kind, name, four positions and the index, type, function, (3/4: skipped word), int, float,
    // string value.
    return 4 + 1 + 20 + kMinTypeRecordBytes + 4 + (version <= 4 ? 4 : 0) + 4 + 4 + 1;
}

// ---- types

const IDebugFileObjType* CObjectType::GetSubType(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_subTypes.size()) return nullptr;
    return &m_subTypes[static_cast<size_t>(index)];
}

bool CObjectType::Read(fileimage::CFileImageAnalyser& in, int32_t version, CRecordBudget& budget, int32_t depth) {
    // Tested before any byte is read, so the nesting a file declares cannot drive the recursion
    // below without bound.
    if (depth > vormelvm::kMaxTypeNesting) return false;
    int32_t levels = 0;
    if (!in.ReadInt32(m_code)) return false;
    if (version <= 5 && !in.ReadInt32(levels)) return false;
    if (!ReadText(in, m_name)) return false;
    m_subTypes.clear();
    if (version >= 6) {
        uint32_t count = 0;
        // Both checks come before the resize, because a sub-type of 9 stored bytes takes
        // sizeof(CObjectType) in memory.
        if (!in.ReadUInt32(count) || !RecordsFit(in, count, kMinTypeRecordBytes) ||
            !budget.Pay(count, sizeof(CObjectType), "type records"))
            return false;
        m_subTypes.resize(count);
        for (CObjectType& sub : m_subTypes)
            if (!sub.Read(in, version, budget, depth + 1)) return false;
        return true;
    }
    if (!IsOldArrayCode(m_code)) return true;  // the level count is read and not used
    // Only versions from 6 on recurse, so depth is the default 0 here and the sum cannot overflow.
    if (levels < 0 || levels + depth > vormelvm::kMaxTypeNesting) return false;
    // A dozen stored bytes make levels + 1 records.
    if (!budget.Pay(static_cast<uint64_t>(levels) + 1, sizeof(CObjectType), "type records")) return false;
    // The type nested `levels` times inside itself, built from the inside out (one move a
    // level); the innermost level stays code -1.
    CObjectType inner;
    for (int32_t i = 0; i < levels; ++i) {
        std::vector<CObjectType> sub;
        // Moved in by push_back, since a braced list would copy the whole nested chain at each
        // level.
        sub.push_back(std::move(inner));
        inner = CObjectType(m_code, m_name, std::move(sub));
    }
    m_subTypes.clear();
    m_subTypes.push_back(std::move(inner));
    return true;
}

namespace {

// Appends to one string while descending through the first sub-type of each array: code 80 over
// code 4 gives "ref array<string>". The nesting limit in CObjectType::Read also bounds this
// recursion.
void AppendTypeName(std::string& out, const IDebugFileObjType* type) {
    if (!type) {
        out += "???";
        return;
    }
    switch (type->GetTypeCode()) {
    case 0: out += "void"; return;
    case 2:
    case 10: out += "int"; return;
    case 3:
    case 11: out += "float"; return;
    case 4:
    case 12: out += "string"; return;
    case 47:
    case 48: out += "bool"; return;
    case 5:
    case 13:
    case 63:
    case 64: out += type->GetTypeName(); return;
    case 18: out += "ref int"; return;
    case 19: out += "ref float"; return;
    case 20: out += "ref string"; return;
    case 51: out += "ref bool"; return;
    case 21:
    case 67:
    case 89:
        out += "ref ";
        out += type->GetTypeName();
        return;
    case 78:
    case 79:
    case 80:
        out += type->GetTypeCode() == 80 ? "ref array<" : "array<";
        AppendTypeName(out, type->GetSubType(0));
        out += ">";
        return;
    default: out += "???"; return;
    }
}

}  // namespace

std::string FormatTypeName(const IDebugFileObjType* type) {
    std::string out;
    AppendTypeName(out, type);
    return out;
}

// ---- functions and structs

bool CFunction::Read(fileimage::CFileImageAnalyser& in, int32_t version, CRecordBudget& budget) {
    // GetSignature chooses between the built and the stored text by this flag.
    m_built = version <= 4;
    if (version <= 4) {
        if (!in.Skip(4) || !ReadText(in, m_name)) return false;
        CObjectType returnType;  // read and not kept
        int32_t count = 0;
        constexpr uint32_t kMinParameterBytes = kMinTypeRecordBytes + 1 + 4;
        // The return type is of no further use, but it has to be read to bring the cursor to the
        // parameter count.
        if (!returnType.Read(in, version, budget) || !in.ReadInt32(count) || count < 0 ||
            !RecordsFit(in, static_cast<uint64_t>(count), kMinParameterBytes))
            return false;
        m_builtSignature = std::string(m_name) + "(";
        for (int32_t i = 0; i < count; ++i) {
            CObjectType type;
            const char* name = "";
            const char* unused = "";
            int32_t flag = 0;
            if (!type.Read(in, version, budget) || !ReadText(in, name) || !in.ReadInt32(flag)) return false;
            // A flag of 1 means that 8 more bytes and three texts follow. They must be consumed,
            // or the next parameter would be read from the wrong place.
            if (flag == 1 && (!in.Skip(8) || !ReadText(in, unused) || !ReadText(in, unused) || !ReadText(in, unused)))
                return false;
            // An old array type of a dozen bytes spells "array<" up to 64 times: the text is paid
            // for as it grows.
            const std::string typeName = FormatTypeName(&type);
            // The growth covers separator, type and name: in "F(int a, float b)" the first
            // parameter costs 5 bytes and the second 9.
            const size_t before = m_builtSignature.size();
            if (i > 0) m_builtSignature += ", ";
            m_builtSignature += typeName + " " + name;
            if (!budget.Pay(1, m_builtSignature.size() - before, "signature bytes")) return false;
        }
        m_builtSignature += ")";
    } else if (!ReadText(in, m_name) || !ReadText(in, m_signature)) {
        return false;
    }
    // Both layouts end with the same two fields.
    return ReadText(in, m_infoText) && in.ReadInt32(m_infoNumber);
}

const IDebugFileFunction* CStruct::GetMethod(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_methods.size()) return nullptr;
    return &m_methods[static_cast<size_t>(index)];
}

bool CStruct::Read(fileimage::CFileImageAnalyser& in, int32_t version, CRecordBudget& budget) {
    int32_t count = 0;
    if (!ReadText(in, m_name) || !ReadText(in, m_infoText) || !in.ReadInt32(m_infoNumber) || !in.ReadInt32(count) ||
        count < 0 || !RecordsFit(in, static_cast<uint64_t>(count), MinFunctionRecordBytes(version)) ||
        !budget.Pay(static_cast<uint64_t>(count), sizeof(CFunction), "methods"))
        return false;
    // Sized once, then each method is read in place.
    m_methods.resize(static_cast<size_t>(count));
    for (CFunction& method : m_methods)
        if (!method.Read(in, version, budget)) return false;
    return true;
}

// ---- variable sources

bool CVarSource::Read(fileimage::CFileImageAnalyser& in, int32_t version, CRecordBudget& budget) {
    // Positions are kept as stored; the getters for B and D subtract the one.
    if (!in.ReadInt32(m_kind) || !ReadText(in, m_name)) return false;
    for (int32_t& p : m_positions)
        if (!in.ReadInt32(p)) return false;
    if (!in.ReadInt32(m_index) || !m_type.Read(in, version, budget) || !in.ReadInt32(m_function)) return false;
    if (version <= 4 && !in.Skip(4)) return false;
    return in.ReadInt32(m_intValue) && in.ReadFloat(m_floatValue) && ReadText(in, m_stringValue);
}

// ---- line tables

void CLineTable::SetOffsets(std::vector<int32_t> offsets) {
    // The move comes first, because the view has to be taken of the new storage.
    m_owned = std::move(offsets);
    m_offsets = m_owned;
}

bool CLineTable::Read(fileimage::CFileImageAnalyser& in) {
    int32_t count = 0;
    if (!in.ReadInt32(count)) return false;
    m_owned.clear();
    m_offsets = {};
    if (count <= 0) return true;
    if (!RecordsFit(in, static_cast<uint64_t>(count), 4)) return false;
    const uint8_t* words = in.GetCursor();
    const auto n = static_cast<size_t>(count);
    // The words can be viewed in place only if their address suits an int32 and the host's byte
    // order matches the stored one.
    if (std::endian::native == std::endian::little && reinterpret_cast<uintptr_t>(words) % alignof(int32_t) == 0) {
        m_offsets = std::span<const int32_t>(reinterpret_cast<const int32_t*>(words), n);
        return in.Skip(static_cast<uint32_t>(n * 4));
    }
    m_owned.resize(n);
    if (!in.ReadInt32Array(m_owned)) return false;
    // Moving the table hands over the vector's buffer, so this view stays valid in the new owner.
    m_offsets = m_owned;
    return true;
}

bool CLineTable::FindLine(int32_t& line, uint32_t codeOffset) const {
    // Outside the lowest and highest offsets nothing is found (no range could hold it anyway).
    uint32_t lowest = UINT32_MAX, highest = 0;
    for (int32_t o : m_offsets) {
        if (o == kNoCode) continue;
        lowest = std::min(lowest, static_cast<uint32_t>(o));
        highest = std::max(highest, static_cast<uint32_t>(o));
    }
    // A table with no code at all leaves lowest at UINT32_MAX and highest at 0, so every offset is
    // turned away here and the walk below starts on a real line.
    if (m_offsets.empty() || codeOffset < lowest || codeOffset > highest) return false;
    const size_t n = m_offsets.size();
    size_t i = 0;
    while (i < n && m_offsets[i] == kNoCode) ++i;
    while (i < n) {
        size_t j = i + 1;
        while (j < n && m_offsets[j] == kNoCode) ++j;
        // Offsets may run backwards from line to line; such a range is empty and matches nothing.
        // Where ranges overlap, the earliest line wins.
        const uint32_t start = static_cast<uint32_t>(m_offsets[i]);
        // The last line with code has no following line to end its range: it holds its own
        // offset alone, so that the file's final instruction still has a line.
        const bool found =
            j == n ? codeOffset == start : start <= codeOffset && codeOffset < static_cast<uint32_t>(m_offsets[j]);
        if (found) {
            line = static_cast<int32_t>(i);
            return true;
        }
        i = j;
    }
    return false;
}

bool CLineTable::GetLineOffset(int32_t& codeOffset, int32_t line) const {
    if (line < 0 || static_cast<size_t>(line) >= m_offsets.size()) return false;
    for (int32_t i = line; i >= 0; --i) {
        if (m_offsets[static_cast<size_t>(i)] != kNoCode) {
            codeOffset = m_offsets[static_cast<size_t>(i)];
            return true;
        }
    }
    return false;
}

}  // namespace debugfile

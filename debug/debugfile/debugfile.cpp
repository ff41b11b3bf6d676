/*
 * Loads a tagged, compressed debug-information file into tables and answers lookups by code
 * offset, index and name. Load reads the file, Parse turns running out of memory into a failure,
 * ParseBytes checks the header and inflates the body, and ReadBody reads the records in their
 * fixed order, after which the line index is built. That index may refer straight to words of
 * m_body, so the buffer must stay unchanged for as long as the index is used. A failed load leaves
 * the object empty.
 */
#include "debug/debugfile/debugfile.h"

#include <cstring>
#include <new>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/trace.h"
#include "foundation/fileimage/fileimage.h"
#include "foundation/filesystem/filesystem.h"
#include "foundation/shellapi/usernotice.h"
#include "foundation/wembly/zlibcodec.h"

namespace debugfile {
namespace {

// A file's smallest share of the body: its line count, its name's NUL and its text length.
constexpr uint32_t kMinFileBytes = 4 + 1 + 4;
// What a line with code costs the source index at most (the swept layout's ranges, points and
// entries), a function its lookup node, a named value its table's node.
constexpr uint64_t kLineIndexBytes = 40;
constexpr uint64_t kNodeBytes = 48;

// Dividing the remaining bytes avoids the overflow that multiplying the count could bring. With 90
// bytes left and 9 per record, at most 10 records pass. A negative count is refused before the
// cast would make it huge.
bool Fits(const fileimage::CFileImageAnalyser& in, int64_t count, uint32_t minBytes) {
    return count >= 0 && static_cast<uint64_t>(count) <= in.GetRemaining() / minBytes;
}

bool ReadTag(fileimage::CFileImageAnalyser& in, const char* tag) {
    std::string read;
    return in.ReadFixedString(read, 4) && read == tag;
}

// One named-value table: a count (0 or less: none) and that many entries; the first entry of a
// name stays.
template <class T, class ReadValue>
bool ReadNamedTable(fileimage::CFileImageAnalyser& in, std::unordered_map<std::string, T>& table, uint32_t minBytes,
                    CRecordBudget& budget, ReadValue readValue) {
    int32_t count = 0;
    if (!in.ReadInt32(count)) return false;
    if (count <= 0) return true;
    // Fits bounds the count by the bytes left to hold it; the budget bounds the memory, since an
    // entry takes more room here than in the file.
    if (!Fits(in, count, minBytes) ||
        !budget.Pay(static_cast<uint64_t>(count), sizeof(std::pair<const std::string, T>) + kNodeBytes, "named values"))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        const char* name = "";
        T value{};
        if (!ReadText(in, name) || !readValue(value)) return false;
        table.emplace(name, std::move(value));
    }
    return true;
}

}  // namespace

bool CDebugFile::Load(const std::string& name) {
    Clear();
    // The file is optional: without it Load succeeds and m_loaded stays false.
    if (!filesystem::FileExists(name)) return true;
    std::vector<uint8_t> bytes;
    bool read = false;
    // Covers the buffer for the file's bytes; Parse catches its own allocation failures.
    try {
        read = filesystem::ReadWholeFile(filesystem::MakeFullPath(name), bytes) && Parse(bytes);
    } catch (const std::bad_alloc&) {
        common::TraceOutputLine("debug-information file: out of memory while reading " + name);
        Clear();
    }
    if (!read) {
        return usernotice::Error(
            common::FormatString(common::Cp932("デバッグ情報ファイル【 %s 】の読み込みに失敗しました"), name));
    }
    return true;
}

void CDebugFile::Clear() {
    m_loaded = false;
    m_version = 0;
    m_functionCount = 0;
    m_files.clear();
    m_functionByName.clear();
    m_functions.clear();
    m_structs.clear();
    m_ints.clear();
    m_floats.clear();
    m_strings.clear();
    m_bools.clear();
    m_index.Clear();
    // clear() would keep the capacity, while swapping with an empty vector frees it. The body goes
    // last, after the tables and the index that may refer to it.
    std::vector<uint8_t>().swap(m_body);
}

bool CDebugFile::Parse(const std::vector<uint8_t>& bytes) { return Parse(bytes.data(), bytes.size()); }

bool CDebugFile::Parse(const uint8_t* data, size_t size) {
    // Every count is bounded before it sizes anything; a machine short of memory for a sound file
    // refuses it like a damaged one.
    try {
        return ParseBytes(data, size);
    } catch (const std::bad_alloc&) {
        Clear();
        return false;
    }
}

// The header holds "PDBG", a version of at least 3, for versions 3 and 4 also "KEYC" and 4 skipped
// bytes, then the packed and unpacked sizes and the stream. The sizes are checked before anything
// is inflated.
bool CDebugFile::ParseBytes(const uint8_t* data, size_t size) {
    Clear();
    fileimage::CFileImageAnalyser in(data, size);
    int32_t version = 0, packed = 0, unpacked = 0;
    if (!ReadTag(in, "PDBG") || !in.ReadInt32(version) || version < 3) return false;
    if (version <= 4 && (!ReadTag(in, "KEYC") || !in.Skip(4))) return false;
    if (!in.ReadInt32(packed) || !in.ReadInt32(unpacked) || packed < 1 || unpacked < 1) return false;
    if (static_cast<uint64_t>(packed) > in.GetRemaining()) return false;
    if (!wembly::InflatedSizePlausible(static_cast<uint64_t>(packed), static_cast<uint64_t>(unpacked), 64))
        return false;
    if (static_cast<uint64_t>(unpacked) > kMaxBodyBytes) {
        common::TraceOutputLine(
            common::FormatString("debug-information file: a body of %d bytes is beyond the bound", unpacked));
        return false;
    }
    // The body grows as the stream yields, so a forged size costs what the stream holds.
    if (!wembly::InflateGrowing(m_body, static_cast<uint64_t>(unpacked), in.GetCursor(), static_cast<size_t>(packed))) {
        Clear();
        return false;
    }

    fileimage::CFileImageAnalyser b(m_body.data(), m_body.size());
    // One budget serves all the record kinds, so their sum is bounded and not just each table.
    CRecordBudget budget(kMaxRecordBytes);
    if (!ReadBody(b, version, budget)) {
        Clear();
        return false;
    }
    // Filled in the order of m_files, so a table's position is its file index. m_files is not
    // resized after this point, which keeps the pointers valid while the index is built.
    std::vector<const CLineTable*> tables;
    tables.reserve(m_files.size());
    for (const SSourceFile& file : m_files) tables.push_back(&file.lines);
    // Line tables that are words of the body are indexed where they lie (the buffer comes from
    // operator new, aligned for any word).
    const std::span<const int32_t> words(reinterpret_cast<const int32_t*>(m_body.data()), m_body.size() / 4);
    m_index.Build(tables, words);
    m_version = version;
    // Set last, so it is true only once all the steps above have succeeded.
    m_loaded = true;
    return true;
}

// Data comes in passes: the line tables of all files, then their names and texts, functions,
// structs, named values and, in a last pass over the files, variable sources. Records lie back to
// back, so the order of reads must not change. A count is checked and paid for before it sizes a
// vector.
bool CDebugFile::ReadBody(fileimage::CFileImageAnalyser& in, int32_t version, CRecordBudget& budget) {
    int32_t files = 0;
    if (!in.ReadInt32(files) || !Fits(in, files, kMinFileBytes) ||
        !budget.Pay(static_cast<uint64_t>(files), sizeof(SSourceFile) + sizeof(void*), "files"))
        return false;
    m_files.resize(static_cast<size_t>(files));
    for (SSourceFile& file : m_files) {
        if (!file.lines.Read(in)) return false;
        // The source index takes up to this much for each line.
        if (!budget.Pay(file.lines.GetOffsets().size(), kLineIndexBytes, "lines")) return false;
    }

    // Sources: names and texts.
    if (version <= 4) {
        // Versions up to 4 repeat the file count here, and a number that differs from the first
        // refuses the file.
        int32_t again = 0;
        if (!in.ReadInt32(again) || again != files) return false;
    }
    for (SSourceFile& file : m_files) {
        int32_t length = 0;
        if (!ReadText(in, file.name) || !in.ReadInt32(length) || length < 0 || !Fits(in, length, 1)) return false;
        // An empty text leaves file.text null, so GetSourceText returns null for it.
        if (length == 0) continue;
        // Attached before the resize, which can throw, so that file.text already owns the object
        // by then.
        auto* text = new common::CIMemory();
        file.text.Attach(text);
        // The extra zero byte ends the text: 10 bytes of text take 11, and the read below fills
        // the first 10.
        text->Bytes().resize(static_cast<size_t>(length) + 1, 0);
        if (!in.ReadBytes(text->Bytes().data(), static_cast<uint32_t>(length))) return false;
    }

    // Functions and structs.
    int32_t functions = 0;
    if (!in.ReadInt32(functions) || !Fits(in, functions, MinFunctionRecordBytes(version)) ||
        !budget.Pay(static_cast<uint64_t>(functions), sizeof(CFunction) + kNodeBytes, "functions"))
        return false;
    m_functions.resize(static_cast<size_t>(functions));
    for (CFunction& function : m_functions)
        if (!function.Read(in, version, budget)) return false;
    // A later record of a name replaces the earlier one.
    m_functionByName.reserve(m_functions.size());
    // If records 2 and 5 share a name, FindFunction returns record 5, while GetFunction still
    // reaches both by index.
    for (size_t i = 0; i < m_functions.size(); ++i)
        m_functionByName[m_functions[i].GetName()] = static_cast<uint32_t>(i);
    m_functionCount = functions;
    int32_t structs = 0;
    if (!in.ReadInt32(structs) || !Fits(in, structs, kMinStructRecordBytes) ||
        !budget.Pay(static_cast<uint64_t>(structs), sizeof(CStruct), "structs"))
        return false;
    m_structs.resize(static_cast<size_t>(structs));
    for (CStruct& s : m_structs)
        if (!s.Read(in, version, budget)) return false;

    // Named values, version 7 on.
    if (version >= 7) {
        // The smallest entry is an empty name's NUL plus a 4-byte value, 5 bytes in all; for
        // strings it is two NULs, 2 bytes. Each table has its own count, so an empty one still has
        // to be read to reach the next.
        if (!ReadNamedTable(in, m_ints, 5, budget, [&](int32_t& v) { return in.ReadInt32(v); }) ||
            !ReadNamedTable(in, m_floats, 5, budget, [&](float& v) { return in.ReadFloat(v); }) ||
            !ReadNamedTable(in, m_strings, 2, budget,
                            [&](std::string& v) {
                                const char* text = "";
                                if (!ReadText(in, text)) return false;
                                v = text;
                                return true;
                            }) ||
            !ReadNamedTable(in, m_bools, 5, budget, [&](bool& v) {
                int32_t stored = 0;
                if (!in.ReadInt32(stored)) return false;
                v = stored != 0;
                return true;
            }))
            return false;
    }

    // Variable sources, per file.
    if (version <= 4) {
        int32_t again = 0;
        // The skipped bytes are as many as the version number.
        if (!ReadTag(in, "PDG2") || !in.Skip(static_cast<uint32_t>(version)) || !in.ReadInt32(again) || again != files)
            return false;
    }
    for (SSourceFile& file : m_files) {
        int32_t count = 0;
        if (!in.ReadInt32(count) || !Fits(in, count, MinVarSourceRecordBytes(version)) ||
            !budget.Pay(static_cast<uint64_t>(count), sizeof(CVarSource), "variable sources"))
            return false;
        file.varSources.resize(static_cast<size_t>(count));
        for (CVarSource& source : file.varSources)
            if (!source.Read(in, version, budget)) return false;
    }
    return true;
}

// ---- IDebugFile

void CDebugFile::FindSourcePosition(int32_t& file, int32_t& line, int32_t codeOffset) {
    // Offsets are looked up as unsigned: -1 becomes 4294967295, not a position before the first
    // line.
    m_index.Find(static_cast<uint32_t>(codeOffset), file, line);
}

// Works the other way round from FindSourcePosition. A file index out of range gives false and
// leaves codeOffset untouched.
bool CDebugFile::GetLineCodeOffset(int32_t file, int32_t line, int32_t& codeOffset) {
    const SSourceFile* source = GetSourceFile(file);
    return source && source->lines.GetLineOffset(codeOffset, line);
}

const IDebugFileStruct* CDebugFile::GetStruct(uint32_t index) {
    return index < m_structs.size() ? &m_structs[index] : nullptr;
}

// A string_view cannot be built from null, hence the check. The returned pointer lies in
// m_functions and is valid until the next Load, Parse or Clear.
const IDebugFileFunction* CDebugFile::FindFunction(const char* name) {
    if (!name) return nullptr;
    const auto it = m_functionByName.find(std::string_view(name));
    return it == m_functionByName.end() ? nullptr : &m_functions[it->second];
}

const IDebugFileFunction* CDebugFile::GetFunction(uint32_t index) {
    return index < m_functions.size() ? &m_functions[index] : nullptr;
}

const SSourceFile* CDebugFile::GetSourceFile(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_files.size()) return nullptr;
    return &m_files[static_cast<size_t>(index)];
}

const char* CDebugFile::GetFileName(uint32_t index) { return index < m_files.size() ? m_files[index].name : nullptr; }

// The pointer is borrowed from m_files, which goes on owning the text.
IMemory* CDebugFile::GetSourceText(uint32_t index) {
    return index < m_files.size() ? m_files[index].text.Get() : nullptr;
}

int32_t CDebugFile::GetVarSourceCount(uint32_t file) {
    return file < m_files.size() ? static_cast<int32_t>(m_files[file].varSources.size()) : 0;
}

const IDebugFileVarSource* CDebugFile::GetVarSource(int32_t file, uint32_t index) {
    const SSourceFile* source = GetSourceFile(file);
    return source && index < source->varSources.size() ? &source->varSources[index] : nullptr;
}

bool CDebugFile::HasNamedInt(const char* name) { return name && m_ints.count(name) != 0; }

// Returns 0 for a missing name too; HasNamedInt tells a stored 0 from none.
int32_t CDebugFile::GetNamedInt(const char* name) {
    if (!name) return 0;
    const auto it = m_ints.find(name);
    return it == m_ints.end() ? 0 : it->second;
}

bool CDebugFile::HasNamedFloat(const char* name) { return name && m_floats.count(name) != 0; }

float CDebugFile::GetNamedFloat(const char* name) {
    if (!name) return 0.0f;
    const auto it = m_floats.find(name);
    return it == m_floats.end() ? 0.0f : it->second;
}

bool CDebugFile::HasNamedString(const char* name) { return name && m_strings.count(name) != 0; }

// Null means that the name is missing, an empty string that it was stored empty. The characters
// belong to the table and last until it is cleared.
const char* CDebugFile::GetNamedString(const char* name) {
    if (!name) return nullptr;
    const auto it = m_strings.find(name);
    return it == m_strings.end() ? nullptr : it->second.c_str();
}

bool CDebugFile::HasNamedBool(const char* name) { return name && m_bools.count(name) != 0; }

// A stored false and a missing name look the same here; HasNamedBool separates them.
bool CDebugFile::GetNamedBool(const char* name) {
    if (!name) return false;
    const auto it = m_bools.find(name);
    return it != m_bools.end() && it->second;
}

}  // namespace debugfile

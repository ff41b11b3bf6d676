/*
 * Turns a compiled script file into tables of functions, structs, globals, libraries, switches and
 * texts, and answers lookups in them by number, name, signature or address. Load reads the file,
 * LoadBytes checks the header and inflates the body, and ParseBody hands each tagged chunk to its
 * reader. Finish then builds what needs more than one chunk, so string cases and signatures can be
 * looked up only after it. Counts from the file are tested against the bytes left before their
 * tables are sized, and the tables draw on one shared memory budget. Live models stand in a locked
 * list.
 */
#include "vm/codemodel.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/formatconstants.h"
#include "foundation/common/trace.h"
#include "foundation/fileimage/fileimage.h"
#include "foundation/filesystem/filesystem.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/shellapi/usernotice.h"
#include "foundation/wembly/zlibcodec.h"
#include "vm/hllnative.h"

namespace vormelvm {
namespace {

// Every live code model, newest last: the process-wide one is the newest, and a short-lived model
// (a tool reading a second file) hands the pointer back to the one before it when it goes.
std::mutex g_modelsLock;
std::vector<CCodeModel*> g_models;

// File header: "OK2", one skipped byte, a zero word, unpacked size, packed size.
constexpr size_t kHeaderSize = 16;
// A declared body larger than the packed bytes could ever inflate to is refused before its buffer
// is made. The slack covers the zlib header and checksum and tiny streams.
constexpr uint64_t kInflateSlack = 1024;

// Least bytes each stored record can take, so that a count the remaining bytes cannot hold is
// refused before anything is allocated for it.
constexpr size_t kMinTypeBytes = 12;                             // code, number, count
// The least sizes add up field by field: two texts of at least one byte, a 12-byte type and a
// 4-byte flag make 18 bytes, so 10 variables need at least 180 unread bytes.
constexpr size_t kMinVariableBytes = 1 + 1 + kMinTypeBytes + 4;  // names, type, has default
constexpr size_t kMinGlobalBytes = 1 + 1 + kMinTypeBytes + 4;    // names, type, group
// Address, name, return type, parameter words, variable count, flag and CRC: 33 bytes. The sum has
// to follow ReadFunctionRecord; if it were larger than a real record can be, sound files would be
// refused.
constexpr size_t kMinFunctionBytes = 4 + 1 + kMinTypeBytes + 4 + 4 + 4 + 4;
// The function record without address, flag and CRC: 33 - 12 = 21 bytes.
constexpr size_t kMinDelegateBytes = 1 + kMinTypeBytes + 4 + 4;
constexpr size_t kMinStructBytes = 1 + 4 + 4 + 4 + 4;
constexpr size_t kMinLibraryBytes = 1 + 4;
constexpr size_t kMinLibraryFunctionBytes = 1 + kMinTypeBytes + 4;
constexpr size_t kMinArgumentBytes = 1 + kMinTypeBytes;
constexpr size_t kMinSwitchBytes = 4 + 4 + 4;
// Value and address. This is the exact size of a case, not just the least, which is what lets
// ReadSwitchChunk read its cases unchecked.
constexpr size_t kMinCaseBytes = 8;
constexpr size_t kMinStringBytes = 1;
constexpr size_t kMinMessageBytes = 4;
constexpr size_t kMinPairBytes = 8;

// What each record takes in memory, charged to the tables' budget before a table is sized: the
// record itself, its lookups, and what the machine builds from it at start (the executable form,
// the profiler's entry). Texts are not charged: their bytes come from the body.
constexpr uint64_t kNodeBytes = 48;      // a hash-map node with its allocation header and bucket
constexpr uint64_t kIndexBytes = 4 * 8;  // a text index keeps up to four slots a record
constexpr uint64_t kMachineEntryBytes = 64;
// Two text indexes (name, signature), the duplicate flag, the address entry.
constexpr uint64_t kFunctionCharge = sizeof(SFunctionInfo) + 2 * kIndexBytes + 1 + 8 + kMachineEntryBytes;
constexpr uint64_t kStructCharge = sizeof(SStructInfo) + kNodeBytes;
constexpr uint64_t kLibraryFunctionCharge = sizeof(SHllFunctionInfo) + kMachineEntryBytes;
constexpr uint64_t kCaseCharge = 8 + kNodeBytes + kNodeBytes;        // as stored, by value, by text
constexpr uint64_t kStringCharge = sizeof(int32_t) + 16;             // offset, the machine's text entry
constexpr uint64_t kNameCharge = sizeof(std::string) + kIndexBytes;  // the name and its lookup
constexpr uint64_t kCodeByteCharge = 4;

// The count is unsigned here, so callers with a signed count must turn away negative ones first:
// -1 would arrive as 2^64 - 1. This tests the file's bytes only; memory is the business of Charge.
bool Fits(uint64_t count, size_t recordBytes, const fileimage::CFileImageAnalyser& reader) {
    return reader.HasRoomFor(count, recordBytes);
}

// Takes count × each bytes from the budget, or fails (with a trace line naming the table) and
// takes nothing.
bool Charge(uint64_t& budget, uint64_t count, uint64_t each, const char* table) {
    // The test has to come before the subtraction, because the budget is unsigned and taking more
    // than is left would wrap it round to a huge amount.
    if (fileimage::CountFits(count, each, budget)) {
        budget -= count * each;
        return true;
    }
    common::TraceOutputLine(common::FormatString("compiled script: %s: %llu records are more than the tables may take",
                                                 table, static_cast<unsigned long long>(count)));
    return false;
}

// The runner's messages are written here in UTF-8 and shown in cp932.
bool ReadVariable(fileimage::CFileImageAnalyser& reader, SVariableInfo& variable, uint64_t& budget) {
    uint32_t hasDefault = 0;
    // The reads follow the stored order, and the first one that fails ends the chain, so the
    // reader never goes on from a half-read field.
    if (!reader.ReadString(variable.name) || !reader.ReadString(variable.secondName) ||
        !variable.type.ReadFromCode(reader, budget) || !reader.ReadUInt32(hasDefault)) {
        return false;
    }
    variable.hasDefault = hasDefault != 0;
    if (!variable.hasDefault) return true;
    // The type decides how many bytes the default takes. A wrong choice here would shift every
    // later field of the chunk, since records have no length of their own.
    switch (variable.type.GetCode()) {
    case kTypeInt:
    case kTypeBool:
    case kTypeEnum: return reader.ReadInt32(variable.defaultInt);
    case kTypeFloat: return reader.ReadFloat(variable.defaultFloat);
    case kTypeString: return reader.ReadString(variable.defaultString);
    default: return true;  // other codes store no default even when the flag is set
    }
}

bool ReadVariables(fileimage::CFileImageAnalyser& reader, int32_t count, std::vector<SVariableInfo>& out,
                   uint64_t& budget) {
    out.clear();
    // A negative count is an error here, whereas chunk readers with a signed count take zero or
    // less as an empty chunk.
    if (count < 0 || !Fits(static_cast<uint64_t>(count), kMinVariableBytes, reader)) return false;
    if (!Charge(budget, static_cast<uint64_t>(count), sizeof(SVariableInfo), "variables")) return false;
    out.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        out.emplace_back();
        // The record is read in place, so after a failure the list ends with the partly read one.
        // The budget goes along because the type inside may need more of it.
        if (!ReadVariable(reader, out.back(), budget)) return false;
    }
    return true;
}

// Function and delegate records share everything but address, flag and CRC.
bool ReadFunctionRecord(fileimage::CFileImageAnalyser& reader, SFunctionInfo& function, bool isDelegate,
                        uint64_t& budget) {
    uint32_t address = 0;
    uint32_t flag = 0;
    // A delegate record starts at its name; its address stays 0 and its flag false.
    if (!isDelegate && !reader.ReadUInt32(address)) return false;
    function.address = static_cast<int32_t>(address);
    if (!reader.ReadString(function.name) || !function.returnType.ReadFromCode(reader, budget) ||
        !reader.ReadInt32(function.parameterWords) || !reader.ReadInt32(function.variableCount)) {
        return false;
    }
    if (!isDelegate && (!reader.ReadUInt32(flag) || !reader.ReadUInt32(function.crc))) return false;
    function.flag = flag != 0;
    // The variable count was read before the flag and the CRC, but the variables themselves come
    // after both. Parameters are the leading entries of this list, as many as parameterWords says.
    return ReadVariables(reader, function.variableCount, function.variables, budget);
}

}  // namespace

// ---- switch tables -------------------------------------------------------------------------

bool SSwitchTable::BuildStringCases(const std::vector<int32_t>& stringOffsets, const std::vector<char>& stringBytes,
                                    uint64_t& budget) {
    // The case values are numbers of strings in the string table, so this can run only when both
    // the switch and the string chunks have been read. It fails on the first case that names no
    // string.
    stringCases.clear();
    for (const auto& [value, address] : caseOrder) {
        // The cast turns a negative number into a very large one, so a single comparison refuses
        // both ends of the range.
        if (stringBytes.empty() || static_cast<uint32_t>(value) >= stringOffsets.size()) return false;
        const auto index = static_cast<size_t>(value);
        // The area holds each text with its NUL, one after another: a length without a search, so
        // that many cases naming one long text cost no more than their copies.
        const size_t offset = static_cast<size_t>(stringOffsets[index]);
        // The next text's offset less one is the place of this text's NUL; the last text ends one
        // before the end of the area. With "ab" and "c" stored, the offsets are 0 and 3 and the
        // area has 5 bytes: text 0 runs from 0 to 2, text 1 from 3 to 4.
        const size_t end = index + 1 < stringOffsets.size() ? static_cast<size_t>(stringOffsets[index + 1]) - 1
                                                            : stringBytes.size() - 1;
        if (!Charge(budget, 1, end - offset, "switch texts")) return false;
        // When two cases have the same text, the later one wins, as it does among the integer
        // cases.
        stringCases.insert_or_assign(std::string(stringBytes.data() + offset, end - offset), address);
    }
    return true;
}

bool SSwitchTable::FindString(std::string_view text, int32_t& address) const {
    // On a table of another case type the address is left as it was, unlike a miss below, which
    // writes the default.
    if (caseType != kStringCases) return false;
    auto it = stringCases.find(text);
    // A missing text goes to the default address, and -1 there means the table has no default. The
    // result is therefore true whenever there is somewhere to jump, not only when a case matched.
    address = it != stringCases.end() ? it->second : defaultAddress;
    return address != -1;
}

// The case type is not looked at. ReadSwitchChunk fills intCases for string tables as well, where
// the value is the number of a string and not a number from the script.
bool SSwitchTable::FindInt(int32_t value, int32_t& address) const {
    auto it = intCases.find(value);
    address = it != intCases.end() ? it->second : defaultAddress;
    return address != -1;
}

// ---- text index ----------------------------------------------------------------------------

void CTextIndex::Reset(size_t count) {
    // At most half full, so that a miss ends after a few slots.
    size_t size = 16;
    while (size < count * 2) size *= 2;
    // The size is a power of two, so size - 1 has all its low bits set and can serve as a mask.
    // For 100 records it doubles from 16 to 256, the first that is not below 200, and the mask is
    // 255. Earlier entries are dropped.
    m_slots.assign(size, SSlot{});
    m_mask = size - 1;
}

// ---- code model ----------------------------------------------------------------------------

// vm/objtypescript.cpp: the names types print, from the process-wide code model.
const char* CodeModelDeclarationName(EDeclarationKind kind, int32_t number);

// The model joins the list as soon as it is constructed, so GetCodeModel can return it before
// anything has been loaded. The name source is one function for the whole process, and setting it
// again for each model changes nothing.
CCodeModel::CCodeModel() {
    SetDeclarationNameSource(&CodeModelDeclarationName);
    std::lock_guard lk(g_modelsLock);
    g_models.push_back(this);
}

CCodeModel::~CCodeModel() {
    std::lock_guard lk(g_modelsLock);
    // Removes by pointer and not from the end, so models may be destroyed in any order; the newest
    // one left becomes the process-wide model.
    std::erase(g_models, this);
}

// The lock protects the list, not the model. It is released on return, so the caller must make
// sure in some other way that the model stays alive while the pointer is used.
CCodeModel* GetCodeModel() {
    std::lock_guard lk(g_modelsLock);
    return g_models.empty() ? nullptr : g_models.back();
}

// The result -1 stands both for an unknown name and for no live model.
int32_t FindFunctionNumber(std::string_view name) {
    const CCodeModel* model = GetCodeModel();
    return model ? model->FindFunctionNumber(name) : -1;
}

int32_t FindEnumNumber(std::string_view name) {
    const CCodeModel* model = GetCodeModel();
    return model ? model->FindEnumNumber(name) : -1;
}

// Callers return this result as their own, so it has to be false with the notice as well as
// without it.
bool CCodeModel::Refuse(std::string_view text) const { return m_quiet ? false : usernotice::Error(text); }

// The handler here covers a shortage of memory while the file is fetched and shows a notice. A
// shortage while its contents are parsed is caught in LoadFromMemory, which leaves only a trace
// line.
bool CCodeModel::Load(const std::string& name) {
    try {
        return LoadFile(name);
    } catch (const std::bad_alloc&) {
        common::TraceOutputLine("compiled script: out of memory while reading " + name);
        return Refuse(common::FormatString(common::Cp932("OKBファイル【 %s 】\nの読み込みに失敗しました"), name));
    }
}

bool CCodeModel::LoadFile(const std::string& name) {
    std::vector<uint8_t> bytes;
    const std::string path = filesystem::MakeFullPath(name);
    if (!filesystem::ReadWholeFile(path, bytes)) {
        // The notice names the file only as the ini gives it; the trace says where and why, and
        // so does the console outside console mode, beside the notices.
        const std::string where = filesystem::WhyNotOpened(path) + ": " + filesystem::ShownPath(path);
        if (!m_quiet) {
            common::TraceOutputLine(where);
            if (!mainsystem::IsConsoleMode()) common::SendToConsole(where);
        }
        return Refuse(common::FormatString(common::Cp932("OKBファイル【 %s 】\nの読み込みに失敗しました"), name));
    }
    return LoadFromMemory(bytes.data(), bytes.size(), name);
}

// The data is needed only during the call, because the body is inflated into a separate buffer. A
// false result does not empty the model: tables read before the failure stay filled.
bool CCodeModel::LoadFromMemory(const uint8_t* data, size_t size, const std::string& name) {
    // Every count is bounded before its table is made, so only a machine short of memory for a
    // sound file gets here; the file is then refused like a damaged one.
    try {
        return LoadBytes(data, size, name);
    } catch (const std::bad_alloc&) {
        common::TraceOutputLine("compiled script: out of memory while reading " + name);
        return false;
    }
}

bool CCodeModel::LoadBytes(const uint8_t* data, size_t size, const std::string& name) {
    if (!data || size < kHeaderSize) {
        return Refuse(common::FormatString(common::Cp932("OKBファイル【 %s 】\nの読み込みに失敗しました"), name));
    }
    fileimage::CFileImageAnalyser header(data, size);
    uint32_t reserved = 0;
    uint32_t unpackedSize = 0;
    uint32_t packedSize = 0;
    // Four skipped bytes and three words make up the 16 bytes whose presence was checked above, so
    // the reads below cannot run short and their results need no test.
    header.Skip(4);
    header.ReadUInt32(reserved);
    header.ReadUInt32(unpackedSize);
    header.ReadUInt32(packedSize);
    // Three characters are compared; the fourth byte may have any value.
    if (std::memcmp(data, "OK2", 3) != 0 || reserved != 0) {
        return Refuse(common::FormatString(
            common::Cp932("OKBファイル【 %s 】\nの解析に失敗しました\n旧バージョンのファイルの可能性があります"),
            name));
    }

    const auto unpackFailed = [this, &name] {
        return Refuse(common::FormatString(common::Cp932("OKBファイル【 %s 】\nの展開に失敗しました"), name));
    };
    // Written as a subtraction, which cannot wrap because the size is at least the header's, while
    // adding the header to the packed size could wrap in 32 bits. Bytes after the packed data are
    // allowed.
    if (packedSize > size - kHeaderSize) return unpackFailed();
    // The declared size is tested for plausibility and against the bound before inflating, so that
    // a bad header costs no work on the stream.
    if (!wembly::InflatedSizePlausible(packedSize, unpackedSize, kInflateSlack)) return unpackFailed();
    if (unpackedSize > kMaxBodyBytes) {
        common::TraceOutputLine(common::FormatString("compiled script: a body of %u bytes is beyond the bound of %u",
                                                     unpackedSize, static_cast<uint32_t>(kMaxBodyBytes)));
        return unpackFailed();
    }
    // The buffer grows as the stream yields: a small file declaring a large body fails when its
    // stream runs dry, having taken about what it held.
    std::vector<uint8_t> body;
    if (!wembly::InflateGrowing(body, unpackedSize, data + kHeaderSize, packedSize)) return unpackFailed();

    // Each load starts with a full budget, which the chunk readers, the switch texts and the
    // signatures then spend together.
    m_tableBudget = kMaxTableBytes;
    fileimage::CFileImageAnalyser reader(body.data(), body.size());
    // The inflated body is gone when this method returns, so chunk readers have to copy what they
    // keep.
    if (!ParseBody(reader, name)) return false;
    return Finish();
}

bool CCodeModel::ParseBody(fileimage::CFileImageAnalyser& reader, const std::string& name) {
    using Reader = bool (CCodeModel::*)(fileimage::CFileImageAnalyser&);
    struct SChunk {
        char tag[4];
        Reader read;
    };
    // To add a chunk kind, pair its tag with a reader here. The reader must consume exactly its
    // chunk's bytes, because the next tag is expected right where it stops.
    static constexpr SChunk kChunks[] = {
        {{'C', 'O', 'D', 'E'}, &CCodeModel::ReadCodeChunk},
        {{'M', 'S', 'G', '1'}, &CCodeModel::ReadMessageChunk},
        {{'F', 'U', 'N', 'C'}, &CCodeModel::ReadFunctionChunk},
        {{'S', 'T', 'R', 'T'}, &CCodeModel::ReadStructChunk},
        {{'G', 'L', 'O', 'B'}, &CCodeModel::ReadGlobalChunk},
        {{'H', 'L', 'L', '0'}, &CCodeModel::ReadLibraryChunk},
        {{'S', 'W', 'I', '0'}, &CCodeModel::ReadSwitchChunk},
        {{'S', 'T', 'R', '0'}, &CCodeModel::ReadStringChunk},
        {{'D', 'E', 'L', 'G'}, &CCodeModel::ReadDelegateChunk},
        {{'O', 'B', 'J', 'G'}, &CCodeModel::ReadObjectGroupChunk},
        {{'E', 'N', 'U', 'M'}, &CCodeModel::ReadEnumChunk},
    };

    // Chunks may come in any order, which is why work that joins two of them waits for Finish. One
    // to three bytes left over at the end are too few for a tag and fail the load.
    while (!reader.IsEnd()) {
        char tag[4];
        if (!reader.ReadBytes(tag, 4)) {
            return Refuse(common::FormatString(common::Cp932("OKBファイル【 %s 】でチャンク解析に失敗しました"), name));
        }
        const auto is = [&tag](const char* text) { return std::memcmp(tag, text, 4) == 0; };
        // These two tags carry a single number and so have no reader of their own.
        if (is("MAIN") || is("GVER")) {
            int32_t value = 0;
            if (!reader.ReadInt32(value)) return false;
            (is("MAIN") ? m_mainFunction : m_gameVersion) = value;
            continue;
        }
        if (is("VERS")) {
            uint32_t version = 0;
            if (!reader.ReadUInt32(version)) return false;
            // The version is tested when its chunk comes up, so chunks placed before it have
            // already been read by then.
            if (version != kCodeFormatVersion) {
                return Refuse(
                    common::FormatString(common::Cp932("このOKBファイルのバージョン【 %d 】は対応していません"),
                                         static_cast<int32_t>(version)));
            }
            continue;
        }
        const SChunk* chunk = nullptr;
        for (const SChunk& candidate : kChunks) {
            if (std::memcmp(tag, candidate.tag, 4) == 0) {
                chunk = &candidate;
                break;
            }
        }
        // Chunks carry no length that would allow skipping one, so an unknown tag has to end the
        // load.
        if (!chunk) {
            // The tag is four characters without a NUL, so it needs a string of its own before it
            // can be formatted as text.
            const std::string tagText(tag, 4);
            return Refuse(
                common::FormatString(common::Cp932("OKBファイル【 %s 】の中に解析不能なチャンク【 %s 】が現れました"),
                                     name, tagText.c_str()));
        }
        // No notice is added here: a reader that has something to tell the player does so itself,
        // and the others just return false.
        if (!(this->*(chunk->read))(reader)) return false;
    }
    return true;
}

bool CCodeModel::Finish() {
    for (SSwitchTable& table : m_switches) {
        // Tables of other case types were finished by ReadSwitchChunk; the string tables alone
        // still need their texts.
        if (table.caseType != SSwitchTable::kStringCases) continue;
        if (!table.BuildStringCases(m_stringOffsets, m_stringBytes, m_tableBudget)) {
            return Refuse(common::Cp932("switchテーブル生成に失敗しました"));
        }
    }
    BuildNameIndexes();
    if (!BindLibraries()) return false;
    return BuildSignatures();
}

// An index holds record numbers and gets the texts through the callback, so renaming or moving a
// record afterwards would make it stale. Function names are missing here because ReadFunctionChunk
// indexes them while it looks for duplicates, and struct names have a map of their own.
void CCodeModel::BuildNameIndexes() {
    m_delegateNames.Reset(m_delegates.size());
    for (size_t i = 0; i < m_delegates.size(); ++i) {
        m_delegateNames.Insert(static_cast<int32_t>(i), [this](int32_t k) -> std::string_view {
            return m_delegates[static_cast<size_t>(k)].name;
        });
    }
    m_enumIndex.Reset(m_enumNames.size());
    for (size_t i = 0; i < m_enumNames.size(); ++i) {
        m_enumIndex.Insert(static_cast<int32_t>(i),
                           [this](int32_t k) -> std::string_view { return m_enumNames[static_cast<size_t>(k)]; });
    }
    m_groupIndex.Reset(m_objectGroups.size());
    for (size_t i = 0; i < m_objectGroups.size(); ++i) {
        m_groupIndex.Insert(static_cast<int32_t>(i),
                            [this](int32_t k) -> std::string_view { return m_objectGroups[static_cast<size_t>(k)]; });
    }
}

bool CCodeModel::BindLibraries() {
    if (!m_bindLibraries || m_libraries.empty()) return true;
    // The hook gets the whole library table, and its answer decides whether the load succeeds.
    if (const HLLBindHook bind = GetHllBindHook()) return bind(m_libraries);
    // A machine built without the libraries: nothing can serve a library, and the trace says so.
    for (const SHllLibraryInfo& library : m_libraries) {
        common::TraceOutputLine(
            common::FormatString(common::Cp932("ライブラリ【 %s 】は結合されていません"), library.name.c_str()));
    }
    // Unbound libraries do not fail the load.
    return true;
}

bool CCodeModel::BuildSignatures() {
    m_signatures.Reset(m_functions.size());
    // The index reads a signature back through this, so the text must be complete in its function
    // record before the number is inserted.
    const auto signatureOf = [this](int32_t i) -> std::string_view {
        return m_functions[static_cast<size_t>(i)].signature;
    };
    for (size_t i = 0; i < m_functions.size(); ++i) {
        // A signature spells out the declaration name of every parameter's type: a long name
        // repeated by many parameters is paid for (twice: the profiler keeps a copy). The text
        // stops growing once it passes what the budget could pay for, or the bound.
        std::string& signature = m_functions[i].signature;
        // Half the budget, because each signature is charged twice. With 1000 bytes left it may
        // have up to 500, and the charge below then takes all 1000.
        const uint64_t limit = std::min<uint64_t>(m_tableBudget / 2, kMaxSignatureBytes);
        // Type names come from the process-wide model, so the model being loaded has to be the
        // newest one alive for its own declaration names to appear.
        if (!AppendSignature(m_functions[i], static_cast<size_t>(limit), signature)) {
            common::TraceOutputLine(common::FormatString("compiled script: the signature of function %d is too long",
                                                         static_cast<int32_t>(i)));
            return false;
        }
        if (!Charge(m_tableBudget, 2, signature.size(), "signatures")) return false;
        m_signatures.Insert(static_cast<int32_t>(i), signatureOf);  // the first keeps a shared one
    }
    return true;
}

// ---- chunk readers -------------------------------------------------------------------------

bool CCodeModel::ReadCodeChunk(fileimage::CFileImageAnalyser& reader) {
    uint32_t size = 0;
    if (!reader.ReadUInt32(size)) return false;
    if (size == 0) return true;
    // The size is held against the bytes left before memory is charged or the buffer made. The
    // charge is four times the size: 1000 bytes of code take 4000 from the budget.
    if (size > reader.GetRemaining()) return false;
    // The bytes are the body's own, but the machine makes more of them at start: its padded copy,
    // the executable form with its entry map, and the instruction list it is built from.
    if (!Charge(m_tableBudget, size, kCodeByteCharge, "CODE bytes")) return false;
    if (!m_code.Resize(size)) return false;
    return reader.ReadBytes(m_code.buffer, size);
}

bool CCodeModel::ReadMessageChunk(fileimage::CFileImageAnalyser& reader) {
    uint32_t count = 0;
    uint32_t reserved = 0;
    // A second word other than zero makes the chunk invalid, even when the count is zero.
    if (!reader.ReadUInt32(count) || !reader.ReadUInt32(reserved) || reserved != 0) return false;
    if (count == 0) return true;
    if (!Fits(count, kMinMessageBytes, reader)) return false;
    if (!Charge(m_tableBudget, count, sizeof(std::string), "MSG1")) return false;
    m_messages.clear();
    m_messages.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t length = 0;
        if (!reader.ReadUInt32(length) || length > reader.GetRemaining()) return false;
        // Copied straight from the cursor, so the length has to be checked first. The text stays
        // scrambled in the table, and GetMessage restores it on each call.
        m_messages.emplace_back(reinterpret_cast<const char*>(reader.GetCursor()), length);
        reader.Skip(length);
    }
    return true;
}

bool CCodeModel::ReadFunctionChunk(fileimage::CFileImageAnalyser& reader) {
    int32_t count = 0;
    if (!reader.ReadInt32(count)) return false;
    if (count <= 0) return true;
    if (!Fits(static_cast<uint64_t>(count), kMinFunctionBytes, reader)) return false;
    if (!Charge(m_tableBudget, static_cast<uint64_t>(count), kFunctionCharge, "FUNC")) return false;
    m_functions.clear();
    m_addresses.clear();
    // All records exist before the first is read. Their positions then stay fixed, and nameOf can
    // reach any of them by number.
    m_functions.resize(static_cast<size_t>(count));
    m_functionNames.Reset(static_cast<size_t>(count));
    m_nameDuplicated.assign(static_cast<size_t>(count), 0);
    m_addresses.reserve(static_cast<size_t>(count));
    const auto nameOf = [this](int32_t i) -> std::string_view { return m_functions[static_cast<size_t>(i)].name; };
    for (int32_t i = 0; i < count; ++i) {
        SFunctionInfo& function = m_functions[static_cast<size_t>(i)];
        function.number = i;
        if (!ReadFunctionRecord(reader, function, false, m_tableBudget)) {
            m_functions.resize(static_cast<size_t>(i) + 1);  // as far as the reading got
            return false;
        }
        // Insert returns the number of an earlier function with the same name, or a negative
        // number. The mark goes on the earlier one, since that is the one a search by name finds:
        // if functions 3 and 7 share a name, entry 3 is marked.
        if (const int32_t first = m_functionNames.Insert(i, nameOf); first >= 0)
            m_nameDuplicated[static_cast<size_t>(first)] = 1;
        m_addresses.emplace_back(function.address, i);
    }
    // By address; the first function at an address keeps it.
    std::stable_sort(m_addresses.begin(), m_addresses.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Removing repeats keeps the first entry of each run, and the stable sort has left equal
    // addresses in order of number. Of functions 5 and 9 at address 40, function 5 stays.
    m_addresses.erase(std::unique(m_addresses.begin(), m_addresses.end(),
                                  [](const auto& a, const auto& b) { return a.first == b.first; }),
                      m_addresses.end());
    return true;
}

bool CCodeModel::ReadDelegateChunk(fileimage::CFileImageAnalyser& reader) {
    uint32_t skipped = 0;
    int32_t count = 0;
    // The first word of the chunk is read only to get past it.
    if (!reader.ReadUInt32(skipped) || !reader.ReadInt32(count)) return false;
    if (count <= 0) return true;
    if (!Fits(static_cast<uint64_t>(count), kMinDelegateBytes, reader)) return false;
    // One index is paid for here, against two for a function, because delegates are searched by
    // name and not by signature.
    if (!Charge(m_tableBudget, static_cast<uint64_t>(count), sizeof(SFunctionInfo) + kIndexBytes, "DELG")) return false;
    m_delegates.clear();
    m_delegates.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        m_delegates.emplace_back();
        m_delegates.back().number = i;
        if (!ReadFunctionRecord(reader, m_delegates.back(), true, m_tableBudget)) return false;
    }
    return true;
}

bool CCodeModel::ReadStructChunk(fileimage::CFileImageAnalyser& reader) {
    int32_t count = 0;
    if (!reader.ReadInt32(count)) return false;
    // Cleared before the count is tested, so an empty chunk also empties the table.
    m_structs.clear();
    m_structNames.clear();
    if (count <= 0) return true;
    if (!Fits(static_cast<uint64_t>(count), kMinStructBytes, reader)) return false;
    if (!Charge(m_tableBudget, static_cast<uint64_t>(count), kStructCharge, "STRT")) return false;
    m_structs.reserve(static_cast<size_t>(count));
    m_structNames.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        m_structs.emplace_back();
        SStructInfo& info = m_structs.back();
        uint32_t pairCount = 0;
        if (!reader.ReadString(info.name) || !reader.ReadUInt32(pairCount)) return false;
        if (!Fits(pairCount, kMinPairBytes, reader)) return false;
        info.pairs.resize(pairCount);
        for (auto& [first, second] : info.pairs) {
            // Unchecked reads are allowed because Fits has just shown that eight bytes are left
            // for each pair.
            first = reader.ReadInt32Unchecked();
            second = reader.ReadInt32Unchecked();
        }
        int32_t memberCount = 0;
        if (!reader.ReadInt32(info.constructor) || !reader.ReadInt32(info.destructor) ||
            !reader.ReadInt32(memberCount) || !ReadVariables(reader, memberCount, info.members, m_tableBudget)) {
            return false;
        }
        m_structNames.try_emplace(info.name, i);  // a repeated name keeps the first struct
    }
    return true;
}

bool CCodeModel::ReadGlobalChunk(fileimage::CFileImageAnalyser& reader) {
    int32_t count = 0;
    if (!reader.ReadInt32(count)) return false;
    m_globals.clear();
    if (count <= 0) return true;
    if (!Fits(static_cast<uint64_t>(count), kMinGlobalBytes, reader)) return false;
    if (!Charge(m_tableBudget, static_cast<uint64_t>(count), sizeof(SVariableInfo), "GLOB")) return false;
    m_globals.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        m_globals.emplace_back();
        SVariableInfo& global = m_globals.back();
        // A global ends with its group number where other variables have the default flag and
        // value, so ReadVariable cannot be used for it.
        if (!reader.ReadString(global.name) || !reader.ReadString(global.secondName) ||
            !global.type.ReadFromCode(reader, m_tableBudget) || !reader.ReadInt32(global.group)) {
            return false;
        }
    }
    return true;
}

bool CCodeModel::ReadLibraryChunk(fileimage::CFileImageAnalyser& reader) {
    int32_t count = 0;
    if (!reader.ReadInt32(count)) return false;
    if (count <= 0) return true;
    if (!Fits(static_cast<uint64_t>(count), kMinLibraryBytes, reader)) return false;
    if (!Charge(m_tableBudget, static_cast<uint64_t>(count), sizeof(SHllLibraryInfo), "HLL0")) return false;
    m_libraries.clear();
    m_libraries.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        m_libraries.emplace_back();
        SHllLibraryInfo& library = m_libraries.back();
        int32_t functionCount = 0;
        if (!reader.ReadString(library.name) || !reader.ReadInt32(functionCount)) return false;
        // A library without functions is valid and keeps its place, since libraries are addressed
        // by position.
        if (functionCount <= 0) continue;
        if (!Fits(static_cast<uint64_t>(functionCount), kMinLibraryFunctionBytes, reader)) return false;
        // The profiler names each function after its library as well.
        if (!Charge(m_tableBudget, static_cast<uint64_t>(functionCount), kLibraryFunctionCharge + library.name.size(),
                    "HLL0 functions")) {
            return false;
        }
        library.functions.reserve(static_cast<size_t>(functionCount));
        for (int32_t f = 0; f < functionCount; ++f) {
            library.functions.emplace_back();
            SHllFunctionInfo& function = library.functions.back();
            function.index = f;
            int32_t argumentCount = 0;
            if (!reader.ReadString(function.name) || !function.returnType.ReadFromCode(reader, m_tableBudget) ||
                !reader.ReadInt32(argumentCount)) {
                return false;
            }
            if (argumentCount < 0 || !Fits(static_cast<uint64_t>(argumentCount), kMinArgumentBytes, reader) ||
                !Charge(m_tableBudget, static_cast<uint64_t>(argumentCount), sizeof(CObjType), "HLL0 arguments")) {
                return false;
            }
            function.argumentTypes.resize(static_cast<size_t>(argumentCount));
            // Argument names are stored in the file but not kept; one string takes each in turn so
            // that the reader reaches the type.
            std::string argumentName;
            for (CObjType& type : function.argumentTypes) {
                if (!reader.ReadString(argumentName) || !type.ReadFromCode(reader, m_tableBudget)) return false;
            }
        }
    }

    // The argument limit is tested after the whole chunk has been read, so one notice can list
    // every function above it. Exactly kMaxHllArguments is still allowed.
    std::string overLimit;
    for (const SHllLibraryInfo& library : m_libraries) {
        for (const SHllFunctionInfo& function : library.functions) {
            if (function.argumentTypes.size() > static_cast<size_t>(kMaxHllArguments)) {
                overLimit +=
                    common::FormatString("hll [%s] Function [%s] Over NumofParameter [%d]\n", library.name.c_str(),
                                         function.name.c_str(), static_cast<int32_t>(function.argumentTypes.size()));
            }
        }
    }
    if (!overLimit.empty()) return Refuse(overLimit);
    return true;
}

bool CCodeModel::ReadSwitchChunk(fileimage::CFileImageAnalyser& reader) {
    int32_t count = 0;
    if (!reader.ReadInt32(count)) return false;
    if (count <= 0) return true;
    if (!Fits(static_cast<uint64_t>(count), kMinSwitchBytes, reader)) return false;
    if (!Charge(m_tableBudget, static_cast<uint64_t>(count), sizeof(SSwitchTable), "SWI0")) return false;
    m_switches.clear();
    m_switches.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        m_switches.emplace_back();
        SSwitchTable& table = m_switches.back();
        int32_t caseCount = 0;
        if (!reader.ReadInt32(table.caseType) || !reader.ReadInt32(table.defaultAddress) ||
            !reader.ReadInt32(caseCount)) {
            return false;
        }
        if (caseCount < 0 || !Fits(static_cast<uint64_t>(caseCount), kMinCaseBytes, reader) ||
            !Charge(m_tableBudget, static_cast<uint64_t>(caseCount), kCaseCharge, "SWI0 cases")) {
            return false;
        }
        table.caseOrder.resize(static_cast<size_t>(caseCount));
        table.intCases.reserve(static_cast<size_t>(caseCount));
        for (auto& [value, address] : table.caseOrder) {
            value = reader.ReadInt32Unchecked();
            address = reader.ReadInt32Unchecked();
            // A repeated value takes the later address here, while caseOrder keeps both entries in
            // file order. This is done for every table, whatever its case type.
            table.intCases.insert_or_assign(value, address);
        }
    }
    return true;
}

bool CCodeModel::ReadStringChunk(fileimage::CFileImageAnalyser& reader) {
    uint32_t count = 0;
    if (!reader.ReadUInt32(count)) return false;
    if (count == 0) return true;
    if (!Fits(count, kMinStringBytes, reader) || !Charge(m_tableBudget, count, kStringCharge, "STR0")) return false;
    m_stringOffsets.assign(count, 0);
    m_stringBytes.clear();
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* begin = reader.GetCursor();
        // The search stops at the end of the body, so a text without a closing NUL fails the load
        // and is never read past the end.
        const void* nul = std::memchr(begin, 0, reader.GetRemaining());
        if (!nul) return false;
        // The length includes the NUL, which stays in the area. GetString depends on it for its
        // result, and BuildStringCases for finding where a text ends.
        const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(nul) - begin) + 1;
        // Offsets are int32: a string area past 2 GiB cannot be addressed.
        if (m_stringBytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;
        m_stringOffsets[i] = static_cast<int32_t>(m_stringBytes.size());
        m_stringBytes.insert(m_stringBytes.end(), begin, begin + length);
        reader.Skip(static_cast<uint32_t>(length));
    }
    return true;
}

bool CCodeModel::ReadObjectGroupChunk(fileimage::CFileImageAnalyser& reader) {
    uint32_t count = 0;
    if (!reader.ReadUInt32(count)) return false;
    // There is no early return for zero here, so an empty chunk leaves the list of groups empty.
    if (!Fits(count, kMinStringBytes, reader) || !Charge(m_tableBudget, count, kNameCharge, "OBJG")) return false;
    m_objectGroups.resize(count);
    for (std::string& name : m_objectGroups) {
        if (!reader.ReadString(name)) return false;
    }
    return true;
}

bool CCodeModel::ReadEnumChunk(fileimage::CFileImageAnalyser& reader) {
    uint32_t count = 0;
    if (!reader.ReadUInt32(count)) return false;
    if (count == 0) return true;
    if (!Fits(count, kMinStringBytes, reader) || !Charge(m_tableBudget, count, kNameCharge, "ENUM")) return false;
    // A name's position in this list is the enum's number.
    m_enumNames.assign(count, std::string());
    for (std::string& name : m_enumNames) {
        if (!reader.ReadString(name)) return false;
    }
    return true;
}

// ---- lookups -------------------------------------------------------------------------------

const SFunctionInfo* CCodeModel::GetFunction(int32_t number) const {
    // A negative number becomes very large when cast, -1 turning into 4294967295, so one
    // comparison covers both ends. The other getters by number do the same.
    return static_cast<uint32_t>(number) < m_functions.size() ? &m_functions[static_cast<size_t>(number)] : nullptr;
}

const SFunctionInfo* CCodeModel::FindFunction(std::string_view name) const {
    const int32_t first = FindFunctionNumber(name);
    // A name shared by several functions gives null, because the name alone does not tell which is
    // meant. FindFunctionNumber returns the first of them instead.
    if (first < 0 || m_nameDuplicated[static_cast<size_t>(first)]) return nullptr;
    return GetFunction(first);
}

bool CCodeModel::FindFunctionBySignature(std::string_view signature, int32_t& number) const {
    const int32_t found = m_signatures.Find(
        signature, [this](int32_t i) -> std::string_view { return m_functions[static_cast<size_t>(i)].signature; });
    // The number is left untouched when nothing is found.
    if (found < 0) return false;
    number = found;
    return true;
}

const SFunctionInfo* CCodeModel::FindFunctionAt(int32_t address) const {
    // Finds the first function that starts after the address; the one before it holds the address.
    // With starts at 100 and 250, address 180 gives the first function, 250 the second and 99
    // none. Ends are not stored, so an address beyond the last function still gives that function.
    auto it = std::upper_bound(m_addresses.begin(), m_addresses.end(), address,
                               [](int32_t a, const std::pair<int32_t, int32_t>& entry) { return a < entry.first; });
    if (it == m_addresses.begin()) return nullptr;
    return GetFunction(std::prev(it)->second);
}

const SFunctionInfo* CCodeModel::GetDelegate(int32_t number) const {
    return static_cast<uint32_t>(number) < m_delegates.size() ? &m_delegates[static_cast<size_t>(number)] : nullptr;
}

const SStructInfo* CCodeModel::GetStruct(int32_t number) const {
    return static_cast<uint32_t>(number) < m_structs.size() ? &m_structs[static_cast<size_t>(number)] : nullptr;
}

// An unknown name gives -1, which GetStruct turns into null.
const SStructInfo* CCodeModel::FindStruct(std::string_view name) const { return GetStruct(FindStructNumber(name)); }

int32_t CCodeModel::FindStructNumber(std::string_view name) const {
    auto it = m_structNames.find(name);
    return it != m_structNames.end() ? it->second : -1;
}

int32_t CCodeModel::FindDelegateNumber(std::string_view name) const {
    const int32_t found = m_delegateNames.Find(
        name, [this](int32_t i) -> std::string_view { return m_delegates[static_cast<size_t>(i)].name; });
    return found >= 0 ? m_delegates[static_cast<size_t>(found)].number : -1;
}

int32_t CCodeModel::FindEnumNumber(std::string_view name) const {
    return m_enumIndex.Find(name,
                            [this](int32_t i) -> std::string_view { return m_enumNames[static_cast<size_t>(i)]; });
}

int32_t CCodeModel::FindFunctionNumber(std::string_view name) const {
    return m_functionNames.Find(
        name, [this](int32_t i) -> std::string_view { return m_functions[static_cast<size_t>(i)].name; });
}

int32_t CCodeModel::FindObjectGroup(std::string_view name) const {
    // Empty names are in the index like others, so without this test an empty name could match a
    // group.
    if (name.empty()) return -1;
    return m_groupIndex.Find(name,
                             [this](int32_t i) -> std::string_view { return m_objectGroups[static_cast<size_t>(i)]; });
}

// Searches by the second name, not the first, and returns the first match. An empty name is
// refused because it would match a variable without a second name. The search is linear, so the
// time grows with the list.
int32_t CCodeModel::FindVariable(const std::vector<SVariableInfo>& variables, std::string_view secondName) {
    if (secondName.empty()) return -1;
    for (size_t i = 0; i < variables.size(); ++i) {
        if (variables[i].secondName == secondName) return static_cast<int32_t>(i);
    }
    return -1;
}

const SHllLibraryInfo* CCodeModel::GetHllLibrary(int32_t library) const {
    return static_cast<uint32_t>(library) < m_libraries.size() ? &m_libraries[static_cast<size_t>(library)] : nullptr;
}

// The same lookup for callers that need to change the library record.
SHllLibraryInfo* CCodeModel::GetHllLibrary(int32_t library) {
    return static_cast<uint32_t>(library) < m_libraries.size() ? &m_libraries[static_cast<size_t>(library)] : nullptr;
}

const SHllFunctionInfo* CCodeModel::GetHllFunction(int32_t library, int32_t function) const {
    const SHllLibraryInfo* info = GetHllLibrary(library);
    // The library is tested first, so a bad library number and a bad function number both end in
    // null.
    if (!info || static_cast<uint32_t>(function) >= info->functions.size()) return nullptr;
    return &info->functions[static_cast<size_t>(function)];
}

const SSwitchTable* CCodeModel::GetSwitchTable(int32_t number) const {
    return static_cast<uint32_t>(number) < m_switches.size() ? &m_switches[static_cast<size_t>(number)] : nullptr;
}

std::string CCodeModel::GetMessage(int32_t number) const {
    if (static_cast<uint32_t>(number) >= m_messages.size()) return std::string();
    std::string text = m_messages[static_cast<size_t>(number)];
    for (size_t i = 0; i < text.size(); ++i) {
        // Each byte loses its position and a fixed amount. Only the low eight bits of the position
        // count: byte 258 loses 2 and the fixed amount, and a result below zero wraps round. A
        // copy is changed, so the stored text can be restored again next time.
        text[i] =
            static_cast<char>(static_cast<uint8_t>(text[i]) - static_cast<uint8_t>(i) - formatconst::kMessageScramble);
    }
    return text;
}

const char* CCodeModel::GetString(int32_t index) const {
    if (static_cast<uint32_t>(index) >= m_stringOffsets.size()) return nullptr;
    // Points into the model's own string area, so it is valid only while the model lives and its
    // strings are not loaded again.
    return m_stringBytes.data() + m_stringOffsets[static_cast<size_t>(index)];
}

const std::string* CCodeModel::GetEnumName(int32_t number) const {
    return static_cast<uint32_t>(number) < m_enumNames.size() ? &m_enumNames[static_cast<size_t>(number)] : nullptr;
}

// ---- signatures ----------------------------------------------------------------------------

bool AppendSignature(const SFunctionInfo& function, size_t limit, std::string& signature) {
    // Despite the method's name, anything the string held before is replaced.
    signature = function.name;
    signature += '(';
    bool first = true;
    // A negative word count is taken as no parameters. The loop is also bounded by the variables
    // present, since the count comes from the file and may be larger.
    const size_t words = static_cast<size_t>(function.parameterWords < 0 ? 0 : function.parameterWords);
    for (size_t i = 0; i < words && i < function.variables.size(); ++i) {
        const CObjType& type = function.variables[i].type;
        if (type.GetCode() == kTypeVoid) continue;  // second word of a two-word parameter
        // The comma depends on whether a type has been written and not on the index, so skipped
        // words leave no gap: types A, void, B give name(A, B).
        if (!first) signature += ", ";
        signature += type.TypeName();
        first = false;
        // Tested after every type, so the text can pass the limit by no more than one type name
        // and its comma before it stops.
        if (signature.size() > limit) return false;
    }
    signature += ')';
    return signature.size() <= limit;
}

std::string MakeSignature(const SFunctionInfo& function) {
    std::string signature;
    // With the largest possible limit the text is never cut short, so the result needs no test.
    AppendSignature(function, SIZE_MAX, signature);
    return signature;
}

// Builds the text from loose types instead of a function record. It has to be spelled just as
// AppendSignature does it, or FindFunctionBySignature would miss the function.
std::string MakeSignature(std::string_view name, const std::vector<CObjType>& parameterTypes) {
    std::string signature(name);
    signature += '(';
    bool first = true;
    for (const CObjType& type : parameterTypes) {
        if (type.GetCode() == kTypeVoid) continue;
        if (!first) signature += ", ";
        signature += type.TypeName();
        first = false;
    }
    signature += ')';
    return signature;
}

}  // namespace vormelvm

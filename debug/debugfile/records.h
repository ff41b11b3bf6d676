// The records of the debug-information file: types, functions, structs, variable sources and
// per-file line tables, each read from the unpacked body in the layout of the file's version.
// Every count is checked against the bytes left before anything is sized by it. The body stays
// with the file: texts are its own NUL-ended strings and line tables its own words, so a load
// copies almost nothing.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "foundation/fileimage/fileimage.h"
#include "foundation/shellapi/services.h"
#include "vm/api/objtype.h"

namespace debugfile {

// Smallest byte counts of a record in the body, by version; a count larger than the bytes left
// divided by these cannot be real.
constexpr uint32_t kMinTypeRecordBytes = 9;  // code, level or sub-type count, empty name
uint32_t MinFunctionRecordBytes(int32_t version);
uint32_t MinVarSourceRecordBytes(int32_t version);
constexpr uint32_t kMinStructRecordBytes = 10;

// What a load may still make in memory beyond the body: records, their lookups and the texts
// built from them. Each reader pays before it sizes anything; a file that would need more is
// refused (with a trace line naming what was too many).
class CRecordBudget {
public:
    explicit CRecordBudget(uint64_t bytes) : m_left(bytes) {}
    bool Pay(uint64_t count, uint64_t each, const char* what);

private:
    uint64_t m_left;
};

class CObjectType final : public IDebugFileObjType {
public:
    CObjectType() = default;
    // `name` must outlive the record.
    CObjectType(int32_t code, const char* name, std::vector<CObjectType> subTypes = {})
        : m_code(code), m_name(name), m_subTypes(std::move(subTypes)) {}
    CObjectType(const CObjectType&) = default;
    CObjectType(CObjectType&&) noexcept = default;
    CObjectType& operator=(const CObjectType&) = default;
    CObjectType& operator=(CObjectType&&) noexcept = default;
    ~CObjectType() override = default;

    int32_t GetTypeCode() const override { return m_code; }
    const char* GetTypeName() const override { return m_name; }
    int32_t GetSubTypeCount() const override { return static_cast<int32_t>(m_subTypes.size()); }
    const IDebugFileObjType* GetSubType(int32_t index) const override;

    // Versions 5 and earlier store a level count and no sub-types; array codes 78 to 81 then get
    // their nesting built from the level count (ending in a record of code -1). Records nested
    // deeper than vormelvm::kMaxTypeNesting, and old array levels outside 0..that bound, fail.
    bool Read(fileimage::CFileImageAnalyser& in, int32_t version, CRecordBudget& budget, int32_t depth = 0);

private:
    int32_t m_code = -1;
    const char* m_name = "";
    std::vector<CObjectType> m_subTypes;
};

// The display text of a type ("int", "ref array<string>", a struct's name, "???" for codes
// outside the table). A missing sub-type of an array shows as "???".
std::string FormatTypeName(const IDebugFileObjType* type);

class CFunction final : public IDebugFileFunction {
public:
    const char* GetName() const override { return m_name; }
    const char* GetSignature() const override { return m_built ? m_builtSignature.c_str() : m_signature; }
    const char* GetInfoText() const override { return m_infoText; }
    int32_t GetInfoNumber() const override { return m_infoNumber; }

    // Versions 3 and 4 build the signature from the parameter records.
    bool Read(fileimage::CFileImageAnalyser& in, int32_t version, CRecordBudget& budget);

private:
    const char* m_name = "";
    const char* m_signature = "";
    const char* m_infoText = "";
    int32_t m_infoNumber = 0;
    bool m_built = false;
    std::string m_builtSignature;
};

class CStruct final : public IDebugFileStruct {
public:
    const char* GetName() const override { return m_name; }
    const char* GetInfoText() const override { return m_infoText; }
    int32_t GetInfoNumber() const override { return m_infoNumber; }
    int32_t GetMethodCount() const override { return static_cast<int32_t>(m_methods.size()); }
    const IDebugFileFunction* GetMethod(int32_t index) const override;

    bool Read(fileimage::CFileImageAnalyser& in, int32_t version, CRecordBudget& budget);

private:
    const char* m_name = "";
    const char* m_infoText = "";
    int32_t m_infoNumber = 0;
    std::vector<CFunction> m_methods;
};

class CVarSource final : public IDebugFileVarSource {
public:
    int32_t GetKind() const override { return m_kind; }
    const IDebugFileObjType* GetType() const override { return &m_type; }
    const char* GetName() const override { return m_name; }
    int32_t GetPositionA() const override { return m_positions[0]; }
    int32_t GetPositionB() const override { return LessOne(m_positions[1]); }
    int32_t GetPositionC() const override { return m_positions[2]; }
    int32_t GetPositionD() const override { return LessOne(m_positions[3]); }
    int32_t GetIndex() const override { return m_index; }
    int32_t GetFunctionNumber() const override { return m_function; }
    int32_t GetIntValue() const override { return m_intValue; }
    float GetFloatValue() const override { return m_floatValue; }
    const char* GetStringValue() const override { return m_stringValue; }

    bool Read(fileimage::CFileImageAnalyser& in, int32_t version, CRecordBudget& budget);

private:
    // The stored INT32_MIN wraps instead of overflowing.
    static int32_t LessOne(int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) - 1u); }

    int32_t m_kind = 0;
    CObjectType m_type;
    const char* m_name = "";
    int32_t m_positions[4] = {0, 0, 0, 0};
    int32_t m_index = 0;
    int32_t m_function = 0;
    int32_t m_intValue = 0;
    float m_floatValue = 0.0f;
    const char* m_stringValue = "";
};

// A NUL-ended text of the body: the pointer stays valid while the body does.
bool ReadText(fileimage::CFileImageAnalyser& in, const char*& out);

// Code offsets by line number; -1 marks a line without code. Offsets compare as unsigned.
class CLineTable {
public:
    static constexpr int32_t kNoCode = -1;

    CLineTable() = default;
    // A copy would keep looking at the other table's words.
    CLineTable(const CLineTable&) = delete;
    CLineTable& operator=(const CLineTable&) = delete;
    CLineTable(CLineTable&&) noexcept = default;
    CLineTable& operator=(CLineTable&&) noexcept = default;

    // A count of 0 or less gives an empty table. The words stay in the body (copied only where
    // they are not aligned as int32 or the host is not little-endian).
    bool Read(fileimage::CFileImageAnalyser& in);
    // The line whose code range [own offset, offset of the next line with code) holds the
    // offset, lines tried in order; the last line with code holds its own offset alone. A walk
    // over the table: the debug file answers from its index instead (CSourceIndex).
    bool FindLine(int32_t& line, uint32_t codeOffset) const;
    // The offset of the line, or of the nearest earlier line with code.
    bool GetLineOffset(int32_t& codeOffset, int32_t line) const;

    std::span<const int32_t> GetOffsets() const { return m_offsets; }
    void SetOffsets(std::vector<int32_t> offsets);

private:
    std::span<const int32_t> m_offsets;
    std::vector<int32_t> m_owned;
};

}  // namespace debugfile

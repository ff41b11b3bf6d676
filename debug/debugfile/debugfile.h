// The debug-information file "<code stem>.DebugA" beside the compiled script: its presence puts
// the runner in debug mode. It maps code offsets to source lines and back, describes the
// script's functions (index-parallel to the script's own) and structs, holds every source text
// with the variables named in it, and the toolchain's named values that EX texts and scenario
// lines look up. Layout: docs/formats.md, "Debug-information file".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "debug/debugfile/records.h"
#include "debug/debugfile/sourceindex.h"
#include "foundation/common/interfaceptr.h"
#include "foundation/shellapi/services.h"

namespace debugfile {

struct SSourceFile {
    const char* name = "";
    common::CInterfacePtr<IMemory> text;  // the text and one NUL; empty when none was stored
    CLineTable lines;
    std::vector<CVarSource> varSources;
};

class CDebugFile final : public IDebugFile, public IDebugMode {
public:
    CDebugFile() = default;
    CDebugFile(const CDebugFile&) = delete;
    CDebugFile& operator=(const CDebugFile&) = delete;
    virtual ~CDebugFile() = default;

    // Reads the game-folder file `name`. A missing file is no error: true, debug mode off. A file
    // that cannot be read, unpacked or understood gives false after a notice naming it.
    bool Load(const std::string& name);
    // Parses a file's bytes; false (every table empty) when they are no debug-information file.
    bool Parse(const std::vector<uint8_t>& bytes);
    bool Parse(const uint8_t* data, size_t size);

    // ---- IDebugFile
    void FindSourcePosition(int32_t& file, int32_t& line, int32_t codeOffset) override;
    bool GetLineCodeOffset(int32_t file, int32_t line, int32_t& codeOffset) override;
    int32_t GetStructCount() override { return static_cast<int32_t>(m_structs.size()); }
    const IDebugFileStruct* GetStruct(uint32_t index) override;
    int32_t GetFunctionCount() override { return m_functionCount; }
    const IDebugFileFunction* FindFunction(const char* name) override;
    const IDebugFileFunction* GetFunction(uint32_t index) override;
    int32_t GetFileCount() override { return static_cast<int32_t>(m_files.size()); }
    const char* GetFileName(uint32_t index) override;
    IMemory* GetSourceText(uint32_t index) override;
    int32_t GetVarSourceCount(uint32_t file) override;
    const IDebugFileVarSource* GetVarSource(int32_t file, uint32_t index) override;
    bool HasNamedInt(const char* name) override;
    int32_t GetNamedInt(const char* name) override;
    bool HasNamedFloat(const char* name) override;
    float GetNamedFloat(const char* name) override;
    bool HasNamedString(const char* name) override;
    const char* GetNamedString(const char* name) override;
    bool HasNamedBool(const char* name) override;
    bool GetNamedBool(const char* name) override;
    // ---- IDebugMode: on once a file was loaded.
    bool IsDebugMode() override { return m_loaded; }

    int32_t GetVersion() const { return m_version; }
    const SSourceFile* GetSourceFile(int32_t index) const;
    // Debug mode on without a file (the headless runner's --debug), as if a file described
    // `functionCount` functions and nothing else.
    void SetDebugModeWithoutFile(int32_t functionCount) {
        m_loaded = true;
        m_functionCount = functionCount;
    }

    // The unpacked body a file may declare, and what its records may take in memory beyond it.
    static constexpr uint64_t kMaxBodyBytes = uint64_t{256} << 20;
    static constexpr uint64_t kMaxRecordBytes = uint64_t{128} << 20;

private:
    void Clear();
    // Parse without its guard against running out of memory.
    bool ParseBytes(const uint8_t* data, size_t size);
    bool ReadBody(fileimage::CFileImageAnalyser& in, int32_t version, CRecordBudget& budget);

    bool m_loaded = false;
    int32_t m_version = 0;
    // The unpacked body: every record's texts and the line tables stay in it.
    std::vector<uint8_t> m_body;
    int32_t m_functionCount = 0;  // the records', or the count set without a file
    std::vector<SSourceFile> m_files;
    std::vector<CFunction> m_functions;
    std::unordered_map<std::string_view, uint32_t> m_functionByName;  // views of the body
    std::vector<CStruct> m_structs;
    std::unordered_map<std::string, int32_t> m_ints;
    std::unordered_map<std::string, float> m_floats;
    std::unordered_map<std::string, std::string> m_strings;
    std::unordered_map<std::string, bool> m_bools;
    CSourceIndex m_index;
};

}  // namespace debugfile

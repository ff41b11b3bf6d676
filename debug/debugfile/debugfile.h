// The debug-information file "<code stem>.DebugA" beside the compiled script: its presence puts
// the runner in debug mode. Only its header and the count of the functions it describes are read
// for now (the machine checks that count against the script's); the full reader of sources,
// lines, variables and named values is not built yet.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/shellapi/services.h"

namespace debugfile {

class CDebugFile final : public IDebugFile, public IDebugMode {
public:
    // Reads the game-folder file `name`. A missing file is no error: true, debug mode off. A file
    // that cannot be read, unpacked or understood gives false after a notice naming it.
    bool Load(const std::string& name);
    // Parses a file's bytes; false when they are no debug-information file.
    bool Parse(const std::vector<uint8_t>& bytes);

    // ---- IDebugFile. The named-value tables are not read yet: every name is absent.
    int32_t GetFunctionCount() override { return m_functionCount; }
    bool HasNamedInt(const char*) override { return false; }
    int32_t GetNamedInt(const char*) override { return 0; }
    bool HasNamedFloat(const char*) override { return false; }
    float GetNamedFloat(const char*) override { return 0.0f; }
    bool HasNamedString(const char*) override { return false; }
    const char* GetNamedString(const char*) override { return nullptr; }
    bool HasNamedBool(const char*) override { return false; }
    bool GetNamedBool(const char*) override { return false; }
    // ---- IDebugMode: on once a file was loaded.
    bool IsDebugMode() override { return m_loaded; }

    int32_t GetVersion() const { return m_version; }
    // Debug mode on without a file (the headless runner's --debug), as if a file described
    // `functionCount` functions.
    void SetDebugModeWithoutFile(int32_t functionCount) {
        m_loaded = true;
        m_functionCount = functionCount;
    }

private:
    bool m_loaded = false;
    int32_t m_version = 0;
    int32_t m_functionCount = 0;
};

}  // namespace debugfile

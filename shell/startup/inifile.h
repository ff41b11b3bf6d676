// The start-up ini ("TamselStart.ini"): a small token language of its own, not a profile file.
// Read once during the main system's init; its values are served through IVormidIni(2).
//
// Tokens: blanks are bytes 0x00-0x20 and 0x7F; ";" and "//" start comments that run to the line
// feed; a double-quoted string (no escapes) holds anything, cp932 included; "," "=" "[" "]" "{"
// "}" stand alone; a number starts with '-' or a digit (digits, at most one '.'); a word is ASCII
// letters and digits. Anything else, an unclosed string, a quoted value saved as UTF-8 or a
// token longer than the scanner's buffer is a parse error. Entries are a key, "=" and a value;
// numbers are read as "%d" reads them. LoadDLL takes a braced, comma-separated list whose ".inc"
// items include further files now (".inn": only when present).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "foundation/shellapi/services.h"

namespace startup {

class CIniFile final : public IVormidIni2 {
public:
    // Where Load reads from: by default the game folder's files. Tests and the fuzzer hand in
    // their own (read: false when the file cannot be read; exists: a file of that name).
    struct SFileSource {
        std::function<bool(const std::string& name, std::vector<uint8_t>& bytes)> read;
        std::function<bool(const std::string& name)> exists;
    };

    CIniFile();
    ~CIniFile() override = default;
    CIniFile(const CIniFile&) = delete;
    CIniFile& operator=(const CIniFile&) = delete;

    void SetFileSource(SFileSource source) { m_source = std::move(source); }
    // A source over files held in memory by name (the map must outlive the loads).
    static SFileSource MemorySource(const std::map<std::string, std::vector<uint8_t>>& files);

    // Parses the named file (relative to the game folder) into this object; later values
    // overwrite earlier ones, LoadDLL entries accumulate. False after the failure's notice;
    // values parsed before the failure stay.
    bool Load(const std::string& fileName);

    // ---- IVormidIni(2)
    int32_t GetIniFileVersion() override { return m_iniFileVersion; }
    const char* GetGameName() override { return m_gameName.c_str(); }
    const char* GetRegName() override { return m_regName.c_str(); }
    const char* GetCodeName() override { return m_codeName.c_str(); }
    const char* GetDLLFolder() override { return m_dllFolder.c_str(); }
    const char* GetLoadDLL(int32_t index) override;
    const char* GetSaveFolder() override { return m_saveFolder.c_str(); }
    bool IsUseJoypad() override { return m_useJoypad; }
    int32_t GetViewWidth() override { return 1280; }
    int32_t GetViewHeight() override { return 720; }
    int32_t GetSubViewWidth() override { return 1280; }
    int32_t GetSubViewHeight() override { return 720; }

    // ---- read by the main system directly
    const std::string& GetBootName() const { return m_bootName; }
    // The values as written, NUL bytes included: the getters above end at the first one.
    const std::string& GameNameAsWritten() const { return m_gameName; }
    const std::string& SaveFolderAsWritten() const { return m_saveFolder; }
    const std::vector<std::string>& GetLoadDLLList() const { return m_loadDLL; }
    // The values as written (the getters above answer 1280 x 720 regardless).
    int32_t GetStoredViewWidth() const { return m_viewWidth; }
    int32_t GetStoredViewHeight() const { return m_viewHeight; }
    int32_t GetStoredSubViewWidth() const { return m_subViewWidth; }
    int32_t GetStoredSubViewHeight() const { return m_subViewHeight; }

    // Overrides of the headless runner (okbrun): its command line beats the file.
    void SetGameName(std::string name) { m_gameName = std::move(name); }
    void SetCodeName(std::string name) { m_codeName = std::move(name); }
    void SetSaveFolder(std::string name) { m_saveFolder = std::move(name); }

private:
    class CParser;

    bool LoadNested(const std::string& fileName, int32_t depth);

    SFileSource m_source;
    std::vector<std::string> m_loading;  // the include chain, lower-cased, for cycles
    int32_t m_filesRead = 0;             // by the running Load, includes counted
    uint64_t m_bytesRead = 0;            // the same
    int32_t m_unknownKeys = 0;           // the same
    bool m_readTooLarge = false;         // the default source's last read met a file past the bound
    std::string m_readFailure;           // the default source's last failed read: why, and the path

    int32_t m_iniFileVersion = 1;
    int32_t m_viewWidth = 1280;
    int32_t m_viewHeight = 720;
    int32_t m_subViewWidth = 0;
    int32_t m_subViewHeight = 0;
    std::string m_gameName;
    std::string m_regName;
    std::string m_codeName = "code.okb";
    std::string m_bootName = "VormidMutex";
    std::string m_dllFolder = "DLL";
    std::vector<std::string> m_loadDLL;
    std::string m_saveFolder = "SaveData";
    bool m_useJoypad = false;
};

}  // namespace startup

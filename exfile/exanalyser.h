// The loader beside each definition set: which source to read, text or binary, the error log,
// and what a reload repeats.
#pragma once

#include <cstdint>
#include <string>

class IDebugFile;

namespace exfile {

class CDefineDataFactory;

class CEXAnalyser {
public:
    CEXAnalyser() = default;
    virtual ~CEXAnalyser() = default;

    // A path that does not exist or names a folder loads nothing and succeeds (a later reload
    // looks again).
    bool LoadBinaryFile(CDefineDataFactory& factory, const char* path);
    bool LoadBinary(CDefineDataFactory& factory, const char* data, int32_t length);
    // Only "txt" and "txtex" files are read; any other extension succeeds with nothing loaded.
    bool LoadTextFile(CDefineDataFactory& factory, const char* path, IDebugFile* debugFile);
    // Every file under the folder into the one set; a missing folder loads nothing.
    bool LoadFolder(CDefineDataFactory& factory, const char* folder, IDebugFile* debugFile);
    bool LoadTextString(CDefineDataFactory& factory, const std::string& text, IDebugFile* debugFile);
    bool LoadText(CDefineDataFactory& factory, const char* data, int32_t length, IDebugFile* debugFile);
    // Repeats the remembered file or folder load; true with nothing remembered. A reload that
    // fails still remembers its source.
    bool Reload(CDefineDataFactory& factory);
    // The log moves out; the analyser's log is empty afterwards.
    void TakeLog(std::string& out);

    const std::string& GetLog() const { return m_log; }

private:
    void Forget();
    void AddLine(const std::string& line);
    bool Fail();

    std::string m_binaryFile;
    std::string m_folder;
    std::string m_textFile;
    IDebugFile* m_debugFile = nullptr;  // not owned
    std::string m_log;
};

}  // namespace exfile

/*
 * Loads definitions into a factory from a binary file, a text file, a folder of text files or
 * memory, and remembers a file or folder so that Reload can repeat it. Each load first drops the
 * remembered source and records a new one only at its end. The parsers write into the same m_log
 * that TakeLog hands out, and a failing load also copies that log to the trace output.
 */
#include "exfile/exanalyser.h"

#include <new>
#include <vector>

#include "exfile/exbinary.h"
#include "exfile/exdata.h"
#include "exfile/extext.h"
#include "foundation/common/codepage.h"
#include "foundation/common/sjis.h"
#include "foundation/common/trace.h"
#include "foundation/filesystem/filesystem.h"
#include "platform/files.h"

namespace exfile {

namespace {

// The messages are written here in UTF-8 and converted once to the run-time cp932.
std::string Format1(const char* utf8WithMark, const std::string& value) {
    std::string text = common::Cp932(utf8WithMark);
    const size_t at = text.find("%s");
    // Only the first mark is replaced; a text without one comes back unchanged.
    if (at != std::string::npos) text.replace(at, 2, value);
    return text;
}

namespace exanalyser {

bool IsPlainFile(const std::string& path) {
    const platform::files::Kind kind = platform::files::GetKind(path);
    return kind != platform::files::Kind::Missing && kind != platform::files::Kind::Folder;
}

}  // namespace exanalyser

}  // namespace

// Leaves m_debugFile alone, as the text loads set it again themselves.
void CEXAnalyser::Forget() {
    m_binaryFile.clear();
    m_folder.clear();
    m_textFile.clear();
}

void CEXAnalyser::AddLine(const std::string& line) {
    m_log += line;
    m_log += "\n";
}

// The fixed false lets a load report and leave in one statement; the log stays in place for
// TakeLog.
bool CEXAnalyser::Fail() {
    common::TraceOutput(m_log + "\n");
    return false;
}

bool CEXAnalyser::LoadBinaryFile(CDefineDataFactory& factory, const char* path) {
    Forget();
    const std::string file = path ? path : "";
    if (!exanalyser::IsPlainFile(file)) {
        m_binaryFile = file;
        return true;
    }
    m_log.clear();
    std::vector<uint8_t> bytes;
    bool read = false;
    // A file too large for memory is reported like any other read failure.
    try {
        read = filesystem::ReadWholeFile(file, bytes);
    } catch (const std::bad_alloc&) {
        read = false;
    }
    if (!read) {
        AddLine(Format1("外部定義ファイル【%s】の読み込みに失敗しました。", file));
        return Fail();
    }
    m_log.clear();
    // The heading goes in before parsing so that the parser's own lines follow it.
    AddLine(common::Cp932("外部定義バイナリファイルの解析に失敗しました。"));
    CEXBinaryAnalyser binary(&m_log);
    if (!binary.Analyse(bytes.data(), bytes.size(), &factory)) return Fail();
    m_binaryFile = file;
    return true;
}

bool CEXAnalyser::LoadBinary(CDefineDataFactory& factory, const char* data, int32_t length) {
    Forget();
    m_log.clear();
    AddLine(common::Cp932("外部定義バイナリファイルの解析に失敗しました。"));
    // Null data or a length of 0 or less becomes size 0, which the binary parser refuses.
    const size_t size = (data && length > 0) ? static_cast<size_t>(length) : 0;
    CEXBinaryAnalyser binary(&m_log);
    if (!binary.Analyse(data, size, &factory)) return Fail();
    m_log.clear();
    return true;
}

bool CEXAnalyser::LoadTextFile(CDefineDataFactory& factory, const char* path, IDebugFile* debugFile) {
    Forget();
    m_debugFile = debugFile;
    const std::string file = path ? path : "";
    const std::string extension = common::GetExtensionLower(file);
    if (extension != "txtex" && extension != "txt") return true;
    m_log.clear();
    AddLine(common::Cp932("外部定義ファイルの解析に失敗しました。"));
    AddLine("");
    AddLine(common::Cp932("■") + file);
    CEXTextAnalyser text(&m_log);
    if (!text.Analyse(file, factory, debugFile)) return Fail();
    m_textFile = file;
    m_log.clear();
    return true;
}

bool CEXAnalyser::LoadFolder(CDefineDataFactory& factory, const char* folder, IDebugFile* debugFile) {
    Forget();
    m_debugFile = debugFile;
    const std::string root = folder ? folder : "";
    std::vector<std::string> files;
    filesystem::ListFilesRecursive(root, files);
    for (const std::string& file : files) {
        // The first file that fails ends the load. Definitions from the files before it are not
        // removed here, and no folder is remembered.
        if (!LoadTextFile(factory, file.c_str(), debugFile)) return false;
    }
    // LoadTextFile has left the last file read in m_textFile; clearing it makes the folder the
    // only remembered source.
    Forget();
    m_folder = root;
    m_log.clear();
    return true;
}

bool CEXAnalyser::LoadTextString(CDefineDataFactory& factory, const std::string& text, IDebugFile* debugFile) {
    return LoadText(factory, text.data(), static_cast<int32_t>(text.size()), debugFile);
}

bool CEXAnalyser::LoadText(CDefineDataFactory& factory, const char* data, int32_t length, IDebugFile* debugFile) {
    Forget();
    m_debugFile = debugFile;
    m_log.clear();
    AddLine(common::Cp932("外部定義ファイル【バイナリ】の解析に失敗しました。"));
    CEXTextAnalyser text(&m_log);
    if (!text.AnalyseMemory(data, (data && length > 0) ? static_cast<size_t>(length) : 0, factory, debugFile))
        return Fail();
    m_log.clear();
    return true;
}

bool CEXAnalyser::Reload(CDefineDataFactory& factory) {
    // Each load forgets the source first; a reload that fails keeps it, so the file can be
    // mended and reloaded again.
    const std::string binaryFile = m_binaryFile, folder = m_folder, textFile = m_textFile;
    IDebugFile* const debugFile = m_debugFile;
    bool loaded = true;
    // At most one source is set, because each load starts with Forget, so the order of these tests
    // does not matter. The factory is not emptied here, and a binary file's names still present in
    // it fail as duplicates.
    if (!binaryFile.empty())
        loaded = LoadBinaryFile(factory, binaryFile.c_str());
    else if (!folder.empty())
        loaded = LoadFolder(factory, folder.c_str(), debugFile);
    else if (!textFile.empty())
        loaded = LoadTextFile(factory, textFile.c_str(), debugFile);
    if (!loaded) {
        m_binaryFile = binaryFile;
        m_folder = folder;
        m_textFile = textFile;
        m_debugFile = debugFile;
    }
    return loaded;
}

void CEXAnalyser::TakeLog(std::string& out) {
    // A moved-from string has no defined content, so it is emptied explicitly.
    out = std::move(m_log);
    m_log.clear();
}

}  // namespace exfile

// The TextFile library: text files read and written whole, or through numbered handles piece by
// piece (writing) and line by line (reading). Texts are cp932 bytes, never converted; writing
// turns a lone LF into CR LF and reading a line drops every CR. Paths are used as given
// (relative ones from the current folder, the game folder); the save folder is not involved.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/common/idmanager.h"
#include "foundation/filesystem/filesystem.h"
#include "foundation/shellapi/endstores.h"
#include "libraries/textfile/textfiletable.h"
#include "platform/files.h"
#include "vm/hllvalue.h"
#include "vm/pages/stringpage.h"

namespace textfile {

// The bytes a text becomes on disk: a lone LF gets a CR in front. `lastWasCR` carries over from
// one call to the next, so a CR at the end of one text and an LF at the start of the next make
// one CR LF. The second byte of a double-byte character is never looked at.
std::string ConvertLineEnds(const std::string& text, bool& lastWasCR);

class CTextFileReader {
public:
    virtual ~CTextFileReader() = default;
    bool Open(const std::string& path) {
        DropBuffer();
        return m_file.Open(path);
    }
    bool Close() {
        DropBuffer();
        return m_file.Close();
    }
    // The whole file from its start, up to the first NUL; the position is then at the end. False
    // also when the memory left cannot hold the file, and, unread, for a file longer than
    // kMaxTextBytes.
    bool ReadAll(std::string& text);
    // The next line without its CRs and LF, up to the first NUL; empty at the end. Lines are cut
    // from a buffer of kBufferSize bytes, refilled in one read each time it runs dry. False also
    // when the memory left cannot hold the line, and for a line longer than kMaxTextBytes (read
    // to its end, so that the next read takes the line after it).
    bool ReadLine(std::string& text);
    bool IsEnd() const { return !m_file.IsOpen() || Position() >= m_file.GetSize(); }

    static constexpr uint32_t kBufferSize = 64 * 1024;
    // The longest text a read gives: what a string page holds. A longer one could only be cut.
    static constexpr uint32_t kMaxTextBytes = vormelvm::kMaxStringBytes;

private:
    bool ReadAllUnguarded(std::string& text);
    bool ReadLineUnguarded(std::string& text);
    // The position of the next byte a line would take: the file's, less what is still buffered.
    uint32_t Position() const { return m_file.GetPosition() - static_cast<uint32_t>(m_buffer.size() - m_next); }
    void DropBuffer() {
        m_buffer.clear();
        m_next = 0;
    }

    filesystem::CFile m_file;
    std::string m_buffer;  // bytes read ahead; m_next is the first not yet taken
    size_t m_next = 0;
    std::string m_line;  // the line being cut, kept for its capacity
};

// A file written piece by piece: under a temporary of its own until the close (or any end of the
// game) puts it in place whole; a write that failed (a full disk) keeps the old file and makes the
// close false. Pieces written after an end go into the file in place.
class CTextFileWriter {
public:
    CTextFileWriter() = default;
    virtual ~CTextFileWriter() { Close(); }
    CTextFileWriter(const CTextFileWriter&) = delete;
    CTextFileWriter& operator=(const CTextFileWriter&) = delete;

    bool Create(const std::string& path);
    // True when nothing was open.
    bool Close();
    // The converted bytes in one write; an empty text writes nothing.
    bool Write(const std::string& text);

private:
    platform::files::CSafeFile m_file;
    std::string m_path;
    bool m_lastWasCR = false;
    endstore::CEntry m_endStore;  // joined while open; last, so it leaves first
};

class CTextFileManager {
public:
    static constexpr int32_t kFirstHandle = 0;
    static constexpr int32_t kHandleCount = 999999;

    CTextFileManager() : m_ids(kFirstHandle, kHandleCount) {}
    virtual ~CTextFileManager() = default;

    bool Close(int32_t handle);
    bool WriteWhole(const std::string& path, const std::string& text);
    // -1 when the file cannot be made/opened or no handle is free.
    int32_t OpenForWrite(const std::string& path);
    int32_t OpenForRead(const std::string& path);
    bool Write(int32_t handle, const std::string& text);
    bool ReadWhole(const std::string& path, std::string& text);
    CTextFileReader* GetReader(int32_t handle);

private:
    common::CIDManager m_ids;  // one range for both kinds: a number is never both
    std::map<int32_t, std::unique_ptr<CTextFileWriter>> m_writers;
    std::map<int32_t, std::unique_ptr<CTextFileReader>> m_readers;
};

// Component start-up: fresh tables and handles, any previous ones freed (their files closed).
bool CreateTextFileManager();
void ReleaseTextFileManager();
CTextFileManager* GetTextFileManager();

vormelvm::CHLLValue* Dispatch(vormelvm::CHLLValue* result, uint32_t function, std::vector<vormelvm::CHLLArg>& args);
bool RegisterTextFileLibrary();

}  // namespace textfile

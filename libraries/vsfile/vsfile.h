// The VSFile library: a small file of typed values (bool, int, float, string, each behind a tag
// byte) in the save folder, written and read back in order. One file is open at a time, either
// for writing (kept in memory until it is closed, or the game ends) or for reading.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/fileimage/fileimage.h"
#include "foundation/shellapi/endstores.h"
#include "libraries/vsfile/vsfiletable.h"
#include "vm/hllvalue.h"

namespace vsfile {

enum EValueTag : uint8_t {
    kTagBool = 0,
    kTagInt = 1,
    kTagFloat = 2,
    kTagString = 3,
};

// The largest file: a write that would take the image past it fails and writes nothing, and a
// larger file is not read, so every file a script wrote opens again.
inline constexpr uint32_t kMaxFileBytes = 64u << 20;

class CVSFile {
public:
    CVSFile() = default;
    // Closes, which writes a file being written.
    virtual ~CVSFile();

    // Closes the current file first (false when that fails, and nothing is open then). An empty
    // name opens nothing (false). Nothing reaches the disk before the close.
    bool OpenForWrite(const std::string& fileName);
    // An empty file opens nothing and answers true (every read then fails); the header must be
    // "VSF" and version 0. A file larger than kMaxFileBytes is false, read no further than its size.
    bool OpenForRead(const std::string& fileName);
    // The second half of OpenForRead, for bytes already in memory (the file was closed first).
    bool StartReading(std::vector<uint8_t> bytes, const std::string& fileName);
    // Writes a file being written and closes whatever is open. A write that fails answers false
    // and the file is closed all the same: its values are dropped, the file on disk stays as it
    // was, and every write until the next open answers false.
    bool Close();

    // False while not writing, or when the value would take the file past kMaxFileBytes.
    bool WriteBool(int32_t value);
    bool WriteInt(int32_t value);
    bool WriteFloat(float value);
    bool WriteString(const std::string& value);
    // Each read takes the tag byte even when it is the wrong one or the value is short; with no
    // byte left it fails without moving.
    bool ReadBool(int32_t& value);
    bool ReadInt(int32_t& value);
    bool ReadFloat(float& value);
    bool ReadString(std::string& value);

    bool IsWriting() const { return m_writing; }
    bool IsReading() const { return m_reading; }

private:
    // The tag byte, consumed; false while not reading or at the end.
    bool TakeTag(uint8_t expected);
    // Writing, and room for `bytes` more within kMaxFileBytes.
    bool CanWrite(size_t bytes) const;

    std::unique_ptr<fileimage::CFileImageMaker> m_writer;
    std::vector<uint8_t> m_readBuffer;
    std::unique_ptr<fileimage::CFileImageAnalyser> m_reader;
    bool m_writing = false;
    bool m_reading = false;
    std::string m_fileName;
    endstore::CEntry m_endStore;  // joined while writing; last, so it leaves first
};

// True when the image starts with the header "VSF" and version 0.
bool CheckHeader(fileimage::CFileImageAnalyser& reader);

// Component start-up: destroys any previous instance (writing its open file) and makes a new one.
bool CreateVSFile();
// Component teardown, the same destruction.
void ReleaseVSFile();
CVSFile* GetVSFile();

vormelvm::CHLLValue* Dispatch(vormelvm::CHLLValue* result, uint32_t function, std::vector<vormelvm::CHLLArg>& args);
bool RegisterVSFileLibrary();

}  // namespace vsfile

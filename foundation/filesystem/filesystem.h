// Files and paths: the engines' only way to the disk. Paths are cp932 strings with `\`
// separators (see platform/files.h for how they reach Linux names). Nothing here shows a
// message: failure comes back as false, an empty pointer, 0 or an empty list, and the caller
// words it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/common/interfaceptr.h"
#include "foundation/common/memory.h"

namespace filesystem {

// A path value with cp932-aware backslash handling and the well-known folders.
class CFilePath {
public:
    CFilePath() = default;
    explicit CFilePath(std::string path) : m_path(std::move(path)) {}
    virtual ~CFilePath() = default;

    CFilePath& operator=(const std::string& path) {
        m_path = path;
        return *this;
    }
    CFilePath& operator+=(const std::string& text) {
        m_path += text;
        return *this;
    }
    const std::string& GetPath() const { return m_path; }
    operator const std::string&() const { return m_path; }
    const char* c_str() const { return m_path.c_str(); }

    // The running program's file.
    void SetModuleFilePath();
    // The user's documents / application-data folder (made when missing); the game folder when
    // there is none or it cannot be made, and then false. Without a trailing backslash.
    bool SetMyDocumentsFolder();
    bool SetAppDataFolder();
    // <game folder>\DebugData\01_First and ...\02_Last: roots of the debug dumps.
    void SetDebugFirstFolder();
    void SetDebugLastFolder();

    // Index of the last single-byte backslash; -1 when none.
    int FindLastBackslash() const;
    // The text before the last backslash; empty when none.
    std::string GetDirectory() const;
    // The text after the last backslash; the whole path when none.
    std::string GetFileName() const;
    // One backslash appended unless the path is empty or already ends with one.
    void AddBackslash();
    // One trailing backslash removed, except from a root: a drive root such as "C:\" or the
    // filesystem root "\".
    void RemoveBackslash();

private:
    std::string m_path;
};

// A file handle for reading, with position and size bookkeeping. One stack object per sequence:
// open, reads, close. A read never returns fewer bytes than asked. Files are written through the
// one writer (WriteWholeFileSafely, platform::files::CSafeFile), never in place.
class CFile {
public:
    CFile() = default;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    virtual ~CFile();

    // Opens an existing file for reading (others may read too). Files of 4 GiB - 1 bytes or
    // more are refused: their size has no 32-bit value.
    bool Open(const std::string& path);
    bool OpenInGameFolder(const std::string& name);
    // True when nothing was open; false only when closing fails.
    bool Close();

    bool Read(void* buffer, uint32_t n);
    bool ReadInt(int32_t& value);  // 4 bytes, little-endian
    bool ReadInt(uint32_t& value);
    // Bytes up to a NUL (read, not kept).
    bool ReadString(std::string& text);
    // Exactly n bytes; the text is what comes before the first NUL among them.
    bool ReadFixedString(std::string& text, uint32_t n);
    // Absolute offset below the size (the very end is refused).
    bool Seek(uint32_t offset);

    bool IsOpen() const { return m_handle >= 0; }
    uint32_t GetPosition() const { return m_position; }
    uint32_t GetSize() const { return m_size; }

private:
    int m_handle = -1;
    uint32_t m_position = 0;
    uint32_t m_size = 0;
};

// ---- The game folder ---------------------------------------------------------------------

// Game folder, one backslash, then the name; the name alone when there is no game folder.
std::string MakeFullPath(const std::string& name);
// The path as the player knows it on this system ("/home/a/game/codeCG.zpk", cp932 like every
// engine text), for trace lines and notices; the engine path as given when it has no such form.
std::string ShownPath(const std::string& enginePath);
// The game-folder file exists and is not a folder.
bool FileExists(const std::string& name);
// Why CFile::Open refuses the path, for a trace line: "not found", "a folder, not a file", its
// size when that passes what a file read here may have, and so on.
std::string WhyNotOpened(const std::string& path);
// The game-folder file's bytes up to the first NUL; false when unreadable or empty.
bool ReadTextFile(const std::string& name, std::string& text);

// ---- Whole files -------------------------------------------------------------------------

// An empty file gives true and an empty vector. On failure `bytes` is left as it was.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes);
// The same for a file of at most `maxBytes`; a larger one is false before anything is allocated.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, uint32_t maxBytes);
// A new buffer holding the file (empty file: a valid empty buffer); empty pointer on failure.
common::CInterfacePtr<IMemory> ReadWholeFileToMemory(const std::string& path);
// Creates or replaces the file with the bytes (n = 0: an empty file), whole or not at all,
// through the one writer (platform/files.h): a temporary of its own beside the target, synced,
// renamed over it, the folder synced. A failure or crash halfway leaves the previous file as it
// was and no part of the new one; it answers false and traces the path and the system's reason.
// The folder is not created. Temporaries of writers killed earlier are removed from the folder.
bool WriteWholeFileSafely(const std::string& path, const void* bytes, uint32_t n);
bool WriteWholeFileSafely(const std::string& path, const std::vector<uint8_t>& bytes);
// The same without the trace line: `why` gets the system's reason, for a caller that words the
// failure itself.
bool WriteWholeFileSafely(const std::string& path, const void* bytes, uint32_t n, std::string& why);
// The size as Open sees it; 0 when the file cannot be opened.
uint32_t GetFileSizeByName(const std::string& path);

// ---- Listings ----------------------------------------------------------------------------
// Sorted ascending by raw bytes ("B.txt" before "a.txt", "10.png" before "9.png"). A missing or
// unreadable folder gives an empty list.

// Names of the regular files (and links to them). Devices, pipes and sockets count as system
// files and are left out; a name beginning with a dot is an ordinary file.
std::vector<std::string> ListFiles(const std::string& folder);
// The same, calling `eachNames` first and after every 4096 names read: a folder of a million
// names takes seconds, and a caller on the script machine's thread looks for a handed-over end
// there.
std::vector<std::string> ListFiles(const std::string& folder, void (*eachNames)());
// The same without hidden files (on this system, names beginning with a dot): the plain files
// of a folder, as a scan that skips hidden and system files sees them.
std::vector<std::string> ListPlainFiles(const std::string& folder);
// Names of the sub-folders (and links to folders).
std::vector<std::string> ListFolders(const std::string& folder);
std::vector<std::string> ListFolders(const std::string& folder, void (*eachNames)());
// Full paths of every folder below, in pre-order. Links to folders are neither listed nor
// entered here, so a link can never make the walk endless.
std::vector<std::string> ListFoldersRecursive(const std::string& folder);
// Full paths of every file below: the files of each folder of ListFoldersRecursive in order,
// then those of the folder itself.
std::vector<std::string> ListFilesRecursive(const std::string& folder);
// The same, calling `eachFolder` before each folder is read and after every 4096 names read in
// it: a walk of a whole disk takes seconds, and a caller on the script machine's thread looks for
// a handed-over end there.
std::vector<std::string> ListFoldersRecursive(const std::string& folder, void (*eachFolder)());
std::vector<std::string> ListFilesRecursive(const std::string& folder, void (*eachFolder)());
void ListFilesRecursive(const std::string& folder, std::vector<std::string>& paths);

// ---- Folder trees ------------------------------------------------------------------------

// Whether the system can name the path at all: every character has a spelling there and it is
// no drive or share path.
bool CanNamePath(const std::string& path);

// Why the name cannot be exactly one folder (or file) in a folder: empty when it can. Names that
// come from a game folder are checked so before they become part of a path: refused are an empty
// name, "." and "..", a separator (`\` or `/`; a 0x5C that ends a double-byte character is none),
// a NUL, a control byte (0x01-0x1F, DEL 0x7F), bytes that are no cp932 character, and a name
// longer than the system's bound spelled in UTF-8 (platform::files::kMaxNameBytes).
std::string WhyNoFolderName(const std::string& name);
// The first control byte of the text (0x00-0x1F, 0x7F) named, as "it holds the control byte LF
// (0x0A)"; empty when it holds none. Trail bytes of double-byte characters are never control bytes.
std::string WhyControlByte(const std::string& text);
// Why the path cannot name a folder inside the folder it is added to: empty when it can. Its
// folders are separated by `\` or `/`; refused are an empty path, a leading separator, an empty
// folder (two separators in a row, or one at the end) and a folder WhyNoFolderName refuses, named.
std::string WhyNoFolderPath(const std::string& path);

// Creates the folder and its missing parents; true when it is a folder afterwards.
bool CreateFolderTree(const std::string& path);
// Deletes the folder with all it holds; true at once when the path is missing or no folder.
// Links inside are removed, never followed; a link named by the path itself is removed alone.
bool DeleteFolderTree(const std::string& path);
// The same, calling `eachEntry` before each entry is removed.
bool DeleteFolderTree(const std::string& path, void (*eachEntry)());
// Copies the folder `source` into `destination` (created when missing), replacing files of the
// same name; links inside are copied as links. False when the source is no folder or when the
// destination lies inside it.
bool CopyFolderTree(const std::string& destination, const std::string& source);
// The same, calling `eachEntry` before each entry is copied.
bool CopyFolderTree(const std::string& destination, const std::string& source, void (*eachEntry)());

// ---- File times --------------------------------------------------------------------------
// Local time; day of the week with Sunday = 0. All outputs are 0 on failure. The creation time
// is the file's birth time where the filesystem keeps one, else its last write time.

bool GetFileCreationTime(const std::string& path, int& year, int& month, int& day, int& dayOfWeek, int& hour,
                         int& minute, int& second);
bool GetFileAccessTime(const std::string& path, int& year, int& month, int& day, int& dayOfWeek, int& hour, int& minute,
                       int& second);
bool GetFileWriteTime(const std::string& path, int& year, int& month, int& day, int& dayOfWeek, int& hour, int& minute,
                      int& second);

// What tells one state of a regular file from the next (identity, size, last write to the
// nanosecond): equal stamps, unchanged. False (stamp left as it was) for a missing file or one
// that is not a regular file.
struct SFileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t writeSeconds = 0;
    uint32_t writeNanoseconds = 0;
    bool operator==(const SFileStamp&) const = default;
};
bool GetFileStamp(const std::string& path, SFileStamp& stamp);

}  // namespace filesystem

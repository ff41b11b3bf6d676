// Files and folders: the only code that touches the Linux filesystem.
//
// Engine code speaks Windows paths: cp932 text, `\` (and `/`) as separators, names matched
// without regard to case. This layer turns such an engine path into a Linux path and back.
//
// Engine form of a native path: its UTF-8 text converted to cp932 with every `/` turned into
// `\`. An absolute path therefore starts with `\` ("/home/a/game" is "\home\a\game"); the root
// is "\". A native path that cp932 cannot spell has no engine form (the call fails).
//
// Mapping an engine path to a Linux path (ToNativePath):
//   - `\` and `/` separate components. A 0x5C that is the second byte of a cp932 character
//     (lead bytes 0x81-0x9F and 0xE0-0xFC, as the code page has them) is part of that
//     character, never a separator.
//   - Each component is converted cp932 -> UTF-8; a component that does not convert is refused.
//   - Per component, the exact name is used when it exists; otherwise the folder is searched for
//     a name equal to it when ASCII letters and full-width Latin letters (Ａ-Ｚ, ａ-ｚ) are folded
//     (compared in cp932, so a name on disk whose cp932 form is the asked one also matches).
//     When several names match, the lowest by raw cp932 bytes wins. When none does, the name is
//     kept as given (so files can be created) and later components are not searched.
//   - A path starting with `\` is absolute (from "/"); any other is relative to the current
//     folder. Empty components (`a\\b`) and trailing separators are dropped: "link\" is the
//     same path as "link", so deleting it removes the link, not what it points to.
//   - Refused: empty paths, paths with a NUL, drive-letter paths ("C:\...", "C:x") and UNC paths
//     ("\\server\share") — there is no drive or network share to map them to.
//
// Symbolic links: reads, writes and kind tests follow them, like the Windows calls they stand
// for. Tree deletion and tree copying never follow a link found inside the tree: deleting
// removes the link itself, copying recreates it as a link; nothing outside the tree is touched.
//
// Every file is written through the one writer below (CSafeFile, CSafeBatch, WriteWholeFileSafely):
// whole or not at all. Nothing here opens a file in place for writing.
//
// Every call reports failure by its result only; the writing calls (the writer's, Close, Rename)
// also leave the system's reason for LastWriteError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::files {

// ---- Paths -------------------------------------------------------------------------------

// The most bytes one name in a folder may take on disk (NAME_MAX of Linux filesystems).
inline constexpr std::size_t kMaxNameBytes = 255;

// Engine path (cp932) -> Linux path (UTF-8), by the rules above.
bool ToNativePath(std::string_view enginePath, std::string& nativePath);
// Linux path (UTF-8) -> engine path (cp932, `\`). False when cp932 cannot spell it or when a
// name holds a `\` (the engine would read it as a separator).
bool ToEnginePath(std::string_view nativePath, std::string& enginePath);

// True when the byte starts a two-byte cp932 character (0x81-0x9F, 0xE0-0xFC).
bool IsCp932LeadByte(uint8_t b);

// ---- Open files --------------------------------------------------------------------------

using Handle = int;
inline constexpr Handle kInvalidHandle = -1;

// Opens an existing regular file for reading (others may read it too). Folders, devices and
// pipes are refused.
Handle OpenForRead(std::string_view path);
// Reads exactly n bytes; false on error or when the file ends first. n = 0 succeeds.
bool Read(Handle h, void* buffer, std::size_t n);
// Moves to an absolute offset.
bool Seek(Handle h, uint64_t offset);
bool GetSize(Handle h, uint64_t& size);
bool Close(Handle h);
// The system's text (strerror) of why this thread's last writing call that failed did: "Permission
// denied", "No space left on device"; empty before any did. Calls that succeed leave it.
std::string LastWriteError();

// ---- Whole files -------------------------------------------------------------------------

bool ReadWholeFile(std::string_view path, std::vector<uint8_t>& bytes);

// ---- The one writer ----------------------------------------------------------------------
//
// A file is written whole or not at all: its bytes go to a temporary of the writer's own beside
// the target, "<target's name>.tamsel-tmp-<process id>-<n>", made new (never a name that exists,
// never through a link), synced to the disk, renamed over the target in one step (a link standing
// there is replaced, never written through), and the folder synced. A failure at any step removes
// the temporary and leaves the target as it was; LastWriteError says why.
//
// The first time a process writes in a folder, it removes the temporaries there that writers
// killed halfway left: names of exactly that pattern, regular files, whose process is no longer
// running. Anything else (another program's file, a look-alike name, a live process's temporary,
// this process's own) is left alone.

inline constexpr char kTemporaryMark[] = ".tamsel-tmp-";

// A file written as a stream: created under its temporary, written and sought freely, then put in
// place. Writes after PutInPlace go into the file in place (a capture that goes on after an end
// completed it); PutInPlace again syncs them. A file closed (or destroyed) before it was put in
// place is removed: the target stays as it was.
class CSafeFile {
public:
    CSafeFile() = default;
    ~CSafeFile() { Close(); }
    CSafeFile(const CSafeFile&) = delete;
    CSafeFile& operator=(const CSafeFile&) = delete;

    // The temporary for the target (an engine path; the native one for CreateNative). The folder
    // is not created. False (nothing made) when the folder cannot take it.
    bool Create(std::string_view target);
    bool CreateNative(const std::string& nativeTarget);
    // All n bytes at the position; a failure (a full disk) marks the file failed: it is never put
    // in place after it.
    bool Write(const void* bytes, std::size_t n);
    bool Seek(uint64_t offset);
    // Syncs the bytes, renames the temporary over the target and, with syncFolder, syncs the
    // folder (a batch syncs it once for many files). False, the target as it was, when the file
    // failed or a step fails.
    bool PutInPlace(bool syncFolder = true);
    // Closes; a file not in place is removed. False when closing a file in place failed.
    bool Close();

    bool IsOpen() const { return m_file >= 0; }
    bool IsInPlace() const { return m_inPlace; }
    // The native paths of the target and, until it is in place, the temporary.
    const std::string& NativeTarget() const { return m_target; }
    const std::string& NativeTemporary() const { return m_temporary; }

private:
    friend class CSafeBatch;
    int m_folder = -1;  // the target's folder, open for the rename and its sync
    int m_file = -1;
    std::string m_target, m_name, m_temporary, m_temporaryName;
    bool m_failed = false;
    bool m_inPlace = false;
    int m_error = 0;  // why it failed, told again by every later call
};

// Many files, each written as WriteWholeFileSafely writes it, and each folder they went into
// synced once at the end (Finish, or the destructor) rather than once a file.
class CSafeBatch {
public:
    CSafeBatch() = default;
    ~CSafeBatch() { Finish(); }
    CSafeBatch(const CSafeBatch&) = delete;
    CSafeBatch& operator=(const CSafeBatch&) = delete;

    bool Write(std::string_view path, const void* bytes, std::size_t n);
    // Syncs every folder written into since the last Finish.
    void Finish();

private:
    // Each folder once (device, inode), open for its sync.
    std::map<std::pair<uint64_t, uint64_t>, int> m_folders;
};

// One file through the writer: with a batch, its folder's sync is left to the batch.
bool WriteWholeFileSafely(std::string_view path, const void* bytes, std::size_t n, CSafeBatch* batch = nullptr);

// ---- Kinds and listings ------------------------------------------------------------------

// Kind of what a path names, following links. Other: a device, pipe or socket.
enum class Kind { Missing, File, Folder, Other };
Kind GetKind(std::string_view path);
bool Exists(std::string_view path);    // anything at all
bool IsFile(std::string_view path);    // a regular file (through links)
bool IsFolder(std::string_view path);  // a folder (through links)

enum class EntryKind : uint8_t {
    File,          // regular file
    Folder,        // folder
    LinkToFile,    // symbolic link to a regular file
    LinkToFolder,  // symbolic link to a folder
    Other,         // device, pipe, socket, dangling link
};

struct Entry {
    std::string name;  // cp932, no path
    EntryKind kind;
    // What this system hides from a folder's listing: a name beginning with ".".
    bool hidden = false;
};

// The entries of a folder without "." and "..", sorted ascending by raw cp932 bytes
// ("B.txt" before "a.txt", "10.png" before "9.png"). Names that cp932 cannot spell, or that hold
// a `\`, are left out: the engine could not name them. False when the folder cannot be read.
bool ListFolder(std::string_view folder, std::vector<Entry>& entries);
// The same, calling `eachNames` first and after every 4096 names read: a caller that must not
// wait out a folder of millions of names looks for its end there.
bool ListFolder(std::string_view folder, std::vector<Entry>& entries, void (*eachNames)());

// ---- Changing the tree -------------------------------------------------------------------

bool CreateFolder(std::string_view path);      // one level; false when it exists
bool CreateFolderTree(std::string_view path);  // with missing parents; true when it exists
bool DeleteFile(std::string_view path);        // a file or a link; never a folder
// Renames `from` to `to` only where nothing has that name (never replacing it), durably. False
// (LastWriteError: EEXIST) when `to` is taken.
bool RenameWhereFree(std::string_view from, std::string_view to);
bool RemoveFolder(std::string_view path);  // an empty folder
// Removes what the path names: a file, a link (never its target), or a folder with all it
// holds. Links inside the tree are removed, never followed. True when nothing is left (also
// when nothing was there); stops at the first failure.
bool DeleteTree(std::string_view path);
// The same, calling `eachEntry` before each entry is removed and after every 4096 names read: a
// caller that must not wait out a large tree looks for its end there.
bool DeleteTree(std::string_view path, void (*eachEntry)());
// Copies a regular file's bytes and permission bits through the writer, replacing `to` whole
// (a link there is replaced, not written through). False when both name the same file.
bool CopyFile(std::string_view from, std::string_view to);
// The same, calling `eachChunk` before each 64 KiB read.
bool CopyFile(std::string_view from, std::string_view to, void (*eachChunk)());
// Copies everything under the folder `from` into the existing folder `to`: folders
// recursively, files through the writer replacing files of the same name (each folder synced once),
// links recreated as links (not followed). Devices, pipes and sockets are skipped. False when `to`
// is `from` or lies inside it, or at the first failure.
bool CopyTree(std::string_view from, std::string_view to);
// The same, calling `eachEntry` before each entry is copied, after every 4096 names read and
// before each 64 KiB of a file.
bool CopyTree(std::string_view from, std::string_view to, void (*eachEntry)());
// True when both exist and `path` is `folder` or lies inside it, links resolved.
bool IsSameOrInside(std::string_view path, std::string_view folder);
// Renames `from` to `to`, replacing a file `to` in one step, and makes the change durable.
bool Rename(std::string_view from, std::string_view to);

// ---- Well-known folders ------------------------------------------------------------------

bool GetExecutablePath(std::string& enginePath);    // the running program's file
bool GetExecutableFolder(std::string& enginePath);  // its folder, no trailing `\`
bool GetCurrentFolder(std::string& enginePath);     // no trailing `\` (except the root)
bool SetCurrentFolder(std::string_view path);

// The Windows special folders the engines ask for and where they live here:
//
//   folder     stands for                   with a root R set      otherwise
//   Documents  the user's documents         R/Documents            $XDG_DATA_HOME/tamsel/Documents
//   AppData    the roaming app-data folder  R/AppData              $XDG_DATA_HOME/tamsel/AppData
//   Settings   the settings (registry)      R/Settings             $XDG_CONFIG_HOME/tamsel
//   Runtime    per-user locks, shared memory R/Runtime              $XDG_RUNTIME_DIR/tamsel, else
//                                                                  /tmp/tamsel-<uid>
//
// R is the root given by SetSpecialFolderRoot, else $TAMSEL_HOME (a relative value is taken
// against the folder the program was started in, read once at load, so that a later change of
// the current folder does not move it). $XDG_DATA_HOME defaults to
// $HOME/.local/share and $XDG_CONFIG_HOME to $HOME/.config (a relative value is ignored, as
// the XDG rules say).
enum class SpecialFolder { Documents, AppData, Settings, Runtime };
// The engine path of the folder, no trailing `\`; with create, the folder and its parents are
// made when missing. False when there is no home, the folder cannot be made, or cp932 cannot
// spell its path.
bool GetSpecialFolder(SpecialFolder folder, bool create, std::string& enginePath);
// Overrides the root R (a native UTF-8 path); nullopt goes back to $TAMSEL_HOME / XDG.
void SetSpecialFolderRoot(std::optional<std::string> nativeRoot);
// A native path starting with '/' with its "." and ".." parts taken out and no trailing '/'
// ("/" for the root); read as text, links are not followed.
std::string CollapseNativePath(const std::string& absolute);

// ---- File times --------------------------------------------------------------------------

// Local time, day of week with Sunday = 0.
struct LocalTime {
    int year, month, day, dayOfWeek, hour, minute, second;
};
enum class FileTime { Creation, Access, Write };
// Times of a regular file. Creation is the birth time where the filesystem records one, else
// the last write time.
bool GetFileTime(std::string_view path, FileTime which, LocalTime& time);

// What tells one state of a regular file from the next: its identity (a file replaced by a rename
// is another one), its size and its last write time to the nanosecond. False for a missing file
// or one that is not a regular file.
struct FileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t writeSeconds = 0;
    uint32_t writeNanoseconds = 0;
    bool operator==(const FileStamp&) const = default;
};
bool GetFileStamp(std::string_view path, FileStamp& stamp);

// ---- Test hook ---------------------------------------------------------------------------

// After `bytes` more bytes have gone through the writer (any file), a write stores what is left
// of that budget and fails with "No space left on device", as a full disk would. A negative value
// turns the fault off. For tests only.
void SetWriteFaultForTests(int64_t bytes);
// Every step of the writer that reaches the disk, as it comes (any thread): "sync NAME" (a file's
// bytes), "rename TEMPORARY NAME", "sync folder"; names without their folder. Null stops it. For
// tests only.
void SetWriterStepsForTests(std::vector<std::string>* steps);
// How many times Read has been called so far (any handle), so that tests can see that readers
// buffer. For tests only.
uint64_t ReadCallsForTests();

}  // namespace platform::files

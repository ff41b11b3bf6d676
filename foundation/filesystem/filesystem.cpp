/*
 * Builds path, whole-file, listing and folder-tree helpers on the platform file layer. FileExists
 * and ReadTextFile look a name up in the game folder through MakeFullPath, while the other
 * functions take the path they are given. Whole files are read through CFile and share its size
 * limit; writes go straight to the platform layer. The functions that check a name or path return
 * the objection in words, and an empty text means there is none. Listings, deletes and copies hand
 * an optional callback down unchanged, null where the caller gave none.
 */
#include "foundation/filesystem/filesystem.h"

#include <algorithm>
#include <limits>

#include "foundation/common/codepage.h"
#include "foundation/common/sjis.h"
#include "foundation/common/trace.h"
#include "foundation/shellapi/processwide.h"
#include "platform/cp932.h"
#include "platform/files.h"

namespace filesystem {

namespace pf = platform::files;

namespace {

// An empty folder gives the bare name, because AddBackslash leaves an empty path alone.
std::string JoinPath(const std::string& folder, const std::string& name) {
    CFilePath p(folder);
    p.AddBackslash();
    p += name;
    return p;
}

std::vector<std::string> ListByKind(const std::string& folder, pf::EntryKind kind, pf::EntryKind link,
                                    bool withHidden = true, void (*eachNames)() = nullptr) {
    std::vector<pf::Entry> entries;
    std::vector<std::string> names;
    // A folder that cannot be listed gives the same empty result as one with no matching entries.
    if (!pf::ListFolder(folder, entries, eachNames)) return names;
    for (auto& e : entries)
        if ((e.kind == kind || e.kind == link) && (withHidden || !e.hidden)) names.push_back(std::move(e.name));
    return names;
}

// Appends a folder before the folders inside it, so a caller walking the list forward meets
// parents first. With "a" holding "b", the order is "a", then "a\b".
void AddFoldersBelow(const std::string& folder, std::vector<std::string>& out, void (*eachFolder)()) {
    std::vector<pf::Entry> entries;
    if (!pf::ListFolder(folder, entries, eachFolder)) return;
    for (const auto& e : entries) {
        // Links to folders are neither added nor entered: a link pointing back up the tree would
        // make the recursion endless.
        if (e.kind != pf::EntryKind::Folder) continue;
        std::string path = JoinPath(folder, e.name);
        out.push_back(path);
        AddFoldersBelow(path, out, eachFolder);
    }
}

bool GetTime(const std::string& path, pf::FileTime which, int& year, int& month, int& day, int& dayOfWeek, int& hour,
             int& minute, int& second) {
    // Cleared before the query, so that a failed call leaves zeros and not the caller's old
    // values.
    year = month = day = dayOfWeek = hour = minute = second = 0;
    pf::LocalTime t;
    if (!pf::GetFileTime(path, which, t)) return false;
    year = t.year;
    month = t.month;
    day = t.day;
    dayOfWeek = t.dayOfWeek;
    hour = t.hour;
    minute = t.minute;
    second = t.second;
    return true;
}

}  // namespace

// ---- The game folder ---------------------------------------------------------------------

std::string MakeFullPath(const std::string& name) {
    // Removing and then adding the backslash gives one separator whether or not the game folder
    // ends with it: "C:\Game" and "C:\Game\" both give "C:\Game\a.txt" for "a.txt".
    CFilePath p(mainsystem::GameFolder());
    p.RemoveBackslash();
    p.AddBackslash();
    p += name;
    return p;
}

std::string ShownPath(const std::string& enginePath) {
    std::string native, shown;
    // Two conversions, engine path to native and native back to cp932; if either fails the engine
    // path itself is returned, so a message still has something to show.
    if (!platform::files::ToNativePath(enginePath, native) || !platform::cp932::FromUtf8(native, shown))
        return enginePath;
    return shown;
}

bool FileExists(const std::string& name) {
    pf::Kind k = pf::GetKind(MakeFullPath(name));
    // Devices, pipes and sockets count as existing here, although WhyNotOpened rejects them as no
    // regular file.
    return k != pf::Kind::Missing && k != pf::Kind::Folder;
}

// Works out afterwards why a read failed, by asking for the kind and then opening the file again.
// The answer describes the file as it is now, which may differ from its state when the read
// failed.
std::string WhyNotOpened(const std::string& path) {
    switch (pf::GetKind(path)) {
    case pf::Kind::Missing: return "not found";
    case pf::Kind::Folder: return "a folder, not a file";
    case pf::Kind::Other: return "no regular file (a device, pipe or socket)";
    case pf::Kind::File: break;
    }
    const pf::Handle h = pf::OpenForRead(path);
    if (h == pf::kInvalidHandle) return "cannot be opened for reading";
    uint64_t size = 0;
    const bool sized = pf::GetSize(h, size);
    pf::Close(h);
    // The same bound as in CFile::Open: a size of 4294967294 passes and 4294967295 does not.
    if (sized && size >= 0xFFFFFFFFu)
        return std::to_string(size) + " bytes, more than the 4294967294 a file read here may have";
    return "cannot be read";
}

bool ReadTextFile(const std::string& name, std::string& text) {
    std::vector<uint8_t> bytes;
    // An empty file counts as a failure, and text is then left as it was.
    if (!ReadWholeFile(MakeFullPath(name), bytes) || bytes.empty()) return false;
    // The NUL stops the assignment below inside the buffer. Text also ends at a NUL within the
    // file: the bytes "ab", NUL, "cd" give "ab".
    bytes.push_back(0);
    text.assign(reinterpret_cast<const char*>(bytes.data()));
    return true;
}

// ---- Whole files -------------------------------------------------------------------------

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
    // The largest uint32 sets no limit of its own, since CFile::Open already refuses that size.
    return ReadWholeFile(path, bytes, std::numeric_limits<uint32_t>::max());
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, uint32_t maxBytes) {
    CFile f;
    // The size is compared before the buffer is allocated, so a file over the limit costs no
    // memory.
    if (!f.Open(path) || f.GetSize() > maxBytes) return false;
    std::vector<uint8_t> data(f.GetSize());
    // An empty file skips the read, as the data pointer of an empty vector may be null.
    if (!data.empty() && !f.Read(data.data(), static_cast<uint32_t>(data.size()))) return false;
    if (!f.Close()) return false;
    // Handed over only after the read and the close have both succeeded; on any earlier return the
    // caller's vector is unchanged.
    bytes = std::move(data);
    return true;
}

common::CInterfacePtr<IMemory> ReadWholeFileToMemory(const std::string& path) {
    CFile f;
    if (!f.Open(path)) return {};
    // IMemory sizes are int32.
    if (f.GetSize() > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) return {};
    common::CInterfacePtr<IMemory> memory(new common::CIMemory());
    const auto size = static_cast<int32_t>(f.GetSize());
    if (!memory->Reset(size)) return {};
    if (size > 0 && !f.Read(memory->GetData(), static_cast<uint32_t>(size))) return {};
    if (!f.Close()) return {};
    return memory;
}

bool WriteWholeFileSafely(const std::string& path, const void* bytes, uint32_t n, std::string& why) {
    if (pf::WriteWholeFileSafely(path, bytes, n)) return true;
    // Asked for straight after the failed write, before another write can replace the reason. The
    // fallback below keeps why from being empty on failure; on success why is not touched.
    why = pf::LastWriteError();
    if (why.empty()) why = "the file could not be written";
    return false;
}

bool WriteWholeFileSafely(const std::string& path, const void* bytes, uint32_t n) {
    std::string why;
    if (WriteWholeFileSafely(path, bytes, n, why)) return true;
    // This overload reports the failure in the trace itself, whereas the one with why leaves the
    // reporting to its caller.
    common::TraceOutputLine("file " + ShownPath(path) + " not written: " + why);
    return false;
}

bool WriteWholeFileSafely(const std::string& path, const std::vector<uint8_t>& bytes) {
    // Without this test the cast below would cut the length: 4294967306 bytes would become 10, and
    // a file of 10 bytes would be reported as written.
    if (bytes.size() > std::numeric_limits<uint32_t>::max()) {
        common::TraceOutputLine("file " + ShownPath(path) + " not written: " + std::to_string(bytes.size()) +
                                " bytes, more than a file written here may have");
        return false;
    }
    return WriteWholeFileSafely(path, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// 0 stands both for an empty file and for one that cannot be opened, so it does not tell whether
// the file exists.
uint32_t GetFileSizeByName(const std::string& path) {
    CFile f;
    return f.Open(path) ? f.GetSize() : 0;
}

// ---- Listings ----------------------------------------------------------------------------

std::vector<std::string> ListFiles(const std::string& folder) {
    // A link to a file is listed like a file; ListFolders treats links to folders in the same way.
    return ListByKind(folder, pf::EntryKind::File, pf::EntryKind::LinkToFile);
}

std::vector<std::string> ListFiles(const std::string& folder, void (*eachNames)()) {
    return ListByKind(folder, pf::EntryKind::File, pf::EntryKind::LinkToFile, true, eachNames);
}

std::vector<std::string> ListPlainFiles(const std::string& folder) {
    // The false leaves out hidden entries, which the other listings include.
    return ListByKind(folder, pf::EntryKind::File, pf::EntryKind::LinkToFile, false);
}

std::vector<std::string> ListFolders(const std::string& folder) {
    return ListByKind(folder, pf::EntryKind::Folder, pf::EntryKind::LinkToFolder);
}

std::vector<std::string> ListFolders(const std::string& folder, void (*eachNames)()) {
    return ListByKind(folder, pf::EntryKind::Folder, pf::EntryKind::LinkToFolder, true, eachNames);
}

std::vector<std::string> ListFoldersRecursive(const std::string& folder) {
    return ListFoldersRecursive(folder, nullptr);
}

std::vector<std::string> ListFoldersRecursive(const std::string& folder, void (*eachFolder)()) {
    std::vector<std::string> out;
    AddFoldersBelow(folder, out, eachFolder);
    return out;
}

std::vector<std::string> ListFilesRecursive(const std::string& folder) { return ListFilesRecursive(folder, nullptr); }

std::vector<std::string> ListFilesRecursive(const std::string& folder, void (*eachFolder)()) {
    std::vector<std::string> out;
    std::vector<std::string> folders = ListFoldersRecursive(folder, eachFolder);
    // The starting folder goes last, so files in its subfolders come before the files directly in
    // it. Folders behind links are absent from the list, so their files are not found here.
    folders.push_back(folder);
    for (const auto& f : folders)
        for (const auto& name : ListFiles(f, eachFolder)) out.push_back(JoinPath(f, name));
    return out;
}

void ListFilesRecursive(const std::string& folder, std::vector<std::string>& paths) {
    paths = ListFilesRecursive(folder);
}

// ---- Folder trees ------------------------------------------------------------------------

bool CanNamePath(const std::string& path) {
    std::string native;
    // Only whether the conversion succeeds matters; the native spelling is dropped, and the file
    // system is not asked whether the path exists.
    return pf::ToNativePath(path, native);
}

std::string WhyControlByte(const std::string& text) {
    static constexpr const char* kNames[32] = {
        "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT", "LF",  "VT",  "FF", "CR", "SO", "SI",
        "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM", "SUB", "ESC", "FS", "GS", "RS", "US"};
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (size_t i = 0; i < text.size(); ++i) {
        // Bytes are tested one by one without regard to double-byte characters. That works because
        // the second byte of a cp932 character starts at 0x40 and is never 0x7F, so it cannot look
        // like a control byte.
        const auto b = static_cast<uint8_t>(text[i]);
        if (b >= 0x20 && b != 0x7F) continue;
        // A tab, byte 0x09, gives "it holds the control byte HT (0x09)". DEL is named apart
        // because kNames ends at 0x1F, and only the first such byte is reported.
        return std::string("it holds the control byte ") + (b == 0x7F ? "DEL" : kNames[b]) + " (0x" + kHex[b >> 4] +
               kHex[b & 15] + ")";
    }
    return {};
}

std::string WhyNoFolderName(const std::string& name) {
    if (name.empty()) return "it is empty";
    if (name == "." || name == "..") return "\"" + name + "\" is the folder itself or the one above it";
    // Tested ahead of WhyControlByte, which would otherwise report NUL in its own wording.
    if (name.find('\0') != std::string::npos) return "it holds a NUL byte";
    for (size_t i = 0; i < name.size(); ++i) {
        const auto b = static_cast<uint8_t>(name[i]);
        // The second byte of a character is skipped, since it may be 0x5C: in the pair 0x83 0x5C
        // it is part of a katakana letter and no separator.
        if (pf::IsCp932LeadByte(b))
            ++i;
        else if (b == '\\' || b == '/')
            return "it holds a folder separator";
    }
    // A file name on Linux may hold them, but a folder shown with a line break, a tab or an
    // invisible byte is no name a player can find or type; 0x7F is no cp932 character of its own
    // either, so no path here can spell it.
    if (const std::string why = WhyControlByte(name); !why.empty()) {
        // Finds the byte WhyControlByte reported, by the same condition. As why is not empty, such
        // a byte exists and the search result can be dereferenced.
        const bool del = static_cast<uint8_t>(*std::find_if(name.begin(), name.end(), [](char c) {
                             return static_cast<uint8_t>(c) < 0x20 || static_cast<uint8_t>(c) == 0x7F;
                         })) == 0x7F;
        return why + (del ? ", which no path here can spell" : ", which no folder name a player can type holds");
    }
    std::string spelled;
    if (!platform::cp932::ToUtf8(name, spelled)) return "it holds bytes that are no cp932 character";
    // The limit applies to the UTF-8 spelling, which can be longer than the cp932 one: 100
    // hiragana take 200 bytes in cp932 but 300 in UTF-8.
    if (spelled.size() > pf::kMaxNameBytes)
        return "spelled on this system it takes " + std::to_string(spelled.size()) + " bytes, more than the " +
               std::to_string(pf::kMaxNameBytes) + " a folder name may have";
    return {};
}

std::string WhyNoFolderPath(const std::string& path) {
    if (path.empty()) return "it is empty";
    // Starts with one empty part, so a path without separators is a single part. A separator opens
    // the next part, so "a\b\" gives "a", "b" and an empty one that the loop below reports.
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < path.size(); ++i) {
        const auto b = static_cast<uint8_t>(path[i]);
        if (b == '\\' || b == '/') {
            parts.emplace_back();
            continue;
        }
        parts.back() += path[i];
        // The second byte is taken along with the lead byte, so that a 0x5C in it does not split
        // the name.
        if (pf::IsCp932LeadByte(b) && i + 1 < path.size()) parts.back() += path[++i];
    }
    if (parts.front().empty() && parts.size() > 1) return "it starts with a folder separator";
    for (const std::string& part : parts) {
        if (part.empty()) return "it holds an empty folder name (two separators in a row, or one at its end)";
        const std::string why = WhyNoFolderName(part);
        if (why.empty()) continue;
        // With a single part the path is the name itself, so the reason stands alone; otherwise
        // the message says which folder it concerns.
        return parts.size() == 1 ? why : "its folder \"" + common::ShowableCp932(part) + "\": " + why;
    }
    return {};
}

bool CreateFolderTree(const std::string& path) {
    // The parents are found as the system reads the path: there a second byte 0x5C of any
    // double-byte character (rows 0xF0-0xFC too) is part of it, and the text helpers' reading
    // would cut such a name in two.
    return pf::CreateFolderTree(path);
}

bool DeleteFolderTree(const std::string& path) { return DeleteFolderTree(path, nullptr); }

bool DeleteFolderTree(const std::string& path, void (*eachEntry)()) {
    // Where there is no folder nothing has to be deleted, so this is a success; a plain file at
    // the path is left in place.
    if (!pf::IsFolder(path)) return true;
    return pf::DeleteTree(path, eachEntry);
}

bool CopyFolderTree(const std::string& destination, const std::string& source) {
    return CopyFolderTree(destination, source, nullptr);
}

bool CopyFolderTree(const std::string& destination, const std::string& source, void (*eachEntry)()) {
    if (!pf::IsFolder(source)) return false;
    // A destination inside the source would be copied into itself without end: refused before
    // anything is made.
    const bool absolute = !destination.empty() && (destination[0] == '\\' || destination[0] == '/');
    // The destination may not exist yet, so the test uses its nearest existing ancestor. For
    // "out\a\b" with only "out" present, "out" is compared with the source.
    std::string existing = destination;
    while (!existing.empty() && !pf::Exists(existing)) existing = common::GetDirectory(existing);
    // Nothing along the path exists, so the comparison falls back to where the path begins: the
    // root for an absolute path, the current folder for a relative one.
    if (existing.empty()) existing = absolute ? "\\" : ".";
    if (pf::IsSameOrInside(existing, source)) return false;
    // Made before the copy starts; if the copy then fails, the folders created here remain.
    if (!CreateFolderTree(destination)) return false;
    return pf::CopyTree(source, destination, eachEntry);
}

// ---- File times --------------------------------------------------------------------------

bool GetFileCreationTime(const std::string& path, int& year, int& month, int& day, int& dayOfWeek, int& hour,
                         int& minute, int& second) {
    return GetTime(path, pf::FileTime::Creation, year, month, day, dayOfWeek, hour, minute, second);
}

bool GetFileAccessTime(const std::string& path, int& year, int& month, int& day, int& dayOfWeek, int& hour, int& minute,
                       int& second) {
    return GetTime(path, pf::FileTime::Access, year, month, day, dayOfWeek, hour, minute, second);
}

bool GetFileWriteTime(const std::string& path, int& year, int& month, int& day, int& dayOfWeek, int& hour, int& minute,
                      int& second) {
    return GetTime(path, pf::FileTime::Write, year, month, day, dayOfWeek, hour, minute, second);
}

bool GetFileStamp(const std::string& path, SFileStamp& stamp) {
    pf::FileStamp read;
    if (!pf::GetFileStamp(path, read)) return false;
    // Filled by position, so the order here must match the fields of SFileStamp. On failure stamp
    // keeps its old content, unlike the time functions above, which clear their outputs.
    stamp = {read.device, read.inode, read.size, read.writeSeconds, read.writeNanoseconds};
    return true;
}

}  // namespace filesystem

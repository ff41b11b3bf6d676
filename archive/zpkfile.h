// One archive object: the entry tables of one or more .zpk files (versions 2 and 3), indexed by
// key, with the bytes read from the file at each load.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "archive/zpk.h"
#include "foundation/fileimage/fileimage.h"
#include "foundation/filesystem/filesystem.h"
#include "foundation/thread/slimlock.h"

namespace zpkfactory {

// Lookup key of an entry name: extension removed (only a backslash separates folders here, the
// second byte of a two-byte character never counts), ASCII A-Z lowered, every '/' turned into
// '\'.
std::string MakeEntryKey(const std::string& name);

// The archive file a path names: extension replaced by ".zpk" (case kept).
std::string MakeArchiveName(const std::string& path);

// The character map of a version-3 header: scrambled characters that name index lists select.
class CCharMap {
public:
    virtual ~CCharMap() = default;
    // Replaces the map with one read from the stream; false when the stream ends early (what was
    // read so far stays).
    bool Read(fileimage::CFileImageBitAnalyser& reader);
    // Index list to text; indices outside the map are dropped.
    std::string Decode(const std::vector<int32_t>& indices) const;

    std::vector<char>& Chars() { return m_chars; }

private:
    std::vector<char> m_chars;
};

class CZPKFile : public common::SuicideRefCounter<IZPKFile> {
public:
    struct SEntry {
        // Absolute position in the archive file. 64-bit: base plus stored offset can pass 4 GiB,
        // and such an entry must read as missing, not wrap to the file's start.
        uint64_t offset = 0;
        uint32_t size = 0;
        uint32_t valueA = 0;
        uint32_t valueB = 0;
        // Index into m_archives: the file the entry lives in.
        uint32_t archive = 0;
    };

    CZPKFile() = default;
    ~CZPKFile() override = default;

    // Adds the archive file that path names (game folder + path with ".zpk") to this object.
    // A path opened before is read again in its place in the open order: a rewritten file's
    // entries replace the old ones (whose places no longer hold), an unchanged file leaves the
    // object as it was, and a file that is gone leaves it too (its loads then fail).
    // Safe beside readers on other threads (a loader thread may be reading entries): the table
    // is read outside the lock and swapped in under it.
    bool Open(const std::string& path);

    // Moves on each time an open changes entries already there (a rewritten file read again),
    // so a user that kept what it read can tell that it is stale.
    uint64_t GetGeneration() const { return m_generation.load(std::memory_order_acquire); }

    // Null for an unknown name, or an entry whose data cannot be read (lying past the end of a
    // cut archive: a trace line says so).
    IMemory* Load(const char* name, uint32_t maxSize) override;
    // Where an entry's data lies in its archive file; false for an unknown name.
    bool GetEntryPlace(const char* name, std::string& file, uint64_t& offset, uint32_t& size) const;
    IMemory* Load(const char* name) override { return Load(name, 0); }
    bool Exists(const char* name) override;
    int32_t GetCount() override;
    void GetEntryName(IString* out, int32_t index) override;
    int32_t FindContaining(const char* text) override;
    int32_t FindPrefix(const char* text) override;
    int32_t FindSuffix(const char* text) override;
    int32_t GetFoundCount() override;
    void GetFoundName(IString* out, int32_t index) override;

    bool GetArchiveFlag() const { return m_archiveFlag.load(std::memory_order_relaxed); }

private:
    enum class EMatch { Containing, Prefix, Suffix };
    // One file's entries, in table order, as the parsers append them.
    struct STable {
        std::vector<std::string> names;  // key form
        std::vector<SEntry> entries;
        bool flag = false;  // the header's archive flag
        bool read = false;  // the header was read, so the flag counts
        // Why a read failed, for the trace; empty for a table cut or damaged.
        std::string cause;
    };
    struct SArchive {
        std::string fullPath;
        // Its entries' range in m_names / m_entries (files follow one another in open order).
        size_t first = 0;
        size_t count = 0;
        // The file as its table was last read: a repeat open reads it again only once this moves.
        filesystem::SFileStamp stamp;
    };

    int32_t Find(const char* text, EMatch match);
    // The version from the file's first bytes; 0 (traced) when it is no readable archive.
    static int ProbeVersion(const std::string& archiveName, const std::string& fullPath);
    bool ReadTable(int version, const std::string& archiveName, const std::string& fullPath, uint32_t archive,
                   STable& table);
    bool OpenVersion2(const std::string& archiveName, const std::string& fullPath, uint32_t archive, STable& out);
    bool OpenVersion3(const std::string& archiveName, const std::string& fullPath, uint32_t archive, STable& out);
    bool Reopen(const std::string& path, uint32_t archive);
    void RebuildIndex();
    // Copies: the table may be replaced as soon as the lock is left.
    bool FindEntry(const char* name, SEntry& entry, std::string* path) const;

    // Opens one at a time; readers never take it.
    std::mutex m_openMutex;
    // Shared by readers of the table below, exclusive while an open changes it.
    mutable thread::CSlimRWLock m_lock;
    std::atomic<uint64_t> m_generation{0};
    std::atomic<bool> m_archiveFlag{true};
    // Key to its first place in the load-order lists below.
    std::unordered_map<std::string, uint32_t> m_index;
    // Every file's entries in load order; a name in two files stands there twice.
    std::vector<std::string> m_names;
    std::vector<SEntry> m_entries;
    // Path as opened to its file's index in m_archives.
    std::unordered_map<std::string, uint32_t> m_openedPaths;
    // The archive files, in open order.
    std::vector<SArchive> m_archives;
    // The last search's names; a lock of its own, searches and their readers are script calls.
    mutable thread::CSlimRWLock m_foundLock;
    std::vector<std::string> m_found;
};

}  // namespace zpkfactory

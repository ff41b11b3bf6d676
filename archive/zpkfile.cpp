/*
 * Reads ZPK archives of version 2 or 3 into one merged list of names and entry records, then
 * serves lookups, loads and name searches from it. An open probes the file's version, unpacks the
 * matching kind of table into a local STable and appends it to the shared lists under the table
 * lock, while a repeated open may swap an archive's slice for a fresh one. Names and records share
 * one position, which the index maps from a lower-case key without extension. Loads copy the
 * record out under the lock and read the file afterwards. The open mutex is taken before the table
 * lock, and search results have a lock of their own.
 */
#include "archive/zpkfile.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <new>
#include <shared_mutex>

#include "archive/charindex.h"
#include "foundation/common/format.h"
#include "foundation/common/sjis.h"
#include "foundation/common/trace.h"
#include "foundation/filesystem/filesystem.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/wembly/zlibcodec.h"

namespace zpkfactory {

namespace {

// Trace messages, cp932 bytes written as escapes.
// "ZPKファイルのオープンに失敗しました。【%s】"
constexpr const char kOpenFailed[] =
    "ZPK\x83t\x83@\x83"
    "C\x83\x8B\x82\xCC\x83I\x81[\x83v\x83\x93\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81"
    "B\x81y%s\x81z";
// "ZPKファイルのバージョン確認に失敗しました【%s】"
constexpr const char kVersionFailed[] =
    "ZPK\x83t\x83@\x83"
    "C\x83\x8B\x82\xCC\x83o\x81[\x83W\x83\x87\x83\x93\x8Am\x94"
    "F\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81y%s\x81z";
// "ZPKファイルのヘッダ解析に失敗しました。【%s】"
constexpr const char kHeaderFailed[] =
    "ZPK\x83t\x83@\x83"
    "C\x83\x8B\x82\xCC\x83w\x83"
    "b\x83_\x89\xF0\x90\xCD\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81"
    "B\x81y%s\x81z";
// "ZPKファイルのファイルインフォ解析に失敗しました。【%s】"
constexpr const char kInfoFailed[] =
    "ZPK\x83t\x83@\x83"
    "C\x83\x8B\x82\xCC\x83t\x83@\x83"
    "C\x83\x8B\x83"
    "C\x83\x93\x83t\x83H\x89\xF0\x90\xCD\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81"
    "B\x81y%s\x81z";

constexpr char kMagic[4] = {'Z', 'P', 'K', 'H'};
// Stands at byte 8 in version 2 only. Version 3 has its version number at that place, so the bytes
// there tell the two layouts apart.
constexpr char kTag[8] = {'T', 'a', 'm', 's', 'A', 'r', 'c', 'h'};

constexpr uint32_t kMaxTableSize = 0x7FFFFFFFu;
// Sane bounds of one archive file: every entry becomes a name, a record and an index node of
// about 150 bytes whatever it took in the table, and a table unpacks before it is read. A real
// archive holds some hundred thousand entries in a table of a few megabytes.
constexpr uint32_t kMaxEntries = 1u << 20;
constexpr uint32_t kMaxReadTableSize = 64u << 20;

// The message must hold exactly one %s, for the archive name. The constant false lets a reader
// report and leave in one statement.
bool Fail(const char* message, const std::string& archiveName) {
    common::TraceOutputLine(common::FormatString(message, archiveName.c_str()));
    return false;
}

// The system's line above names the archive only: this one names the file and the cause.
bool FailWith(const char* message, const std::string& archiveName, const std::string& fullPath, const char* cause) {
    Fail(message, archiveName);
    common::TraceOutputLine("zpk: " + filesystem::ShownPath(fullPath) + ": " + cause);
    return false;
}

// Built byte by byte, so p needs no alignment and the host's byte order does not matter: bytes 10
// 01 00 00 give 0x110, which is 272.
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

std::string TooManyEntries(uint32_t count) {
    return "the table names " + std::to_string(count) + " entries, more than the " + std::to_string(kMaxEntries) +
           " an archive may hold";
}

std::string TableTooLarge(uint32_t size) {
    return "the entry table unpacks to " + std::to_string(size) + " bytes, more than the " +
           std::to_string(kMaxReadTableSize) + " an archive's table may take";
}

// The table grows only as its stream yields bytes: a small file declaring a huge table fails
// when the stream runs dry, having allocated about what it held.
bool InflateTable(const std::vector<uint8_t>& packed, uint32_t size, std::vector<uint8_t>& table) {
    table.clear();
    // The declared size comes from the file, so it is tested against both limits and against the
    // packed length before inflating starts.
    if (size > kMaxTableSize || size > kMaxReadTableSize || !wembly::InflatedSizePlausible(packed.size(), size))
        return false;
    // An empty table counts as unpacked. The inflater is not called for it, and whether the
    // archive is accepted then depends on the entry count its reader finds.
    if (size == 0) return true;
    return wembly::InflateGrowing(table, size, packed.data(), packed.size());
}

// Reads n bytes at the current position into out, sized only once the file is known to hold them.
bool ReadBlock(filesystem::CFile& file, uint32_t n, std::vector<uint8_t>& out) {
    // Compares with what is left instead of adding n to the position, so a huge n from a damaged
    // header cannot wrap the sum and pass.
    if (n > file.GetSize() - file.GetPosition()) return false;
    out.resize(n);
    return n == 0 || file.Read(out.data(), n);
}

// Key forms compared as raw bytes; mode is CZPKFile::EMatch: 0 containing, 1 prefix, 2 suffix.
bool Matches(const std::string& name, const std::string& text, int mode) {
    // Needed by the suffix case: with a longer text the unsigned subtraction there would wrap, and
    // compare would throw for a start past the end of the name.
    if (name.size() < text.size()) return false;
    switch (mode) {
    case 0: return name.find(text) != std::string::npos;
    case 1: return name.compare(0, text.size(), text) == 0;
    default: return name.compare(name.size() - text.size(), text.size(), text) == 0;
    }
}

}  // namespace

// One pass instead of RemoveExtension, ToLowerSJIS and a slash pass: every lookup makes a key.
std::string MakeEntryKey(const std::string& name) {
    // The first pass finds where the extension starts, the second rewrites the part before it. In
    // "v1.2\Title.png" the dot at 2 sets end, the backslash at 4 resets it and the dot at 10 sets
    // it again, giving "v1.2\title".
    const size_t n = name.size();
    size_t end = n;  // the last '.' after the last backslash, at a character start
    for (size_t i = 0; i < n;) {
        const auto b = static_cast<unsigned char>(name[i]);
        // The second byte of a cp932 character can equal a backslash or an ASCII letter, as in 83
        // 5C. Stepping over both bytes keeps it from being taken for a separator. A lead byte that
        // ends the name only moves i past n, which ends the loop.
        if (common::IsSJISLeadByte(b)) {
            i += 2;
            continue;
        }
        if (b == '\\')
            end = n;
        else if (b == '.')
            end = i;
        ++i;
    }
    std::string key(name, 0, end);
    // Must skip double-byte characters just as the first pass does, or lowering a second byte in
    // A..Z would turn the character into another one. Only ASCII letters change, so full-width
    // capitals keep their case.
    for (size_t i = 0; i < end; ++i) {
        const auto b = static_cast<unsigned char>(key[i]);
        if (common::IsSJISLeadByte(b))
            ++i;
        else if (b >= 'A' && b <= 'Z')
            key[i] = static_cast<char>(b + ('a' - 'A'));
        else if (b == '/')
            key[i] = '\\';
    }
    return key;
}

std::string MakeArchiveName(const std::string& path) { return common::RemoveExtension(path) + ".zpk"; }

// ---- CCharMap ----------------------------------------------------------------------------

bool CCharMap::Read(fileimage::CFileImageBitAnalyser& reader) { return charindex::ReadCharTable(reader, m_chars); }

// An index outside the table adds no character, so a damaged list gives a shorter name and does
// not fail the entry.
std::string CCharMap::Decode(const std::vector<int32_t>& indices) const { return charindex::Decode(m_chars, indices); }

// ---- Opening -----------------------------------------------------------------------------

int CZPKFile::ProbeVersion(const std::string& archiveName, const std::string& fullPath) {
    // Answers 2 or 3, or 0 once the reason has been traced. The table readers open the file anew
    // and start from its first byte.
    filesystem::CFile file;
    if (!file.Open(fullPath)) {
        FailWith(kOpenFailed, archiveName, fullPath, filesystem::WhyNotOpened(fullPath).c_str());
        return 0;
    }
    uint8_t probe[20];
    if (!file.Read(probe, sizeof probe)) {
        FailWith(kVersionFailed, archiveName, fullPath, "shorter than a ZPK header (20 bytes)");
        return 0;
    }
    const bool magic = std::memcmp(probe, kMagic, 4) == 0;
    // Version 3 keeps its number right after the header length, at byte 8. Version 2 has the tag
    // there and its number at byte 16. The tag's first four bytes do not read as 3, so the order
    // of the two tests does not matter.
    if (magic && Le32(probe + 8) == 3) return 3;
    if (magic && std::memcmp(probe + 8, kTag, 8) == 0 && Le32(probe + 16) == 2) return 2;
    FailWith(kVersionFailed, archiveName, fullPath, "not a ZPK archive of version 2 or 3 (no ZPKH header)");
    return 0;
}

bool CZPKFile::ReadTable(int version, const std::string& archiveName, const std::string& fullPath, uint32_t archive,
                         STable& table) {
    // Any version but 2 goes to the version 3 reader, so callers must turn away a probe result of
    // 0 first. On false, table may still hold the entries read before the break.
    bool ok = false;
    try {
        ok = version == 2 ? OpenVersion2(archiveName, fullPath, archive, table)
                          : OpenVersion3(archiveName, fullPath, archive, table);
    } catch (const std::bad_alloc&) {
        // What was read before stays, as for a table broken part way; a name whose record was
        // not stored goes.
        Fail(kInfoFailed, archiveName);
        // A name is pushed before its record, so running out of memory between the two can leave
        // 11 names and 10 records. Both are cut to 10 to keep the positions paired, and shrinking
        // needs no new memory.
        const size_t kept = std::min(table.names.size(), table.entries.size());
        table.names.resize(kept);
        table.entries.resize(kept);
        table.cause = "out of memory while reading the entry table";
    }
    if (!ok)
        common::TraceOutputLine("zpk: " + filesystem::ShownPath(fullPath) + ": " +
                                (table.cause.empty() ? std::string("the entry table is cut or damaged") : table.cause));
    return ok;
}

bool CZPKFile::Open(const std::string& path) {
    // Only opens change the lists and paths below, one at a time: reading them here needs no
    // table lock, changing them takes it exclusively.
    std::lock_guard<std::mutex> opening(m_openMutex);
    // Looked up by the path as passed, not by the .zpk name made from it. Paths are recorded only
    // after a whole read, so one whose table broke takes the full route again.
    if (auto opened = m_openedPaths.find(path); opened != m_openedPaths.end()) return Reopen(path, opened->second);
    const std::string archiveName = MakeArchiveName(path);
    const std::string fullPath = filesystem::MakeFullPath(archiveName);
    const int version = ProbeVersion(archiveName, fullPath);
    if (version == 0) return false;

    // The place this archive will take in m_archives, written into each of its records during the
    // read. It stays right because the open mutex keeps other opens from appending before the push
    // below.
    const auto archive = static_cast<uint32_t>(m_archives.size());
    // Taken before the read: a file rewritten meanwhile shows as changed at the next open.
    filesystem::SFileStamp stamp;
    filesystem::GetFileStamp(fullPath, stamp);
    STable table;
    // Fills a local table without holding m_lock, so lookups and loads from other threads go on
    // during the file work.
    const bool ok = ReadTable(version, archiveName, fullPath, archive, table);
    std::unique_lock<thread::CSlimRWLock> writing(m_lock);
    // read is set once the table has unpacked, so a file that fails earlier leaves the flag alone.
    // With several archives in one object, the last one that unpacked decides it.
    if (table.read) m_archiveFlag.store(table.flag, std::memory_order_relaxed);
    // A table broken part way keeps the entries read before the break.
    const size_t first = m_names.size(), n = table.names.size();
    // Stored even after a failed read, because the entries kept from it name their archive by this
    // number. first and n mark its slice of the lists: after an archive of 100 names, one of 40
    // gets first 100 and count 40.
    m_archives.push_back({fullPath, first, n, stamp});
    if (first == 0) {
        m_names = std::move(table.names);
        m_entries = std::move(table.entries);
    } else {
        m_names.insert(m_names.end(), std::make_move_iterator(table.names.begin()),
                       std::make_move_iterator(table.names.end()));
        m_entries.insert(m_entries.end(), table.entries.begin(), table.entries.end());
    }
    m_index.reserve(m_index.size() + n);
    // try_emplace leaves an existing key alone, so the earliest entry of a name wins. A later
    // duplicate stays in the name list only: 100 names and 40 more, 5 of them shared, give 140
    // names but 135 index keys.
    for (size_t i = first; i < first + n; ++i) m_index.try_emplace(m_names[i], static_cast<uint32_t>(i));
    if (!ok) return false;
    m_openedPaths.emplace(path, archive);
    return true;
}

bool CZPKFile::Reopen(const std::string& path, uint32_t archive) {
    const std::string fullPath = m_archives[archive].fullPath;
    // An open archive stays open: unchanged (or gone), the repeat costs one look at the file.
    filesystem::SFileStamp stamp;
    if (!filesystem::GetFileStamp(fullPath, stamp) || stamp == m_archives[archive].stamp) return true;
    // Stored before the read, so a rewritten file that turns out broken is not parsed again at
    // each repeated open, only once its stamp changes again. Lookups do not read the stamp, and
    // the open mutex covers this write.
    m_archives[archive].stamp = stamp;
    // The entries hold places in the file: a rewritten file has other places, so its table is
    // read again and, when it reads whole and differs, replaces the old one where it stood. One
    // that no longer reads whole takes nothing away: what the first open found stays.
    const std::string archiveName = MakeArchiveName(path);
    STable table;
    const int version = ProbeVersion(archiveName, fullPath);
    if (version == 0 || !ReadTable(version, archiveName, fullPath, archive, table)) {
        common::TraceOutputLine("zpk: " + filesystem::ShownPath(fullPath) +
                                ": changed since it was opened and no longer reads whole; its entries stay as read");
        return true;
    }
    if (table.read) m_archiveFlag.store(table.flag, std::memory_order_relaxed);
    SArchive& place = m_archives[archive];
    const auto first = static_cast<std::ptrdiff_t>(place.first);
    const auto last = first + static_cast<std::ptrdiff_t>(place.count);
    // Both comparisons also fail on different lengths. The archive number is left out because the
    // new table was read with the same one. Reading the lists needs no m_lock here, as only opens
    // change them.
    const bool same =
        std::equal(m_names.begin() + first, m_names.begin() + last, table.names.begin(), table.names.end()) &&
        std::equal(m_entries.begin() + first, m_entries.begin() + last, table.entries.begin(), table.entries.end(),
                   [](const SEntry& a, const SEntry& b) {
                       return a.offset == b.offset && a.size == b.size && a.valueA == b.valueA && a.valueB == b.valueB;
                   });
    if (same) return true;
    std::unique_lock<thread::CSlimRWLock> writing(m_lock);
    // Names and records are cut and refilled at the same positions under one exclusive lock, so no
    // lookup sees a name paired with another entry's record.
    m_names.erase(m_names.begin() + first, m_names.begin() + last);
    m_names.insert(m_names.begin() + first, std::make_move_iterator(table.names.begin()),
                   std::make_move_iterator(table.names.end()));
    m_entries.erase(m_entries.begin() + first, m_entries.begin() + last);
    m_entries.insert(m_entries.begin() + first, table.entries.begin(), table.entries.end());
    const size_t oldCount = place.count;
    place.count = table.entries.size();
    // Later slices move by the difference in length. If the slice at 100 grows from 40 to 42
    // entries, the next archive's first goes from 140 to 142. Subtracting first cannot wrap, since
    // a later slice starts at or after the end of the old one.
    for (size_t a = archive + 1; a < m_archives.size(); ++a)
        m_archives[a].first = m_archives[a].first - oldCount + place.count;
    // Positions behind the slice may have moved, and a name that was a hidden duplicate may now be
    // the first of its kind, so patching the slice's own keys would not be enough.
    RebuildIndex();
    // Counts replacements only. Appending an archive in Open leaves existing records where they
    // are and does not touch it.
    m_generation.fetch_add(1, std::memory_order_release);
    return true;
}

void CZPKFile::RebuildIndex() {
    // The caller must hold m_lock exclusively. Walking from the front gives the earliest entry the
    // key, the same precedence as in Open.
    m_index.clear();
    for (size_t i = 0; i < m_names.size(); ++i) m_index.try_emplace(m_names[i], static_cast<uint32_t>(i));
}

bool CZPKFile::OpenVersion2(const std::string& archiveName, const std::string& fullPath, uint32_t archive,
                            STable& out) {
    // The layout is a 28-byte header, a 16-byte block, then the packed table. The version was
    // probed through another handle, so the signature is checked again on the bytes used here.
    filesystem::CFile file;
    uint8_t header[28];
    uint8_t block[16];
    if (!file.Open(fullPath) || !file.Read(header, sizeof header) || !file.Read(block, sizeof block))
        return Fail(kHeaderFailed, archiveName);
    if (std::memcmp(header, kMagic, 4) != 0 || std::memcmp(header + 8, kTag, 8) != 0 || Le32(header + 16) != 2)
        return Fail(kHeaderFailed, archiveName);
    const bool flag = Le32(header + 20) == 1;
    const uint32_t dataOffset = Le32(header + 24);
    const uint32_t blockSize = Le32(block + 4);
    const uint32_t tableSize = Le32(block + 8);
    const uint32_t count = Le32(block + 12);

    std::vector<uint8_t> packed, table;
    // Both limits are tested before the packed bytes are read, so a file with absurd numbers costs
    // 44 bytes of reading and gets its own cause in the trace.
    if (count > kMaxEntries) {
        out.cause = TooManyEntries(count);
        return Fail(kHeaderFailed, archiveName);
    }
    if (tableSize > kMaxReadTableSize) {
        out.cause = TableTooLarge(tableSize);
        return Fail(kHeaderFailed, archiveName);
    }
    // blockSize includes the 16 bytes already read: 1016 means 1000 packed bytes. The lower bound
    // is tested first because a smaller value would wrap in the subtraction.
    if (blockSize < 16 || !ReadBlock(file, blockSize - 16, packed) || !InflateTable(packed, tableSize, table))
        return Fail(kHeaderFailed, archiveName);
    // Swapping with an empty vector gives the memory back, which clear need not do, before the
    // names and records take theirs.
    std::vector<uint8_t>().swap(packed);
    file.Close();
    out.flag = flag;
    out.read = true;

    fileimage::CFileImageAnalyser reader(table);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t nameLength = 0, fieldLength = 0;
        if (reader.IsEnd() || !reader.ReadUInt32(nameLength) || !reader.ReadUInt32(fieldLength))
            return Fail(kInfoFailed, archiveName);
        // The format requires the name to fit its field; a longer one would run into the
        // entry's numbers, so the entry is broken.
        if (nameLength > fieldLength || uint64_t{fieldLength} + 16 > reader.GetRemaining())
            return Fail(kInfoFailed, archiveName);
        std::string name;
        SEntry entry;
        uint32_t offset = 0;
        // The reads from here on go unchecked because the test above found the whole field and the
        // four numbers after it in the table. A 9-byte name in a 12-byte field is read, 3 bytes
        // are skipped, and the numbers follow.
        reader.ReadFixedString(name, nameLength);
        reader.Skip(fieldLength - nameLength);
        reader.ReadUInt32(entry.valueA);
        reader.ReadUInt32(entry.valueB);
        reader.ReadUInt32(offset);
        reader.ReadUInt32(entry.size);
        // Stored offsets count from the data area: with dataOffset 4096, an offset of 512 lies at
        // byte 4608 of the file. The sum is 64-bit so that it cannot wrap.
        entry.offset = uint64_t{dataOffset} + offset;
        entry.archive = archive;
        out.names.push_back(MakeEntryKey(name));
        out.entries.push_back(entry);
    }
    return true;
}

bool CZPKFile::OpenVersion3(const std::string& archiveName, const std::string& fullPath, uint32_t archive,
                            STable& out) {
    filesystem::CFile file;
    uint8_t start[8];
    if (!file.Open(fullPath) || !file.Read(start, sizeof start) || std::memcmp(start, kMagic, 4) != 0)
        return Fail(kInfoFailed, archiveName);
    // Counts the bytes after these first eight. The entry data follows the header directly, so
    // this length also fixes where offsets start.
    const uint32_t headerLength = Le32(start + 4);
    std::vector<uint8_t> header;
    if (headerLength == 0 || !ReadBlock(file, headerLength, header)) return Fail(kInfoFailed, archiveName);
    file.Close();

    // Filler bits before each character of the table shift what follows, so the later fields can
    // start at any bit and must be read in this order through the bit reader.
    fileimage::CFileImageBitAnalyser reader(header);
    uint32_t version = 0, packedSize = 0, tableSize = 0;
    bool flag = false;
    CCharMap charMap;
    std::vector<uint8_t> packed, table;
    // The limit on packedSize keeps it positive when it is cast to the signed count that ReadBytes
    // takes.
    if (!reader.ReadUInt32(version) || version != 3 || !reader.ReadBool(flag) || !charMap.Read(reader) ||
        !reader.ReadUInt32(packedSize) || !reader.ReadUInt32(tableSize) || packedSize > 0x7FFFFFFFu)
        return Fail(kInfoFailed, archiveName);
    if (tableSize > kMaxReadTableSize) {
        out.cause = TableTooLarge(tableSize);
        return Fail(kInfoFailed, archiveName);
    }
    if (!reader.ReadBytes(packed, static_cast<int32_t>(packedSize)) || !InflateTable(packed, tableSize, table))
        return Fail(kInfoFailed, archiveName);
    out.flag = flag;
    out.read = true;

    std::vector<uint8_t>().swap(packed);
    std::vector<uint8_t>().swap(header);
    // Entry offsets start after the 8 leading bytes and the header: a header of 1000 bytes and an
    // offset of 20 give byte 1028.
    const uint64_t base = 8 + uint64_t{headerLength};
    fileimage::CFileImageBitAnalyser entries(table);
    uint32_t count = 0;
    // One bit stands before the count and two before each entry. They are stepped over without
    // being looked at, but missing one would shift each value after it.
    if (!entries.SkipBits(1) || !entries.ReadUInt32(count)) return Fail(kInfoFailed, archiveName);
    if (count > kMaxEntries) {
        out.cause = TooManyEntries(count);
        return Fail(kInfoFailed, archiveName);
    }
    std::vector<int32_t> indices;
    // Shared by the names of this table, so lists of equal length work out their filler runs once.
    // indices is likewise reused from entry to entry.
    charindex::CFillerRunCache runs;
    for (uint32_t i = 0; i < count; ++i) {
        SEntry entry;
        uint32_t offset = 0;
        if (!entries.SkipBits(2) || !charindex::ReadCharIndexList(entries, indices, &runs) ||
            !entries.ReadUInt32(entry.valueA) || !entries.ReadUInt32(entry.valueB) || !entries.ReadUInt32(offset) ||
            !entries.ReadUInt32(entry.size))
            return Fail(kInfoFailed, archiveName);
        entry.offset = base + offset;
        entry.archive = archive;
        out.names.push_back(MakeEntryKey(charMap.Decode(indices)));
        out.entries.push_back(entry);
    }
    return true;
}

// ---- Reading -----------------------------------------------------------------------------

bool CZPKFile::FindEntry(const char* name, SEntry& entry, std::string* path) const {
    if (!name) return false;
    // The key is made before the lock is taken, to hold it briefly. Record and path are copied
    // out, so the caller may use them after a reopen has moved the lists.
    const std::string key = MakeEntryKey(name);
    std::shared_lock<thread::CSlimRWLock> reading(m_lock);
    auto it = m_index.find(key);
    if (it == m_index.end()) return false;
    entry = m_entries[it->second];
    if (path) *path = m_archives[entry.archive].fullPath;
    return true;
}

IMemory* CZPKFile::Load(const char* name, uint32_t maxSize) {
    SEntry entry;
    std::string path;
    if (!FindEntry(name, entry, &path)) return nullptr;
    filesystem::CFile file;
    if (!file.Open(path)) {
        common::TraceOutputLine("zpk: " + filesystem::ShownPath(path) + ": cannot be read (entry " + name + ")");
        return nullptr;
    }
    // Zero means no limit. For an entry of 500 bytes, a maxSize of 128 reads 128 and one of 1000
    // reads 500.
    const uint32_t n = maxSize == 0 ? entry.size : std::min(entry.size, maxSize);
    // 64-bit: the stored 32-bit check wrapped for offsets near 4 GiB and let such entries read
    // bytes from the start of the file.
    if (entry.offset + n > file.GetSize() || n > 0x7FFFFFFFu) {
        const std::string shown = filesystem::ShownPath(path);
        common::TraceOutputLine("zpk: " + shown + ": entry " + name + " lies past the end of the file (bytes " +
                                std::to_string(entry.offset) + ".." + std::to_string(entry.offset + n) + " of " +
                                std::to_string(file.GetSize()) + "): the archive is cut");
        mainsystem::CountMissingGameFile(shown + " (entry " + name + ")");
        return nullptr;
    }
    // The pointer owns the buffer until Detach hands its reference to the caller, so the failing
    // returns below release it.
    common::CInterfacePtr<common::CIMemory> memory(new common::CIMemory());
    if (!memory->Reset(static_cast<int32_t>(n))) return nullptr;
    // A size-0 entry may sit at the very end, where the file cannot seek: nothing to read.
    if (n > 0 && (!file.Seek(static_cast<uint32_t>(entry.offset)) || !file.Read(memory->GetData(), n))) return nullptr;
    return memory.Detach();
}

bool CZPKFile::Exists(const char* name) {
    SEntry entry;
    return FindEntry(name, entry, nullptr);
}

bool CZPKFile::GetEntryPlace(const char* name, std::string& file, uint64_t& offset, uint32_t& size) const {
    SEntry entry;
    // The outputs are written only when the entry is found. The offset counts from the start of
    // the file, with the archive's base already added.
    if (!FindEntry(name, entry, &file)) return false;
    offset = entry.offset;
    size = entry.size;
    return true;
}

int32_t CZPKFile::GetCount() {
    std::shared_lock<thread::CSlimRWLock> reading(m_lock);
    // Counts index keys, not list positions, so it is below the length of the name list when
    // archives share names.
    return static_cast<int32_t>(m_index.size());
}

void CZPKFile::GetEntryName(IString* out, int32_t index) {
    if (!out) return;
    std::string name;
    {
        std::shared_lock<thread::CSlimRWLock> reading(m_lock);
        if (index >= 0 && static_cast<size_t>(index) < m_names.size()) name = m_names[static_cast<size_t>(index)];
    }
    // Called after the lock is released, on a copy, so the caller's string object does its work
    // without holding up an open.
    out->SetString(name.c_str());
}

// ---- Searching ---------------------------------------------------------------------------

int32_t CZPKFile::Find(const char* text, EMatch match) {
    std::vector<std::string> found;
    // The text becomes a key like a stored name, so "BG/Ti" searches for "bg\ti". An extension is
    // dropped too: ".png" leaves an empty probe, which matches every name searched.
    const std::string probe = text ? MakeEntryKey(text) : std::string();
    const bool all = !text || *text == '\0';
    {
        std::shared_lock<thread::CSlimRWLock> reading(m_lock);
        const size_t n = std::min(m_names.size(), m_index.size());
        for (size_t i = 0; i < n; ++i) {
            // Making a key of the stored key drops one more extension, just as for the probe. An
            // entry "a.b.png" is stored as "a.b" and compared as "a", which a search for "a.b"
            // also becomes. The list gets the stored form.
            if (all || Matches(MakeEntryKey(m_names[i]), probe, static_cast<int>(match))) found.push_back(m_names[i]);
        }
    }
    // Taken only after m_lock is released, so the two are not held together, and the old results
    // stay readable while the search runs.
    std::unique_lock<thread::CSlimRWLock> writing(m_foundLock);
    m_found = std::move(found);
    return static_cast<int32_t>(m_found.size());
}

int32_t CZPKFile::FindContaining(const char* text) { return Find(text, EMatch::Containing); }
int32_t CZPKFile::FindPrefix(const char* text) { return Find(text, EMatch::Prefix); }
int32_t CZPKFile::FindSuffix(const char* text) { return Find(text, EMatch::Suffix); }

int32_t CZPKFile::GetFoundCount() {
    std::shared_lock<thread::CSlimRWLock> reading(m_foundLock);
    return static_cast<int32_t>(m_found.size());
}

void CZPKFile::GetFoundName(IString* out, int32_t index) {
    if (!out) return;
    std::string name;
    {
        std::shared_lock<thread::CSlimRWLock> reading(m_foundLock);
        // The index refers to the latest search on this object, whoever made it. If another
        // thread's search shortens the list after the count was taken, the range test gives an
        // empty name.
        if (index >= 0 && static_cast<size_t>(index) < m_found.size()) name = m_found[static_cast<size_t>(index)];
    }
    out->SetString(name.c_str());
}

}  // namespace zpkfactory

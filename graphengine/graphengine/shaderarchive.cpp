/*
 * Reads an archive of shader blobs, each found by an integer key, from a file in the game folder
 * or from a memory buffer. Loading reads only the header and the entry table into a map; a blob is
 * fetched when Find asks for it and inflated if its entry says so. m_source decides where the
 * bytes come from and is set last, so a failed load leaves it at kNone. Each load first drops the
 * archive held before, and running out of memory is reported as false.
 */
#include "graphengine/graphengine/shaderarchive.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/filesystem/filesystem.h"
#include "foundation/wembly/zlibcodec.h"

namespace graphengine {

namespace {

constexpr int32_t kVersion = 2;
// Five 32-bit values: method, offset, stored size, unpacked size and key.
constexpr size_t kEntryBytes = 20;
// A compiled shader is kilobytes; a blob said to unpack to more is refused.
constexpr int32_t kMaxBlobBytes = 16 << 20;

// Puts the value together byte by byte, so neither alignment nor the machine's byte order matters:
// 02 00 00 00 gives 2. FF FF FF FF gives -1, which is why the callers check for negative sizes.
int32_t ReadLE32(const uint8_t* p) {
    return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
}

// "SLK\0" and version 2.
bool IsHeader(const uint8_t* p) { return std::memcmp(p, "SLK", 4) == 0 && ReadLE32(p + 4) == kVersion; }

}  // namespace

void CShaderArchive::Clear() {
    m_source = kNone;
    m_fileName.clear();
    m_data.clear();
    m_entries.clear();
    m_decompressor.Reset();
}

// Takes a count followed by that many entries; bytes after them are ignored. Offsets and sizes are
// only stored here and are checked when a blob is read.
bool CShaderArchive::ParseTable(const uint8_t* table, size_t size) {
    if (size < 4) return false;
    const int32_t count = ReadLE32(table);
    // Three entries need 4 + 60 = 64 bytes. The 64-bit product cannot wrap for a huge count, and
    // the check above keeps size - 4 from going below zero.
    if (count < 0 || static_cast<uint64_t>(count) * kEntryBytes > size - 4) return false;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* e = table + 4 + static_cast<size_t>(i) * kEntryBytes;
        SEntry entry;
        entry.method = ReadLE32(e);
        entry.offset = ReadLE32(e + 4);
        entry.storedSize = ReadLE32(e + 8);
        entry.unpackedSize = ReadLE32(e + 12);
        m_entries[ReadLE32(e + 16)] = entry;  // a later entry with the same key wins
    }
    return true;
}

// All or nothing: if the table is bad or no decompressor can be made, no entries remain, even if
// they are all stored unpacked.
bool CShaderArchive::Adopt(const uint8_t* table, size_t size) {
    if (ParseTable(table, size)) {
        m_decompressor = wembly::CreateZlibDecompressor();
        if (m_decompressor.IsValid()) return true;
    }
    m_entries.clear();
    return false;
}

bool CShaderArchive::LoadFile(const std::string& name) {
    try {
        return LoadFileOrThrow(name);
    } catch (const std::bad_alloc&) {
        // The exception may have left a partly filled map.
        Clear();
        return false;
    }
}

bool CShaderArchive::LoadFileOrThrow(const std::string& name) {
    Clear();
    filesystem::CFile file;
    if (!file.OpenInGameFolder(name)) return false;
    uint8_t header[12];
    if (!file.Read(header, 8) || !IsHeader(header)) return false;
    int32_t tableSize = 0;
    if (!file.ReadInt(tableSize)) return false;
    // An archive without a table counts as loaded but holds nothing, so each Find on it returns
    // false.
    if (tableSize <= 0) return true;
    // The position is now just behind the size field, at 12: a 100-byte file can hold a table of
    // at most 88 bytes.
    if (static_cast<uint32_t>(tableSize) > file.GetSize() - file.GetPosition()) return false;
    std::vector<uint8_t> table(static_cast<size_t>(tableSize));
    if (!file.Read(table.data(), static_cast<uint32_t>(tableSize)) || !Adopt(table.data(), table.size())) return false;
    m_source = kFile;
    m_fileName = name;
    return true;
}

bool CShaderArchive::LoadMemory(const std::vector<uint8_t>& bytes) {
    Clear();
    if (bytes.empty()) return true;
    if (bytes.size() < 12 || !IsHeader(bytes.data())) return false;
    const int32_t tableSize = ReadLE32(bytes.data() + 8);
    if (tableSize <= 0) return true;
    // The entries must lie inside the buffer; the stated table size bounds them as well.
    const size_t available = std::min<size_t>(bytes.size() - 12, static_cast<size_t>(tableSize));
    try {
        if (!Adopt(bytes.data() + 12, available)) return false;
        // Keeps the whole buffer, header included, because entry offsets count from the start of
        // the archive and not from the end of the table.
        m_data = bytes;
    } catch (const std::bad_alloc&) {
        Clear();
        return false;
    }
    m_source = kMemory;
    return true;
}

// Fetches the bytes as they are stored, without unpacking. The contents of out count only when the
// result is true.
bool CShaderArchive::ReadStored(const SEntry& entry, std::vector<uint8_t>& out) {
    if (entry.offset < 0 || entry.storedSize <= 0) return false;
    const auto offset = static_cast<uint32_t>(entry.offset);
    const auto size = static_cast<uint32_t>(entry.storedSize);
    if (m_source == kMemory) {
        // A blob may end exactly at the end: offset 80 with size 20 fits into 100 bytes, size 21
        // does not.
        if (uint64_t{offset} + size > m_data.size()) return false;
        out.assign(m_data.begin() + offset, m_data.begin() + offset + size);
        return true;
    }
    if (m_source != kFile || m_fileName.empty()) return false;
    // Opened again for each blob, so no handle stays open; the file has to remain unchanged for as
    // long as the archive is used.
    filesystem::CFile file;
    if (!file.OpenInGameFolder(m_fileName) || offset >= file.GetSize()) return false;
    if (uint64_t{offset} + size > file.GetSize() || !file.Seek(offset)) return false;
    out.resize(size);
    return file.Read(out.data(), size);
}

bool CShaderArchive::Find(int32_t key, std::vector<uint8_t>& out) {
    try {
        return FindOrThrow(key, out);
    } catch (const std::bad_alloc&) {
        // Swapping with an empty vector gives the memory back, which clear() would not have to do.
        std::vector<uint8_t>().swap(out);
        return false;
    }
}

bool CShaderArchive::FindOrThrow(int32_t key, std::vector<uint8_t>& out) {
    const auto it = m_entries.find(key);
    // An entry with a stored size of 0 is treated as if the key were missing.
    if (it == m_entries.end() || it->second.storedSize == 0) return false;
    const SEntry entry = it->second;
    // Method 0 is stored as is, and the entry's unpacked size plays no part.
    if (entry.method == 0) return ReadStored(entry, out);
    if (entry.method != 1) return false;
    if (entry.unpackedSize <= 0 || entry.unpackedSize > kMaxBlobBytes || !m_decompressor.IsValid()) return false;
    // The sign is tested before the cast, which would turn -1 into an enormous size.
    if (entry.storedSize < 0 || !wembly::InflatedSizePlausible(static_cast<uint64_t>(entry.storedSize),
                                                               static_cast<uint64_t>(entry.unpackedSize), 64))
        return false;
    std::vector<uint8_t> packed;
    if (!ReadStored(entry, packed)) return false;
    // Grows only as the stream yields: a blob that declares more than it holds costs what it held.
    if (wembly::InflateGrowing(out, static_cast<uint64_t>(entry.unpackedSize), packed.data(), packed.size()))
        return true;
    // Drops whatever was unpacked before the failure, so the caller gets no partial shader.
    out.clear();
    return false;
}

}  // namespace graphengine

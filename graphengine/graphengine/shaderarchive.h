// The shader archive "SLK": compiled shader blobs keyed by a 32-bit key, read from a file in the
// game folder (only the table is kept; every lookup reads one blob) or from bytes in memory (the
// program's own resources). Nothing here shows a message: callers word failures.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/common/interfaceptr.h"
#include "foundation/wembly/zlibcodec.h"

namespace graphengine {

class CShaderArchive {
public:
    CShaderArchive() = default;
    CShaderArchive(const CShaderArchive&) = delete;
    CShaderArchive& operator=(const CShaderArchive&) = delete;
    virtual ~CShaderArchive() = default;

    // The archive file `name` in the game folder; false when it cannot be read or is malformed
    // (the archive is then empty).
    bool LoadFile(const std::string& name);
    // An archive held in memory (a copy is kept). An empty buffer loads as an empty archive.
    bool LoadMemory(const std::vector<uint8_t>& bytes);
    // The blob of `key`, unpacked; false when it is absent, empty, said to unpack to more than
    // 16 MiB, or cannot be read exactly. Running out of memory fails a load or a look-up.
    bool Find(int32_t key, std::vector<uint8_t>& out);
    void Clear();

    int32_t GetSource() const { return m_source; }
    size_t GetEntryCount() const { return m_entries.size(); }

    enum Source : int32_t { kNone = 0, kFile = 1, kMemory = 2 };
    struct SEntry {
        int32_t method = 0;
        int32_t offset = 0;
        int32_t storedSize = 0;
        int32_t unpackedSize = 0;
    };

private:
    // The table of `count` entries at `table` (`size` bytes available); false when it does not
    // hold them.
    bool ParseTable(const uint8_t* table, size_t size);
    // The table parsed and the decompressor made; on failure no entries are kept.
    bool Adopt(const uint8_t* table, size_t size);
    bool ReadStored(const SEntry& entry, std::vector<uint8_t>& out);
    bool LoadFileOrThrow(const std::string& name);
    bool FindOrThrow(int32_t key, std::vector<uint8_t>& out);

    int32_t m_source = kNone;
    std::string m_fileName;
    std::vector<uint8_t> m_data;
    std::unordered_map<int32_t, SEntry> m_entries;
    common::CInterfacePtr<IDecompressor> m_decompressor;
};

}  // namespace graphengine

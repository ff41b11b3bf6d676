// Writes shader archives ("SLK", version 2) for the program's own shader resources, test
// fixtures and fuzz seeds: blobs stored (method 0) or as zlib streams (method 1), the blobs right
// after the entry table, in the order given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace slkpack {

struct SEntry {
    int32_t key = 0;
    std::vector<uint8_t> data;
    int32_t method = 1;  // 0 stored, 1 zlib
};

// The whole archive. False (with a reason) for a method other than 0 or 1 or a compression failure.
bool BuildArchive(const std::vector<SEntry>& entries, std::vector<uint8_t>& out, std::string* error = nullptr);

// ---- Lower level, for damaged archives

// One table entry exactly as written.
struct SRawEntry {
    int32_t method = 0;
    int32_t offset = 0;
    int32_t storedSize = 0;
    int32_t unpackedSize = 0;
    int32_t key = 0;
};

struct SRawArchive {
    std::string magic = "SLK";  // written with a NUL, four bytes in all (cut or padded)
    int32_t version = 2;
    int32_t tableSize = -1;  // -1: 4 + 20 * the entry count
    int32_t count = -1;      // -1: the entry count
    std::vector<SRawEntry> entries;
    std::vector<uint8_t> tail;  // bytes after the table (the blobs)
};
std::vector<uint8_t> BuildRaw(const SRawArchive& archive);

// The archive as a C++ source file defining `const unsigned char <symbol>[]` and
// `const unsigned long <symbol>_size`, inside `namespace_`.
std::string ToCppSource(const std::vector<uint8_t>& archive, const std::string& namespace_, const std::string& symbol);

}  // namespace slkpack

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

// Every 3-D model and shadow-caster variant key the shader builder's switch set-ups can make: the
// model keys (vertex tag 3, pixel tag 7) that obey the set-ups' rules between switches (a sky dome
// is never lit, textured, skinned, environment-mapped or edged; an edge or Z draw is neither lit
// nor textured, and a Z draw has no debug mode; the soft fog edge turns bump off; debug 2 turns
// off texture, bump, specular, soft fog edge, fog, environment map and edge; debug 3 and 4 turn
// off light maps, specular, soft fog edge, fog, environment map and edge; without lighting no fog,
// specular or bump; without texture no light map, environment map, lapping or bump), and every
// caster key (vertex tag 2 with skinning and instancing, pixel tag 6 with the alpha test). In
// ascending order, vertex keys first.
std::vector<uint32_t> ModelVertexKeys();
std::vector<uint32_t> ModelPixelKeys();
std::vector<uint32_t> CasterVertexKeys();
std::vector<uint32_t> CasterPixelKeys();

// The archive as a C++ source file defining `const unsigned char <symbol>[]` and
// `const unsigned long <symbol>_size`, inside `namespace_`.
std::string ToCppSource(const std::vector<uint8_t>& archive, const std::string& namespace_, const std::string& symbol);

}  // namespace slkpack

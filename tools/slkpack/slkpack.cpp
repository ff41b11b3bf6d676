/*
 * Lays out shader archives in memory, renders bytes as C++ source text and lists the keys of
 * shader variants. BuildArchive appends the blobs one after another, notes where each landed and
 * passes table and blobs to BuildRaw, which writes the fields it is given without checking them
 * against each other. The four key functions share one walk over bit combinations and differ in
 * the tag, the fields and the rule they hand to it. Nothing is kept between calls.
 */
#include "tools/slkpack/slkpack.h"

#include <cstdio>
#include <initializer_list>
#include <utility>

#include "foundation/wembly/zlibcodec.h"

namespace slkpack {

namespace {

// Little-endian, low byte first. The shifts work on the unsigned value, so -1 comes out as four FF
// bytes.
void Put32(std::vector<uint8_t>& out, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

}  // namespace

// Offsets and sizes are written as given, even when they contradict the tail; this is what lets a
// caller make a damaged archive.
std::vector<uint8_t> BuildRaw(const SRawArchive& a) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < 4; ++i) out.push_back(i < a.magic.size() ? static_cast<uint8_t>(a.magic[i]) : 0);
    Put32(out, a.version);
    const auto count = static_cast<int32_t>(a.entries.size());
    // Only -1 asks for the computed size, 44 for two entries. Other negative values are written as
    // they are, so a broken size can be produced on purpose.
    Put32(out, a.tableSize >= 0 || a.tableSize < -1 ? a.tableSize : 4 + 20 * count);
    Put32(out, a.count != -1 ? a.count : count);
    for (const SRawEntry& e : a.entries) {
        Put32(out, e.method);
        Put32(out, e.offset);
        Put32(out, e.storedSize);
        Put32(out, e.unpackedSize);
        Put32(out, e.key);
    }
    out.insert(out.end(), a.tail.begin(), a.tail.end());
    return out;
}

bool BuildArchive(const std::vector<SEntry>& entries, std::vector<uint8_t>& out, std::string* error) {
    SRawArchive raw;
    // Offsets count from the start of the archive: 12 bytes of magic, version and table size, 4 of
    // count, then 20 per entry. With two entries the first blob starts at 56.
    const int64_t blobsAt = 12 + 4 + 20 * static_cast<int64_t>(entries.size());
    const auto compressor = wembly::CreateZlibCompressor(wembly::kZlibModeBest);
    for (const SEntry& e : entries) {
        SRawEntry r;
        r.method = e.method;
        r.offset = static_cast<int32_t>(blobsAt + static_cast<int64_t>(raw.tail.size()));
        r.unpackedSize = static_cast<int32_t>(e.data.size());
        r.key = e.key;
        if (e.method == 0) {
            raw.tail.insert(raw.tail.end(), e.data.begin(), e.data.end());
        } else if (e.method == 1) {
            common::CInterfacePtr<IMemory> packed(
                compressor->Compress(e.data.data(), static_cast<uint32_t>(e.data.size())));
            if (!packed.IsValid()) return Fail(error, "compressing an entry failed");
            const auto* p = static_cast<const uint8_t*>(packed->GetData());
            raw.tail.insert(raw.tail.end(), p, p + packed->GetSize());
        } else {
            return Fail(error, "method must be 0 or 1");
        }
        // Measured from the growth of the tail, so one line serves both methods.
        r.storedSize = static_cast<int32_t>(blobsAt + static_cast<int64_t>(raw.tail.size()) - r.offset);
        // The sums are 64-bit and tested in each round before the entry joins the table, so the
        // narrowed offset and size of an accepted entry fit. On failure out is left untouched.
        if (blobsAt + static_cast<int64_t>(raw.tail.size()) > INT32_MAX) return Fail(error, "archive too large");
        raw.entries.push_back(r);
    }
    out = BuildRaw(raw);
    return true;
}

// The extern declarations come first because a const object at namespace scope is otherwise local
// to its source file, and other sources could not link to it.
std::string ToCppSource(const std::vector<uint8_t>& archive, const std::string& namespace_, const std::string& symbol) {
    std::string s = "// Written by slkpack at build time.\nnamespace " + namespace_ +
                    " {\nextern const unsigned char " + symbol + "[];\nextern const unsigned long " + symbol +
                    "_size;\nconst unsigned char " + symbol + "[] = {";
    char buffer[8];
    for (size_t i = 0; i < archive.size(); ++i) {
        if (i % 24 == 0) s += "\n";
        std::snprintf(buffer, sizeof(buffer), "%u,", archive[i]);
        s += buffer;
    }
    s +=
        "\n};\nconst unsigned long " + symbol + "_size = sizeof(" + symbol + ");\n}  // namespace " + namespace_ + "\n";
    return s;
}

namespace {

// Every key made of `tag` and any combination of the fields (shift, width), ascending, that `valid`
// accepts.
template <class Valid>
std::vector<uint32_t> EveryKey(uint32_t tag, std::initializer_list<std::pair<int, int>> fields, Valid valid) {
    std::vector<uint32_t> keys;
    uint32_t space = 0;
    // A field (5, 2) adds bits 5 and 6, 0x60. The subtraction in the loop below carries across the
    // gaps between fields: for bits 14 and 25 it yields 0, 0x4000, 0x2000000, 0x2004000.
    for (const auto& [shift, width] : fields) space |= ((1u << width) - 1) << shift;
    // Walk the subsets of `space` in ascending order.
    for (uint32_t bits = 0;; bits = (bits - space) & space) {
        // The rule sees the key without its tag. Tags fill bits 0 to 2 and fields start at bit 3,
        // so the two cannot collide and the order stays ascending.
        if (valid(bits)) keys.push_back(tag | bits);
        // Tested after the body so that the full set is offered too; one more step would wrap to 0
        // and the walk would never end.
        if (bits == space) break;
    }
    return keys;
}

bool On(uint32_t key, int bit) { return (key >> bit) & 1u; }
uint32_t Field(uint32_t key, int shift, uint32_t mask) { return (key >> shift) & mask; }

}  // namespace

// No rule reads bits 19, 20 and 25, so each accepted combination of the others appears with all
// eight of their settings.
std::vector<uint32_t> ModelVertexKeys() {
    return EveryKey(3,
                    {{3, 1},
                     {4, 1},
                     {7, 1},
                     {8, 1},
                     {13, 1},
                     {14, 1},
                     {15, 1},
                     {16, 1},
                     {17, 2},
                     {19, 1},
                     {20, 1},
                     {22, 1},
                     {23, 1},
                     {25, 1}},
                    [](uint32_t k) {
                        const bool z = On(k, 3), texture = On(k, 4), lighting = On(k, 7), env = On(k, 8),
                                   fog = On(k, 13), skinned = On(k, 14), sky = On(k, 15), softFog = On(k, 16),
                                   specular = On(k, 22), edge = On(k, 23);
                        const uint32_t bump = Field(k, 17, 3);
                        if (sky && (lighting || texture || skinned || env || edge)) return false;
                        if (softFog && bump) return false;
                        if ((edge || z) && (lighting || texture)) return false;
                        // Also covers sky, edge and Z draws: the rules above deny them lighting,
                        // so fog, specular and bump fall here. Fog alone (bit 13) is refused,
                        // lighting alone gives key 0x83.
                        if (!lighting && (fog || specular || bump)) return false;
                        return texture || !(env || bump);
                    });
}

// Bits 20, 21 and 24 are free of rules here.
std::vector<uint32_t> ModelPixelKeys() {
    return EveryKey(
        7, {{3, 1}, {4, 1}, {5, 2}, {7, 1}, {9, 3}, {12, 1}, {16, 1}, {17, 2}, {20, 1}, {21, 1}, {22, 1}, {24, 1}},
        [](uint32_t k) {
            const bool z = On(k, 3), texture = On(k, 4), lighting = On(k, 7), lightMap = On(k, 12), softFog = On(k, 16),
                       specular = On(k, 22);
            const uint32_t lapping = Field(k, 5, 3), debug = Field(k, 9, 7), bump = Field(k, 17, 3);
            if (softFog && bump) return false;
            if (z && (lighting || texture || debug)) return false;
            // Lapping and the light map need no mention: with texture refused, the last rule drops
            // them as well.
            if (debug == 2 && (texture || bump || specular || softFog)) return false;
            if ((debug == 3 || debug == 4) && (lightMap || specular || softFog)) return false;
            if (!lighting && (specular || bump)) return false;
            return texture || !(lightMap || lapping || bump);
        });
}

// Both switches are independent, giving four keys: 2, 0x4002, 0x2000002 and 0x2004002.
std::vector<uint32_t> CasterVertexKeys() {
    return EveryKey(2, {{14, 1}, {25, 1}}, [](uint32_t) { return true; });
}

std::vector<uint32_t> CasterPixelKeys() {
    return EveryKey(6, {{24, 1}}, [](uint32_t) { return true; });
}

}  // namespace slkpack

#include "movie/header.h"

#include <cstring>

namespace ovek {

namespace {

uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

bool SOvekHeader::Read(const uint8_t* block, uint32_t size) {
    *this = SOvekHeader();
    if (!block || size < 144) return false;
    const uint32_t count = U32(block + 140);
    if (static_cast<uint64_t>(size) < 144 + 8 * static_cast<uint64_t>(count)) return false;
    version = U32(block);
    width = static_cast<uint32_t>(block[4] | block[5] << 8);
    height = static_cast<uint32_t>(block[6] | block[7] << 8);
    std::memcpy(intraMatrix, block + 8, 64);
    std::memcpy(nonIntraMatrix, block + 72, 64);
    length = U32(block + 136);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* e = block + 144 + 8 * static_cast<size_t>(i);
        index.emplace(U32(e), U32(e + 4));
    }
    return true;
}

uint32_t SOvekHeader::FindOffsetAtOrBefore(uint32_t t) const {
    if (index.empty()) return 0;
    auto it = index.upper_bound(t);
    if (it == index.begin()) return it->second;
    return std::prev(it)->second;
}

uint32_t SOvekHeader::FindOffsetAtOrAfter(uint32_t t) const {
    if (index.empty()) return 0;
    auto it = index.lower_bound(t);
    if (it == index.end()) return std::prev(it)->second;
    return it->second;
}

}  // namespace ovek

// PassRegister files from arbitrary bytes. A load must never crash or allocate what the bytes
// cannot hold; sets that load write and read back unchanged.
// Input: one mode byte, then the bytes. Even mode: a whole file (header and zlib stream); odd
// mode: the unpacked data alone, so the set parser is reached without a valid stream.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "libraries/packedsave/packedsave.h"
#include "libraries/passregister/passregister.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 0x100000) return 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    std::vector<uint8_t> unpacked;
    if ((data[0] & 1) == 0) {
        if (packedsave::Unpack(bytes, "PSR", unpacked) != packedsave::EUnpack::kData) return 0;
    } else {
        unpacked = std::move(bytes);
    }
    std::set<int32_t> ints;
    std::set<std::string> strings;
    const bool loaded = passregister::ParseSets(unpacked, ints, strings);
    if (!loaded) return 0;
    const std::vector<uint8_t> written = passregister::BuildSets(ints, strings);
    std::set<int32_t> ints2;
    std::set<std::string> strings2;
    Check(passregister::ParseSets(written, ints2, strings2));
    Check(ints2 == ints && strings2 == strings);
    Check(passregister::BuildSets(ints2, strings2) == written);
    return 0;
}

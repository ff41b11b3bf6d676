// CommonSystemData files from arbitrary bytes. A load must never crash or allocate what the
// bytes cannot hold; what it keeps (also after a fault) must be typed values only, which write
// and read back to the same table.
// Input: one mode byte, then the bytes. Even mode: a whole file (header and zlib stream); odd
// mode: the unpacked data alone, so the entry parser is reached without a valid stream.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "libraries/commonsystemdata/commonsystemdata.h"
#include "libraries/packedsave/packedsave.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

using Table = std::map<std::string, commonsystemdata::CProperty>;

bool Same(const commonsystemdata::CProperty& a, const commonsystemdata::CProperty& b) {
    if (a.type != b.type) return false;
    switch (a.type) {
    case commonsystemdata::kTypeInt: return a.intValue == b.intValue;
    case commonsystemdata::kTypeFloat: return std::memcmp(&a.floatValue, &b.floatValue, sizeof(float)) == 0;
    case commonsystemdata::kTypeString: return a.text == b.text;
    case commonsystemdata::kTypeBool: return a.boolValue == b.boolValue;
    default: return false;
    }
}

void CheckTable(const Table& table) {
    for (const auto& [name, property] : table)
        Check(property.type >= commonsystemdata::kTypeInt && property.type <= commonsystemdata::kTypeBool);
    const std::vector<uint8_t> data = commonsystemdata::BuildEntries(table);
    Table again;
    Check(commonsystemdata::ParseEntries(data, again));
    Check(again.size() == table.size());
    for (const auto& [name, property] : table) {
        auto it = again.find(name);
        Check(it != again.end() && Same(it->second, property));
    }
    std::vector<uint8_t> image, unpacked;
    Check(packedsave::Pack("CSD", data, image));
    Check(packedsave::Unpack(image, "CSD", unpacked) == packedsave::EUnpack::kData && unpacked == data);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 0x100000) return 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    std::vector<uint8_t> unpacked;
    if ((data[0] & 1) == 0) {
        if (packedsave::Unpack(bytes, "CSD", unpacked) != packedsave::EUnpack::kData) return 0;
    } else {
        unpacked = std::move(bytes);
    }
    Table table;
    commonsystemdata::ParseEntries(unpacked, table);
    CheckTable(table);
    return 0;
}

// Seeds for hashmap_fuzz: tables saved by the library itself in both array forms (compressed,
// and uncompressed with element 0 = 0): empty, one map, an empty slot before a map, many keys
// with cp932 text.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/seeds/seedwriter.h"
#include "libraries/hashmap/hashmap.h"

namespace {

std::vector<uint8_t> Bytes(const std::vector<int32_t>& elements) {
    std::vector<uint8_t> out;
    for (int32_t e : elements)
        for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(e) >> (8 * k)));
    return out;
}

void Write(const std::string& dir, const std::string& name, const hashmap::CHashMapTable& table) {
    std::vector<int32_t> packed;
    if (!table.SaveToElements(packed)) seedwriter::Fail(name);
    seedwriter::Write(dir, name + "-packed", Bytes(packed));

    std::vector<uint8_t> image = table.BuildImage();
    image.resize((image.size() + 3) / 4 * 4, 0);
    std::vector<uint8_t> plain(4, 0);  // element 0: uncompressed
    plain.insert(plain.end(), image.begin(), image.end());
    seedwriter::Write(dir, name + "-plain", plain);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    hashmap::CHashMapTable table;
    Write(dir, "empty", table);

    table.Find(table.Create())->Insert("key", 1);
    Write(dir, "one-map", table);

    hashmap::CHashMapTable gap;
    gap.Create();
    gap.Find(gap.Create())->Insert("\x82\xA0\x82\xA2", -5);
    gap.Release(0);
    Write(dir, "empty-slot-first", gap);

    hashmap::CHashMapTable many;
    for (int m = 0; m < 3; ++m) {
        hashmap::CMap* map = many.Find(many.Create());
        for (int i = 0; i < 40; ++i) map->Insert("\x8C\xAE" + std::to_string(m * 100 + i), i * m);
    }
    Write(dir, "many-keys", many);
    return 0;
}

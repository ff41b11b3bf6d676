// Seeds for raster_fuzz: one input per shape kind with small parameters, and one with far-off
// values, in the reader's encoding (a kind byte before each value: below 0xE0 a signed byte
// follows, else four big-endian bytes).
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/seeds/seedwriter.h"

namespace {

void Small(std::string& s, int8_t v) {
    s += '\0';
    s += static_cast<char>(v);
}

void Wide(std::string& s, int32_t v) {
    s += '\xF0';
    const auto u = static_cast<uint32_t>(v);
    for (int i = 3; i >= 0; --i) s += static_cast<char>(u >> (8 * i));
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    std::vector<std::string> seeds;
    for (int op = 0; op < 12; ++op) {
        std::string s(1, '\1');
        s += static_cast<char>(op | (op % 3) << 5 | (op & 1) << 4);
        for (int8_t v : {5, 6, 30, 20, 4, 30, 120, 15}) Small(s, v);
        s += '\6';  // a point count for the point-list shapes
        for (int8_t v : {2, 3, 35, 8, 20, 28, 6, 25, 12, 12}) Small(s, v);
        seeds.push_back(s);
    }
    std::string far(1, '\0');
    far += '\x07';
    for (int32_t v : {-2000000000, 5, 2000000000, 65536, 2147483647, -1, 360, -2147483647 - 1}) Wide(far, v);
    seeds.push_back(far);
    seedwriter::WriteNumbered(dir, seeds);
    return 0;
}

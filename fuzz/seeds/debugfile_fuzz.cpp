// Seeds for debugfile_fuzz: version 7 and version 4 files with two source files and three
// functions, packed with zlib.
#include <cstdint>
#include <string>
#include <vector>

#include <zlib.h>

#include "fuzz/seeds/seedwriter.h"

namespace {

void Int(std::vector<uint8_t>& b, int32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}
void Str(std::vector<uint8_t>& b, const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
}

std::vector<uint8_t> File(int32_t version) {
    std::vector<uint8_t> body;
    Int(body, 2);  // files
    Int(body, 2), Int(body, 0), Int(body, -1);
    Int(body, 0);
    if (version <= 4) Int(body, 2);
    Str(body, "main.src"), Int(body, 3), body.insert(body.end(), {'a', 'b', 'c'});
    Str(body, "lib.src"), Int(body, 0);
    Int(body, 3);  // functions (their records follow in a full file)
    std::vector<uint8_t> packed(compressBound(body.size()));
    uLongf packedSize = packed.size();
    if (compress2(packed.data(), &packedSize, body.data(), body.size(), 9) != Z_OK) seedwriter::Fail("zlib");
    packed.resize(packedSize);
    std::vector<uint8_t> file = {'P', 'D', 'B', 'G'};
    Int(file, version);
    if (version <= 4) file.insert(file.end(), {'K', 'E', 'Y', 'C', 0, 0, 0, 0});
    Int(file, static_cast<int32_t>(packed.size()));
    Int(file, static_cast<int32_t>(body.size()));
    file.insert(file.end(), packed.begin(), packed.end());
    return file;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    seedwriter::Write(dir, "v7", File(7));
    seedwriter::Write(dir, "v4", File(4));
    return 0;
}

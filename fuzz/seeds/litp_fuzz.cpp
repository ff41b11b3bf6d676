// Seeds for litp_fuzz: light blocks written by plovpack (whole, version 1, cut) and int lists as
// the 3-D files store them.
#include <string>
#include <vector>

#include "fuzz/seeds/seedwriter.h"
#include "tools/plovpack/plovpack.h"

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    plovpack::LitpValues values{};
    for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i) * 0.25f - 3.0f;
    const std::vector<uint8_t> block = plovpack::BuildLitp(values);
    seedwriter::Write(dir, "block", block);
    seedwriter::Write(dir, "version-1", plovpack::BuildLitp(values, 1));
    seedwriter::Write(dir, "cut", std::vector<uint8_t>(block.begin(), block.begin() + 108));
    const std::vector<uint8_t> lists = {3,   0,  0, 0, 1, 0,  0, 0, 2,  0,  0,   0,   3,   0,   0, 0, 0, 0,
                                        128, 63, 0, 0, 0, 64, 0, 0, 64, 64, 255, 255, 255, 127, 1, 0, 0, 0};
    seedwriter::Write(dir, "lists", lists);
    return 0;
}

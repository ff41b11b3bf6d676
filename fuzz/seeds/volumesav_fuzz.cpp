// Seeds for volumesav_fuzz: empty and full lists, a cut record, more records than groups.
#include <string>
#include <vector>

#include "fuzz/seeds/seedwriter.h"

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    std::vector<std::vector<uint8_t>> seeds{{0}, {0, 0}, {0, 2, 40, 1, 0, 30, 0}, {0, 1, 250, 7, 9}};
    std::vector<uint8_t> full{0, 70};
    for (int i = 0; i < 70; ++i) full.insert(full.end(), {static_cast<uint8_t>(i * 3), static_cast<uint8_t>(i & 1), 0});
    seeds.push_back(full);
    seedwriter::WriteNumbered(dir, seeds);
    return 0;
}

// Seeds for qnt_fuzz: QNT files of each header version and part combination, written by cgpack.
#include <string>
#include <vector>

#include "fuzz/seeds/seedwriter.h"
#include "tools/cgpack/cgpack.h"

// Writes test images as QNT files from a table of sizes, parts, header versions, header sizes and
// offsets. Each row becomes one buffer, and all are written together after the last has been
// encoded, so a failure leaves no partial set.
int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    struct Seed {
        int32_t w, h;
        bool colour, alpha;
        int32_t version, headerSize, x, y;
    } seeds[] = {
        {1, 1, true, true, 2, 68, 0, 0},    {3, 2, true, false, 2, 68, 0, 0},   {5, 7, false, true, 2, 68, 0, 0},
        {16, 16, true, true, 2, 68, 0, 0},  {9, 4, true, true, 0, 48, -10, 20}, {6, 5, true, true, 1, 100, 3, 4},
        {24, 12, true, false, 1, 44, 0, 0},
    };
    std::vector<std::vector<uint8_t>> files;
    for (const auto& s : seeds) {
        cgpack::QNTOptions opt;
        opt.version = s.version;
        opt.headerSize = s.headerSize;
        opt.x = s.x;
        opt.y = s.y;
        // The buffer is added before encoding, so the failing row's index is size() - 1.
        files.emplace_back();
        if (!cgpack::WriteQNT(cgpack::MakeTestImage(s.w, s.h, s.colour, s.alpha, 2), opt, files.back()))
            seedwriter::Fail("seed-" + std::to_string(files.size() - 1));
    }
    seedwriter::WriteNumbered(dir, files);
    return 0;
}

// Seeds for qmw_fuzz: QMW files with both parts, colour only and alpha only, written by cgpack.
#include <string>
#include <vector>

#include "cg/graph/surface.h"
#include "fuzz/seeds/seedwriter.h"
#include "tools/cgpack/cgpack.h"

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    struct Seed {
        int32_t w, h;
        bool colour, alpha;
    } seeds[] = {{16, 16, true, true}, {8, 8, true, false}, {13, 5, false, true}, {1, 1, true, true}};
    std::vector<std::vector<uint8_t>> files;
    for (const auto& s : seeds) {
        files.emplace_back();
        if (!cgpack::WriteQMW(cgpack::MakeTestImage(s.w, s.h, s.colour, s.alpha, 3), files.back()))
            seedwriter::Fail("seed-" + std::to_string(files.size() - 1));
    }
    seedwriter::WriteNumbered(dir, files);
    return 0;
}

// Seeds for qmw_fuzz: QMW files with both parts, colour only and alpha only, written by cgpack.
#include <cstdio>
#include <string>
#include <vector>

#include "cg/graph/surface.h"
#include "tools/cgpack/cgpack.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    struct Seed {
        int32_t w, h;
        bool colour, alpha;
    } seeds[] = {{16, 16, true, true}, {8, 8, true, false}, {13, 5, false, true}, {1, 1, true, true}};
    int i = 0;
    for (const auto& s : seeds) {
        std::vector<uint8_t> file;
        if (!cgpack::WriteQMW(cgpack::MakeTestImage(s.w, s.h, s.colour, s.alpha, 3), file)) {
            std::fprintf(stderr, "cannot encode seed %d\n", i);
            return 1;
        }
        const std::string path = std::string(argv[1]) + "/seed-" + std::to_string(i++);
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(file.data(), 1, file.size(), f) != file.size() || std::fclose(f) != 0) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

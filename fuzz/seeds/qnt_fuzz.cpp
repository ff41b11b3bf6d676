// Seeds for qnt_fuzz: QNT files of each header version and part combination, written by cgpack.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/cgpack/cgpack.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    struct Seed {
        int32_t w, h;
        bool colour, alpha;
        int32_t version, headerSize, x, y;
    } seeds[] = {
        {1, 1, true, true, 2, 68, 0, 0},     {3, 2, true, false, 2, 68, 0, 0},
        {5, 7, false, true, 2, 68, 0, 0},    {16, 16, true, true, 2, 68, 0, 0},
        {9, 4, true, true, 0, 48, -10, 20},  {6, 5, true, true, 1, 100, 3, 4},
        {24, 12, true, false, 1, 44, 0, 0},
    };
    int i = 0;
    for (const auto& s : seeds) {
        cgpack::QNTOptions opt;
        opt.version = s.version;
        opt.headerSize = s.headerSize;
        opt.x = s.x;
        opt.y = s.y;
        std::vector<uint8_t> file;
        if (!cgpack::WriteQNT(cgpack::MakeTestImage(s.w, s.h, s.colour, s.alpha, 2), opt, file)) {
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

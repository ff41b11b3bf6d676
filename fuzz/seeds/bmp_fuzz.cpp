// Seeds for bmp_fuzz: every variant the decoder accepts (8-bit masks with short and full
// palettes, 24 and 32 bits, odd widths that need row padding) and a refused top-down file.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/cg/imagefixtures.h"

namespace {

void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() ||
        std::fclose(f) != 0) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const cgfixture::SImage small = cgfixture::MakePattern(5, 3);
    const cgfixture::SImage square = cgfixture::MakePattern(8, 8);
    Write(dir + "/bmp24_5x3.bmp", cgfixture::MakeBMP(small, {24}));
    Write(dir + "/bmp32_8x8.bmp", cgfixture::MakeBMP(square, {32}));
    Write(dir + "/bmp8_pal16.bmp", cgfixture::MakeBMP(small, {8, 16}));
    Write(dir + "/bmp8_pal256.bmp", cgfixture::MakeBMP(square, {8, 256}));
    Write(dir + "/bmp24_topdown.bmp", cgfixture::MakeBMP(small, {24, 0, true}));
    return 0;
}

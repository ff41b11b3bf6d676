// Seeds for tga_fuzz: raw and run-length files at 24 and 32 bits, packets within rows and
// across row ends, with each footer kind and without one.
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
    using cgfixture::ETGAFooter;
    const std::string dir = argv[1];
    const cgfixture::SImage pattern = cgfixture::MakePattern(5, 3);
    cgfixture::SImage runs = cgfixture::MakeSmooth(40, 4);
    for (int32_t x = 5; x < 35; ++x) runs.At(x, 2) = {1, 2, 3, 4};
    Write(dir + "/raw24.tga", cgfixture::MakeTGA(pattern, {24, 2}));
    Write(dir + "/raw32_targa.tga",
          cgfixture::MakeTGA(pattern, {32, 2, 0, false, ETGAFooter::Targa}));
    Write(dir + "/rle24.tga", cgfixture::MakeTGA(runs, {24, 10}));
    Write(dir + "/rle32_across.tga", cgfixture::MakeTGA(runs, {32, 10, 0, true}));
    Write(dir + "/rle32_nofooter.tga",
          cgfixture::MakeTGA(pattern, {32, 10, 0x20, false, ETGAFooter::None}));
    return 0;
}

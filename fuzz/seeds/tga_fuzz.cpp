// Seeds for tga_fuzz: raw and run-length files at 24 and 32 bits, packets within rows and
// across row ends, with each footer kind and without one.
#include "fuzz/seeds/seedwriter.h"
#include "tests/cg/imagefixtures.h"

int main(int argc, char** argv) {
    using cgfixture::ETGAFooter;
    const std::string dir = seedwriter::Folder(argc, argv);
    const cgfixture::SImage pattern = cgfixture::MakePattern(5, 3);
    cgfixture::SImage runs = cgfixture::MakeSmooth(40, 4);
    for (int32_t x = 5; x < 35; ++x) runs.At(x, 2) = {1, 2, 3, 4};
    seedwriter::Write(dir, "raw24.tga", cgfixture::MakeTGA(pattern, {24, 2}));
    seedwriter::Write(dir, "raw32_targa.tga", cgfixture::MakeTGA(pattern, {32, 2, 0, false, ETGAFooter::Targa}));
    seedwriter::Write(dir, "rle24.tga", cgfixture::MakeTGA(runs, {24, 10}));
    seedwriter::Write(dir, "rle32_across.tga", cgfixture::MakeTGA(runs, {32, 10, 0, true}));
    seedwriter::Write(dir, "rle32_nofooter.tga", cgfixture::MakeTGA(pattern, {32, 10, 0x20, false, ETGAFooter::None}));
    return 0;
}

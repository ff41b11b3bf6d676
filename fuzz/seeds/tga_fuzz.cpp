// Seeds for tga_fuzz: raw and run-length files at 24 and 32 bits, packets within rows and
// across row ends, with each footer kind and without one; colour-mapped, grey and 16-bit files,
// an identification field, each origin.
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
    cgfixture::STGAOptions mapped{8, 9, 0x20};
    mapped.mapEntryBits = 32;
    mapped.idLength = 5;
    seedwriter::Write(dir, "mapped32_rle_topdown.tga", cgfixture::MakeTGA(pattern, mapped));
    seedwriter::Write(dir, "grey_rle_right.tga", cgfixture::MakeTGA(runs, {8, 11, 0x10, true, ETGAFooter::None}));
    seedwriter::Write(dir, "raw16.tga", cgfixture::MakeTGA(pattern, {16, 2, 0, false, ETGAFooter::None}));
    return 0;
}

// Seeds for bmp_fuzz: every variant the decoder accepts (8-bit masks with short and full
// palettes, 24 and 32 bits, odd widths that need row padding) and a refused top-down file.
#include "fuzz/seeds/seedwriter.h"
#include "tests/cg/imagefixtures.h"

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    const cgfixture::SImage small = cgfixture::MakePattern(5, 3);
    const cgfixture::SImage square = cgfixture::MakePattern(8, 8);
    seedwriter::Write(dir, "bmp24_5x3.bmp", cgfixture::MakeBMP(small, {24}));
    seedwriter::Write(dir, "bmp32_8x8.bmp", cgfixture::MakeBMP(square, {32}));
    seedwriter::Write(dir, "bmp8_pal16.bmp", cgfixture::MakeBMP(small, {8, 16}));
    seedwriter::Write(dir, "bmp8_pal256.bmp", cgfixture::MakeBMP(square, {8, 256}));
    seedwriter::Write(dir, "bmp24_topdown.bmp", cgfixture::MakeBMP(small, {24, 0, true}));
    return 0;
}

// Seeds for bmp_fuzz: every variant the decoder reads (8-bit masks with short and full palettes,
// colour palettes of 1, 4 and 8 bits, 16 bits with and without masks, 24 and 32 bits, the OS/2,
// v4 and v5 headers, top-down rows, odd widths that need row padding).
#include "fuzz/seeds/seedwriter.h"
#include "tests/cg/imagefixtures.h"

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    const cgfixture::SImage small = cgfixture::MakePattern(5, 3);
    const cgfixture::SImage square = cgfixture::MakePattern(8, 8);
    cgfixture::SBMPOptions grey{8, 16};
    grey.greyPalette = true;
    cgfixture::SBMPOptions core{4, 16};
    core.headerSize = 12;
    cgfixture::SBMPOptions v5{32};
    v5.headerSize = 124;
    v5.masks[0] = 0x00FF0000;
    v5.masks[1] = 0x0000FF00;
    v5.masks[2] = 0x000000FF;
    v5.masks[3] = 0xFF000000;
    cgfixture::SBMPOptions fields{16};
    fields.masks[0] = 0xF800;
    fields.masks[1] = 0x07E0;
    fields.masks[2] = 0x001F;
    seedwriter::Write(dir, "bmp24_5x3.bmp", cgfixture::MakeBMP(small, {24}));
    seedwriter::Write(dir, "bmp32_8x8.bmp", cgfixture::MakeBMP(square, {32}));
    seedwriter::Write(dir, "bmp8_grey16.bmp", cgfixture::MakeBMP(small, grey));
    seedwriter::Write(dir, "bmp8_pal256.bmp", cgfixture::MakeBMP(square, {8, 256}));
    seedwriter::Write(dir, "bmp1.bmp", cgfixture::MakeBMP(square, {1, 2}));
    seedwriter::Write(dir, "bmp4_core.bmp", cgfixture::MakeBMP(small, core));
    seedwriter::Write(dir, "bmp16_565.bmp", cgfixture::MakeBMP(small, fields));
    seedwriter::Write(dir, "bmp32_v5.bmp", cgfixture::MakeBMP(square, v5));
    seedwriter::Write(dir, "bmp24_topdown.bmp", cgfixture::MakeBMP(small, {24, 0, true}));
    return 0;
}

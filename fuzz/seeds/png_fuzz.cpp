// Seeds for png_fuzz: every colour type at each depth it has, palettes with and without alphas,
// transparent colours, an interlaced file.
#include <png.h>

#include "fuzz/seeds/seedwriter.h"
#include "tests/cg/imagefixtures.h"

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    const cgfixture::SImage pattern = cgfixture::MakePattern(7, 5);
    struct SSeed {
        const char* name;
        cgfixture::SPNGOptions options;
    } seeds[] = {
        {"rgb8.png", {PNG_COLOR_TYPE_RGB, 8}},
        {"rgb16_keyed.png", {PNG_COLOR_TYPE_RGB, 16, false, true}},
        {"rgba16.png", {PNG_COLOR_TYPE_RGBA, 16}},
        {"grey2.png", {PNG_COLOR_TYPE_GRAY, 2}},
        {"grey8_keyed.png", {PNG_COLOR_TYPE_GRAY, 8, false, true}},
        {"greyalpha16.png", {PNG_COLOR_TYPE_GRAY_ALPHA, 16}},
        {"palette1.png", {PNG_COLOR_TYPE_PALETTE, 1}},
        {"palette8_alpha.png", {PNG_COLOR_TYPE_PALETTE, 8, false, true}},
        {"rgba8_interlaced.png", {PNG_COLOR_TYPE_RGBA, 8, true}},
    };
    for (const SSeed& s : seeds) seedwriter::Write(dir, s.name, cgfixture::MakePNG(pattern, s.options));
    return 0;
}

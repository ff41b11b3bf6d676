// Seeds for cgpackpng_fuzz: the PNG kinds cgpack converts (8- and 16-bit RGB and RGBA, grey, grey
// with alpha, palette, interlaced).
#include "fuzz/seeds/seedwriter.h"
#include "tests/cg/imagefixtures.h"

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    const cgfixture::SImage pattern = cgfixture::MakePattern(7, 5);
    struct SKind {
        const char* name;
        cgfixture::SPNGOptions options;
    } kinds[] = {
        {"rgb8.png", {PNG_COLOR_TYPE_RGB, 8, false}},
        {"rgb16.png", {PNG_COLOR_TYPE_RGB, 16, false}},
        {"rgba16.png", {PNG_COLOR_TYPE_RGBA, 16, false}},
        {"grey8.png", {PNG_COLOR_TYPE_GRAY, 8, false}},
        {"greya16.png", {PNG_COLOR_TYPE_GRAY_ALPHA, 16, false}},
        {"palette.png", {PNG_COLOR_TYPE_PALETTE, 8, false}},
        {"interlaced.png", {PNG_COLOR_TYPE_RGBA, 8, true}},
    };
    for (const SKind& kind : kinds) seedwriter::Write(dir, kind.name, cgfixture::MakePNG(pattern, kind.options));
    return 0;
}

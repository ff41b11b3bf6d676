// Seeds for jpeg_fuzz: colour and greyscale JPEGs with a JFIF header, with an Exif block (upright
// and turned) and a CMYK one.
#include "fuzz/seeds/seedwriter.h"
#include "tests/cg/imagefixtures.h"

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    const cgfixture::SImage smooth = cgfixture::MakeSmooth(24, 16);
    seedwriter::Write(dir, "colour.jpg", cgfixture::MakeJPEG(smooth));
    seedwriter::Write(dir, "grey.jpg", cgfixture::MakeJPEG(smooth, {1}));
    seedwriter::Write(dir, "exif.jpg", cgfixture::MakeJPEG(smooth, {3, false}));
    seedwriter::Write(dir, "exif_upright.jpg", cgfixture::MakeJPEG(smooth, {3, false, 90, 1}));
    seedwriter::Write(dir, "exif_turned.jpg", cgfixture::MakeJPEG(smooth, {3, false, 90, 6}));
    seedwriter::Write(dir, "cmyk.jpg", cgfixture::MakeJPEG(smooth, {4}));
    return 0;
}

// Seeds for cgcontainer_fuzz: a difference, a cropped and a cut CG as cgcontainer writes them.
#include <string>
#include <vector>

#include "fuzz/seeds/seedwriter.h"
#include "tools/cgcontainer/cgcontainer.h"
#include "tools/cgpack/cgpack.h"

// Makes one small QNT image, embeds it in a difference and a cropped container, and describes a
// cut that refers to its base by name only. The three parts are filled first, then built and
// written as numbered seeds in the order DCF, PCF, CCR.
int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    std::vector<uint8_t> image;
    if (!cgpack::WriteQNT(cgpack::MakeTestImage(32, 16), cgpack::QNTOptions{}, image)) seedwriter::Fail("image");

    cgcontainer::SDCFParts dcf;
    dcf.width = 32;
    dcf.height = 16;
    dcf.baseName = "base";
    dcf.mask = {1, 0};
    dcf.image = image;
    cgcontainer::SPCFParts pcf;
    // The canvas is the image plus its margins: 4 + 32 + 4 = 40 wide and 2 + 16 + 2 = 20 high.
    pcf.width = 40;
    pcf.height = 20;
    pcf.name = "cropped";
    pcf.left = 4;
    pcf.top = 2;
    pcf.right = 4;
    pcf.bottom = 2;
    pcf.image = image;
    cgcontainer::SCCRParts ccr;
    ccr.x = 3;
    ccr.y = 5;
    ccr.width = 20;
    ccr.height = 10;
    ccr.scaleX = 50;
    ccr.baseName = "base";
    const std::vector<std::vector<uint8_t>> seeds = {cgcontainer::BuildDCF(dcf), cgcontainer::BuildPCF(pcf),
                                                     cgcontainer::BuildCCR(ccr)};
    seedwriter::WriteNumbered(dir, seeds);
    return 0;
}

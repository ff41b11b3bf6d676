// cgpack: writes QNT and QMW files.
//
//   cgpack qnt INPUT OUTPUT [--version N] [--header-size N] [--offset X Y] [--no-colour] [--no-alpha]
//   cgpack qmw INPUT OUTPUT [--alpha MASK] [--no-colour] [--no-alpha]
//   cgpack test-qnt|test-qmw WIDTH HEIGHT OUTPUT [--seed N] [--no-colour] [--no-alpha]
//   cgpack draw RECIPE OUTPUT [--qnt-version N] [--no-alpha]
//
// INPUT and MASK are any image the runner decodes (BMP, TGA, PNG, JFIF JPEG, QNT, QMW) or any PNG
// libpng reads (16-bit, palette, grey; stored as 8-bit RGBA, values as in the file). A colour
// image without alpha gives a file without an alpha part unless --alpha names a mask, whose own
// alpha (or, without one, its red channel) becomes the alpha. test-* writes a generated picture;
// draw writes the QNT of a picture drawn from a recipe (tools/cgpack/draw.h).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cg/decodecg/decodecg.h"
#include "tools/cgpack/cgpack.h"
#include "tools/cgpack/draw.h"
#include "tools/cgpack/toolio.h"
#include "tools/common/toolcli.h"

namespace {

using cgpack::LoadImage;
using cgpack::ParseInt;
using cgpack::WriteFile;

constexpr char kProgram[] = "cgpack";

constexpr char kUsage[] =
    "usage: cgpack qnt INPUT OUTPUT [--qnt-version N] [--header-size N] [--offset X Y] [--no-colour]"
    " [--no-alpha]\n"
    "       cgpack qmw INPUT OUTPUT [--alpha MASK] [--no-colour] [--no-alpha]\n"
    "       cgpack test-qnt|test-qmw WIDTH HEIGHT OUTPUT [--seed N] [--no-colour] [--no-alpha]\n"
    "       cgpack draw RECIPE OUTPUT [--qnt-version N] [--no-alpha]\n"
    "       cgpack --help | --version\n"
    "  INPUT, MASK      an image the runner decodes, or any PNG libpng reads (16-bit, palette,\n"
    "                   grey: stored as 8-bit RGBA)\n"
    "  --qnt-version N  the QNT format version written (\"--version N\" after the command, too)\n"
    "  RECIPE           draw: a text file of drawing commands, one a line (size W H first; then\n"
    "                   gradient, rect, round, ellipse and frame, painted in order)\n"
    "  --seed N         test-*: the generated picture's seed (default 1; the same seed gives the\n"
    "                   same picture)\n"
    "Exit status: 0 written; 1 an input could not be read or the output not written; 2 bad\n"
    "  command line.\n";

const toolcli::CTool kTool(kProgram, kUsage);

}  // namespace

int main(int argc, char** argv) {
    int status = 0;
    if (kTool.AnswersStandardOptions(argc, argv, status)) return status;
    if (argc < 4) return kTool.BadCommandLine("a command and its arguments are needed");
    const std::string command = argv[1];
    surfacefactory::CreateSurfaceFactory();
    decodecg::CreateDecodeCG();

    cgpack::QNTOptions qnt;
    std::string maskPath;
    bool noColour = false, noAlpha = false;
    int32_t seed = 1;
    const bool generated = command == "test-qnt" || command == "test-qmw";
    const int firstOption = generated ? 5 : 4;
    if (argc < firstOption) return kTool.BadCommandLine(command + " takes WIDTH HEIGHT OUTPUT");
    for (int i = firstOption; i < argc; ++i) {
        const std::string opt = argv[i];
        const bool more = i + 1 < argc;
        if (opt == "--no-colour") {
            noColour = true;
        } else if (opt == "--no-alpha") {
            noAlpha = true;
        } else if ((opt == "--qnt-version" || opt == "--version") && more) {
            if (!ParseInt(argv[++i], qnt.version)) return kTool.BadCommandLine(opt + " takes a whole number");
        } else if (opt == "--header-size" && more) {
            if (!ParseInt(argv[++i], qnt.headerSize)) return kTool.BadCommandLine(opt + " takes a whole number");
        } else if (opt == "--offset" && i + 2 < argc) {
            if (!ParseInt(argv[i + 1], qnt.x) || !ParseInt(argv[i + 2], qnt.y))
                return kTool.BadCommandLine("--offset takes two whole numbers");
            i += 2;
        } else if (opt == "--seed" && more && generated) {
            if (!ParseInt(argv[++i], seed) || seed < 0)
                return kTool.BadCommandLine("--seed takes a whole number from 0");
        } else if (opt == "--alpha" && more) {
            maskPath = argv[++i];
        } else {
            return kTool.BadCommandLine("unknown option " + opt + " (or a value is missing)");
        }
    }

    cgpack::Image image;
    std::string output;
    if (generated) {
        int32_t w = 0, h = 0;
        if (!ParseInt(argv[2], w) || !ParseInt(argv[3], h) || w < 1 || h < 1)
            return kTool.BadCommandLine("WIDTH and HEIGHT must be whole numbers above 0");
        image = cgpack::MakeTestImage(w, h, true, true, static_cast<uint32_t>(seed));
        output = argv[4];
    } else if (command == "draw") {
        std::vector<uint8_t> recipe;
        if (!cgpack::ReadFile(argv[2], recipe)) {
            std::fprintf(stderr, "cgpack: cannot read %s\n", argv[2]);
            return 1;
        }
        std::string error;
        if (!cgpack::DrawRecipe(std::string(recipe.begin(), recipe.end()), image, error)) {
            std::fprintf(stderr, "cgpack: %s: %s\n", argv[2], error.c_str());
            return 1;
        }
        output = argv[3];
    } else {
        if (!LoadImage(kProgram, argv[2], image)) return 1;
        output = argv[3];
    }
    if (!maskPath.empty()) {
        cgpack::Image mask;
        if (!LoadImage(kProgram, maskPath, mask)) return 1;
        if (mask.width != image.width || mask.height != image.height) {
            std::fprintf(stderr, "cgpack: the mask is %dx%d, the image %dx%d\n", mask.width, mask.height, image.width,
                         image.height);
            return 1;
        }
        for (size_t i = 0; i < image.rgba.size(); i += 4)
            image.rgba[i + 3] = mask.hasAlpha ? mask.rgba[i + 3] : mask.rgba[i];
        image.hasAlpha = true;
    }
    if (noColour) image.hasColour = false;
    if (noAlpha) image.hasAlpha = false;

    std::vector<uint8_t> file;
    bool ok = false;
    if (command == "qnt" || command == "test-qnt" || command == "draw")
        ok = cgpack::WriteQNT(image, qnt, file);
    else if (command == "qmw" || command == "test-qmw")
        ok = cgpack::WriteQMW(image, file);
    else
        return kTool.BadCommandLine("unknown command " + command);
    if (!ok) {
        std::fprintf(stderr, "cgpack: encoding failed (an image needs colour or alpha)\n");
        return 1;
    }
    if (!WriteFile(output, file)) {
        std::fprintf(stderr, "cgpack: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}

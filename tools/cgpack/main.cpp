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
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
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

// The limits in this text are typed in, not taken from the constants: the 1..4096 of the size
// command has to follow kMaxSide in draw.cpp, and the list of drawing commands has to follow the
// table there.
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
    "  RECIPE           draw: a text file of drawing commands, one a line, painted in order onto a\n"
    "                   transparent canvas; '#' starts a comment. Values are whole numbers; X Y are\n"
    "                   a box's left and top, W H its width and height, in pixels from the top left;\n"
    "                   a colour is R G B A, each 0..255 (A 0 clear, 255 opaque). Shapes are\n"
    "                   clipped to the canvas; round edges are smoothed.\n"
    "    size W H                       the canvas, W x H pixels (1..4096); the first line\n"
    "                                     size 320 240\n"
    "    gradient X Y W H C1 C2 [h]     the box filled from colour C1 at its top to C2 at its\n"
    "                                   bottom; with h as the line's last word, from C1 at its\n"
    "                                   left to C2 at its right\n"
    "                                     gradient 0 0 320 240 20 30 80 255 200 120 60 255 h\n"
    "    rect X Y W H C                 the box filled with colour C\n"
    "                                     rect 10 10 100 40 255 255 255 128\n"
    "    round X Y W H RADIUS C         the box with its corners rounded, RADIUS pixels (0: square)\n"
    "                                     round 10 10 100 40 8 40 40 60 220\n"
    "    ellipse CX CY RX RY C          an ellipse around the centre CX CY, radii RX across and RY\n"
    "                                   down (from 1)\n"
    "                                     ellipse 160 120 50 30 255 200 0 255\n"
    "    frame X Y W H RADIUS THICK C   the outline of a rounded box, THICK pixels wide (from 1)\n"
    "                                     frame 10 10 100 40 8 2 255 255 255 255\n"
    "  --seed N         test-*: the generated picture's seed (default 1; the same seed gives the\n"
    "                   same picture)\n"
    "A picture wider or taller than 2048 px is written with a warning: the runner draws it whole as one\n"
    "  texture of at most 2048 x 2048, and past that warns the player.\n"
    "Exit status: 0 written; 1 an input could not be read or used (a recipe's error with its line,\n"
    "  an image that does not decode or is larger than the runner decodes, a mask of another size, a\n"
    "  picture with neither colour nor alpha), or the output could not be written; 2 bad command\n"
    "  line.\n";

const toolcli::CTool kTool(kProgram, kUsage);

}  // namespace

// Works in a fixed order: command and operands, options, picture, mask, dropped parts, encoding,
// output. The result is the exit status described in the usage text. The output is written only at
// the very end, so an error in any earlier step leaves an existing file of that name as it was.
static int Run(int argc, char** argv) {
    int status = 0;
    // Has to come before the command is looked at, because --help and --version can stand in its
    // place. Behind a command, --version is the QNT version option read further down.
    if (kTool.AnswersStandardOptions(argc, argv, status)) return status;
    if (argc < 2) return kTool.BadCommandLine("a command is needed: qnt, qmw, test-qnt, test-qmw or draw");
    const std::string command = argv[1];
    const bool generated = command == "test-qnt" || command == "test-qmw";
    // Doubles as the check of the command name: null means that it is none of the known ones.
    const char* operands = generated                              ? "WIDTH HEIGHT OUTPUT"
                           : command == "draw"                    ? "RECIPE OUTPUT"
                           : command == "qnt" || command == "qmw" ? "INPUT OUTPUT"
                                                                  : nullptr;
    if (!operands)
        return kTool.BadCommandLine("unknown command " + command + " (qnt, qmw, test-qnt, test-qmw or draw)");
    // Counted from argv[0]: the test commands have three operands, in argv[2] to argv[4], and the
    // others two, so options begin at 5 or 4.
    const int firstOption = generated ? 5 : 4;
    // An option in the last operand's place means that an operand was left out. Without this,
    // `cgpack qnt in.png --no-alpha` would take --no-alpha as the name of the output. The argc
    // test comes first so that the index is valid.
    if (argc < firstOption || std::string_view(argv[firstOption - 1]).rfind("--", 0) == 0)
        return kTool.BadCommandLine(command + " takes " + operands);
    surfacefactory::CreateSurfaceFactory();
    decodecg::CreateDecodeCG();

    cgpack::QNTOptions qnt;
    std::string maskPath;
    bool noColour = false, noAlpha = false;
    int32_t seed = 1;
    // Each option with what it takes, so that a missing or bad value is named.
    auto value = [&](int& i, const std::string& opt, const char* takes, int32_t& out, int32_t min) {
        // On success i moves on to the value, so the option loop does not read it as an option. On
        // failure the message is already printed and the caller only has to return 2.
        if (i + 1 >= argc || !ParseInt(argv[i + 1], out) || out < min) {
            kTool.BadCommandLine(opt + " takes " + takes + " (found " + (i + 1 < argc ? argv[i + 1] : "nothing") + ")");
            return false;
        }
        ++i;
        return true;
    };
    for (int i = firstOption; i < argc; ++i) {
        const std::string opt = argv[i];
        if (opt == "--no-colour") {
            noColour = true;
        } else if (opt == "--no-alpha") {
            noAlpha = true;
        } else if (opt == "--qnt-version" || opt == "--version") {
            // INT32_MIN as the minimum lets every whole number through, so unusual versions can be
            // put in a header on purpose.
            if (!value(i, opt, "a whole number", qnt.version, INT32_MIN)) return 2;
        } else if (opt == "--header-size") {
            if (!value(i, opt, "a whole number", qnt.headerSize, INT32_MIN)) return 2;
        } else if (opt == "--offset") {
            // Each call moves i by one, so with `--offset 5 7` the first takes 5 for x and the
            // second 7 for y. If x is bad, the second call is skipped and only one message
            // appears.
            if (!value(i, opt, "X Y, two whole numbers", qnt.x, INT32_MIN) ||
                !value(i, opt, "X Y, two whole numbers", qnt.y, INT32_MIN))
                return 2;
        } else if (opt == "--seed" && generated) {
            if (!value(i, opt, "a whole number from 0", seed, 0)) return 2;
        } else if (opt == "--alpha" && i + 1 < argc) {
            maskPath = argv[++i];
        } else if (opt == "--alpha") {
            return kTool.BadCommandLine("--alpha takes MASK, an image file");
        } else {
            return kTool.BadCommandLine("unknown option " + opt + " for " + command);
        }
    }

    cgpack::Image image;
    std::string output;
    if (generated) {
        int32_t w = 0, h = 0;
        // The earlier argc check guarantees that argv[2] to argv[4] exist here. A bad size is a
        // fault of the command line, hence status 2, unlike unreadable input, which gives 1.
        if (!ParseInt(argv[2], w) || !ParseInt(argv[3], h) || w < 1 || h < 1)
            return kTool.BadCommandLine(command + "'s WIDTH and HEIGHT are whole numbers from 1 (found " + argv[2] +
                                        " " + argv[3] + ")");
        // The seed was checked to be at least 0, so the cast keeps its value.
        image = cgpack::MakeTestImage(w, h, true, true, static_cast<uint32_t>(seed));
        output = argv[4];
    } else if (command == "draw") {
        std::vector<uint8_t> recipe;
        std::string error;
        if (!cgpack::ReadFile(argv[2], recipe, &error)) return kTool.Fail(error);
        // The message from DrawRecipe names only the line, so the recipe's path is put in front of
        // it here.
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
        // The mask is applied pixel for pixel with a single index and is not scaled, so both sides
        // must be equal.
        if (mask.width != image.width || mask.height != image.height) {
            std::fprintf(stderr, "cgpack: the mask is %dx%d, the image %dx%d\n", mask.width, mask.height, image.width,
                         image.height);
            return 1;
        }
        // A mask without alpha counts by its red channel, so in a grey picture white (255) becomes
        // opaque and black (0) clear. The image's former alpha is overwritten, not multiplied.
        for (size_t i = 0; i < image.rgba.size(); i += 4)
            image.rgba[i + 3] = mask.hasAlpha ? mask.rgba[i + 3] : mask.rgba[i];
        // Needed for an image that came without alpha, whose new alpha would otherwise not be
        // stored.
        image.hasAlpha = true;
    }
    // Applied after the mask, so --no-alpha wins over --alpha. The switches only take parts away
    // and leave the pixels as they are; giving both leaves nothing to store, and the writers then
    // return false.
    if (noColour) image.hasColour = false;
    if (noAlpha) image.hasAlpha = false;
    // Only a warning: the picture is still encoded, and the exit status stays 0 if the rest
    // succeeds. Exactly the largest size gives no warning.
    if (image.width > decodecg::kLargestTexture || image.height > decodecg::kLargestTexture)
        std::fprintf(stderr,
                     "cgpack: warning: %s is %d x %d px, past %d x %d, the largest texture: the runner draws it but "
                     "warns the player\n",
                     output.c_str(), image.width, image.height, decodecg::kLargestTexture, decodecg::kLargestTexture);

    std::vector<uint8_t> file;
    bool ok = false;
    // A drawn picture goes the QNT way too, so the QNT options gathered above apply to it.
    if (command == "qnt" || command == "test-qnt" || command == "draw")
        ok = cgpack::WriteQNT(image, qnt, file);
    else
        ok = cgpack::WriteQMW(image, file);
    if (!ok) {
        std::fprintf(stderr, "cgpack: encoding failed (an image needs colour or alpha)\n");
        return 1;
    }
    std::string why;
    if (!WriteFile(output, file, &why)) return kTool.Fail(why);
    return 0;
}

int main(int argc, char** argv) {
    return toolcli::RunGuarded("cgpack", [&] { return Run(argc, argv); });
}

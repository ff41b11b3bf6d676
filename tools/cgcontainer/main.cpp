// cgcontainer: writes the CG archive's container files.
//
//   cgcontainer dcf PICTURE BASE BASENAME OUTPUT [--base-margins L T R B]
//   cgcontainer pcf PICTURE NAME OUTPUT [--margins L T R B]
//   cgcontainer ccr BASENAME X Y WIDTH HEIGHT OUTPUT [--scale SX SY] [--depth D]
//
// PICTURE and BASE are any image the runner decodes, BASE given as the base CG is shown (its
// whole canvas); --base-margins gives the margins of a cropped base. pcf crops the picture's
// fully transparent border unless --margins says otherwise. ccr's --scale is in percent (50 50
// shows the cut at half its size). Names are UTF-8 here and stored as cp932; they are archive
// names ("ev\ev01" or "ev/ev01").
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cg/decodecg/decodecg.h"
#include "foundation/common/codepage.h"
#include "tools/cgcontainer/cgcontainer.h"
#include "tools/cgpack/toolio.h"
#include "tools/common/toolcli.h"

namespace {

using cgpack::LoadImage;
using cgpack::ParseInt;
using cgpack::WriteFile;

constexpr char kProgram[] = "cgcontainer";

constexpr char kUsage[] =
    "usage: cgcontainer dcf PICTURE BASE BASENAME OUTPUT [--base-margins L T R B]\n"
    "       cgcontainer pcf PICTURE NAME OUTPUT [--margins L T R B]\n"
    "       cgcontainer ccr BASENAME X Y WIDTH HEIGHT OUTPUT [--scale SX SY] [--depth D]\n"
    "       cgcontainer --help | --version\n"
    "  dcf   PICTURE stored as its differences from BASE (the same size and kind), which the game\n"
    "        names BASENAME; --base-margins L T R B when BASENAME is a cropped CG\n"
    "  pcf   PICTURE stored cropped to what is not transparent (or to --margins L T R B)\n"
    "  ccr   the rectangle X Y WIDTH HEIGHT (pixels) of BASENAME; --scale SX SY in percent, each\n"
    "        from 1 (default 100 100: 50 50 shows it at half size, 200 200 at double); --depth D\n"
    "        (default 32)\n"
    "Exit status: 0 written; 1 an input could not be read or used (an image that does not decode,\n"
    "  a picture and base that differ, a name cp932 cannot hold, a container that cannot be\n"
    "  built), or the output could not be written; 2 bad command line.\n";

const toolcli::CTool kTool(kProgram, kUsage);

// Turns a name from the command line into its stored form. An empty name is refused like one that
// cp932 cannot hold, and out is written only on success.
bool ToName(const char* utf8, std::string& out) {
    std::string name;
    if (!common::ConvertUtf8ToSjis(name, utf8) || name.empty()) {
        std::fprintf(stderr, "cgcontainer: the name %s cannot be written in cp932\n", utf8);
        return false;
    }
    // Replacing single bytes is right even among double-byte characters: the second byte of a
    // cp932 character is 0x40 or above, so it is never '/' (0x2F). "ev/ev01" becomes "ev\ev01".
    for (char& c : name)
        if (c == '/') c = '\\';
    out = name;
    return true;
}

// Options after the fixed arguments: each known flag with its integer values.
bool ParseOptions(int argc, char** argv, int from, cgcontainer::SMargins* margins, const char* marginFlag,
                  bool* marginsGiven, cgcontainer::SCCRParts* ccr) {
    // A null margins or ccr means that the command does not have those options, so their flags
    // fall through to the final else and are refused. A flag given twice keeps its last values.
    for (int i = from; i < argc; ++i) {
        const std::string flag = argv[i];
        // Reads the count integers that follow the flag and moves i onto the last of them, so that
        // the loop's ++i lands on the next flag.
        auto take = [&](int count, std::vector<int32_t>& values) {
            // i + count is the index of the last value. With argc 11 and a flag at 6, four values
            // end at 10 and fit; with argc 10 one is missing.
            if (i + count >= argc) return false;
            for (int k = 1; k <= count; ++k) {
                int32_t v = 0;
                if (!ParseInt(argv[i + k], v)) return false;
                values.push_back(v);
            }
            i += count;
            return true;
        };
        std::vector<int32_t> v;
        if (margins && flag == marginFlag) {
            if (!take(4, v)) return false;
            *margins = {v[0], v[1], v[2], v[3]};
            // Lets the caller tell "--margins 0 0 0 0" from no option at all, since both leave the
            // margins at 0.
            if (marginsGiven) *marginsGiven = true;
        } else if (ccr && flag == "--scale") {
            if (!take(2, v)) return false;
            ccr->scaleX = v[0];
            ccr->scaleY = v[1];
        } else if (ccr && flag == "--depth") {
            if (!take(1, v)) return false;
            ccr->depth = v[0];
        } else {
            return false;
        }
    }
    return true;
}

// Last step of every command: writes the file only when the container was built, and turns either
// failure into exit status 1 with a message.
int Finish(bool ok, const std::string& output, const std::vector<uint8_t>& bytes) {
    if (!ok) {
        std::fprintf(stderr, "cgcontainer: cannot build %s\n", output.c_str());
        return 1;
    }
    std::string why;
    if (!WriteFile(output, bytes, &why)) {
        std::fprintf(stderr, "cgcontainer: %s\n", why.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

static int Run(int argc, char** argv) {
    int status = 0;
    // Comes first, so that --help and --version are answered without a command.
    if (kTool.AnswersStandardOptions(argc, argv, status)) return status;
    if (argc < 2) return kTool.BadCommandLine("no command (dcf, pcf or ccr)");
    const std::string command = argv[1];
    // Done before any LoadImage below, because dcf and pcf decode their pictures.
    surfacefactory::CreateSurfaceFactory();
    decodecg::CreateDecodeCG();
    std::vector<uint8_t> out;

    if (command == "dcf") {
        // The program, the command and four arguments make 6, so options start at index 6; the
        // other commands count in the same way.
        if (argc < 6) return kTool.BadCommandLine("dcf takes PICTURE BASE BASENAME OUTPUT");
        cgcontainer::SMargins margins;
        // Options are parsed before any image is read, so a bad command line is reported without
        // touching the files.
        if (!ParseOptions(argc, argv, 6, &margins, "--base-margins", nullptr, nullptr))
            return kTool.BadCommandLine("bad option after OUTPUT (--base-margins L T R B)");
        cgpack::Image picture, base;
        std::string baseName;
        // Stops at the first input that fails, so at most one of the three is reported in a run.
        if (!LoadImage(kProgram, argv[2], picture) || !LoadImage(kProgram, argv[3], base) || !ToName(argv[4], baseName))
            return 1;
        const auto kind = [](const cgpack::Image& image) {
            return image.hasColour && image.hasAlpha ? "colour and alpha"
                   : image.hasColour                 ? "colour only"
                                                     : "alpha only";
        };
        // MakeDCF refuses these pictures too, but only with false, which Finish reports as "cannot
        // build"; checking here lets the message name both files and their sizes.
        if (picture.width != base.width || picture.height != base.height) {
            std::fprintf(stderr,
                         "cgcontainer: the picture %s is %d x %d px and its base %s %d x %d px: a difference is "
                         "made against a base of the same size\n",
                         argv[2], picture.width, picture.height, argv[3], base.width, base.height);
            return 1;
        }
        // Reached only with equal sizes; like the size check, it is here for the sake of the
        // message.
        if (picture.hasColour != base.hasColour || picture.hasAlpha != base.hasAlpha) {
            std::fprintf(stderr,
                         "cgcontainer: the picture %s has %s and its base %s %s: a difference is made against "
                         "a base of the same kind\n",
                         argv[2], kind(picture), argv[3], kind(base));
            return 1;
        }
        // Finish takes out by reference, so it sees the finished bytes whichever argument is
        // evaluated first.
        return Finish(cgcontainer::MakeDCF(picture, base, margins, baseName, out), argv[5], out);
    }
    if (command == "pcf") {
        if (argc < 5) return kTool.BadCommandLine("pcf takes PICTURE NAME OUTPUT");
        cgcontainer::SMargins margins;
        bool given = false;
        if (!ParseOptions(argc, argv, 5, &margins, "--margins", &given, nullptr))
            return kTool.BadCommandLine("bad option after OUTPUT (--margins L T R B)");
        cgpack::Image picture;
        std::string name;
        if (!LoadImage(kProgram, argv[2], picture) || !ToName(argv[3], name)) return 1;
        // Only without --margins: given margins are used as they are, so four zeros store the
        // whole picture, border included.
        if (!given) margins = cgcontainer::TransparentMargins(picture);
        // Margins that are negative or leave no pixel are refused in MakePCF, so they end as exit
        // status 1 and not as a bad command line.
        return Finish(cgcontainer::MakePCF(picture, margins, name, out), argv[4], out);
    }
    if (command == "ccr") {
        if (argc < 8) return kTool.BadCommandLine("ccr takes BASENAME X Y WIDTH HEIGHT OUTPUT");
        cgcontainer::SCCRParts parts;
        // The base is known by name alone and never opened, so the rectangle is not compared with
        // its size.
        if (!ToName(argv[2], parts.baseName)) return 1;
        if (!ParseInt(argv[3], parts.x) || !ParseInt(argv[4], parts.y) || !ParseInt(argv[5], parts.width) ||
            !ParseInt(argv[6], parts.height))
            return kTool.BadCommandLine("X, Y, WIDTH and HEIGHT must be whole numbers");
        if (!ParseOptions(argc, argv, 8, nullptr, "", nullptr, &parts))
            return kTool.BadCommandLine("bad option after OUTPUT (--scale SX SY in percent, --depth D)");
        // Checked after the options, which may have replaced the default depth of 32 and scale of
        // 100. X and Y are not limited, so a negative position is accepted.
        if (parts.width <= 0 || parts.height <= 0 || parts.depth <= 0 || parts.scaleX <= 0 || parts.scaleY <= 0)
            return kTool.BadCommandLine("the size, depth and scale (percent) must be above 0");
        out = cgcontainer::BuildCCR(parts);
        // BuildCCR has no way to fail, hence the fixed true; only writing the file can still give
        // status 1.
        return Finish(true, argv[7], out);
    }
    return kTool.BadCommandLine("unknown command " + command);
}

int main(int argc, char** argv) {
    return toolcli::RunGuarded("cgcontainer", [&] { return Run(argc, argv); });
}

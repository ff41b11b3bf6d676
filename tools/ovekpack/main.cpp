// ovekpack: writes OVEK movies, from a text description element by element or by encoding
// generated colour bars.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/common/toolcli.h"
#include "tools/ovekpack/ovekpack.h"

namespace {

// Runs one of two ways to fill a single movie model, then serialises it in one shared last step.
// With "encode" as the first argument, the options fill an SEncodeOptions and generated pictures
// are encoded; with anything else there, that argument is a description file to parse. Both ways
// need -o and check for it before reading an input. The output file is written last, so an error
// in the options, the inputs or the description leaves it untouched.
const char kUsage[] =
    "usage: ovekpack DESCRIPTION -o OUT.ovk\n"
    "       ovekpack encode [OPTION ...] -o OUT.ovk\n"
    "\n"
    "The first form writes the movie a text description gives, picture by picture and element by\n"
    "element, as exact bits (the grammar is in tools/ovekpack/README.md).\n"
    "\n"
    "The second encodes generated colour bars as I, P and B pictures:\n"
    "  --width N --height N   picture size (1280 x 720)\n"
    "  --pictures N           number of pictures (75)\n"
    "  --fps N                pictures per second (25)\n"
    "  --scale N              quantiser scale, 1 .. 31 (4)\n"
    "  --gop N                pictures from one I picture to the next (15)\n"
    "  --b-pictures N         B pictures between references (2)\n"
    "  --search N             motion search, full samples each way, up to 16 (16)\n"
    "  --motion N             samples the bars move right per picture (4)\n"
    "  --grain N              noise amplitude added to the bars (0)\n"
    "  --file-version N       the header's version (5)\n"
    "  --sound FILE           the sound chunk's bytes (a WAV or Ogg Vorbis file; none: size 0)\n"
    "  --raw-source FILE      also writes the source pictures as raw planar 4:2:0\n"
    "\n"
    "  -h, --help             this text\n"
    "  --version              the program's version (as the only argument)\n"
    "\n"
    "Exit status: 0 written; 1 an input could not be read, the description has an error (its line\n"
    "  and the reason), or an output could not be written; 2 bad command line (encode options the\n"
    "  encoder refuses included).\n";

// Takes plain decimal text within a million either way and leaves the value alone on failure.
// Empty text fails because strtol then stops where it began, and "12x" because it stops before the
// end. A number too large for long is clamped by strtol and still falls outside the range.
bool Number(const char* text, int32_t& value) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!end || *end != '\0' || end == text || v < -1000000 || v > 1000000) return false;
    value = static_cast<int32_t>(v);
    return true;
}

// Gives the base for relative file names in a description: "a/b.txt" gives "a" and "b.txt" gives
// ".". For "/b.txt" the result is empty, which still works because the parser puts a slash between
// base and name.
std::string Folder(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

static int Run(int argc, char** argv) {
    const toolcli::CTool tool("ovekpack", kUsage);
    int status = 0;
    if (tool.AnswersStandardOptions(argc, argv, status)) return status;
    if (argc < 2) return tool.BadCommandLine("no DESCRIPTION and no encode");
    std::string out;
    ovekpack::SMovieFile movie;
    std::string error;
    // The word is matched exactly, so a description file that is itself called encode has to be
    // given as ./encode.
    if (std::string(argv[1]) == "encode") {
        ovekpack::SEncodeOptions o;
        std::string soundPath, rawPath;
        for (int i = 2; i < argc; ++i) {
            const std::string a = argv[i];
            if (a == "-o" && i + 1 < argc) {
                out = argv[++i];
                continue;
            }
            if (a == "--sound" && i + 1 < argc) {
                soundPath = argv[++i];
                continue;
            }
            if (a == "--raw-source" && i + 1 < argc) {
                rawPath = argv[++i];
                continue;
            }
            // The field stays null for an unknown option, and also for a last -o, --sound or
            // --raw-source that lacks its value, so they all end in the message below.
            int32_t* field = nullptr;
            // The version option is unsigned while Number fills an int32_t, so it goes through
            // this local and is converted after the parse; -1 becomes 0xFFFFFFFF.
            int32_t version = 0;
            if (a == "--width") field = &o.width;
            if (a == "--height") field = &o.height;
            if (a == "--pictures") field = &o.pictures;
            if (a == "--fps") field = &o.fps;
            if (a == "--scale") field = &o.scale;
            if (a == "--gop") field = &o.gop;
            if (a == "--b-pictures") field = &o.bPictures;
            if (a == "--search") field = &o.search;
            if (a == "--motion") field = &o.motion;
            if (a == "--grain") field = &o.grain;
            if (a == "--file-version") field = &version;
            // The order of the tests matters: the next argument is read only once it is known to
            // exist.
            if (!field || i + 1 >= argc || !Number(argv[i + 1], *field))
                return tool.BadCommandLine("'" + a + "' is no option or lacks its number");
            if (a == "--file-version") o.version = static_cast<uint32_t>(version);
            ++i;
        }
        if (out.empty()) return tool.BadCommandLine("no -o OUT.ovk");
        std::vector<uint8_t> sound;
        if (!soundPath.empty() && !ovekpack::ReadFile(soundPath, sound, &error)) return tool.Fail(error);
        if (!ovekpack::Encode(o, sound, movie, error)) return tool.BadCommandLine(error);
        // Written only after Encode has accepted the options, so refused options leave no raw file
        // behind.
        if (!rawPath.empty() && !ovekpack::WriteRawSource(o, rawPath, &error)) return tool.Fail(error);
    } else {
        const std::string description = argv[1];
        for (int i = 2; i < argc; ++i) {
            if (std::string(argv[i]) == "-o" && i + 1 < argc)
                out = argv[++i];
            else
                return tool.BadCommandLine(std::string("unexpected '") + argv[i] + "'");
        }
        if (out.empty()) return tool.BadCommandLine("no -o OUT.ovk");
        std::vector<uint8_t> text;
        if (!ovekpack::ReadFile(description, text, &error)) return tool.Fail(error);
        if (!ovekpack::ParseDescription(std::string(text.begin(), text.end()), Folder(description), movie, error))
            return tool.Fail(description + ": " + error);
    }
    if (!ovekpack::WriteFile(out, ovekpack::WriteMovie(movie), &error)) return tool.Fail(error);
    return 0;
}

int main(int argc, char** argv) {
    return toolcli::RunGuarded("ovekpack", [&] { return Run(argc, argv); });
}

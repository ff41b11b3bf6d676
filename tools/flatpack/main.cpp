// flatpack: writes a flat animation file from its text description.
#include <string>

#include "tools/common/toolcli.h"
#include "tools/common/toolfile.h"
#include "tools/flatpack/flatpack.h"

namespace {

constexpr char kUsage[] =
    "usage: flatpack DESCRIPTION -o OUTPUT.flat\n"
    "       flatpack --help | --version\n"
    "  DESCRIPTION  UTF-8 text: headers, the main timeline, the library (images, sounds,\n"
    "               timelines, stop motions, emitters), atlases, markers and raw chunks in file\n"
    "               order (tools/flatpack/README.md); files it names are relative to its folder\n"
    "Exit status: 0 written; 1 an input could not be read, the description has an error (its\n"
    "  line and the reason), or the output could not be written; 2 bad command line.\n";

const toolcli::CTool kTool("flatpack", kUsage);

// Keeps what precedes the last slash: "maps/a.txt" gives "maps" and "/a.txt" gives "/", since
// cutting at position 0 would leave an empty folder. A bare "a.txt" gives ".", the current folder.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

// Checks the whole command line before reading anything, and parses the whole description before
// writing, so a bad description leaves the output path untouched.
static int Run(int argc, char** argv) {
    int status = 0;
    if (kTool.AnswersStandardOptions(argc, argv, status)) return status;
    std::string input, output;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-o") {
            // The next argument is taken whatever it looks like, even with a leading dash; when -o
            // is repeated the last value wins.
            if (i + 1 >= argc) return kTool.BadCommandLine("-o needs a value");
            output = argv[++i];
        } else if (!arg.empty() && arg[0] != '-' && input.empty()) {
            input = arg;
        } else {
            return kTool.BadCommandLine("unknown option or second description " + arg);
        }
    }
    if (input.empty()) return kTool.BadCommandLine("no description");
    if (output.empty()) return kTool.BadCommandLine("no output file (-o)");
    std::string text, error;
    if (!toolfile::ReadWhole(input, text, &error)) return kTool.Fail(error);
    flatpack::SFlat flat;
    // The parser's reason names a line but not the file, so the input path is put in front.
    if (!flatpack::ParseDescription(text, FolderOf(input), flat, &error)) return kTool.Fail(input + ": " + error);
    if (!flatpack::WriteFlatFile(output, flat, &error)) return kTool.Fail(error);
    return 0;
}

int main(int argc, char** argv) {
    // Run's return value, caught here by reference to argc and argv, is the exit status.
    return toolcli::RunGuarded("flatpack", [&] { return Run(argc, argv); });
}

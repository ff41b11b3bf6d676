// zpkpack: writes a .zpk archive from a folder or a list file, or lists what an archive holds.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "tools/common/toolcli.h"
#include "tools/zpkpack/zpkpack.h"

namespace {

constexpr char kUsage[] =
    "usage: zpkpack [-v 2|3] [--no-flag] -o ARCHIVE.zpk (FOLDER | --list LISTFILE)...\n"
    "       zpkpack --contents ARCHIVE.zpk\n"
    "       zpkpack --help | --version\n"
    "  FOLDER      every file below it, named by its relative path\n"
    "  LISTFILE    lines of \"name<TAB>file\" or \"file\", files relative to the list\n"
    "  --contents  prints each entry of the archive as \"name<TAB>size\", names in UTF-8, and\n"
    "              each entry whose data cannot be read (a cut archive) on standard error\n"
    "Exit status: 0 done; 1 an input could not be read, the archive could not be built (past\n"
    "  4 GiB) or written, or (--contents) the archive does not read or an entry is damaged; 2 bad\n"
    "  command line.\n";

const toolcli::CTool kTool("zpkpack", kUsage);

int ListContents(const std::string& path) {
    // Opens the file just to see whether it can be read, so that a missing archive gets a plain
    // message before its content is parsed.
    if (std::FILE* f = std::fopen(path.c_str(), "rb"))
        std::fclose(f);
    else
        return kTool.Fail("cannot read " + path);
    std::vector<zpkpack::SListedEntry> entries;
    std::string error;
    if (!zpkpack::ListArchive(path, entries, &error)) return kTool.Fail(error);
    size_t damaged = 0;
    for (const zpkpack::SListedEntry& e : entries) {
        // Damaged entries are listed too, so standard output shows the full contents; the reason
        // goes to standard error and does not mix with the tab-separated lines.
        std::printf("%s\t%u\n", e.name.c_str(), e.size);
        if (e.damage.empty()) continue;
        std::fprintf(stderr, "zpkpack: %s: damaged entry %s: %s\n", path.c_str(), e.name.c_str(), e.damage.c_str());
        ++damaged;
    }
    // Damage to one entry does not stop the listing; it decides the exit status at the end, for
    // instance with "1 of 3 entries".
    if (damaged == 0) return 0;
    return kTool.Fail(std::to_string(damaged) + " of " + std::to_string(entries.size()) + " entries of " + path +
                      " cannot be read");
}

}  // namespace

// Input folders and lists are read while the arguments are parsed, but the archive is written
// after the loop. So -v, --no-flag and -o apply wherever they stand, while an unreadable input
// ends the run before later arguments are looked at.
static int Run(int argc, char** argv) {
    int status = 0;
    if (kTool.AnswersStandardOptions(argc, argv, status)) return status;
    // Recognised as the first argument only; further on, the loop below reports --contents as an
    // unknown option.
    if (argc >= 2 && std::strcmp(argv[1], "--contents") == 0) {
        if (argc != 3) return kTool.BadCommandLine("--contents takes exactly one archive");
        return ListContents(argv[2]);
    }
    zpkpack::SOptions options;
    std::string output;
    std::vector<zpkpack::SEntry> entries;
    std::string error;
    // Kept apart from the number of entries, so that the complaint about a missing input depends
    // on what was named and not on how much was found there.
    bool haveInput = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool more = i + 1 < argc;
        // Checks once for all three options that a value follows, which is why their branches
        // below can use argv[++i] without a bounds check.
        if (arg == "-v" || arg == "-o" || arg == "--list") {
            if (!more) return kTool.BadCommandLine(arg + " needs a value");
        }
        if (arg == "-v") {
            const std::string v = argv[++i];
            if (v != "2" && v != "3") return kTool.BadCommandLine("the version must be 2 or 3, not " + v);
            options.version = v == "2" ? 2 : 3;
        } else if (arg == "--no-flag") {
            options.archiveFlag = false;
        } else if (arg == "-o") {
            output = argv[++i];
        } else if (arg == "--list") {
            if (!zpkpack::CollectList(argv[++i], entries, &error)) return kTool.Fail(error);
            haveInput = true;
        } else if (!arg.empty() && arg[0] != '-') {
            // The error_code overload of is_directory returns false instead of throwing when the
            // path cannot be examined. A real folder whose name ends in .zpk is still taken as
            // input.
            std::error_code ec;
            // An archive named without -o reads as an input folder that is not there.
            if (arg.size() > 4 && arg.compare(arg.size() - 4, 4, ".zpk") == 0 &&
                !std::filesystem::is_directory(arg, ec))
                return kTool.BadCommandLine(arg + " is no input folder: the archive written follows -o");
            if (!zpkpack::CollectFolder(arg, entries, &error)) return kTool.Fail(error);
            haveInput = true;
        } else {
            // An empty argument ends up here as well, since the folder branch needs a first
            // character. A folder whose name begins with a dash has to be given as ./-name.
            return kTool.BadCommandLine("unknown option " + arg);
        }
    }
    // Tested after the loop because -o may follow the inputs; `-o ""` counts as missing too.
    if (output.empty()) return kTool.BadCommandLine("no output archive (-o)");
    if (!haveInput) return kTool.BadCommandLine("no input folder or list");
    if (!zpkpack::WriteArchive(output, entries, options, &error)) return kTool.Fail(error);
    std::printf("%s: %zu entries, version %d\n", output.c_str(), entries.size(), options.version);
    return 0;
}

int main(int argc, char** argv) {
    return toolcli::RunGuarded("zpkpack", [&] { return Run(argc, argv); });
}

// zpkpack: writes a .zpk archive from a folder or a list file.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/zpkpack/zpkpack.h"

namespace {

int Usage() {
    std::fputs(
        "usage: zpkpack [-v 2|3] [--no-flag] -o ARCHIVE.zpk (FOLDER | --list LISTFILE)...\n"
        "  FOLDER    every file below it, named by its relative path\n"
        "  LISTFILE  lines of \"name<TAB>file\" or \"file\", files relative to the list\n",
        stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    zpkpack::SOptions options;
    std::string output;
    std::vector<zpkpack::SEntry> entries;
    std::string error;
    bool haveInput = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-v" && i + 1 < argc) {
            const std::string v = argv[++i];
            if (v != "2" && v != "3") return Usage();
            options.version = v == "2" ? 2 : 3;
        } else if (arg == "--no-flag") {
            options.archiveFlag = false;
        } else if (arg == "-o" && i + 1 < argc) {
            output = argv[++i];
        } else if (arg == "--list" && i + 1 < argc) {
            if (!zpkpack::CollectList(argv[++i], entries, &error)) {
                std::fprintf(stderr, "zpkpack: %s\n", error.c_str());
                return 1;
            }
            haveInput = true;
        } else if (!arg.empty() && arg[0] != '-') {
            if (!zpkpack::CollectFolder(arg, entries, &error)) {
                std::fprintf(stderr, "zpkpack: %s\n", error.c_str());
                return 1;
            }
            haveInput = true;
        } else {
            return Usage();
        }
    }
    if (output.empty() || !haveInput) return Usage();
    if (!zpkpack::WriteArchive(output, entries, options, &error)) {
        std::fprintf(stderr, "zpkpack: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s: %zu entries, version %d\n", output.c_str(), entries.size(), options.version);
    return 0;
}

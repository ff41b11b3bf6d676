// exbin: writes a binary .ex file of plain settings given on the command line.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/exbin/exbin.h"
#include "tools/exbin/fromtext.h"

namespace {

int Usage() {
    std::fputs(
        "usage: exbin -o FILE.ex [-i NAME=INT | -f NAME=FLOAT | -s NAME=TEXT]...\n"
        "  names and texts are written byte for byte (give cp932 bytes for Japanese)\n",
        stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "-t") return exbin::RunTextMode(argc, argv);
    std::string output;
    std::vector<exbin::SEntry> entries;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return Usage();
        const std::string next = argv[++i];
        if (arg == "-o") {
            output = next;
            continue;
        }
        const auto eq = next.find('=');
        if (eq == std::string::npos || eq == 0) return Usage();
        exbin::SEntry e;
        e.name = next.substr(0, eq);
        const std::string text = next.substr(eq + 1);
        char* end = nullptr;
        if (arg == "-i") {
            const long v = std::strtol(text.c_str(), &end, 0);
            if (text.empty() || *end) return Usage();
            e.value = exbin::Int(static_cast<int32_t>(v));
        } else if (arg == "-f") {
            const float v = std::strtof(text.c_str(), &end);
            if (text.empty() || *end) return Usage();
            e.value = exbin::Float(v);
        } else if (arg == "-s") {
            e.value = exbin::String(text);
        } else {
            return Usage();
        }
        entries.push_back(std::move(e));
    }
    if (output.empty()) return Usage();
    std::string error;
    if (!exbin::WriteImage(output, entries, {}, &error)) {
        std::fprintf(stderr, "exbin: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

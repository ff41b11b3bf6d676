// sfpack: compiles scenario text files into a scenario archive, or prints one compiled function.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/common/toolcli.h"
#include "tools/sfpack/sfpack.h"

namespace {

// Parses the command line and runs one of two jobs: compiling text files into an archive, or
// printing one stored function. For a compile, Run gathers the functions of the input files into
// one list, checks their names together and only then writes the archive, so a bad input ends the
// run before WriteArchive is called. For a dump, the entry's bytes are fetched first and turned
// into text second.
constexpr char kUsage[] =
    "usage: sfpack -o ARCHIVE.zpk TEXTFILE...\n"
    "       sfpack --dump ARCHIVE.zpk NAME\n"
    "       sfpack --help | --version\n"
    "  -o      stores every function of the scenario text files (UTF-8, written as cp932) as a\n"
    "          compiled entry named by the function\n"
    "  --dump  reads the function NAME back and prints \"kind<TAB>line<TAB>column<TAB>text\" per\n"
    "          line and \"attribute<TAB>key<TAB>value\" per attribute, in UTF-8\n"
    "Exit status: 0 done; 1 bad input (a syntax error as FILE:LINE:COLUMN: message), an entry\n"
    "  that does not read, or an archive not written; 2 bad command line.\n";

const toolcli::CTool kTool("sfpack", kUsage);

// Nothing reaches stdout unless the whole entry was read, so a failed dump leaves no partial
// output.
int Dump(const std::string& archive, const std::string& name) {
    std::vector<uint8_t> entry;
    std::string error;
    if (!sfpack::ReadArchiveEntry(archive, name, entry, error)) return kTool.Fail(error);
    std::string text;
    if (!sfpack::DumpCompiled(entry, text)) return kTool.Fail(archive + ": the entry \"" + name + "\" does not read");
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

}  // namespace

static int Run(int argc, char** argv) {
    int status = 0;
    if (kTool.AnswersStandardOptions(argc, argv, status)) return status;
    // Recognised only as the first argument; further along, the loop below refuses it as an
    // unknown option.
    if (argc >= 2 && std::strcmp(argv[1], "--dump") == 0) {
        if (argc != 4) return kTool.BadCommandLine("--dump takes an archive and a function name");
        return Dump(argv[2], argv[3]);
    }
    std::string output;
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-o") {
            if (i + 1 >= argc) return kTool.BadCommandLine("-o needs a value");
            // The value is taken as it stands, even with a leading dash, and a repeated -o
            // replaces the earlier one.
            output = argv[++i];
        } else if (!arg.empty() && arg[0] != '-') {
            inputs.push_back(arg);
        } else {
            return kTool.BadCommandLine("unknown option " + arg);
        }
    }
    if (output.empty()) return kTool.BadCommandLine("no output archive (-o)");
    if (inputs.empty()) return kTool.BadCommandLine("no scenario text file");
    std::vector<zpkpack::SEntry> entries;
    std::string error;
    for (const std::string& input : inputs) {
        if (!sfpack::CompileFile(input, entries, error)) {
            // As compilers put it, so that editors can jump to the place.
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    }
    // Must wait until the last file is in: CompileText sees duplicates within one text only, while
    // a clash can also lie between two files.
    if (!sfpack::CheckNames(entries, error)) return kTool.Fail(error);
    if (!zpkpack::WriteArchive(output, entries, zpkpack::SOptions(), &error)) return kTool.Fail(error);
    std::printf("%s: %zu functions\n", output.c_str(), entries.size());
    return 0;
}

int main(int argc, char** argv) {
    return toolcli::RunGuarded("sfpack", [&] { return Run(argc, argv); });
}

// plovpack: writes the 3-D engine's files.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/common/toolcli.h"
#include "tools/common/toolfile.h"
#include "tools/plovpack/plovmodel.h"
#include "tools/plovpack/plovpack.h"

namespace {

// The description grammars listed here are carried out by the parsers in plovmodel.cpp, and
// nothing ties the two together. A statement added or changed there has to be changed here by
// hand.
constexpr char kUsage[] =
    "usage: plovpack zlb IN OUT [--unpacked N] [--packed N]\n"
    "       plovpack litp VALUES OUT\n"
    "       plovpack pol DESC OUT\n"
    "       plovpack mot DESC OUT\n"
    "       plovpack bone DESC OUT\n"
    "       plovpack --help | --version\n"
    "  zlb   IN packed as a ZLB entry of the 3-D archive (name it like the file + \".zlb\")\n"
    "        --unpacked N, --packed N  write N as that header size instead of the true one\n"
    "        (damaged files on purpose; the stream stays as packed)\n"
    "  litp  a light-parameter block from VALUES: a text of 41 numbers separated by white space\n"
    "        or commas, '#' starting a comment; \"0x\" and 8 hexadecimal digits give a float's bits\n"
    "  pol   a polygon file (versions 0 to 5) from the description DESC; statements, one a line:\n"
    "        pol VERSION; magic \"TEXT\"; material \"NAME\" [flag N] ... end (nests; inside:\n"
    "        texture \"NAME\" TYPE [USCALE VSCALE]); object \"NAME\" MATERIAL [tag N] ... end (inside:\n"
    "        vertex X Y Z [BONE WEIGHT]..., uv|uv2|uv3 U V, colour R G B | colour 0xAARRGGBB,\n"
    "        alpha N, extra N, face A B C [uv|uv2|uv3|colour|alpha|extra A B C] [normal X Y Z |\n"
    "        9 numbers] [sub K]); empty; legacy [MARKER] ... end; bone \"NAME\" ID PARENT X Y Z\n"
    "        [W X Y Z]; cut N.  Names are UTF-8 in double quotes, written as cp932; '#' comments\n"
    "  mot   a motion file from DESC: mot FRAMES; magic \"TEXT\" [nonul]; version N; bonecount N;\n"
    "        cut N; bone \"NAME\" ID PARENT followed by key X Y Z [W X Y Z] lines, one a frame\n"
    "  bone  a bone file from DESC: bon; magic \"TEXT\"; version N; bonecount N; groupcount N;\n"
    "        cut N; bone ENABLED [MINX MINY MINZ MAXX MAXY MAXZ DAMPING MASS FACTOR];\n"
    "        group KIND CX CY CZ QX QY QZ RADIUS BONE [MEMBER]...; membercount N (the last group's)\n"
    "Exit status: 0 written; 1 an input could not be read or used (a description's error with its\n"
    "  line, an input too large for a ZLB entry), or the output could not be written; 2 bad\n"
    "  command line.\n";

const toolcli::CTool kTool("plovpack", kUsage);

// The file's bytes, or the reason it could not be read, said as the tool's failure.
bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes, int& status) {
    std::string why;
    if (toolfile::ReadWhole(path, bytes, &why)) return true;
    // status is set on failure alone. Callers start it at 0 and return it at once when this gives
    // false, so the value they return is the one Fail chose.
    status = kTool.Fail(why);
    return false;
}

// The result is the exit status itself, which is why each command ends by returning this call.
int WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::string why;
    return toolfile::WriteWhole(path, bytes, &why) ? 0 : kTool.Fail(why);
}

// Base 0 lets strtoll take decimal, 0x hexadecimal and octal with a leading 0, so 0x10 is 16 and
// 010 is 8. The empty text needs its own test: strtoll would stop at its terminating zero and the
// text would pass as 0. On failure out keeps its old value.
bool ParseSize(const std::string& text, int64_t& out) {
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so a value left from an
    // earlier call would make a good number fail.
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0' || errno != 0 || v < 0 || v > 0xFFFFFFFFLL) return false;
    out = v;
    return true;
}

// argv[1] is the command, so IN and OUT are argv[2] and argv[3] and the options start at 4. All
// options are checked before IN is read, so a wrong command line ends the command with no file
// touched.
int Zlb(int argc, char** argv) {
    if (argc < 4) return kTool.BadCommandLine("zlb takes IN OUT");
    plovpack::SZlbOptions options;
    for (int i = 4; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg != "--unpacked" && arg != "--packed") return kTool.BadCommandLine("unknown option " + arg);
        if (i + 1 >= argc) return kTool.BadCommandLine(arg + " needs a value");
        // The reference picks the header field this option overrides. When an option is repeated,
        // the last value wins.
        int64_t& field = arg == "--unpacked" ? options.unpackedSize : options.packedSize;
        // The step past the value happens inside the call, and the loop's own ++i then moves to
        // the next option. The bounds test above must stay ahead of it.
        if (!ParseSize(argv[++i], field)) return kTool.BadCommandLine(arg + " takes a size of 0 to 4294967295");
    }
    std::vector<uint8_t> plain;
    int status = 0;
    if (!ReadFile(argv[2], plain, status)) return status;
    // The largest size let through is 2147483647 bytes, the top of a signed 32-bit number. The
    // test has to come before BuildZlb is handed the data.
    if (plain.size() > 0x7FFFFFFFu) return kTool.Fail(std::string(argv[2]) + " is too large for a ZLB entry");
    return WriteFile(argv[3], plovpack::BuildZlb(plain, options));
}

int Litp(int argc, char** argv) {
    if (argc != 4) return kTool.BadCommandLine("litp takes VALUES OUT");
    std::vector<uint8_t> text;
    int status = 0;
    if (!ReadFile(argv[2], text, status)) return status;
    plovpack::LitpValues values{};
    std::string error;
    // The parser's message knows nothing of the file, so the path is put in front of it here. OUT
    // is not opened unless the whole text parsed.
    if (!plovpack::ParseLitpValues(std::string(text.begin(), text.end()), values, error))
        return kTool.Fail(std::string(argv[2]) + ": " + error);
    return WriteFile(argv[3], plovpack::BuildLitp(values));
}

// File is deduced from both function pointers, so a parser paired with the builder of another
// format does not compile. The command name serves only the usage message. A description that
// fails to parse returns before build runs, which leaves an existing OUT as it was.
template <class File>
int Model(int argc, char** argv, const char* command, bool (*parse)(const std::string&, File&, std::string&),
          std::vector<uint8_t> (*build)(const File&)) {
    if (argc != 4) return kTool.BadCommandLine(std::string(command) + " takes DESC OUT");
    std::vector<uint8_t> text;
    int status = 0;
    if (!ReadFile(argv[2], text, status)) return status;
    File file;
    std::string error;
    if (!parse(std::string(text.begin(), text.end()), file, error))
        return kTool.Fail(std::string(argv[2]) + ": " + error);
    return WriteFile(argv[3], build(file));
}

}  // namespace

static int Run(int argc, char** argv) {
    int status = 0;
    // The standard options are answered before the argument count is tested and before argv[1] is
    // taken as a command.
    if (kTool.AnswersStandardOptions(argc, argv, status)) return status;
    if (argc < 2) return kTool.BadCommandLine("a command is needed");
    const std::string command = argv[1];
    if (command == "zlb") return Zlb(argc, argv);
    if (command == "litp") return Litp(argc, argv);
    if (command == "pol") return Model(argc, argv, "pol", plovpack::ParsePolDescription, plovpack::BuildPol);
    if (command == "mot") return Model(argc, argv, "mot", plovpack::ParseMotDescription, plovpack::BuildMot);
    if (command == "bone") return Model(argc, argv, "bone", plovpack::ParseBonDescription, plovpack::BuildBon);
    return kTool.BadCommandLine("unknown command " + command);
}

int main(int argc, char** argv) {
    return toolcli::RunGuarded("plovpack", [&] { return Run(argc, argv); });
}

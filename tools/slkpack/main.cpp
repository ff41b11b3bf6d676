// slkpack: writes a shader archive ("SLK") from files or from the software device's program
// numbers, as an archive file or as a C++ source that compiles it into the program.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "graphengine/device/softdevice.h"
#include "tools/common/toolcli.h"
#include "tools/common/toolfile.h"
#include "tools/slkpack/slkpack.h"

namespace {

constexpr char kUsage[] =
    "usage: slkpack [-m 0|1] -o OUTPUT [--cpp NAMESPACE::SYMBOL] [--raw] ENTRY...\n"
    "  -m METHOD               method of the entries that follow: 0 stored, 1 zlib (default)\n"
    "  --file KEY=FILE         the file's bytes under KEY\n"
    "  --program KEY=NUMBER    the bytecode of the software device's program NUMBER\n"
    "  --programs K0-K1=BASE   keys K0..K1 hold programs BASE + 0 .. BASE + (K1 - K0), at most\n"
    "                          65536 keys\n"
    "  --model-programs        every 3-D model and shadow-caster key the shader builder can make,\n"
    "                          each holding its native program\n"
    "  --game                  what a game's Data\\Shader.slk holds for this runner: the filters'\n"
    "                          programs (vertex key 1, pixel keys (N << 4) | 5 for filters 1 to 13)\n"
    "                          and --model-programs\n"
    "  --cpp NS::SYMBOL        write a C++ source defining the archive bytes instead\n"
    "  --raw                   write the one entry's bytes as they are, without an archive\n"
    "       slkpack --help | --version\n"
    "Exit status: 0 written; 1 an input could not be read, the archive could not be built (past\n"
    "  its size), or the output could not be written; 2 bad command line.\n";

// Built from the usage text above; Run and Usage both report command-line errors through it, so
// they share one exit path.
const toolcli::CTool kTool("slkpack", kUsage);

// The keys one --programs range makes; the software device has a few hundred programs.
constexpr long kMaxRangeKeys = 65536;

// Returns the status BadCommandLine gives, so Run can write return Usage() wherever an argument
// does not fit.
int Usage() { return kTool.BadCommandLine("bad or incomplete arguments"); }

// Base 0 lets the prefix choose the notation: "16", "0x10" and "020" all give 16. The whole text
// must be a number, so "16k" is refused because parsing stops at the k.
bool ParseInt(const std::string& text, long* value) {
    // strtol on empty text would leave end at the terminator, and "=FILE" would pass as key 0.
    if (text.empty()) return false;
    char* end = nullptr;
    *value = std::strtol(text.c_str(), &end, 0);
    return end && *end == '\0';
}

}  // namespace

// Reads the arguments from left to right into entries, and only then builds and writes, so a bad
// argument late in the line leaves no output behind.
static int Run(int argc, char** argv) {
    int status = 0;
    if (kTool.AnswersStandardOptions(argc, argv, status)) return status;
    std::string output, cppName;
    // Each entry copies the method in force when it is made: "-m 0 --file 1=a -m 1 --file 2=b"
    // stores a and compresses b.
    int32_t method = 1;
    bool raw = false;
    std::vector<slkpack::SEntry> entries;
    // Every option but --raw, --model-programs and --game takes one value: the loop steps over both.
    for (int i = 1; i < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--raw") {
            raw = true;
            // Takes back half of the loop's step of two, as no value follows: from i = 3 the next
            // option is read at 4.
            --i;
            continue;
        }
        // There is no continue in this block: --game goes on into the next one, which adds the
        // model programs and steps i back.
        if (arg == "--game") {
            entries.push_back({1, graphdevice::ShaderBytecode(graphdevice::ShaderProgram::PixelQuadVS), method});
            // The filter number sits above the low four bits, which hold 5: filter 1 gets key 21
            // (0x15), filter 13 gets 213 (0xD5).
            for (uint32_t n = 1; n < graphdevice::kFilterPSKeys; ++n)
                entries.push_back({static_cast<int32_t>(n << 4 | 5),
                                   graphdevice::ShaderBytecode(graphdevice::ShaderProgram::FilterPS, n), method});
        }
        if (arg == "--model-programs" || arg == "--game") {
            // Pairs each key list with its program family. A key serves twice below: as the
            // entry's key and as the variant asked of ShaderBytecode.
            const std::pair<std::vector<uint32_t>, graphdevice::ShaderProgram> families[] = {
                {slkpack::ModelVertexKeys(), graphdevice::ShaderProgram::ModelVS},
                {slkpack::ModelPixelKeys(), graphdevice::ShaderProgram::ModelPS},
                {slkpack::CasterVertexKeys(), graphdevice::ShaderProgram::ShadowVS},
                {slkpack::CasterPixelKeys(), graphdevice::ShaderProgram::ShadowPS}};
            for (const auto& [keys, family] : families)
                for (uint32_t key : keys)
                    entries.push_back({static_cast<int32_t>(key), graphdevice::ShaderBytecode(family, key), method});
            --i;
            continue;
        }
        // Empty when the option is the last argument. The branches for -m, -o and --cpp test for
        // that themselves; the others need an '=', which an empty value lacks, so they end in
        // Usage.
        const std::string value = i + 1 < argc ? argv[i + 1] : "";
        // The first '=' splits the value, so a file name may hold more of them: "5=a=b" is key 5
        // and file "a=b".
        const size_t eq = value.find('=');
        long a = 0, b = 0, c = 0;
        if (arg == "-m" && i + 1 < argc) {
            if (value != "0" && value != "1") return Usage();
            method = value == "0" ? 0 : 1;
        } else if (arg == "-o" && i + 1 < argc) {
            output = value;
        } else if (arg == "--cpp" && i + 1 < argc) {
            cppName = value;
        } else if (arg == "--file" && eq != std::string::npos && ParseInt(value.substr(0, eq), &a)) {
            slkpack::SEntry e{static_cast<int32_t>(a), {}, method};
            std::string why;
            if (!toolfile::ReadWhole(value.substr(eq + 1), e.data, &why)) return kTool.Fail(why);
            entries.push_back(e);
        } else if (arg == "--program" && eq != std::string::npos && ParseInt(value.substr(0, eq), &a) &&
                   ParseInt(value.substr(eq + 1), &b)) {
            entries.push_back({static_cast<int32_t>(a),
                               graphdevice::ShaderBytecode(static_cast<graphdevice::ShaderProgram>(b)), method});
        } else if (arg == "--programs" && eq != std::string::npos) {
            const std::string range = value.substr(0, eq);
            // The first dash splits the range, so K0 cannot be negative: "-5-3" leaves an empty
            // K0, which ParseInt refuses.
            const size_t dash = range.find('-');
            if (dash == std::string::npos || !ParseInt(range.substr(0, dash), &a) ||
                !ParseInt(range.substr(dash + 1), &b) || !ParseInt(value.substr(eq + 1), &c) || b < a)
                return Usage();
            // Each key is an entry made here: a range is bounded, not only its ends.
            if (a < INT32_MIN || b > INT32_MAX || b - a >= kMaxRangeKeys)
                return kTool.BadCommandLine("--programs takes at most " + std::to_string(kMaxRangeKeys) +
                                            " keys, each a 32-bit number (found " + range + ")");
            // Program numbers advance with the keys: "16-18=40" puts programs 40, 41 and 42 under
            // keys 16, 17 and 18.
            for (long k = a; k <= b; ++k)
                entries.push_back({static_cast<int32_t>(k),
                                   graphdevice::ShaderBytecode(static_cast<graphdevice::ShaderProgram>(c + (k - a))),
                                   method});
        } else {
            return Usage();
        }
    }
    // Checked after the loop because options may come in any order. With --raw there is no table
    // to tell blobs apart, hence exactly one entry.
    if (output.empty() || entries.empty() || (raw && entries.size() != 1)) return Usage();
    std::vector<uint8_t> archive;
    std::string error;
    if (raw) {
        // The entry's method has no effect here: the bytes go out uncompressed even under the
        // default method 1.
        archive = entries[0].data;
    } else if (!slkpack::BuildArchive(entries, archive, &error)) {
        std::fprintf(stderr, "slkpack: %s\n", error.c_str());
        return 1;
    }
    bool ok;
    if (cppName.empty()) {
        ok = toolfile::WriteWhole(output, archive, &error);
    } else {
        // The last "::" splits the name, so the namespace may be nested: "a::b::data" gives
        // namespace a::b and symbol data.
        const size_t sep = cppName.rfind("::");
        if (sep == std::string::npos) return Usage();
        const std::string source = slkpack::ToCppSource(archive, cppName.substr(0, sep), cppName.substr(sep + 2));
        ok = toolfile::WriteWhole(output, source, &error);
    }
    return ok ? 0 : kTool.Fail(error);
}

int main(int argc, char** argv) {
    return toolcli::RunGuarded("slkpack", [&] { return Run(argc, argv); });
}

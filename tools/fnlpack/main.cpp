// fnlpack: writes the demo glyph pack, whole or with one kind of damage.
//
//   fnlpack demo OUTPUT [--damage KIND]
//
// The demo pack is fnlpack::DemoFonts(). KIND is one of the names --help lists.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/common/toolcli.h"
#include "tools/common/toolfile.h"
#include "tools/fnlpack/fnlpack.h"

namespace {

// The KIND list is built from kAllDamage, the same array Run() searches, so a kind added there
// shows up in the help and is accepted on the command line at once. A function-local static is
// built on first use and stays for the rest of the run.
const std::string& UsageText() {
    static const std::string text = [] {
        std::string t =
            "usage: fnlpack demo OUTPUT [--damage KIND]\n"
            "       fnlpack --help | --version\n"
            "Writes the demo glyph pack (Font.fnl), whole or with one kind of damage.\n"
            "  KIND:";
        for (fnlpack::EDamage d : fnlpack::kAllDamage) t += std::string(" ") + fnlpack::DamageName(d);
        return t +
               "\nExit status: 0 written; 1 the pack could not be built, or damaged in that way, or\n"
               "  the output could not be written; 2 bad command line.\n";
    }();
    return text;
}

const toolcli::CTool& Tool() {
    // UsageText() completes its own static before tool is constructed, so the string outlives the
    // tool and the pointer passed here stays valid.
    static const toolcli::CTool tool("fnlpack", UsageText().c_str());
    return tool;
}

int Usage() { return Tool().BadCommandLine("expected: demo OUTPUT [--damage KIND]"); }

}  // namespace

static int Run(int argc, char** argv) {
    int status = 0;
    if (Tool().AnswersStandardOptions(argc, argv, status)) return status;
    // argv[0] counts too: "demo OUTPUT" makes 3, and "--damage KIND" adds 2 more.
    if (argc != 3 && argc != 5) return Usage();
    if (std::string(argv[1]) != "demo") return Usage();
    fnlpack::SPack pack;
    std::string error;
    if (!fnlpack::BuildPack(fnlpack::DemoFonts(), pack, &error)) {
        std::fprintf(stderr, "fnlpack: %s\n", error.c_str());
        return 1;
    }
    std::vector<uint8_t> bytes = pack.bytes;
    if (argc == 5) {
        if (std::string(argv[3]) != "--damage") return Usage();
        bool found = false;
        for (fnlpack::EDamage d : fnlpack::kAllDamage) {
            // The std::string on the right makes this compare text; two char pointers would be
            // compared by address.
            if (argv[4] != std::string(fnlpack::DamageName(d))) continue;
            bytes = fnlpack::Damage(pack, d);
            found = true;
        }
        if (!found) return Tool().BadCommandLine(std::string("unknown damage ") + argv[4]);
        // Damage() gives no bytes when the pack has no glyph the damage fits; stopping here keeps
        // an empty file from being written.
        if (bytes.empty()) {
            std::fprintf(stderr, "fnlpack: the demo pack has nothing to damage that way\n");
            return 1;
        }
    }
    if (!toolfile::WriteWhole(argv[2], bytes, &error)) return Tool().Fail(error);
    return 0;
}

int main(int argc, char** argv) {
    return toolcli::RunGuarded("fnlpack", [&] { return Run(argc, argv); });
}
